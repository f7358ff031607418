/*
 * Files action nodes under their name, their accelerator character and three accelerator key
 * names, and files the nodes that use an action under their window's id and action name. Each
 * filing records its keys, so removal leaves exactly the places it was filed under, however the
 * attributes changed since. ActionNode files itself from createWidget and unfiles itself in its
 * destructor, and changeAccelerator keeps the key maps in step with a changing key.
 * updateActiveStates and updateDefaultViews read these maps to set each user's enabled state and
 * to make or take out default buttons. Every look-up takes the action filed last, so the newest
 * registration wins.
 */
#include "core/tree/ActionRegistry.h"

#include <QIcon>
#include <QMenu>

#include "core/images/ImageLoader.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/KeyNames.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"

namespace {
const QString popupName = QStringLiteral("corvane_popup");

// which must be 1, 2 or 3; it picks names[which - 1].
const QString& acceleratorAttribute(int which)
{
    static const QString* names[] = {&attrs::acceleratorName, &attrs::acceleratorName2, &attrs::acceleratorName3};
    return *names[which - 1];
}

bool isLocalAction(const Node* node)
{
    return node->kind() == NodeKind::LocalAction;
}

// Both a null and an empty key file nothing, so an action without a character or accelerator is
// absent from that map, and findIn never meets an empty key.
void appendUnder(QMap<QString, QList<ActionNode*>>& map, const QString& key, ActionNode* action)
{
    if (!key.isEmpty())
        map[key].append(action);
}
} // namespace

ActionRegistry::ActionRegistry(View* view)
    : m_View(view)
{}

ActionRegistry::~ActionRegistry() = default;

// 0 stands for a node outside every window, the same id usersOf uses for global users.
int ActionRegistry::windowIdOf(const Node* node)
{
    const Node* window = node->windowNode();
    return window ? window->id() : 0;
}

// The attribute is upper-cased and then put in normalizeKeyName's form, the form findByAccelerator
// looks keys up in.
QString ActionRegistry::acceleratorKey(const ActionNode* action, int which)
{
    return normalizeKeyName(action->attribute(acceleratorAttribute(which)).toUpper());
}

// Registration

void ActionRegistry::addAction(ActionNode* action)
{
    // Filing twice does nothing, so no list holds an action twice and removeUnder's removeOne
    // takes it out completely.
    if (m_Filed.contains(action))
        return;
    // The keys as they stand now; removeAction and changeAccelerator work from this record, not
    // from the current attributes.
    FiledKeys keys{action->actionName(), action->attribute(attrs::acceleratorChar).toUpper(), {}};
    appendUnder(m_ByAcceleratorChar, keys.character, action);
    for (int which = 1; which <= 3; ++which) {
        keys.accelerators[which - 1] = acceleratorKey(action, which);
        appendUnder(acceleratorMap(which), keys.accelerators[which - 1], action);
    }
    // isNull, not isEmpty: an empty but present name is still filed. An action with a null name
    // keeps its keys but is left out of findAction and the pop-up menu.
    if (!keys.name.isNull()) {
        m_ActionsByName[keys.name].append(action);
        m_Actions.append(action);
    }
    m_Filed.insert(action, keys);
    // An action and its keys count among what the command builds.
    m_View->fileBuilt(action);
}

// Erasing an emptied list keeps dead keys out of the map.
void ActionRegistry::removeUnder(ActionMap& map, const QString& key, ActionNode* action)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    // Filed once under a key; actions go in the order they came, so it is found near the front.
    found->removeOne(action);
    if (found->isEmpty())
        map.erase(found);
}

void ActionRegistry::removeAction(ActionNode* action)
{
    // Returns at once for an action that was never filed, as when its createWidget never ran.
    const auto filed = m_Filed.constFind(action);
    if (filed == m_Filed.constEnd())
        return;
    // Copied before the erase, which ends the entry the iterator points at.
    const FiledKeys keys = filed.value();
    m_Filed.erase(filed);
    if (!keys.name.isNull()) {
        removeUnder(m_ActionsByName, keys.name, action);
        m_Actions.removeOne(action);
    }
    removeUnder(m_ByAcceleratorChar, keys.character, action);
    for (int which = 1; which <= 3; ++which)
        removeUnder(acceleratorMap(which), keys.accelerators[which - 1], action);
    // Pairs with the fileBuilt in addAction.
    m_View->releaseBuilt(action);
}

// which is 1, 2 or 3. For example, when acceleratorName2 changes from key A to key B, the action
// leaves A's list in map 2, goes to the end of B's list and its record now holds B.
void ActionRegistry::changeAccelerator(int which, const QString& newName, ActionNode* action)
{
    // An action not filed yet is filed under its keys of the moment when it is.
    const auto filed = m_Filed.find(action);
    if (filed == m_Filed.end())
        return;
    QString& key = filed->accelerators[which - 1];
    const QString newKey = normalizeKeyName(newName);
    // Re-filing under the same key would move the action to the end of its list and make it the
    // one findIn picks first.
    if (newKey == key)
        return;
    ActionMap& map = acceleratorMap(which);
    removeUnder(map, key, action);
    appendUnder(map, newKey, action);
    key = newKey;
}

// A user may be filed more than once; each filing adds a place, while fileBuilt and m_Users see it
// only the first time.
void ActionRegistry::addActionUser(Node* user)
{
    const QString name = user->attribute(attrs::internalActionName);
    // Users of the local actions are also handed to the View's services, when there are any.
    if (localActionNames.contains(name))
        if (ViewServices* services = m_View->services())
            services->addLocalActionView(user);
    const int windowId = windowIdOf(user);
    m_UsersByWindow[windowId][name].append(user);
    auto places = m_UserPlaces.find(user);
    if (places == m_UserPlaces.end()) {
        places = m_UserPlaces.insert(user, {});
        m_Users.append(user);
        // A view of an action counts among what the command builds.
        m_View->fileBuilt(user);
    }
    places->append({windowId, name});
}

void ActionRegistry::removeActionUser(Node* user)
{
    if (ViewServices* services = m_View->services())
        services->removeLocalActionView(user);
    // An unfiled user has still been taken out of the services.
    const auto places = m_UserPlaces.constFind(user);
    if (places == m_UserPlaces.constEnd())
        return;
    // Where it was filed, whatever its window or name are now: its window may already be half gone.
    for (const auto& [windowId, name] : places.value()) {
        // removeWindow may already have dropped the window's map; that place is then skipped.
        const auto window = m_UsersByWindow.find(windowId);
        if (window == m_UsersByWindow.end())
            continue;
        const auto users = window->find(name);
        // removeAll, since the same user can be filed twice under the same window and name.
        if (users != window->end())
            users->removeAll(user);
    }
    m_UserPlaces.erase(places);
    m_Users.removeOne(user);
    m_View->releaseBuilt(user);
}

// Only the window's map goes; m_UserPlaces and m_Users keep its users until removeActionUser,
// which then skips the missing window.
void ActionRegistry::removeWindow(Node* window)
{
    m_UsersByWindow.remove(window->id());
}

// Derived states

void ActionRegistry::updateActiveStates()
{
    // A user is enabled only when its action exists, the action and its parent are active, and the
    // user is outside every window or in the current window. A button of an active action in a
    // window that is not current gets "0".
    const Node* currentWindow = m_View->currentWindow();
    for (Node* user : std::as_const(m_Users)) {
        const ActionNode* action = findAction(user->attribute(attrs::internalActionName));
        // Local actions set the states of their users themselves.
        if (action && isLocalAction(action))
            continue;
        const Node* window = user->windowNode();
        const bool enabled =
            action && action->isActive() && action->isParentActive() && (!window || window == currentWindow);
        user->attributeChanged(attrs::internalActive, enabled ? values::one : values::zero);
    }
}

void ActionRegistry::updateDefaultViews()
{
    if (ViewServices* services = m_View->services())
        services->updateLocalActionStates();
    // Showing a button may file new users and actions: walk a copy.
    const QList<ActionNode*> actions = m_Actions;
    for (ActionNode* action : actions) {
        // A button past a bound refuses the tree: nothing more of it is built.
        if (m_View->isTreeRefused())
            return;
        // Skips any action unfiled since the copy was taken.
        if (isLocalAction(action) || !m_Filed.contains(action))
            continue;
        // Under an inactive parent the action is switched off, and its button is neither made nor
        // removed.
        if (!action->isParentActive()) {
            action->attributeChanged(attrs::active, values::zero);
            continue;
        }
        Node* window = action->windowNode();
        const QString name = action->attribute(attrs::name);
        const bool inWindow = !usersOf(window ? window->id() : 0, name).isEmpty();
        const bool global = !usersOf(0, name).isEmpty();
        const bool hasToolBar = window && m_View->isToolBarWindow(window);
        const QString defaultView = action->attribute(attrs::defaultView);
        // "yes" always makes the button and "no" never does. Otherwise the button is made only
        // when no user sits in the action's window, and either that window has no tool bar or no
        // global user exists. Example: no default view given, a tool-bar window, one global user
        // and none in the window: removeButton.
        if (defaultView == values::yes || (defaultView != values::no && !inWindow && (!hasToolBar || !global)))
            action->createButton();
        else
            action->removeButton();
        action->applyAttribute(attrs::active);
    }
}

// Look-ups

ActionNode* ActionRegistry::findAction(const QString& name) const
{
    // An empty list also gives null, though removeUnder erases emptied lists.
    const auto found = m_ActionsByName.constFind(name);
    return found == m_ActionsByName.constEnd() || found->isEmpty() ? nullptr : found->last();
}

void ActionRegistry::triggerAction(const QString& name, Node* user)
{
    // Only a null name falls back to the user's action name; an empty name is looked up as it is.
    const QString actionName = name.isNull() && user ? user->attribute(attrs::internalActionName) : name;
    if (ActionNode* action = findAction(actionName))
        action->perform(actionName);
}

// An absent active attribute counts as active here: only an explicit "0" switches an action off.
ActionNode* ActionRegistry::findIn(const ActionMap& map, const QString& key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd() || found->isEmpty())
        return nullptr;
    const QList<ActionNode*>& filed = *found;
    ActionNode* last = filed.last();
    // A parent explicitly switched off ends the search, without looking at earlier actions.
    if (last->parent() && last->parent()->attribute(attrs::active) == values::zero)
        return nullptr;
    if (last->attribute(attrs::active) != values::zero)
        return last;
    // The last one is switched off while its dialog is active: an earlier
    // action of the same dialog may take the key; another dialog's action
    // ends the search.
    for (qsizetype i = filed.size() - 1; i >= 0; --i) {
        ActionNode* candidate = filed.at(i);
        if (candidate->parent() == last->parent() && candidate->attribute(attrs::active) == values::zero)
            continue;
        return candidate->attribute(attrs::active) != values::zero ? candidate : nullptr;
    }
    return nullptr;
}

ActionNode* ActionRegistry::findByAccelerator(const QString& keyName) const
{
    // Pressed keys come as keyName makes them; key events queued by name
    // ("Tab", "Shift-Tab", a field's "acceleratorKey1") as the ZRE writes
    // them. Both meet the accelerators in the canonical form.
    const QString key = normalizeKeyName(keyName);
    // Map 1, then 2, then 3; the first map that yields an action wins.
    for (const ActionMap& map : m_ByAcceleratorName)
        if (ActionNode* action = findIn(map, key))
            return action;
    return nullptr;
}

ActionNode* ActionRegistry::findByAcceleratorChar(const QString& key) const
{
    // Unlike findIn, only the last action filed under the character is tried, with no fall-back to
    // earlier ones.
    const QList<ActionNode*> filed = m_ByAcceleratorChar.value(key.toUpper());
    ActionNode* action = filed.isEmpty() ? nullptr : filed.last();
    return action && action->isActive() && action->isParentActive() ? action : nullptr;
}

// An unknown window or name gives an empty list.
QList<Node*> ActionRegistry::usersOf(int windowId, const QString& name) const
{
    return m_UsersByWindow.value(windowId).value(name);
}

// The context menu

void ActionRegistry::buildActionPopup(QMenu* menu) const
{
    menu->setObjectName(popupName);
    // A separator goes in once, before the first action shown, and only when the menu already had
    // items.
    bool separated = menu->isEmpty();
    for (ActionNode* action : m_Actions) {
        const QString text = action->attribute(attrs::text);
        if (!action->isActive() || !action->isParentActive() || action->attribute(attrs::hidden) == values::one
            || text.isEmpty())
            continue;
        if (!separated) {
            menu->addSeparator();
            separated = true;
        }
        // The accelerator character is shown when set; otherwise the first accelerator name.
        QString key = action->attribute(attrs::acceleratorChar).toUpper();
        if (key.isEmpty())
            key = action->attribute(attrs::acceleratorName).toUpper();
        const QString shown =
            key.isEmpty() ? QString() : acceleratorDisplayText(key).toString(QKeySequence::NativeText);
        // The key is shown, not bound: only the registry handles keys.
        QAction* item = menu->addAction(shown.isEmpty() ? text : text + QLatin1Char('\t') + shown);
        // clicked looks the action up again by its name, so the item performs whichever action is
        // filed last under that name.
        QObject::connect(item, &QAction::triggered, action, &ActionNode::clicked);
        // An image that localPicture cannot load leaves the item without an icon.
        if (const QString image = action->attribute(attrs::image); !image.isEmpty())
            if (const QPixmap picture = ImageLoader::localPicture(image); !picture.isNull())
                item->setIcon(QIcon(picture));
    }
}
