/*
 * Puts a Qt check box on a form and maps its three states to the decoration's checked value, its
 * unchecked value, or no value. TvlQCheckBox draws the box and hit-tests it at the same offset
 * within its width, and limits its width shortly after it is shown. FCheckBox turns attribute
 * changes into box state without emitting signals, queues the chosen value, and uses its event
 * filter to decide which mouse and key events reach the box. A field that is not current is
 * entered first instead of being toggled by the same click.
 */
#include "fields/choice/FCheckBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

#include "core/look/ColorSpec.h"
#include "core/look/FieldSizes.h"
#include "core/look/PrototypeWidgets.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"

namespace {
// A debug click on a check box is followed by a context-menu event that must open no menu.
bool debugClickHappened = false;
} // namespace

TvlQCheckBox::TvlQCheckBox(const QString& text, QWidget* parent, const QString& name, Alignment alignment,
                           FCheckBox* owner)
    : QCheckBox(text, parent)
    , m_Alignment(alignment)
    , m_Fixed(owner->decoration() && owner->decoration()->attribute(attrs::sizePolicy) == values::fixed)
    , m_Owner(owner)
{
    setObjectName(name);
}

void TvlQCheckBox::setBoxAlignment(Alignment alignment)
{
    m_Alignment = alignment;
    update();
}

QSize TvlQCheckBox::sizeHint() const
{
    // The height is at least that of a standard check box in the same font. The shared prototype's
    // font is reset afterwards so other callers measure from the default font.
    QSize hint = QCheckBox::sizeHint();
    QCheckBox* prototype = PrototypeWidgets::instance().checkBox();
    prototype->setFont(font());
    hint.setHeight(qMax(hint.height(), prototype->sizeHint().height()));
    prototype->setFont(QFont());
    const Decoration* decoration = m_Owner->decoration();
    // A fixed box gets a width of the decoration's width in characters, converted with this box's
    // font metrics and twice the owner's extra width.
    if (m_Fixed && decoration)
        hint.setWidth(
            charsToPixelsWithMetrics(decoration, decoration->width(), fontMetrics(), 2 * m_Owner->extraWidth()));
    return hint;
}

int TvlQCheckBox::offset() const
{
    // Spare room is clamped at zero. Example: width 120 and hint 80 give room 40, so Right returns
    // 40 and Centre returns 20; None and Left return 0.
    const int room = qMax(0, width() - sizeHint().width());
    switch (m_Alignment) {
    case Alignment::Right:
        return room;
    case Alignment::Centre:
        return room / 2;
    default:
        return 0;
    }
}

void TvlQCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    // A table cell fills its whole rect with the background-role brush before the box is drawn
    // over it.
    if (m_Owner->isTableCell())
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    QStyleOptionButton option;
    initStyleOption(&option);
    const int shift = offset();
    // Only the left edge moves, and the clip keeps the drawing right of the offset.
    option.rect = rect().adjusted(shift, 0, 0, 0);
    painter.setClipRect(option.rect);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

bool TvlQCheckBox::hitButton(const QPoint& position) const
{
    // The point is shifted back by the same offset, so a click counts only where the box is drawn.
    return QCheckBox::hitButton(position - QPoint(offset(), 0));
}

void TvlQCheckBox::showEvent(QShowEvent* event)
{
    QCheckBox::showEvent(event);
    const Decoration* decoration = m_Owner->decoration();
    if ((decoration && decoration->attribute(attrs::sizePolicy) == attrs::dynamic) || m_Owner->isTableCell())
        return;
    // The 100 ms delay lets the layout give the box its width first. The timer is tied to this
    // box, so it does not fire after the box is gone.
    QTimer::singleShot(100, this, &TvlQCheckBox::slotSetFixedWidth);
}

void TvlQCheckBox::slotSetFixedWidth()
{
    const Decoration* decoration = m_Owner->decoration();
    const QString policy = decoration ? decoration->attribute(attrs::sizePolicy) : QString();
    if (m_Owner->isTableCell())
        return;
    // With "initial" the maximum is the larger of the hint and the current width; with fixed, the
    // current width becomes the maximum.
    if (policy == attrs::initial)
        setMaximumWidth(qMax(sizeHint().width(), width()));
    else if (policy == values::fixed)
        setMaximumWidth(width());
}

FCheckBox::FCheckBox(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    // Table cells centre the box until a justify attribute says otherwise.
    const auto alignment = isTableCell() ? TvlQCheckBox::Alignment::Centre : TvlQCheckBox::Alignment::None;
    m_Box = new TvlQCheckBox(decoration ? decoration->attribute(attrs::text) : QString(), parent,
                             element ? element->widgetName() : QString(), alignment, this);
    // Qt never moves focus here by click or Tab; focus arrives through takeFocus.
    m_Box->setFocusPolicy(Qt::NoFocus);
    m_Box->installEventFilter(this);
    setWidgets(m_Box, nullptr);
    if (const Node* container = owner())
        attributeChanged(attrs::dialogType, container->attribute(attrs::dialogType));
    connect(m_Box, &QCheckBox::stateChanged, this, &FCheckBox::stateChanged);
}

FCheckBox::~FCheckBox() = default;

Node* FCheckBox::owner() const
{
    // The decoration's parent, or else the element, holds the notNull and dialogType attributes
    // that govern the third state.
    return decoration() && decoration()->parent() ? decoration()->parent() : element();
}

void FCheckBox::attributeChanged(const QString& name, const QString& value)
{
    // Blocking signals keeps state set from attributes from reaching stateChanged and being sent
    // back.
    const QSignalBlocker blocker(m_Box);
    const QString checked = decoration() ? decoration()->attribute(attrs::valueChecked) : QString();
    const QString unchecked = decoration() ? decoration()->attribute(attrs::valueUnchecked) : QString();
    if (name == attrs::value) {
        if (value == checked) {
            m_Box->setCheckState(Qt::Checked);
        } else if (value == unchecked) {
            m_Box->setCheckState(Qt::Unchecked);
        } else {
            // Any other value, the empty one included, shows the partial state. Example: with "Y"
            // and "N" as the values, "" or "X" gives PartiallyChecked.
            m_Box->setTristate(true);
            m_Box->setCheckState(Qt::PartiallyChecked);
        }
    } else if (name == attrs::active) {
        m_Box->setEnabled(value == values::one);
    } else if (name == attrs::internalActive) {
        // The internal flag can enable the box only while the field is not otherwise inactive.
        m_Box->setEnabled(!isInactive() && value == values::one);
    } else if (name == attrs::text) {
        m_Box->setText(value);
    } else if (name == attrs::dialogType) {
        const Node* container = owner();
        const QString current = element() ? element()->attribute(attrs::value) : QString();
        // Outside Construct, a not-null container allows the third state only while the current
        // value is neither stored value. Otherwise it is always allowed.
        if (value != values::Construct && container && container->attribute(attrs::notNull) == values::one)
            m_Box->setTristate(current != checked && current != unchecked);
        else
            m_Box->setTristate(true);
    } else if (name == attrs::justify) {
        using Alignment = TvlQCheckBox::Alignment;
        if (value == values::right)
            m_Box->setBoxAlignment(Alignment::Right);
        else if (value == values::center)
            m_Box->setBoxAlignment(Alignment::Centre);
        else if (value == values::left)
            m_Box->setBoxAlignment(Alignment::Left);
        else
            m_Box->setBoxAlignment(QApplication::isRightToLeft() ? Alignment::Right : Alignment::Left);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FCheckBox::sendValue()
{
    if (!element() || !decoration())
        return;
    QString value;
    // A partially checked box leaves the value empty, which stands for no value.
    if (m_Box->checkState() == Qt::Checked)
        value = decoration()->attribute(attrs::valueChecked);
    else if (m_Box->checkState() == Qt::Unchecked)
        value = decoration()->attribute(attrs::valueUnchecked);
    view()->eventQueue().queueAttributeChange(element(), attrs::value, value, false);
}

void FCheckBox::stateChanged()
{
    const Node* container = owner();
    if (container && container->attribute(attrs::notNull) == values::one && m_Box->isTristate()
        && container->attribute(attrs::dialogType) != values::Construct) {
        // Once the user has chosen, "no value" cannot be chosen again.
        const QSignalBlocker blocker(m_Box);
        m_Box->setTristate(false);
    }
    if (!element())
        return;
    // A change on the current element is reported at once. Otherwise the element is entered,
    // except inside a table column.
    if (element()->isCurrent())
        doOnChange();
    else if (!container || container->kind() != NodeKind::TableColumn)
        element()->userEntered(0);
}

void FCheckBox::clickIfEntered()
{
    // The click that moved the focus here also toggles the box.
    if (element() && view()->focusInNode() == element())
        m_Box->animateClick();
}

void FCheckBox::takeFocus()
{
    FWidget::takeFocus();
    clickIfEntered();
}

void FCheckBox::takeFocusInPlace()
{
    FWidget::takeFocusInPlace();
    clickIfEntered();
}

void FCheckBox::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    FWidget::updateColors(text, background);
    if (text.isValid() || !isInactive())
        return;
    // An inactive check box is not drawn greyed.
    QPalette palette = m_Box->palette();
    const QColor active = palette.color(QPalette::Active, QPalette::Text);
    // Runs only for an inactive box with no explicit text colour. All three palette groups take
    // the active text colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, active);
        palette.setColor(group, QPalette::Text, active);
    }
    m_Box->setPalette(palette);
}

bool FCheckBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_Box || !m_Box->isEnabled())
        return false;
    // A box with no element counts as current.
    const bool current = !element() || element()->isCurrent();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The flag tells the context-menu event that follows to open nothing.
        if (element() && element()->handleDebugClick(m_Box, mouse)) {
            debugClickHappened = true;
            return true;
        }
        // On the current field a read-only box swallows the press; otherwise QCheckBox handles it
        // as usual.
        if (current)
            return isFieldReadOnly();
        // On a field that is not current the press is always swallowed. A left click moves the
        // focus node, and the toggle comes from clickIfEntered once focus arrives.
        if (mouse->button() == Qt::LeftButton && !isFieldReadOnly())
            view()->setFocusInNode(element());
        element()->userEntered(0);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release is swallowed wherever the press was, so QCheckBox cannot toggle on it.
        return !current || isFieldReadOnly();
    case QEvent::KeyRelease:
        // The Space release is swallowed because the press already clicked.
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The event queue gets each key first.
        if (view()->eventQueue().handleKeyPress(key))
            return true;
        switch (key->key()) {
        case Qt::Key_Space:
            // The box changes on the press, not on the release as Qt's does: a press typed ahead while
            // the ZRE was busy is replayed alone, and every Space typed must count.
            if (!isFieldReadOnly() && !key->isAutoRepeat())
                m_Box->click();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // Arrow keys are swallowed so the button does not act on them.
            return true;
        default:
            return false;
        }
    }
    case QEvent::Show:
        // Re-applying the colour on show refreshes the palette once the box is visible.
        if (decoration())
            attributeChanged(attrs::color, decoration()->attribute(attrs::color));
        return false;
    case QEvent::ContextMenu:
        // The handler gets the flag so it can treat the menu that follows a debug click.
        return handleContextMenu(event, &debugClickHappened);
    default:
        return false;
    }
}
