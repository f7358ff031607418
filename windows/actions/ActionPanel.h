#pragma once
// The frame of a window in which the active Dialog shows the buttons of its
// actions, as the dialog nodes use it; the window's action frame provides it.

#include <QString>

class ActionNode;
class Node;
class QWidget;

class ActionPanel
{
public:
    virtual ~ActionPanel();
    virtual void setOwner(Node* owner, const QString& title) = 0;
    virtual void releaseOwner(Node* owner) = 0;
    virtual void clearButtons() = 0;
    virtual void addButton(ActionNode* action) = 0;
    virtual void removeButton(ActionNode* action) = 0;
    virtual void setButtonSpace(int pixels) = 0;
    virtual void setMinimumButtonWidth(int pixels) = 0;
    // The parent of the buttons made for the panel.
    virtual QWidget* buttonParent() const = 0;
    // Buttons are made without text.
    virtual bool isTextHidden() const = 0;
};

// A window that may have an action panel.
class ActionPanelHolder
{
public:
    virtual ~ActionPanelHolder();
    // The window's action panel, or null when it has none.
    virtual ActionPanel* actionPanel() const = 0;
    // The frame of the window's ring menu (it may be the action panel), or null.
    virtual ActionPanel* ringMenu() const { return nullptr; }
};

// The action panel of the window that holds the node, or null.
ActionPanel* actionPanelOf(const Node* node);
