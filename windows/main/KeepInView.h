#pragma once
// Scrolling that keeps a field in view: the workspace keeps the focused
// field's window in view, a form the focused field.

// How far the contents move so that [start, start + length) lies inside [0, view), margin clear of the
// edges; 0 when it lies inside already.
int keepInViewDelta(int start, int length, int view, int margin);
