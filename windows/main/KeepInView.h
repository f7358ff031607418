#pragma once
// Scrolling that keeps a field in view: the workspace keeps the focused
// field's window in view, a form the focused field.

#include <QRect>

class Node;
class QWidget;

// How far the contents move so that [start, start + length) lies inside [0, view), margin clear of the
// edges; 0 when it lies inside already.
int keepInViewDelta(int start, int length, int view, int margin);

// What of the focus node must stay in view: a widget and the rectangle in the widget's coordinates.
struct KeepInViewTarget
{
    QWidget* widget = nullptr;
    QRect rect;
    // The current row of a display array, across its table widget.
    bool isRow = false;
};

// A field: its widget. A Matrix whose values have widgets of their own: its current value's widget. A
// Table, or a Matrix drawn in a table widget: the current row of a display array, else the current
// cell's editor. Nothing for other nodes.
KeepInViewTarget keepInViewTarget(Node* focus);

// A row across a table widget scrolls sideways only when its left edge lies outside the view and the
// table is no wider than the view: a wide table would jump to its other end.
bool rowScrollsSideways(int left, int width, int view);
