/*
 * Shows a choice field as a frame of radio buttons, one per Item child of the decoration, and
 * keeps the buttons and the element's value in step. FRadioGroup builds the FButtonGroup frame,
 * then adds an FRadioButton for each item through itemAdded, indexing every button both by item
 * name and by order. Values from outside arrive through attributeChanged, which sets the buttons
 * while their toggles are ignored. User clicks and keys reach eventFilter through the filter on
 * the frame and on each button, and reach the element in one of three ways: at once, as a pending
 * value applied once focus arrives, or through a delayed doOnChange. m_Pressed, m_PendingValue and
 * m_ClearOnRelease carry a click from press to release and across the focus change.
 */
#include "fields/choice/FRadioGroup.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include "core/look/ColorSpec.h"
#include "core/look/FieldSizes.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/base/Value.h"
#include "fields/records/FTableOwner.h"

namespace {
// True only for a non-null decoration whose size policy is exactly values::fixed; buttons of such
// a group take their width from the decoration.
bool isFixed(const Decoration* decoration)
{
    return decoration && decoration->attribute(attrs::sizePolicy) == values::fixed;
}

bool isPrintable(const QKeyEvent* event)
{
    // Rejects keys without text and keys whose first character lies below the space, so control
    // characters never start a type-ahead search.
    return !event->text().isEmpty() && event->text().at(0) >= QChar(0x20);
}
} // namespace

FButtonGroup::FButtonGroup(QWidget* parent, const QString& name, FRadioGroup* owner, Qt::Orientation orientation)
    : QFrame(parent)
    , m_Owner(owner)
    , m_Buttons(new QButtonGroup(this))
{
    setObjectName(name);
    // The buttons are added later by the owner; the layout only sets their direction, with no
    // margin and no spacing, so the buttons sit edge to edge.
    auto* layout =
        new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFrameStyle(QFrame::NoFrame);
}

void FButtonGroup::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    const Decoration* decoration = m_Owner->decoration();
    // Dynamically sized groups and table cells keep a free width; any other group freezes its
    // width through a single-shot timer 50 ms after being shown, reading the width once the show
    // has been handled.
    if ((decoration && decoration->attribute(attrs::sizePolicy) == attrs::dynamic) || m_Owner->isTableCell())
        return;
    QTimer::singleShot(50, this, &FButtonGroup::slotSetFixedWidth);
}

void FButtonGroup::slotSetFixedWidth()
{
    setFixedWidth(width());
}

FRadioButton::FRadioButton(const QString& text, QWidget* parent, const QString& name, FRadioGroup* owner)
    : QRadioButton(text, parent)
    , m_Owner(owner)
    , m_Fixed(isFixed(owner->decoration()))
{
    setObjectName(name);
}

QSize FRadioButton::sizeHint() const
{
    QSize hint = QRadioButton::sizeHint();
    // m_Fixed implies a decoration, so the width is the decoration's width in characters,
    // converted with this button's font metrics, plus twice the owner's extra width; the height
    // stays the one Qt gives.
    if (m_Fixed)
        hint.setWidth(charsToPixelsWithMetrics(m_Owner->decoration(), m_Owner->decoration()->width(), fontMetrics(),
                                               2 * m_Owner->extraWidth()));
    return hint;
}

FRadioGroup::FRadioGroup(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    // Only values::horizontal lays the buttons out in a row; no decoration or any other value
    // gives a column.
    const bool horizontal = decoration && decoration->attribute(attrs::orientation) == values::horizontal;
    auto* frame = new FButtonGroup(parent, element ? element->widgetName() : QString(), this,
                                   horizontal ? Qt::Horizontal : Qt::Vertical);
    // Neither the frame nor the buttons take focus by tab or click; the methods below place focus
    // explicitly with setFocus.
    frame->setFocusPolicy(Qt::NoFocus);
    // The same filter is installed on every button in itemAdded, so mouse, key and context menu
    // events of the whole group pass through eventFilter.
    frame->installEventFilter(this);
    setWidgets(frame, nullptr);
    // Items already present get their buttons now; later ones arrive through itemAdded, which
    // skips an item whose name already has a button.
    if (decoration)
        for (Node* child : decoration->children())
            itemAdded(child);
}

FRadioGroup::~FRadioGroup()
{
    // The buttons are children of the frame; here only their registration with the view is undone,
    // mirroring itemAdded.
    for (FRadioButton* button : std::as_const(m_Buttons))
        view()->unregisterWidget(button);
}

FButtonGroup* FRadioGroup::group() const
{
    // The widget set in the constructor is the FButtonGroup.
    return static_cast<FButtonGroup*>(widget());
}

Node* FRadioGroup::owner() const
{
    // The node whose attributes decide notNull and query mode: the decoration's parent when there
    // is one, else the element.
    return decoration() && decoration()->parent() ? decoration()->parent() : element();
}

bool FRadioGroup::notNull() const
{
    return owner() && owner()->attribute(attrs::notNull) == values::one;
}

bool FRadioGroup::isConstruct() const
{
    return owner() && owner()->attribute(attrs::dialogType) == values::Construct;
}

bool FRadioGroup::isExclusive() const
{
    return group() && group()->buttons()->exclusive();
}

FRadioButton* FRadioGroup::checkedButton() const
{
    for (FRadioButton* button : m_Buttons)
        if (button->isChecked())
            return button;
    return nullptr;
}

FRadioButton* FRadioGroup::focusedButton() const
{
    // Tries the frame's own focus child first, then the application's focus widget; either way the
    // answer is null unless it is one of this group's buttons.
    QWidget* focus = group() ? group()->focusWidget() : nullptr;
    if (!focus || !group()->isAncestorOf(focus))
        focus = QApplication::focusWidget();
    auto* button = qobject_cast<FRadioButton*>(focus);
    return m_Buttons.contains(button) ? button : nullptr;
}

QString FRadioGroup::valueAfterToggle(const FRadioButton* toggled) const
{
    // Non-exclusive case, worked: with a and c checked and b unchecked, toggled c gives "a", while
    // toggled b gives "a|b|c", since a button counts when its checked state differs from whether
    // it is the toggled one.
    if (isExclusive()) {
        const FRadioButton* chosen = toggled ? toggled : checkedButton();
        // The name is found by searching the map for the button; a button not in the map gives an
        // empty value.
        return chosen ? m_ButtonByName.key(const_cast<FRadioButton*>(chosen)) : QString();
    }
    QStringList names;
    for (FRadioButton* button : m_Buttons)
        if (button->isChecked() != (button == toggled))
            names.append(m_ButtonByName.key(button));
    return names.join(QLatin1Char('|'));
}

void FRadioGroup::setChecked(FRadioButton* button, bool checked)
{
    // An exclusive group refuses to uncheck its last checked button.
    QButtonGroup* buttons = group()->buttons();
    const bool exclusive = buttons->exclusive();
    // Exclusivity is lifted only for an uncheck and put back straight after, so checking a button
    // still clears the others.
    buttons->setExclusive(exclusive && checked);
    button->setChecked(checked);
    buttons->setExclusive(exclusive);
}

void FRadioGroup::uncheckAll()
{
    for (FRadioButton* button : m_Buttons)
        setChecked(button, false);
}

void FRadioGroup::itemAdded(Node* item)
{
    // Anything that is not an Item, and an item whose name already has a button, is ignored, so
    // the constructor and a later call for the same item build only one button.
    if (item->kind() != NodeKind::Item || m_ButtonByName.contains(item->attribute(attrs::name)))
        return;
    const QString text = item->attribute(attrs::text);
    const QString name = element() ? element()->widgetName() : QString();
    // The object name is the element's widget name, an underscore and the item's text, or just the
    // underscore and text when there is no element.
    auto* button = new FRadioButton(text, group(), name + QLatin1Char('_') + text, this);
    group()->layout()->addWidget(button);
    group()->buttons()->addButton(button);
    button->show();
    button->setFocusPolicy(Qt::NoFocus);
    // Every toggle, by the user or by code, goes to stateChanged, which drops those made while
    // m_ApplyingChange is set.
    connect(button, &QAbstractButton::toggled, this, &FRadioGroup::stateChanged);
    m_ButtonByName.insert(item->attribute(attrs::name), button);
    button->installEventFilter(this);
    view()->registerWidget(button, item);
    m_Buttons.append(button);
    // The new button may be the one the current value names, so the element's value is applied
    // again.
    scheduleResetValue();
}

void FRadioGroup::itemRemoved(Node* item)
{
    // take removes the name's entry as it reads it; an unknown name gives null and nothing else
    // changes.
    FRadioButton* button = m_ButtonByName.take(item->attribute(attrs::name));
    if (!button)
        return;
    view()->unregisterWidget(button);
    m_Buttons.removeOne(button);
    delete button;
}

void FRadioGroup::itemChanged(Node* item, const QString& name, const QString& value)
{
    // Only a text change touches an existing button; its object name built from the old text
    // stays.
    if (name != attrs::text)
        return;
    if (FRadioButton* button = m_ButtonByName.value(item->attribute(attrs::name)))
        button->setText(value);
}

void FRadioGroup::attributeChanged(const QString& name, const QString& value)
{
    // Changes from the ZRE are not the user's: the buttons' toggles count for nothing meanwhile.
    const QScopedValueRollback<bool> applying(m_ApplyingChange, true);
    // active sets enablement directly; internalActive enables the group only while the field is
    // not also inactive.
    if (name == attrs::active) {
        group()->setEnabled(value == values::one);
    } else if (name == attrs::internalActive) {
        group()->setEnabled(!isInactive() && value == values::one);
    } else if (name == attrs::value) {
        // An outside value drops any press waiting for focus and any pending value.
        m_Pressed = nullptr;
        m_HasPending = false;
        // When the buttons already show this value nothing is rechecked; the checked button only
        // takes focus if the element is current.
        if (value == valueAfterToggle(nullptr)) {
            FRadioButton* checked = checkedButton();
            if (checked && element() && element()->isCurrent())
                checked->setFocus();
            return;
        }
        // Cleared first, so a value that names no button leaves none checked; an empty value, for
        // one, ends with every button unchecked.
        uncheckAll();
        // A name may hold "|" itself: the whole value is tried first, and only a query's group,
        // which lists its choices joined with "|", splits it.
        if (FRadioButton* button = value.isEmpty() ? nullptr : m_ButtonByName.value(value)) {
            button->setChecked(true);
            return;
        }
        if (!isConstruct())
            return;
        // For example "a||b" yields a and b; parts with no button are skipped.
        for (const QString& part : value.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (FRadioButton* button = m_ButtonByName.value(part))
                button->setChecked(true);
    } else if (name == attrs::dialogType) {
        // A query lets several buttons be checked; any other dialog type keeps one.
        group()->buttons()->setExclusive(value != values::Construct);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FRadioGroup::resetValue()
{
    // Applying the stored value this way also throws away a pending click.
    if (element())
        attributeChanged(attrs::value, element()->attribute(attrs::value));
}

void FRadioGroup::sendValue()
{
    // Sends the value as the buttons show it, with no button counted as toggled.
    if (element())
        view()->eventQueue().queueAttributeChange(element(), attrs::value, valueAfterToggle(nullptr), false);
}

void FRadioGroup::stateChanged()
{
    // Toggles made by code are dropped; each user toggle schedules its own doOnChange 50 ms later,
    // so both calls of an exclusive switch run after both buttons have changed.
    if (m_ApplyingChange)
        return;
    QTimer::singleShot(50, this, &FRadioGroup::doOnChange);
}

void FRadioGroup::resetFalse()
{
    // Runs from the zero-delay timer set on release: unchecks the pressed button through
    // setChecked, which lets even an exclusive group end with none checked, and gives it focus.
    if (!m_Pressed)
        return;
    setChecked(m_Pressed, false);
    m_Pressed->setFocus();
}

void FRadioGroup::focusChosenButton()
{
    // Focus goes to the pressed button, else the checked one, else the first; with no buttons
    // nothing happens.
    FRadioButton* target = m_Pressed ? m_Pressed.data() : checkedButton();
    if (!target && !m_Buttons.isEmpty())
        target = m_Buttons.first();
    if (target)
        target->setFocus();
}

void FRadioGroup::applyPending(bool notify)
{
    if (!m_HasPending)
        return;
    const QString pending = m_PendingValue;
    // This also clears m_Pressed, which is why the callers save the press around the call.
    attributeChanged(attrs::value, pending);
    if (notify)
        doOnChange();
    m_PendingValue.clear();
    m_HasPending = false;
}

void FRadioGroup::takeFocus()
{
    // The click waits for the focus: the ZRE's value would drop the press it remembers.
    const QPointer<FRadioButton> pressed = m_Pressed;
    // Focus is taken first so that the pending value lands on a current element; the saved press
    // is put back afterwards so focus goes to the clicked button, then it is used up.
    FWidget::takeFocus();
    applyPending(true);
    m_Pressed = pressed;
    focusChosenButton();
    m_Pressed = nullptr;
}

void FRadioGroup::takeFocusInPlace()
{
    // A pending click is applied without reporting a change; otherwise nothing moves if one of the
    // buttons already holds focus.
    if (m_HasPending) {
        const QPointer<FRadioButton> pressed = m_Pressed;
        applyPending(false);
        m_Pressed = pressed;
        focusChosenButton();
        return;
    }
    if (focusedButton() && focusedButton()->hasFocus())
        return;
    group()->setFocus();
    focusChosenButton();
    m_Pressed = nullptr;
}

void FRadioGroup::clearFocus()
{
    // Focus passes to the element's window node, when there is one.
    group()->clearFocus();
    if (Node* window = element() ? element()->windowNode() : nullptr)
        window->setFocus();
}

void FRadioGroup::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    FWidget::updateColors(text, background);
    for (FRadioButton* button : m_Buttons) {
        // Each button gets a fresh palette with only the valid colours set, so an invalid spec
        // leaves that role at the default rather than the previous colour.
        QPalette palette;
        if (background.isValid())
            palette.setColor(QPalette::Window, background.color());
        if (text.isValid())
            palette.setColor(QPalette::WindowText, text.color());
        button->setPalette(palette);
    }
}

void FRadioGroup::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    FWidget::setBackgroundPixmap(pixmap, inherited);
    for (FRadioButton* button : m_Buttons) {
        QPalette palette = button->palette();
        palette.setBrush(QPalette::Window, pixmap);
        button->setPalette(palette);
        // An inherited pixmap is not filled by the button, which then shows what lies behind it.
        button->setAutoFillBackground(!inherited);
    }
}

bool FRadioGroup::mousePress(QObject* watched, QMouseEvent* event)
{
    // A read-only field eats the click, though the focus and pending steps below still run.
    bool consumed = isFieldReadOnly();
    Node* node = lookNode();
    if (node && node->handleDebugClick(static_cast<QWidget*>(watched), event))
        return true;
    FRadioButton* toggled = nullptr;
    auto* button = qobject_cast<FRadioButton*>(watched);
    // Only a left or middle press, or double click, on one of this group's buttons counts as a
    // pick.
    if (button && m_Buttons.contains(button) && event->button() != Qt::RightButton)
        m_Pressed = toggled = button;
    m_ClearOnRelease = false;
    if (!element())
        return consumed;
    view()->setFocusInNode(element());
    // A click on the checked button of a field that may be empty chooses nothing.
    const QString chosen = !toggled || (toggled->isChecked() && !notNull()) ? QString() : valueAfterToggle(toggled);
    // For a current value element and for a current other element the press is passed on, so the
    // button toggles by Qt's own handling.
    if (element()->kind() == NodeKind::Value) {
        // A pick in a row that is not current asks for the row; the value goes in once the ZRE made it current.
        if (auto* list = dynamic_cast<FTableOwner*>(element()->listOwner());
            list && toggled && !element()->isCurrent()) {
            list->typeIntoCell(static_cast<Value*>(element()), chosen);
            consumed = true;
        }
    } else if (element()->isCurrent()) {
        if (toggled)
            toggled->setFocus();
    } else {
        // A field that is not current stores the pick as pending for takeFocus or
        // takeFocusInPlace, and eats the click so the button does not change yet.
        if (toggled) {
            m_PendingValue = chosen;
            m_HasPending = true;
        }
        element()->userEntered(0);
        consumed = true;
    }
    // Example: a click on the checked button of a current, nullable, non-query field passes
    // through, Qt keeps the button checked, and the release then schedules resetFalse to empty the
    // field.
    m_ClearOnRelease = !notNull() && toggled && toggled->isChecked() && !isConstruct() && !consumed;
    return consumed;
}

void FRadioGroup::mouseRelease(QObject* watched)
{
    m_Pressed = nullptr;
    // A Value outside a table returns here, so clear on release applies only to table cells and to
    // elements that are not values.
    if (element() && element()->kind() == NodeKind::Value
        && (!element()->listOwner() || element()->listOwner()->kind() != NodeKind::Table))
        return;
    auto* button = qobject_cast<FRadioButton*>(watched);
    if (m_ClearOnRelease && button && m_Buttons.contains(button)) {
        m_Pressed = button;
        // Zero delay: resetFalse runs only after Qt has finished handling this release.
        QTimer::singleShot(0, this, &FRadioGroup::resetFalse);
    }
}

void FRadioGroup::moveFocus(int step)
{
    FRadioButton* focused = focusedButton();
    const qsizetype index = m_Buttons.indexOf(focused);
    // When focus is outside the group nothing moves.
    if (index < 0)
        return;
    const qsizetype count = m_Buttons.size();
    // Wraps at both ends: with 3 buttons, index 0 and step -1 give (0 - 1 + 3) % 3 = 2, the last
    // button.
    FRadioButton* target = m_Buttons.at((index + step + count) % count);
    // The choice follows the focus only when the focused button was checked, and never in a query.
    if (focused->isChecked() && !isConstruct())
        target->setChecked(true);
    target->setFocus();
}

bool FRadioGroup::keyPress(QObject* watched, QKeyEvent* event)
{
    // The queue sees each key first, except the arrow sent below, which would otherwise go through
    // it twice.
    if (!m_InSyntheticKey && view()->eventQueue().handleKeyPress(event))
        return true;
    if (isFieldReadOnly())
        return true;
    const int key = event->key();
    if (key == Qt::Key_Space) {
        auto* button = qobject_cast<FRadioButton*>(watched);
        if (!button)
            return true;
        button->setFocus();
        // Outside a query, space on the checked button of a not-null field does nothing; otherwise
        // it flips the button, even to none checked, and reports the change at once.
        if (button->isChecked() && notNull() && !isConstruct())
            return true;
        setChecked(button, !button->isChecked());
        doOnChange();
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        if (!element() || element()->kind() != NodeKind::Value)
            return false;
        // In a value element left and right act as up and down, sent back to the same widget;
        // other elements let these keys pass.
        QKeyEvent translated(QEvent::KeyPress, key == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        m_InSyntheticKey = true;
        QApplication::sendEvent(watched, &translated);
        m_InSyntheticKey = false;
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveFocus(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    // Other non-printable keys, and any key in an empty group, go on unhandled.
    if (!isPrintable(event) || m_Buttons.isEmpty())
        return false;
    FRadioButton* focused = focusedButton();
    QStringList texts;
    for (const FRadioButton* button : m_Buttons)
        texts.append(button->text());
    // -1 when no button has focus; TypeAhead then starts its search at entry 0.
    const int start = int(m_Buttons.indexOf(focused));
    const int found = m_TypeAhead.keyTyped(texts, start, focused ? focused->text() : QString(), event->text());
    if (found >= 0) {
        FRadioButton* match = m_Buttons.at(found);
        match->setFocus();
        // The match is checked only outside queries and only when some button is already checked,
        // so typing never makes the first choice in an empty field.
        if (!isConstruct() && checkedButton())
            match->setChecked(true);
    }
    return true;
}

bool FRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Double clicks count as presses; a release is never eaten, so the button still gets it.
        return mousePress(watched, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        mouseRelease(watched);
        return false;
    case QEvent::KeyPress:
        return keyPress(watched, static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu:
        return handleContextMenu(event, nullptr);
    default:
        return false;
    }
}
