/*
 * Sizes and labels the button of an action in one of three modes fixed at construction: normal, a
 * fixed width from the size word, or shrunk around its text. The full text is kept apart from the
 * shown one; setFullText, setIconSet and every resize rerun shortenText, which shows the whole
 * text or a prefix with three dots and then refreshes the tool tip. Both size hints come from
 * minimumSizeHint.
 */
#include "windows/actions/FButton.h"

#include "core/look/PlainToolTip.h"
#include "core/look/PrototypeWidgets.h"
#include "core/look/SizeKeywords.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/View.h"

namespace {
// Room around an icon beside the text, besides two spaces.
constexpr int iconTextGap = 4;
const QString ellipsis = QStringLiteral("...");
} // namespace

// A null size word or the normal word gives normal mode; every other word except the shrink word
// gives a fixed width.
FButton::FButton(const QString& sizeWord, ActionNode* owner, const QString& text, QWidget* parent, const QString& name,
                 View* view)
    : FPushButton(parent, name, view, owner)
    , m_Normal(sizeWord.isNull() || sizeWord == values::normal)
    , m_Fixed(!m_Normal && sizeWord != values::shrink)
    , m_FullText(text)
    , m_Owner(owner)
    , m_View(view)
{
    if (m_Fixed)
        m_FixedWidth = buttonSizeFromKeyword(sizeWord);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setDefault(true);
    shortenText();
}

void FButton::setFullText(const QString& text)
{
    m_FullText = text;
    shortenText();
}

void FButton::setIconSet(const QIcon& icons)
{
    setIcon(icons);
    shortenText();
}

void FButton::refreshToolTip(const QString& text)
{
    // A non-null text wins even when it is empty; with no text given and no comment, the previous
    // tool tip stays.
    if (!text.isNull())
        setToolTip(plainToolTip(text));
    else if (const QString comment = m_Owner->attribute(attrs::comment); !comment.isEmpty())
        setToolTip(plainToolTip(comment));
}

int FButton::availableTextWidth() const
{
    int available = width();
    // The icon, two spaces and the gap are taken off; e.g. 100 pixels with a 16-pixel icon,
    // 3-pixel spaces and the 4-pixel gap leave 74.
    if (!icon().isNull())
        available -= iconSize().width() + 2 * fontMetrics().horizontalAdvance(QLatin1Char(' ')) + iconTextGap;
    return available;
}

void FButton::shortenText()
{
    const int available = availableTextWidth();
    const QFontMetrics metrics = fontMetrics();
    if (!m_Fixed || metrics.horizontalAdvance(m_FullText) <= available) {
        setText(m_FullText);
    } else {
        const int dots = 3 * metrics.horizontalAdvance(QLatin1Char('.'));
        // The shown prefix keeps i-1 characters: i grows until a prefix of i characters plus the
        // dots stops fitting, stepping over the position after an ampersand untested. E.g. room
        // for 'Sa...' but not 'Sav...' in 'Save' stops at i=3 and shows 'Sa...'.
        qsizetype i = 1;
        // Mnemonic markers take no room: they are never measured.
        while (i < m_FullText.size()
               && (m_FullText.at(i - 1) == QLatin1Char('&')
                   || metrics.horizontalAdvance(m_FullText.left(i)) + dots < available))
            ++i;
        setText(m_FullText.left(i - 1) + ellipsis);
    }
    refreshToolTip();
}

QSize FButton::minimumSizeHint() const
{
    // Taken from the base's hint, since this class's sizeHint calls back into minimumSizeHint.
    const QSize usual = FPushButton::sizeHint();
    if (m_Fixed)
        return {m_FixedWidth, usual.height()};
    if (m_Normal)
        return {usual.width(), qMax(usual.height(), pushButtonHeight())};
    int contents = fontMetrics().horizontalAdvance(plainText());
    if (!icon().isNull())
        contents += iconSize().width();
    return {styledSize(QSize(contents, fontMetrics().height())).width() + pushButtonTextMargin(), usual.height()};
}

QSize FButton::sizeHint() const
{
    return minimumSizeHint();
}

void FButton::resizeEvent(QResizeEvent* event)
{
    FPushButton::resizeEvent(event);
    shortenText();
}

void FButton::focusInEvent(QFocusEvent* event)
{
    setDefault(true);
    FPushButton::focusInEvent(event);
}

void FButton::focusOutEvent(QFocusEvent* event)
{
    setDefault(false);
    FPushButton::focusOutEvent(event);
}
