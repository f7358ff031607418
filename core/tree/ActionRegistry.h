#pragma once
// The per-View registry of actions by name and by accelerator key, and of the
// nodes that trigger them (buttons, menu items, tool-bar items, fields) by
// window and name. It owns none of the nodes: they file and unfile themselves.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <utility>

class ActionNode;
class Node;
class QMenu;
class View;

class ActionRegistry
{
public:
    explicit ActionRegistry(View* view);
    ~ActionRegistry();

    void addAction(ActionNode* action);
    void removeAction(ActionNode* action);
    void addActionUser(Node* user);
    void removeActionUser(Node* user);
    // Forgets every user filed under the window.
    void removeWindow(Node* window);
    // Moves an action to a new key in accelerator map 1, 2 or 3; called
    // before its "acceleratorName", "acceleratorName2" or "acceleratorName3" changes.
    void changeAccelerator(int which, const QString& newName, ActionNode* action);

    // After every complete command: the users' enabled states and the default buttons.
    void updateActiveStates();
    void updateDefaultViews();

    // The action filed last under the name (the most recent registration wins).
    ActionNode* findAction(const QString& name) const;
    // Performs the action filed last under the name, or under the user's own
    // action name when the name is null.
    void triggerAction(const QString& name, Node* user);
    // The action for a key name (from keyName or as the ZRE writes it) or an accelerator character.
    ActionNode* findByAccelerator(const QString& keyName) const;
    ActionNode* findByAcceleratorChar(const QString& key) const;
    // The users filed under a window's id (0: outside every window) and an action name.
    QList<Node*> usersOf(int windowId, const QString& name) const;
    // Fills a pop-up menu with the active, visible actions.
    void buildActionPopup(QMenu* menu) const;

private:
    using ActionMap = QMap<QString, QList<ActionNode*>>;
    // The keys an action is filed under: it leaves exactly those, however its attributes changed since.
    struct FiledKeys
    {
        QString name;
        QString character;
        std::array<QString, 3> accelerators;
    };
    // Where a user is filed: its window's id and its action name, once per filing.
    using UserPlaces = QList<std::pair<int, QString>>;

    static int windowIdOf(const Node* node);
    static QString acceleratorKey(const ActionNode* action, int which);
    static void removeUnder(ActionMap& map, const QString& key, ActionNode* action);
    static ActionNode* findIn(const ActionMap& map, const QString& key);
    ActionMap& acceleratorMap(int which) { return m_ByAcceleratorName[which - 1]; }

    View* m_View;
    QList<Node*> m_Users;
    QHash<const Node*, UserPlaces> m_UserPlaces;
    QMap<int, QMap<QString, QList<Node*>>> m_UsersByWindow;
    ActionMap m_ActionsByName;
    QList<ActionNode*> m_Actions;
    QHash<const ActionNode*, FiledKeys> m_Filed;
    std::array<ActionMap, 3> m_ByAcceleratorName;
    ActionMap m_ByAcceleratorChar;
};
