#pragma once
// The window-system decoration of a window from its style attributes
// "border", "windowOptionMinimize", "windowOptionMaximize",
// "windowSystemMenu" and "windowOptionClose".

#include <Qt>

class Node;

// Adds the border the style asks for to the base flags, then the buttons and system menu it adds or removes.
Qt::WindowFlags styledWindowFlags(const Node* node, Qt::WindowFlags base, bool sizable);
