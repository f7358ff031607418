#pragma once
// Base of every action node (dialog, menu, idle and local actions): a named
// command that the user reaches through a button, a menu item or a key, and
// that queues an action event for the ZRE when it is active. The registry
// files actions by name and key and works on this base alone.

#include <QObject>

#include "core/tree/Node.h"

class ActionNode : public QObject, public Node
{
    Q_OBJECT
public:
    ActionNode(Node* parent, const AttributeMap& attributes, View* view);
    ~ActionNode() override;

    // The node's parent in the tree; the QObject part has none.
    using Node::parent;

    // Makes the action's button in its window's frame, or takes it out again.
    virtual void createButton() = 0;
    virtual void removeButton() = 0;

    // The first Form of a window that is not hidden, the form of the window's actions.
    static Node* formOfWindow(const Node* window);

    QString actionName() const;
    bool isActive() const;
    // Whether the node that groups the action (dialog, menu, root) is active.
    bool isParentActive() const;

    QObject* object() override { return this; }
    QString imageSizeKey() const override;
    QString widgetName() const override;
    void createWidget() override;
    Node* form() override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    void endUpdate() override;
    void widgetsCreated() override;
    void attributeChanged(const QString& name, const QString& value) override;

protected:
    // The button that createButton makes is the node's widget until removeButton drops it.
    void adoptButton(QWidget* button);
    void dropButton();
    QWidget* button() const { return hasWidget() ? widget() : nullptr; }

public Q_SLOTS:
    // Triggers the action filed under this node's name.
    virtual void clicked();
    void perform() { perform(QString()); }
    virtual void perform(const QString& name);

private:
    // The button as entered in the View's widget map, to take it out again.
    QWidget* m_RegisteredButton = nullptr;
};
