#pragma once
// The two action frames of a window or container root: the action panel of
// its Dialogs and the ring menu of its Menus, one frame when both are docked
// on the same side.

#include <QPointer>

#include "windows/actions/ActionFrame.h"

class FMainWindow;
class Node;
class View;

class ActionFrames
{
public:
    // Builds the frames that the style words of source ask for.
    void build(View* view, FMainWindow* window, const Node* source);

    ActionFrame* actionPanel() const { return m_Panel; }
    ActionFrame* ringMenu() const { return m_Ring; }
    void relayout() const;
    // The frame docked at the area, or null.
    ActionFrame* frameAt(Qt::ToolBarArea area) const;
    // The frames docked at the left or right, each once.
    QList<ActionFrame*> sideFrames() const;
    void updateBackground() const;

private:
    QPointer<ActionFrame> m_Panel;
    QPointer<ActionFrame> m_Ring;
};
