/*
 * Sizes the system's push buttons and freezes a Button's size after it appears. With a fixed size
 * policy, the node's width in characters and height in lines give both hints. Otherwise the hints
 * come from the text without mnemonic markers, the icon and a menu indicator, padded by the style,
 * with the node's width as a floor unless the policy is dynamic. A Button node that is not dynamic
 * takes its present size for good a short delay after it is shown or its image name changes,
 * unless a picture is still awaited.
 */
#include "windows/actions/FPushButton.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include "core/look/FieldSizes.h"
#include "core/look/PrototypeWidgets.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"

namespace {
// A Button takes its size this long after its first appearance.
constexpr int freezeDelay = 50;
constexpr int minimumIconWidth = 16;
constexpr int iconSpacing = 4;
const QString emptyTextSample = QStringLiteral("XXXX");
} // namespace

FPushButton::FPushButton(QWidget* parent, const QString& name, View* view, Node* ownerNode)
    : QPushButton(parent)
    , m_View(view)
    , m_OwnerNode(ownerNode)
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

void FPushButton::setImageName(const QString& name)
{
    m_ImageName = name;
    // A hidden button is frozen later, from its showEvent.
    if (isVisible())
        scheduleFreeze();
}

QString FPushButton::sizePolicyWord() const
{
    return m_OwnerNode ? m_OwnerNode->attribute(attrs::sizePolicy) : QString();
}

bool FPushButton::freezesOnShow() const
{
    return m_OwnerNode && m_OwnerNode->kind() == NodeKind::Button && sizePolicyWord() != attrs::dynamic && !m_Frozen
           && !m_AwaitingPicture;
}

void FPushButton::scheduleFreeze()
{
    if (!freezesOnShow())
        return;
    // A picture asked for meanwhile holds the size open until it comes.
    QTimer::singleShot(freezeDelay, this, [this] {
        if (freezesOnShow())
            slotSetFixedSize();
    });
}

void FPushButton::slotSetFixedSize()
{
    m_FrozenHeight = height();
    // Measured before m_Frozen is set, since the hint returns the frozen size afterwards; the
    // qualified call keeps a subclass's hint out.
    m_FrozenWidth = qMax(width(), FPushButton::minimumSizeHint().width());
    m_Frozen = true;
    updateGeometry();
}

QString FPushButton::plainText() const
{
    QString shown = text();
    // E.g. 'Save && &Quit' becomes 'Save & Quit': doubled markers are parked as a control
    // character while the single ones are removed.
    shown.replace(QLatin1String("&&"), QLatin1String("\x01"));
    shown.remove(QLatin1Char('&'));
    return shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

QSize FPushButton::styledSize(const QSize& contents) const
{
    QStyleOptionButton option;
    option.initFrom(this);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
}

QSize FPushButton::minimumSizeHint() const
{
    if (m_OwnerNode && sizePolicyWord() == values::fixed)
        return {charsToPixelsWithMetrics(m_OwnerNode, m_OwnerNode->width(), fontMetrics(), 0),
                linesToPixels(m_OwnerNode->height())};
    if (m_Frozen)
        return {m_FrozenWidth, m_FrozenHeight};
    int width = fontMetrics().horizontalAdvance(plainText()) + pushButtonTextMargin();
    if (!icon().isNull())
        width += qMax(minimumIconWidth, iconSize().width());
    const int height = styledSize(QSize(width, fontMetrics().height())).height();
    // The node's width raises only the width; the height was taken before.
    if (m_OwnerNode && sizePolicyWord() != attrs::dynamic)
        width = qMax(width, charsToPixelsWithMetrics(m_OwnerNode, m_OwnerNode->width(), fontMetrics(), 0));
    return {width, height};
}

QSize FPushButton::sizeHint() const
{
    // The push button's own hints: the action buttons build theirs on these.
    if ((m_OwnerNode && sizePolicyWord() == values::fixed) || m_Frozen)
        return FPushButton::minimumSizeHint();
    int width = 0;
    int height = 0;
    if (!icon().isNull()) {
        QSize picture;
        // Only a Button node's icon size, or the icon's actual size within 16 by 16 for a node
        // whose first child is a ButtonEdit, is counted.
        if (m_OwnerNode && m_OwnerNode->kind() == NodeKind::Button)
            picture = iconSize();
        else if (m_OwnerNode && !m_OwnerNode->children().isEmpty()
                 && m_OwnerNode->children().first()->kind() == NodeKind::ButtonEdit)
            picture = icon().actualSize(QSize(minimumIconWidth, minimumIconWidth));
        width += picture.width() + iconSpacing;
        height = qMax(height, picture.height());
    }
    if (menu())
        width += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    const QString shown = plainText();
    // An empty text is measured as the sample, but its width counts only when nothing else gave
    // one, so an empty button with neither icon nor menu still gets the sample's width plus the
    // margin.
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, shown.isEmpty() ? emptyTextSample : shown);
    if (!shown.isEmpty() || width == 0)
        width += textSize.width() + pushButtonTextMargin();
    if (!shown.isEmpty() || height == 0)
        height = qMax(height, textSize.height());
    width = qMax(width, FPushButton::minimumSizeHint().width());
    return {width, styledSize(QSize(width, height)).height()};
}

void FPushButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    scheduleFreeze();
}

void FPushButton::mousePressEvent(QMouseEvent* event)
{
    // A press taken by the node's debug handling never reaches the button.
    if (m_OwnerNode && m_OwnerNode->handleDebugClick(this, event))
        return;
    QPushButton::mousePressEvent(event);
}

void FPushButton::contextMenuEvent(QContextMenuEvent* event)
{
    // Not run in a loop of its own: the ZRE may remove the button meanwhile,
    // and the menu, a child of the button, goes with it.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_View->actionRegistry().buildActionPopup(menu);
    menu->popup(event->globalPos());
}
