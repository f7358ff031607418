/*
 * Keeps two lists, decorations and windows, and pairs each entry with every entry of the other.
 * Adding either side calls addToWindow for each window or decoration on the other side, and
 * removing or unregistering calls removeFromWindow the same way. Nodes without a
 * WindowDecorationRole stay listed but get no calls.
 */
#include "core/tree/WindowDecorations.h"

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

void WindowDecorations::add(Node* decoration)
{
    if (!m_Decorations.contains(decoration))
        m_Decorations.append(decoration);
    if (WindowDecorationRole* role = nodeRole<WindowDecorationRole>(decoration))
        for (Node* window : std::as_const(m_Windows))
            role->addToWindow(window);
}

void WindowDecorations::remove(Node* decoration)
{
    // An unknown decoration is ignored, so no window gets a removeFromWindow for it.
    if (!m_Decorations.removeOne(decoration))
        return;
    if (WindowDecorationRole* role = nodeRole<WindowDecorationRole>(decoration))
        for (Node* window : std::as_const(m_Windows))
            role->removeFromWindow(window);
}

void WindowDecorations::registerWindow(Node* window)
{
    if (!m_Windows.contains(window))
        m_Windows.append(window);
    for (Node* decoration : std::as_const(m_Decorations))
        if (WindowDecorationRole* role = nodeRole<WindowDecorationRole>(decoration))
            role->addToWindow(window);
}

void WindowDecorations::unregisterWindow(Node* window)
{
    m_Windows.removeAll(window);
    for (Node* decoration : std::as_const(m_Decorations))
        if (WindowDecorationRole* role = nodeRole<WindowDecorationRole>(decoration))
            role->removeFromWindow(window);
}

void WindowDecorations::forget(Node* node)
{
    // Only drops the node from both lists; no role call is made for it.
    m_Decorations.removeAll(node);
    m_Windows.removeAll(node);
}
