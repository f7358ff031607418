#pragma once
// The per-View registry of actions by name and of their accelerators.

#include <QString>

class Node;
class QMenu;
class View;

class ActionRegistry
{
public:
    explicit ActionRegistry(View* view);

    Node* findAction(const QString& name) const;
    Node* findByAccelerator(const QString& keyName) const;
    Node* findByAcceleratorChar(const QString& character) const;
    void updateDefaultViews();
    void updateActiveStates();
    // Fills a pop-up menu with the active, visible actions.
    void buildActionPopup(QMenu* menu) const;
};
