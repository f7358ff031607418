#include "fields/display/FLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHash>

#include "core/look/ColorSpec.h"
#include "core/look/FieldSizes.h"
#include "core/protocol/Names.h"
#include "core/tree/NextTurn.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"

namespace {
// Distinct fonts whose blank line height is kept.
constexpr qsizetype maxMeasuredFonts = 64;
// The room a label's text is measured in: without word wrap its size does not depend on it.
constexpr int unboundedWidth = 2000;
} // namespace

const QColor FLabelImp::debugTint(254, 254, 204);
const QColor FLabelImp::blinkTint(254, 2, 3);

FLabelImp::FLabelImp(QWidget* parent, const QString& name, FLabel* owner, View* view)
    : QLabel(parent)
    , m_Owner(owner)
    , m_View(view)
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

QString FLabelImp::sizePolicyName() const
{
    const Decoration* decoration = m_Owner->decoration();
    return decoration ? decoration->attribute(attrs::sizePolicy) : QString();
}

void FLabelImp::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    callOnNextTurn(this, [this] { setCorrectSize(); });
}

void FLabelImp::setCorrectSize()
{
    const QString policy = sizePolicyName();
    if (policy == attrs::dynamic)
        return;
    m_FrozenSize = policy == values::fixed ? minimumSizeHint() : textSize(false);
    m_Flags |= Frozen;
    updateGeometry();
}

QSize FLabelImp::minimumSizeHint() const
{
    if (m_Flags & Frozen)
        return m_FrozenSize;
    QSize hint = textSize(true);
    const Decoration* decoration = m_Owner->decoration();
    if (sizePolicyName() == values::fixed && decoration)
        hint.setWidth(charsToPixelsWithMetrics(decoration, decoration->width(), fontMetrics(), 0));
    // An empty label keeps the height of one line.
    hint.setHeight(qMax(hint.height(), blankLineHeight()));
    return hint;
}

QSize FLabelImp::textSize(bool minimum) const
{
    // QLabel's own hints lay the text out three times: as it stands, at any width and at no width.
    // Without word wrap the width changes nothing but the tab stops, so this label lays a text
    // without tabs out once and adds what QLabel adds around it.
    if (text().contains(QLatin1Char('\t')))
        return minimum ? QLabel::minimumSizeHint() : QLabel::sizeHint();
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int align = int(alignment());
    int horizontalExtra = 2 * margin();
    int verticalExtra = horizontalExtra;
    int indentation = indent();
    if (indentation < 0 && frameWidth())
        indentation = metrics.horizontalAdvance(QLatin1Char('x')) - 2 * margin();
    if (indentation > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            horizontalExtra += indentation;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            verticalExtra += indentation;
    }
    const QMargins contents = contentsMargins();
    const QSize textSize = measuredText(metrics, align & ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const QSize size(textSize.width() + horizontalExtra + contents.left() + contents.right(),
                     textSize.height() + verticalExtra + contents.top() + contents.bottom());
    return size.expandedTo(minimumSize());
}

QSize FLabelImp::measuredText(const QFontMetrics& metrics, int flags) const
{
    const QString shown = text();
    if (flags != m_MeasuredFlags || shown != m_MeasuredText) {
        m_MeasuredText = shown;
        m_MeasuredFlags = flags;
        m_MeasuredSize = metrics.boundingRect(0, 0, unboundedWidth, unboundedWidth, flags, shown).size();
    }
    return m_MeasuredSize;
}

int FLabelImp::blankLineHeight() const
{
    if (m_BlankLineHeight < 0)
        m_BlankLineHeight = measureBlankLine();
    return m_BlankLineHeight;
}

int FLabelImp::measureBlankLine() const
{
    // Laying out a text costs much more than the layout asking for the hints. The line's height
    // follows the font and its resolution alone, and the labels of a form mostly share a few fonts:
    // it is measured once for each.
    using Key = QPair<QFont, qreal>;
    static QHash<Key, int> heights;
    const QFontMetrics metrics = fontMetrics();
    const Key key(font(), metrics.fontDpi());
    if (const auto known = heights.constFind(key); known != heights.constEnd())
        return known.value();
    // The fonts come from the peer's styles: an endless run of them must not grow the table for ever.
    if (heights.size() >= maxMeasuredFonts)
        heights.clear();
    const int height = metrics.boundingRect(rect(), int(alignment()), QStringLiteral(" ")).height();
    heights.insert(key, height);
    return height;
}

void FLabelImp::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_BlankLineHeight = -1;
        m_MeasuredFlags = -1;
    }
    QLabel::changeEvent(event);
}

QSize FLabelImp::sizeHint() const
{
    return minimumSizeHint();
}

void FLabelImp::rememberBackground(bool on)
{
    if ((m_Flags & SavedValid) && (!on || tinted()))
        return;
    const QColor current = palette().color(backgroundRole());
    if (current != debugTint && current != blinkTint) {
        m_SavedBackground = current;
        m_Flags |= SavedValid;
    }
}

void FLabelImp::setDebug(bool on)
{
    rememberBackground(on);
    m_Flags = on ? (m_Flags | Debug) : (m_Flags & ~Debug);
    updateColor();
}

void FLabelImp::setBlink(bool on)
{
    rememberBackground(on);
    m_Flags = on ? (m_Flags | Blink) : (m_Flags & ~Blink);
    updateColor();
}

void FLabelImp::paintBackground(const QColor& color)
{
    QPalette shown = palette();
    shown.setColor(QPalette::Window, color);
    setPalette(shown);
    setAutoFillBackground(true);
}

void FLabelImp::updateColor()
{
    if (m_Flags & Updating)
        return;
    m_Flags |= Updating;
    if (tinted())
        paintBackground((m_Flags & Blink) ? blinkTint : debugTint);
    else if (m_Flags & SavedValid)
        paintBackground(m_SavedBackground);
    m_Flags &= ~Updating;
}

void FLabelImp::setBackgroundColor(const QColor& color)
{
    if (color != debugTint && color != blinkTint) {
        m_SavedBackground = color;
        m_Flags |= SavedValid;
    }
    if (m_Flags & SavedValid)
        updateColor();
    else if (!tinted())
        paintBackground(color);
}

QColor FLabelImp::shownBackground() const
{
    return palette().color(QPalette::Window);
}

FLabel::FLabel(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    const QString name = element ? element->widgetName() : (decoration ? decoration->widgetName() : QString());
    m_Label = new FLabelImp(parent, name, this, view);
    m_Label->installEventFilter(this);
    setWidgets(m_Label, nullptr);
}

FLabel::~FLabel() = default;

void FLabel::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::text || name == attrs::value) {
        m_Label->setText(value);
    } else if (name == attrs::justify || name == attrs::numAlign) {
        updateAlignment();
    } else if (name == attrs::hidden) {
        if (Node* node = lookNode())
            value == values::one ? node->hide() : node->show();
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FLabel::setHighlighted(bool on)
{
    if (isHighlighted() == on)
        return;
    FWidget::setHighlighted(on);
    refreshColors();
}

int FLabel::preferredWidth() const
{
    return widthHint();
}

void FLabel::updateAlignment()
{
    const Decoration* shown = decoration();
    // Qt's plain left follows the layout direction: the automatic alignment.
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (shown && shown->hasAttribute(attrs::justify)) {
        const QString justify = shown->attribute(attrs::justify);
        if (justify == values::right)
            horizontal = Qt::AlignRight | Qt::AlignAbsolute;
        else if (justify == values::center)
            horizontal = Qt::AlignHCenter;
        else if (justify == values::left)
            horizontal = Qt::AlignLeft | Qt::AlignAbsolute;
    } else if (shown && shown->parent() && shown->parent()->attribute(attrs::numAlign) == values::one) {
        horizontal = Qt::AlignRight | Qt::AlignAbsolute;
    }
    m_Label->setAlignment(horizontal | Qt::AlignVCenter);
}

void FLabel::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    // The base sets the colour; a tint that is on stays on top and the colour waits behind it. A
    // label with no background of its own stays clear, so its container's colour or picture shows.
    FWidget::updateColors(text, background);
    if (paintsBackground(background))
        m_Label->setBackgroundColor(m_Label->shownBackground());
}

void FLabel::copyToClipboard()
{
    QApplication::clipboard()->setText(m_Label->text());
}

bool FLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Label && event->type() == QEvent::ContextMenu) {
        view()->execContextMenu(this, static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return FWidget::eventFilter(watched, event);
}
