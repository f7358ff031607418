/*
 * Wraps a QCheckBox as a Doz field whose value is one of two words of "config": the first when
 * checked, the second when unchecked. Attribute changes from the ZRE set the box with its signals
 * blocked, so only a user toggle reaches changeValue, which may perform a key action and then
 * queue the new value. Mouse and key events pass through eventFilter first. A press that
 * mousePress takes is remembered in m_PressHandled, so the matching release is swallowed too;
 * otherwise a release makes the field current before the box toggles.
 */
#include "fields/doz/FRipCHECK.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/base/Value.h"
#include "fields/base/ValueContainerNode.h"
#include "fields/doz/DozConfig.h"
#include "fields/doz/DozSupport.h"

FRipCHECK::FRipCHECK(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    // The label is taken from "config". The box takes no keyboard focus, and every event it gets
    // is vetted by eventFilter.
    m_Box = new QCheckBox(dozConfig::checkLabel(doz::config(*this)), parent);
    m_Box->setObjectName(element ? element->widgetName() : QString());
    m_Box->setFocusPolicy(Qt::NoFocus);
    m_Box->installEventFilter(this);
    setWidgets(m_Box, nullptr);
    // stateChanged only arrives for changes not blocked by attributeChanged's QSignalBlocker,
    // which means the user's toggles.
    connect(m_Box, &QCheckBox::stateChanged, this, &FRipCHECK::changeValue);
}

FRipCHECK::~FRipCHECK() = default;

QString FRipCHECK::shownValue() const
{
    // Word 0 is the checked word and word 1 the unchecked one: with words J and N, a checked box
    // yields J.
    return doz::configWord(*this, m_Box->isChecked() ? 0 : 1);
}

void FRipCHECK::attributeChanged(const QString& name, const QString& value)
{
    // Changes from the ZRE are not the user's.
    const QSignalBlocker blocker(m_Box);
    if (name == attrs::active) {
        m_Box->setEnabled(value == values::one);
    } else if (name == attrs::value) {
        // applyEnableFlag may take the value as an enable flag for the box. Only when it does not
        // is the value compared with the checked word, and any other value unchecks the box.
        if (!doz::applyEnableFlag(m_Box, value))
            m_Box->setChecked(value == doz::configWord(*this, 0));
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FRipCHECK::changeValue(int)
{
    // The action name is the shown word in lower case: a checked word SAVE performs save.
    if (doz::performsKeyActions(*this))
        doz::performKeyAction(view(), shownValue().toLower());
    if (doz::notifiesEdits(*this))
        sendValue();
}

void FRipCHECK::sendValue()
{
    if (element())
        view()->eventQueue().queueAttributeChange(element(), attrs::value, shownValue(), false);
}

bool FRipCHECK::isBeyondTableData() const
{
    // Only a Value row whose container's parent is a Table can be beyond the data.
    const auto* row = dynamic_cast<const Value*>(element());
    const Node* table = row && row->container() ? row->container()->parent() : nullptr;
    if (!table || table->kind() != NodeKind::Table)
        return false;
    // A Construct table has one data row; otherwise the data ends at "size". With offset 5, row 2
    // and size 7, 5 + 2 = 7 >= 7, so the row is beyond the data.
    const int end = table->attribute(attrs::dialogType) == values::Construct ? 1 : table->intAttribute(attrs::size);
    return table->intAttribute(attrs::offset) + row->row() >= end;
}

bool FRipCHECK::mousePress(QMouseEvent* event)
{
    m_PressHandled = true;
    // Debug clicks, fields outside the current window and read-only fields swallow the press with
    // m_PressHandled still set, so the release is swallowed as well.
    if ((element() && element()->handleDebugClick(m_Box, event)) || !doz::isInCurrentWindow(*this) || isFieldReadOnly())
        return true;
    view()->setFocusInNode(element());
    // Beyond the data the field takes focus, but the box is not toggled.
    if (isBeyondTableData())
        return true;
    m_PressHandled = false;
    return false;
}

bool FRipCHECK::mouseRelease()
{
    if (m_PressHandled || isFieldReadOnly()) {
        m_PressHandled = false;
        return true;
    }
    // Returning false lets the box handle the release and toggle. A field that is not current and
    // not inactive is entered first.
    if (element() && !element()->isCurrent() && !isInactive())
        element()->userEntered(0);
    return false;
}

bool FRipCHECK::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_Box)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys that the view's event queue handles never reach the box.
        if (view()->eventQueue().handleKeyPress(key))
            return true;
        // A field the user may not change is not toggled from the keyboard either.
        return key->key() == Qt::Key_Space && isFieldReadOnly();
    }
    case QEvent::MouseButtonDblClick:
        // A double click would reach the box as another press without passing through mousePress,
        // so it is swallowed.
        return true;
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return mouseRelease();
    default:
        return false;
    }
}
