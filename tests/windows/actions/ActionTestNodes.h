/*
 * Test doubles for a window with an action panel and for a form field whose key presses pass
 * through the view's event queue. TestWindow builds a TestMainWindow whose central widget holds a
 * column layout and a TestPanel, and that panel's button widget sits inside the central widget.
 * TestField puts its line edit into the widget of its nearest ancestor that has one, or into the
 * central widget when that ancestor is a main window. registerActionTestNodes maps the tags Window
 * and FormField to these classes in the node factory.
 */
#pragma once
// Stand-ins for the window and field classes that the action tests need: a
// main window with an action panel, and a field with a line edit whose keys
// go through the event queue first, as the field widgets do.

#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>

#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "tests/support/TestNodes.h"
#include "windows/actions/ActionPanel.h"

class TestMainWindow : public QMainWindow, public MainWindowRole
{
public:
    explicit TestMainWindow(Node* owner)
        : m_Owner(owner)
    {}
    bool mustBeMaximized() const override { return false; }
    Node* ownerNode() const override { return m_Owner; }

private:
    Node* m_Owner;
};

// The action panel as a plain column of buttons that records what it is asked.
class TestPanel : public ActionPanel
{
public:
    // The buttons go into a plain widget made as a child of the given parent; the panel object is
    // not that widget itself.
    explicit TestPanel(QWidget* parent)
        : m_Parent(new QWidget(parent))
    {
        new QVBoxLayout(m_Parent);
    }
    // Setting the same owner again keeps the buttons. For a new owner, clearButtons runs before
    // m_Owner changes, so the old owner's actions lose their buttons.
    void setOwner(Node* owner, const QString&) override
    {
        if (owner == m_Owner)
            return;
        clearButtons();
        m_Owner = owner;
    }
    void releaseOwner(Node* owner) override
    {
        if (owner == m_Owner)
            m_Owner = nullptr;
    }
    // Asks each ActionNode child of the current owner to remove its button, then empties the list;
    // with no owner, only the list is emptied.
    void clearButtons() override
    {
        if (m_Owner) {
            for (Node* child : m_Owner->children())
                if (auto* action = dynamic_cast<ActionNode*>(child))
                    action->removeButton();
        }
        buttons.clear();
    }
    void addButton(ActionNode* action) override
    {
        // Adding an action twice, or one without a widget, does nothing, so the list holds each
        // action at most once.
        if (!buttons.contains(action) && action->hasWidget()) {
            buttons.append(action);
            m_Parent->layout()->addWidget(action->widget());
        }
    }
    // Only drops the action from the list; its widget stays in the layout.
    void removeButton(ActionNode* action) override { buttons.removeAll(action); }
    void setButtonSpace(int) override {}
    void setMinimumButtonWidth(int) override {}
    QWidget* buttonParent() const override { return m_Parent; }
    bool isTextHidden() const override { return false; }
    Node* owner() const { return m_Owner; }

    QList<ActionNode*> buttons;

private:
    QWidget* m_Parent;
    Node* m_Owner = nullptr;
};

class TestWindow : public Node, public ActionPanelHolder
{
public:
    using Node::Node;
    int kind() const override { return NodeKind::Window; }
    void createWidget() override
    {
        auto* window = new TestMainWindow(this);
        window->setObjectName(attribute(QStringLiteral("name")));
        window->setCentralWidget(new QWidget);
        new QVBoxLayout(window->centralWidget());
        // The node owns the panel through the unique_ptr, while the panel's button widget belongs
        // to the central widget.
        m_Panel = std::make_unique<TestPanel>(window->centralWidget());
        setWidget(window);
        window->show();
    }
    ActionPanel* actionPanel() const override { return m_Panel.get(); }
    TestPanel* panel() const { return m_Panel.get(); }

private:
    std::unique_ptr<TestPanel> m_Panel;
};

// A form field: its value is the line edit's text, reported before every event.
class TestField : public QObject, public Node, public FieldRole
{
public:
    TestField(Node* parent, const AttributeMap& attributes, View* view)
        : Node(parent, attributes, view)
    {}
    using Node::parent;
    // Detaches the filter so the line edit no longer calls eventFilter on this object once it is
    // destroyed.
    ~TestField() override
    {
        if (QWidget* edit = widget())
            edit->removeEventFilter(this);
    }
    int kind() const override { return NodeKind::FormField; }
    QObject* object() override { return this; }
    void createWidget() override
    {
        QWidget* parentWidget = nullptr;
        // Walks up the parents to the first one with a widget; if none has a widget, the edit is
        // made without a parent.
        for (Node* node = parent(); node && !parentWidget; node = node->parent())
            parentWidget = node->widget();
        // A main window's own layout keeps no widget added to it: the field
        // goes into the window's central widget.
        if (auto* window = qobject_cast<QMainWindow*>(parentWidget))
            parentWidget = window->centralWidget();
        auto* edit = new QLineEdit(parentWidget);
        if (parentWidget && parentWidget->layout())
            parentWidget->layout()->addWidget(edit);
        edit->setObjectName(widgetName());
        edit->setText(attribute(QStringLiteral("value")));
        edit->installEventFilter(this);
        setWidget(edit);
    }
    QWidget* editWidget() const override { return widget(); }
    void userEntered(int) override {}
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    void reportCursor() override
    {
        // Queues the edit's current text as the value attribute, only when the widget exists.
        if (hasWidget())
            view()->eventQueue().queueAttributeChange(this, QStringLiteral("value"), edit()->text(), false);
    }
    void copy() override { edit()->copy(); }
    void cut() override { edit()->cut(); }
    void paste() override { edit()->paste(); }
    bool canPaste() const override { return hasWidget() && !edit()->isReadOnly(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only key presses go to the event queue; returning true when it handles one keeps the
        // line edit from seeing that key, and all other events pass through.
        return event->type() == QEvent::KeyPress && view()->eventQueue().handleKeyPress(static_cast<QKeyEvent*>(event));
    }
};

inline void registerActionTestNodes()
{
    // These tags use the generic TestNode, each with the third argument set to true.
    TestNode::registerTag(QStringLiteral("UserInterface"), NodeKind::UserInterface, true);
    TestNode::registerTag(QStringLiteral("Form"), NodeKind::Form, true);
    TestNode::registerTag(QStringLiteral("Grid"), NodeKind::Grid, true);
    NodeFactory::registerClass(QStringLiteral("Window"), &NodeFactory::construct<TestWindow>);
    NodeFactory::registerClass(QStringLiteral("FormField"), &NodeFactory::construct<TestField>);
}
