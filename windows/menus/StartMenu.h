#pragma once
// An application's launcher: a tree of groups and commands that the ZRE
// sends once. It shows at the same time in a window of its own (the pop
// tree, opened by a window's start-menu key), as a tree docked in each
// window that asks for a "tree", and as menus in the menu bar of each
// window that asks for a "menu". Choosing a command anywhere sends its action.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <optional>

#include "core/settings/NodeSettings.h"
#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "windows/main/FMainWindow.h"
#include "windows/menus/StartMenuItems.h"

class QDockWidget;
class QMenuBar;
class StartMenuListView;

class StartMenu : public QObject, public Node, public StartMenuRole, public StartMenuBranch
{
    Q_OBJECT
public:
    StartMenu(Node* parent, const AttributeMap& attributes, View* view);
    ~StartMenu() override;

    using Node::children;
    using Node::parent;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void placeChild(Node* child) override;
    int kind() const override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void attributeChanged(const QString& name, const QString& value) override;
    void createWidget() override;
    QObject* object() override { return this; }

    // StartMenuRole
    bool hasFocus() const override;
    void activate() override;
    void addWindow(Node* window) override;
    void removeWindow(Node* window) override;
    void showAsMenu(Node* window) override;
    void showAsTree(Node* window) override;
    void hideFrom(Node* window, const QString& position) override;

    void hideTree(const Node* window);
    void hideMenu(const Node* window);

    // The windows whose tree shows the entries (null: the pop tree), and those whose menu bar does.
    QList<const Node*> treeWindows() const;
    QList<const Node*> menuWindows() const { return m_Menus.keys(); }
    // The window's tree (null window: the pop tree), or null.
    StartMenuListView* tree(const Node* window) const;
    FMainWindow* popTreeWindow() const { return m_PopWindow; }

    // StartMenuBranch
    StartMenuMnemonics& mnemonics() override { return m_Mnemonics; }
    QTreeWidgetItem* branchItem(const Node* window) const override;
    QWidget* branchMenu(const Node* window) const override;

public Q_SLOTS:
    // Sends the action of the command with that id, when it is one.
    void itemActivated(int id);
    void lvDoubleClicked(QTreeWidgetItem* item);

private:
    struct WindowTree
    {
        QPointer<QDockWidget> dock;
        QPointer<StartMenuListView> list;
    };

    // The application's settings key, used as node's style allows.
    NodeSettings applicationSettings(const Node* node) const;
    NodeSettings windowSettings(const Node* window, const Node* node) const;
    QList<StartMenuGroupNode*> groups() const;
    // A window tree's column is titled with the start menu's text.
    static QString columnTitle(const QString& text);
    // The tree's items are forgotten; the tree itself is left to whoever deletes it.
    void forgetTree(const Node* window);
    void savePopTreeSize();

    QList<Node*> m_Windows;
    StartMenuMnemonics m_Mnemonics;
    QPointer<FMainWindow> m_PopWindow;
    QPointer<StartMenuListView> m_PopTree;
    // Where the pop tree's size is kept, as the style allowed when it was built: the
    // styles may go before the start menu does.
    std::optional<NodeSettings> m_PopTreeSettings;
    QMap<const Node*, QPointer<QMenuBar>> m_Menus;
    QMap<const Node*, WindowTree> m_Trees;
};
