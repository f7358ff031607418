/*
 * Builds a Doz radio group: a frame with a vertical layout and one QRadioButton for each pair of
 * value and label in "config". The buttons are held in a QButtonGroup whose ids are their places
 * in config. Values are mapped to buttons and back, so showValue can check the buttons that a
 * "|"-joined value names and checkedValues can join the checked ones. The group is exclusive
 * unless the dialog type is Construct. User clicks reach changeValue through idClicked, while
 * presses and keys pass through eventFilter; changeValue enters the field, may trigger an action
 * and queues the value.
 */
#include "fields/doz/FRipRADIO.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "core/look/ColorSpec.h"
#include "core/look/NodeLook.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/doz/DozConfig.h"
#include "fields/doz/DozSupport.h"

FRipRADIO::FRipRADIO(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    m_Frame = new QFrame(parent);
    m_Frame->setObjectName(element ? element->widgetName() : QString());
    m_Frame->setFrameStyle(QFrame::NoFrame);
    m_Frame->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(m_Frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_Group = new QButtonGroup(m_Frame);
    m_Frame->installEventFilter(this);
    setWidgets(m_Frame, nullptr);
    // idClicked is emitted for clicks but not for setChecked, so the checks made by showValue send
    // nothing.
    connect(m_Group, &QButtonGroup::idClicked, this, &FRipRADIO::changeValue);
    buildButtons(doz::config(*this));
    // A row carries no dialog type of its own: the Matrix or Table does.
    if (element && element->kind() == NodeKind::Value && element->listOwner())
        attributeChanged(attrs::dialogType, element->listOwner()->attribute(attrs::dialogType));
}

FRipRADIO::~FRipRADIO() = default;

void FRipRADIO::buildButtons(const QString& config)
{
    // The buttons of an earlier "config" go: left over, they would stay on screen and clickable.
    for (QRadioButton* button : std::as_const(m_Buttons)) {
        // Each button is taken out of the group before it is deleted; m_Buttons is then emptied,
        // so the ids of the new buttons start at 0 again.
        m_Group->removeButton(button);
        delete button;
    }
    m_Buttons.clear();
    m_ButtonByValue.clear();
    m_ValueByButton.clear();
    m_Config = config;
    const QString name = element() ? element()->widgetName() : QString();
    const QList<dozConfig::Choice> choices = dozConfig::radioChoices(config);
    for (const dozConfig::Choice& choice : choices) {
        auto* button = new QRadioButton(choice.label, m_Frame);
        button->setObjectName(name + QLatin1Char('_') + choice.label);
        button->setFocusPolicy(Qt::NoFocus);
        m_Frame->layout()->addWidget(button);
        // The id is the button's place in config: the third choice gets id 2.
        m_Group->addButton(button, int(m_Buttons.size()));
        button->installEventFilter(this);
        button->show();
        // When two choices share a value, the later button replaces the earlier one in
        // m_ButtonByValue.
        m_ButtonByValue.insert(choice.value, button);
        m_ValueByButton.insert(button, choice.value);
        m_Buttons.append(button);
    }
}

bool FRipRADIO::isConstruct() const
{
    Node* owner = element() ? element()->listOwner() : nullptr;
    return owner && owner->attribute(attrs::dialogType) == values::Construct;
}

bool FRipRADIO::notNull() const
{
    // For a row, the decoration's parent holds "notNull"; otherwise the element does.
    const Node* owner = decoration() && decoration()->parent() ? decoration()->parent() : element();
    return owner && owner->attribute(attrs::notNull) == values::one;
}

QRadioButton* FRipRADIO::checkedButton() const
{
    for (QRadioButton* button : m_Buttons)
        if (button->isChecked())
            return button;
    return nullptr;
}

QString FRipRADIO::checkedValues() const
{
    QStringList values;
    for (QRadioButton* button : m_Buttons)
        if (button->isChecked())
            values.append(m_ValueByButton.value(button));
    // The values are joined in m_Buttons order: with the buttons for A and C checked, the result
    // is "A|C".
    return values.join(QLatin1Char('|'));
}

void FRipRADIO::setChecked(QRadioButton* button, bool checked)
{
    // An exclusive group refuses to uncheck its checked button.
    const bool exclusive = m_Group->exclusive();
    // Exclusivity is lifted only while unchecking and restored straight after. When checking, it
    // stays on, so the other buttons uncheck as usual.
    m_Group->setExclusive(exclusive && checked);
    button->setChecked(checked);
    m_Group->setExclusive(exclusive);
}

void FRipRADIO::showValue(const QString& value)
{
    // The buttons show the value and nothing else: a query's several values, or none when it names no button.
    const QScopedValueRollback<bool> applying(m_UpdatingAllowed, false);
    for (QRadioButton* button : std::as_const(m_Buttons))
        setChecked(button, false);
    // In an exclusive group each part checks its button and unchecks the one before, so "A|B"
    // leaves only B checked. Parts that name no button are skipped.
    for (const QString& part : value.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (QRadioButton* button = m_ButtonByValue.value(part))
            button->setChecked(true);
}

void FRipRADIO::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::config) {
        // An unchanged config keeps the existing buttons together with their checks and focus.
        if (value == m_Config)
            return;
        buildButtons(value);
        if (element())
            showValue(element()->attribute(attrs::value));
    } else if (name == attrs::value) {
        if (!doz::applyEnableFlag(m_Frame, value))
            showValue(value);
    } else if (name == attrs::dialogType) {
        // Any dialog type other than Construct makes the group exclusive again.
        m_Group->setExclusive(value != values::Construct);
    } else if (name == attrs::active) {
        m_Frame->setEnabled(value == values::one);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FRipRADIO::changeValue(int id)
{
    auto* button = qobject_cast<QRadioButton*>(m_Group->button(id));
    if (!button || !element())
        return;
    // A choice made while the field is not the focus node enters the field first.
    if (view()->focusNode() != element())
        element()->userEntered(0);
    // The action is named by the chosen button's value in lower case. No action is triggered while
    // m_UpdatingAllowed is false or when the value is empty.
    if (m_UpdatingAllowed && doz::performsKeyActions(*this)) {
        const QString actionName = m_ValueByButton.value(button).toLower();
        if (!actionName.isEmpty())
            view()->eventQueue().triggerAction(actionName);
    }
    if (doz::notifiesEdits(*this))
        sendValue();
}

void FRipRADIO::sendValue()
{
    if (element())
        view()->eventQueue().queueAttributeChange(element(), attrs::value, checkedValues(), false);
}

void FRipRADIO::focusChosenButton()
{
    QRadioButton* target = checkedButton();
    // With nothing checked, the focus goes to the button whose value sorts first in the QMap,
    // which need not be the first button in config.
    if (!target && !m_ButtonByValue.isEmpty())
        target = m_ButtonByValue.first();
    if (target)
        target->setFocus();
    else
        m_Frame->setFocus();
}

void FRipRADIO::takeFocus()
{
    FWidget::takeFocus();
    focusChosenButton();
}

void FRipRADIO::takeFocusInPlace()
{
    // When one of the buttons already has the focus, the focus stays there and
    // FWidget::takeFocusInPlace is not called.
    for (const QRadioButton* button : std::as_const(m_Buttons))
        if (button->hasFocus())
            return;
    focusChosenButton();
}

void FRipRADIO::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    FWidget::updateColors(text, background);
    for (QRadioButton* button : std::as_const(m_Buttons))
        applyColorsTo(button, text, background);
}

void FRipRADIO::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    // The frame is the group of the buttons: a container's picture shows through it as through them.
    applyBackgroundPixmapTo(m_Frame, pixmap, inherited);
    for (QRadioButton* button : std::as_const(m_Buttons))
        applyBackgroundPixmapTo(button, pixmap, inherited);
}

bool FRipRADIO::mousePress(QRadioButton* button)
{
    button->setFocus();
    if (element())
        view()->setFocusInNode(element());
    // A field the user may not change keeps its choice.
    if (isFieldReadOnly())
        return true;
    // Outside Construct, or on an unchecked button, the press goes on to the button, which checks
    // it and emits idClicked.
    if (!isConstruct() || !button->isChecked())
        return false;
    // A query may choose nothing: a second click takes the choice back.
    setChecked(button, false);
    // setChecked emits no click, so changeValue is called here to send the empty choice.
    changeValue(m_Group->id(button));
    return true;
}

void FRipRADIO::moveFocus(QRadioButton* button, int step)
{
    // A step past either end does nothing: Up on the first button stays there.
    const qsizetype target = m_Buttons.indexOf(button) + step;
    if (target < 0 || target >= m_Buttons.size())
        return;
    QRadioButton* next = m_Buttons.at(target);
    next->setFocus();
    // In a query, moving only shifts the focus; Space does the choosing.
    if (isConstruct())
        return;
    setChecked(next, true);
    changeValue(m_Group->id(next));
}

bool FRipRADIO::keyPress(QRadioButton* button, QKeyEvent* event)
{
    // A resent key skips the event queue, so it reaches the arrow handling below.
    if (!m_ResentKey && view()->eventQueue().handleKeyPress(event))
        return true;
    if (isFieldReadOnly())
        return true;
    switch (event->key()) {
    case Qt::Key_Space:
        // A required choice cannot be taken back.
        if (button->isChecked() && notNull())
            return true;
        // setChecked lifts exclusivity to uncheck, so Space can uncheck a button even outside
        // Construct, unless the field is notNull.
        setChecked(button, !button->isChecked());
        changeValue(m_Group->id(button));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!element() || element()->kind() != NodeKind::Value)
            return false;
        // In a row, Left and Right move through the choices as Up and Down do.
        QKeyEvent resent(QEvent::KeyPress, event->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        // m_ResentKey holds only while the event is being sent, so the nested keyPress for Up or
        // Down skips the event queue.
        const QScopedValueRollback<bool> resending(m_ResentKey, true);
        // The button's event filter is this object, so the resent Up or Down comes back into
        // keyPress.
        QApplication::sendEvent(button, &resent);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveFocus(button, event->key() == Qt::Key_Up ? -1 : 1);
        return true;
    default:
        return false;
    }
}

bool FRipRADIO::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QRadioButton*>(watched);
    // The frame, and any object that is not one of the current buttons, goes to FWidget's filter.
    if (!button || !m_ValueByButton.contains(button))
        return FWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // FWidget's filter sees each press first; a press it takes never reaches mousePress.
        if (FWidget::eventFilter(watched, event))
            return true;
        return mousePress(button);
    case QEvent::KeyPress:
        return keyPress(button, static_cast<QKeyEvent*>(event));
    default:
        // Releases and other events reach the button, which completes a click that mousePress let
        // through.
        return false;
    }
}
