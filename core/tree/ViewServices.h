#pragma once
// What a View asks of the window layer: the local actions, the status bar of
// the current window, the start menu. The window layer installs its own
// implementation through UiHooks; without one these do nothing.

#include <QString>

class Node;

class ViewServices
{
public:
    virtual ~ViewServices();

    // The local edit actions follow the node that takes the focus.
    virtual void updateEditActions(Node* node, bool selection);
    // The action views that name a local action, whose "_Active" the local actions keep.
    virtual void addLocalActionView(Node* view);
    virtual void removeLocalActionView(Node* view);
    // The local actions take their states from the focused node, after every command.
    virtual void updateLocalActionStates();
};
