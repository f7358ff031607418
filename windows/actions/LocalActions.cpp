/*
 * Makes and runs the client's own actions. LocalActions, the view's services object, creates each
 * one as a LocalActionNode with a negative id, lists it by name and treats the last one of a name
 * as the current one; the node unlists itself when destroyed. A node takes its defaults and
 * registers itself when its widget is made, and recomputes its active state from the focus, the
 * clipboard watch and the dialog type when asked. When performed, it acts on the focused node,
 * queues a Tab key, interrupts through the controller or hands a row move to the focused list.
 */
#include "windows/actions/LocalActions.h"

#include <QLineEdit>

#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "windows/actions/ActionDefaults.h"
#include "windows/actions/ClipboardWatch.h"

namespace {
// The eleven local actions of every Dialog with their default keys, in creation order.
const QList<std::pair<QString, QString>>& dialogActions()
{
    static const QList<std::pair<QString, QString>> actions = {
        {keyWords::editcopy, QStringLiteral("CONTROL-C")},  {keyWords::editcut, QStringLiteral("CONTROL-X")},
        {keyWords::editpaste, QStringLiteral("CONTROL-V")}, {keyWords::nextfield, QStringLiteral("TAB")},
        {keyWords::prevfield, QStringLiteral("SHIFT-TAB")}, {keyWords::firstrow, QStringLiteral("HOME")},
        {keyWords::prevpage, QStringLiteral("PRIOR")},      {keyWords::prevrow, QStringLiteral("UP")},
        {keyWords::nextrow, QStringLiteral("DOWN")},        {keyWords::nextpage, QStringLiteral("NEXT")},
        {keyWords::lastrow, QStringLiteral("END")},
    };
    return actions;
}

bool isField(int kind)
{
    return kind == NodeKind::FormField || kind == NodeKind::Matrix || kind == NodeKind::Table;
}

bool isRecordList(int kind)
{
    return kind == NodeKind::Matrix || kind == NodeKind::Table;
}

bool isArray(const Node* node)
{
    const QString type = node ? node->attribute(attrs::dialogType) : QString();
    // Only the two array dialog types allow page moves; with no node there is no type.
    return type == values::DisplayArray || type == values::InputArray;
}

QString activeText(bool active)
{
    return active ? values::one : values::zero;
}
} // namespace

bool focusedFieldHasSelection(View* view)
{
    const Node* focused = view->focusNode();
    // Only a form field, matrix or table counts, through the view's focus widget.
    QWidget* widget = focused && isField(focused->kind()) ? view->focusWidget() : nullptr;
    if (!widget)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit)
        edit = widget->findChild<QLineEdit*>();
    return edit && edit->hasSelectedText();
}

bool canPasteInto(const Node* focused)
{
    // Asks the clipboard watch rather than the clipboard, so no other program is waited on.
    return focused && ClipboardWatch::instance().mayHoldText() && focused->canPaste();
}

// LocalActions

LocalActions::LocalActions(View* view)
    : m_View(view)
{
    // Made before any field follows the clipboard's change signal, so that its state is current
    // when a field asks for it from that signal.
    ClipboardWatch::instance();
}

LocalActions::~LocalActions() = default;

LocalActions* LocalActions::of(View* view)
{
    return dynamic_cast<LocalActions*>(view->services());
}

void LocalActions::createDialogActions(Node* dialog)
{
    // Made in the list's order; each becomes the latest of its name.
    for (const auto& [name, key] : dialogActions())
        createAction(dialog, name, key);
}

void LocalActions::createInterruptAction(Node* root)
{
    createAction(root, keyWords::interrupt, QString());
}

LocalActionNode* LocalActions::createAction(Node* parent, const QString& name, const QString& keyName)
{
    AttributeMap attributes;
    attributes.insert(attrs::internalNodeName, tags::LocalAction);
    // Ids count down from -1000: the first three actions get -1000, -1001 and -1002.
    attributes.insert(attrs::idRef, QString::number(-m_NextId++));
    attributes.insert(attrs::name, name);
    attributes.insert(attrs::active, values::zero);
    // A null key leaves the accelerator out, as for the interrupt; an empty key would still be
    // inserted.
    if (!keyName.isNull())
        attributes.insert(attrs::acceleratorName, keyName);
    auto* action = new LocalActionNode(parent, attributes, m_View, this);
    m_Actions[name].append(action);
    return action;
}

void LocalActions::removeAction(LocalActionNode* action)
{
    // Listed once, under the name it was made with, which nothing changes; dialogs go in the order
    // they came, so it is found near the front.
    const auto list = m_Actions.find(action->attribute(attrs::name));
    if (list != m_Actions.end())
        list->removeOne(action);
}

bool LocalActions::isLocalAction(const Node* view)
{
    return localActionNames.contains(view->attribute(attrs::internalActionName));
}

LocalActionNode* LocalActions::latest(const QString& name) const
{
    const QList<LocalActionNode*> list = m_Actions.value(name);
    return list.isEmpty() ? nullptr : list.last();
}

void LocalActions::addLocalActionView(Node* view)
{
    // The set keeps views from being listed twice; the list keeps the order they came in.
    if (!m_ListedViews.contains(view)) {
        m_ListedViews.insert(view);
        m_ActionViews.append(view);
    }
}

void LocalActions::removeLocalActionView(Node* view)
{
    if (m_ListedViews.remove(view))
        m_ActionViews.removeOne(view);
}

void LocalActions::updateLocalActionStates()
{
    // Only the latest action of each name is updated; those of outer dialogs keep their state
    // until they are the latest again.
    for (const QList<LocalActionNode*>& list : std::as_const(m_Actions))
        if (!list.isEmpty())
            list.last()->updateActive();
}

void LocalActions::setEditActive(const QString& name, bool active)
{
    if (LocalActionNode* action = latest(name))
        action->updateAttribute(attrs::active, activeText(active));
}

void LocalActions::updateEditActions(Node* focused, bool hasSelection)
{
    if (m_View->isTreeEmpty())
        return;
    // Copy and cut follow the selection the caller reports, paste the clipboard watch.
    setEditActive(keyWords::editcopy, hasSelection);
    setEditActive(keyWords::editcut, hasSelection);
    setEditActive(keyWords::editpaste, canPasteInto(focused));
    const ActionRegistry& registry = m_View->actionRegistry();
    for (Node* actionView : std::as_const(m_ActionViews)) {
        const QString name = actionView->attribute(attrs::internalActionName);
        // A registered action of that name wins; the latest local one is used only when the
        // registry has none.
        const ActionNode* action = registry.findAction(name);
        if (!action)
            action = latest(name);
        // A parent counts against it only when its active is exactly 0; a parent whose active is
        // anything else leaves an active action enabled.
        const bool enabled = action && action->isActive()
                             && !(action->parent() && action->parent()->attribute(attrs::active) == values::zero);
        actionView->attributeChanged(attrs::internalActive, activeText(enabled));
    }
}

// LocalActionNode

LocalActionNode::LocalActionNode(Node* parent, const AttributeMap& attributes, View* view, LocalActions* owner)
    : ActionNode(parent, attributes, view)
    , m_Owner(owner)
{}

LocalActionNode::~LocalActionNode()
{
    // Keeps latest() from returning a destroyed node; the owner must outlive every node.
    m_Owner->removeAction(this);
}

int LocalActionNode::kind() const
{
    return NodeKind::LocalAction;
}

void LocalActionNode::createWidget()
{
    markNoWidget();
    // The accelerator is also remembered upper-cased as the plain key for first- and last-row
    // switching; other names starting with an underscore are not copied.
    if (const Node* defaults = findActionDefault(view(), form(), attribute(attrs::name))) {
        for (const auto& [name, value] : defaults->attributes()) {
            if (name == attrs::acceleratorName) {
                setAttribute(name, value, true);
                m_DefaultAccelerator = value.toUpper();
            } else if (!name.startsWith(QLatin1Char('_'))) {
                setAttribute(name, value, false);
            }
        }
    }
    view()->actionRegistry().addAction(this);
}

void LocalActionNode::perform(const QString&)
{
    // Inactive, or in a parent whose active is 0, it does nothing, whatever key or button named
    // it.
    if (!isActive() || (parent() && parent()->attribute(attrs::active) == values::zero))
        return;
    const QString name = attribute(attrs::name);
    Node* focused = view()->focusNode();
    if (name == keyWords::editcopy) {
        if (focused)
            focused->copy();
    } else if (name == keyWords::editcut) {
        if (focused)
            focused->cut();
    } else if (name == keyWords::editpaste) {
        if (focused)
            focused->paste();
    } else if (name == keyWords::nextfield) {
        // Field moves are queued as Tab and Shift-Tab key events rather than moving the focus
        // here.
        view()->eventQueue().queueKeyEvent(keyWords::Tab);
    } else if (name == keyWords::prevfield) {
        view()->eventQueue().queueKeyEvent(keyWords::ShiftTab);
    } else if (name == keyWords::interrupt) {
        view()->controller()->interrupt(keyWords::interrupt);
    } else {
        doRowAction(name == keyWords::nextpage || name == keyWords::prevpage);
    }
}

void LocalActionNode::doRowAction(bool pages)
{
    Node* focused = view()->focusNode();
    if (!focused)
        return;
    Node* list = nullptr;
    // A matrix or table acts on itself; only a page move from a form field in a scroll grid goes
    // to the grid.
    if (isRecordList(focused->kind()))
        list = focused;
    else if (pages && focused->kind() == NodeKind::FormField && focused->parent()
             && focused->parent()->kind() == NodeKind::ScrollGrid)
        list = focused->parent();
    if (auto* rows = nodeRole<RowActionRole>(list))
        rows->doRowAction(attribute(attrs::name));
}

void LocalActionNode::updateActive()
{
    const QString name = attribute(attrs::name);
    const Node* focused = view()->focusNode();
    // With no focus the kind is Plain, which no field or list test accepts, so those actions go
    // inactive.
    const int kind = focused ? focused->kind() : NodeKind::Plain;
    bool active = false;
    if (name == keyWords::editcopy || name == keyWords::editcut)
        active = focusedFieldHasSelection(view());
    else if (name == keyWords::editpaste)
        active = canPasteInto(focused);
    else if (name == keyWords::nextfield || name == keyWords::prevfield)
        active = isField(kind);
    else if (name == keyWords::nextrow || name == keyWords::prevrow)
        active = isRecordList(kind);
    else if (name == keyWords::nextpage || name == keyWords::prevpage)
        active = isArray(focused);
    else if (name == keyWords::firstrow)
        return updateEndRowActive(QStringLiteral("HOME"), QStringLiteral("CONTROL-HOME"));
    else if (name == keyWords::lastrow)
        return updateEndRowActive(QStringLiteral("END"), QStringLiteral("CONTROL-END"));
    else
        return; // "interrupt" keeps its state
    setAttribute(attrs::active, activeText(active), true);
}

void LocalActionNode::updateEndRowActive(const QString& plain, const QString& inArray)
{
    // Without a default from createWidget, the plain key becomes the default on first use.
    if (m_DefaultAccelerator.isNull())
        m_DefaultAccelerator = plain;
    const Node* focused = view()->focusNode();
    const QString type = focused ? focused->attribute(attrs::dialogType) : QString();
    QString key;
    // A display array uses the default key and an input array the control variant; any other
    // dialog type, or no focus, makes the action inactive with its accelerator unchanged.
    if (type == values::DisplayArray)
        key = m_DefaultAccelerator;
    else if (type == values::InputArray)
        key = inArray;
    if (key.isNull()) {
        setAttribute(attrs::active, values::zero, true);
        return;
    }
    // The registry's binding is changed first, then the attribute is set to the same key.
    view()->actionRegistry().changeAccelerator(1, key, this);
    setAttribute(attrs::acceleratorName, key, true);
    setAttribute(attrs::active, values::one, true);
}
