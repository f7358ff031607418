#pragma once
// Decorations that the root declares for all windows (its tool bars, its top
// menus) and the windows that show them: each decoration is shown in every
// registered window.

#include <QList>

class Node;

class WindowDecorations
{
public:
    void add(Node* decoration);
    void remove(Node* decoration);
    void registerWindow(Node* window);
    void unregisterWindow(Node* window);
    bool hasWindow(Node* window) const { return m_Windows.contains(window); }
    // Forgets a node that is going away, as decoration or as window.
    void forget(Node* node);

private:
    QList<Node*> m_Decorations;
    QList<Node*> m_Windows;
};
