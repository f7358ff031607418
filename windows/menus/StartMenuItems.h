#pragma once
// The groups, commands and separators of the start menu. They build no
// widgets of their own: each shows itself in every tree and every menu bar
// the start menu shows in (a tree item, a menu entry), keeping them per
// window; the pop tree stands under the null window.

#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include "core/tree/Node.h"

class QAction;
class QMenu;
class QTreeWidgetItem;
class StartMenu;

// The letters taken among the labels of one level of the start menu.
class StartMenuMnemonics
{
public:
    // The label with its "&": a text that has one keeps it; else "&" goes before
    // the first character (the last one aside) whose letter is free, which is
    // taken (*taken); else before the last character, taking nothing.
    QString label(const QString& text, QChar* taken);
    void release(QChar letter);

private:
    QSet<QChar> m_Taken;
};

// The start menu or a group, as the parent of entries.
class StartMenuBranch
{
public:
    virtual ~StartMenuBranch();
    virtual StartMenuMnemonics& mnemonics() = 0;
    // Where the children go in the window's tree, or null where the branch is not shown.
    virtual QTreeWidgetItem* branchItem(const Node* window) const = 0;
    // Where the children go in the window's menus, or null.
    virtual QWidget* branchMenu(const Node* window) const = 0;
};

// What every child of a group is to the trees and menus.
class StartMenuEntryNode : public Node
{
public:
    StartMenuEntryNode(Node* parent, const AttributeMap& attributes, View* view);
    ~StartMenuEntryNode() override;

    void createWidget() override;

    // Adds the entry, with what it holds, below the item of the window's tree.
    virtual void addToTree(const Node* window, QTreeWidgetItem* under) = 0;
    // The window's tree goes with its items: they are forgotten, not deleted.
    virtual void forgetTree(const Node* window) = 0;
    virtual void addToMenu(const Node* window, QWidget* menu) = 0;
    virtual void removeFromMenu(const Node* window);

protected:
    // The parent that shows this entry, or null where it is shown nowhere.
    virtual StartMenuBranch* branch() const;
    StartMenu* startMenu() const;
    // Adds the entry to the trees and menus in which its parent already shows.
    void mirror();
    bool isParentGone() const;
    // Keeps the window's menu entry, which counts among what the command builds; answers whether
    // building goes on.
    bool keepMenuEntry(const Node* window, QAction* entry);

    QMap<const Node*, QPointer<QAction>> m_MenuEntries;
};

// Groups and commands: a label with its mnemonic, a tree item per tree, a picture.
class StartMenuItemNode : public StartMenuEntryNode
{
public:
    StartMenuItemNode(Node* parent, const AttributeMap& attributes, View* view);
    ~StartMenuItemNode() override;

    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void attributeChanged(const QString& name, const QString& value) override;
    void addToTree(const Node* window, QTreeWidgetItem* under) override;
    void forgetTree(const Node* window) override;

    // Gives the label of text its "&" among the letters of the parent's level.
    void placeLabel(StartMenuBranch& owner, const QString& text);

protected:
    // Labels, looks and id of a new menu entry; answers whether building goes on.
    bool fileMenuEntry(const Node* window, QAction* entry);
    // Whether "hidden" hides the tree items too, or only the menu entries.
    virtual bool hidesTreeItems() const = 0;
    virtual QIcon entryIcon() const;

    QMap<const Node*, QTreeWidgetItem*> m_TreeItems;
    QPixmap m_Pixmap;

private:
    void relabel(const QString& text);
    void applyTo(QTreeWidgetItem* item, const QString& name, const QString& value) const;
    static void applyTo(QAction* entry, const QString& name, const QString& value);

    // The parent whose letter the label took, and the letter.
    StartMenuBranch* m_LabelOwner = nullptr;
    QChar m_Mnemonic;
};

class StartMenuGroupNode : public StartMenuItemNode, public StartMenuBranch
{
public:
    StartMenuGroupNode(Node* parent, const AttributeMap& attributes, View* view);
    ~StartMenuGroupNode() override;

    int kind() const override;
    void placeChild(Node* child) override;
    void widgetsCreated() override;
    void addToTree(const Node* window, QTreeWidgetItem* under) override;
    void forgetTree(const Node* window) override;
    void addToMenu(const Node* window, QWidget* menu) override;
    void removeFromMenu(const Node* window) override;

    // StartMenuBranch
    StartMenuMnemonics& mnemonics() override { return m_Mnemonics; }
    QTreeWidgetItem* branchItem(const Node* window) const override { return m_TreeItems.value(window); }
    QWidget* branchMenu(const Node* window) const override;

protected:
    StartMenuBranch* branch() const override;
    bool hidesTreeItems() const override { return false; }

private:
    QList<StartMenuEntryNode*> entries() const;

    StartMenuMnemonics m_Mnemonics;
    QMap<const Node*, QPointer<QMenu>> m_Popups;
};

class StartMenuCommandNode : public StartMenuItemNode
{
public:
    StartMenuCommandNode(Node* parent, const AttributeMap& attributes, View* view);
    ~StartMenuCommandNode() override;

    int kind() const override;
    void createWidget() override;
    void addToMenu(const Node* window, QWidget* menu) override;

protected:
    bool hidesTreeItems() const override { return true; }
    QIcon entryIcon() const override;
};

// A line between the entries of its group's menus; no tree shows it.
class StartMenuSeparatorNode : public StartMenuEntryNode
{
public:
    StartMenuSeparatorNode(Node* parent, const AttributeMap& attributes, View* view);
    ~StartMenuSeparatorNode() override;

    int kind() const override;
    void addToTree(const Node*, QTreeWidgetItem*) override {}
    void forgetTree(const Node*) override {}
    void addToMenu(const Node* window, QWidget* menu) override;
};
