#pragma once
// The menu bar that the ZRE describes: a TopMenu whose groups are pull-down
// menus holding commands, separators and further groups. The nodes build no
// widgets of their own: each mirrors itself into the menu bar of every window
// that shows its TopMenu (a global one shows in every registered window),
// keeping per window its menu and its entry.

#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

class QAction;
class QMenu;
class QWidget;

// The letters taken in one menu, and the rule that gives a label its "&".
class MenuMnemonics
{
public:
    // The label with its "&": the marked letter when the text has one, else
    // the first free character that is not a space; no "&" when none is free.
    QString assign(const QString& text);
    // Gives back the letter that a label took.
    void release(const QString& label);

private:
    QSet<QString> m_Taken;
};

// A group, command or separator as its menus see it.
class TopMenuEntry
{
public:
    virtual ~TopMenuEntry();
    virtual void addTo(Node* window, QWidget* menu) = 0;
    virtual void removeFrom(Node* window) = 0;
};

class TopMenu : public QObject, public Node, public WindowDecorationRole
{
    Q_OBJECT
public:
    TopMenu(Node* parent, const AttributeMap& attributes, View* view);
    ~TopMenu() override;

    using Node::children;
    using Node::parent;

    void createIn(Node* window);
    void removeFrom(Node* window);
    MenuMnemonics& mnemonics() { return m_Mnemonics; }
    // Connects a menu of an entry to the comment and close handling.
    void watchMenu(QMenu* menu);

    void placeChild(Node* child) override;
    int kind() const override;
    void createWidget() override;
    QObject* object() override { return this; }

    // WindowDecorationRole
    void addToWindow(Node* window) override { createIn(window); }
    void removeFromWindow(Node* window) override { removeFrom(window); }

public Q_SLOTS:
    void aboutToHide();
    void highlighted(QAction* item);
    void clicked(QAction* item);

private:
    bool isGlobal() const;

    MenuMnemonics m_Mnemonics;
    QMap<Node*, QPointer<QWidget>> m_MenuBars;
};

// The parts that groups and commands share: their entries per window and their picture.
class TopMenuItemNode : public Node, public TopMenuEntry
{
public:
    TopMenuItemNode(Node* parent, const AttributeMap& attributes, View* view);
    ~TopMenuItemNode() override;

    void createWidget() override;
    void show() override {}
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void removeFrom(Node* window) override;

    QAction* entryIn(Node* window) const { return m_Entries.value(window); }

protected:
    // The owner of the mnemonics this entry takes its letter from.
    MenuMnemonics* ownerMnemonics() const;
    TopMenu* topMenu() const;
    // Files the entry's action for the window and labels it; answers whether building goes on.
    bool fileEntry(Node* window, QAction* entry);
    void relabel(const QString& text);
    virtual QString labelOf(const QString& text) const { return text; }
    void setEntriesVisible(bool visible);

    QPixmap m_Pixmap;
    QMap<Node*, QPointer<QAction>> m_Entries;
};

class TopMenuGroupNode : public TopMenuItemNode
{
public:
    TopMenuGroupNode(Node* parent, const AttributeMap& attributes, View* view);
    ~TopMenuGroupNode() override;

    MenuMnemonics& mnemonics() { return m_Mnemonics; }

    void placeChild(Node* child) override;
    int kind() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void addTo(Node* window, QWidget* menu) override;
    void removeFrom(Node* window) override;

private:
    MenuMnemonics m_Mnemonics;
    QMap<Node*, QPointer<QMenu>> m_Popups;
};

class TopMenuCommandNode : public TopMenuItemNode
{
public:
    TopMenuCommandNode(Node* parent, const AttributeMap& attributes, View* view);
    ~TopMenuCommandNode() override;

    int kind() const override;
    QString comment() const override { return m_Comment; }
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void addTo(Node* window, QWidget* menu) override;

private:
    // The key shows after a tab: it is never the item's own shortcut.
    QString labelOf(const QString& text) const override;

    QString m_Comment;
    QString m_AcceleratorName;
};

class TopMenuSeparatorNode : public Node, public TopMenuEntry
{
public:
    TopMenuSeparatorNode(Node* parent, const AttributeMap& attributes, View* view);
    ~TopMenuSeparatorNode() override;

    int kind() const override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;
    void addTo(Node* window, QWidget* menu) override;
    void removeFrom(Node* window) override;

private:
    QMap<Node*, QPointer<QAction>> m_Entries;
};
