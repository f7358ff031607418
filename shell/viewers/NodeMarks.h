#pragma once
// What the node viewer marks when a node is chosen: the widget of a node that has one, its inner
// line edit for a field; for the nodes of record lists the cells of their values, a row with a
// widget or an open editor through its line edit, a cell drawn by the table through the value's
// "reverse" and "color" and the cell's debug colours.

#include <memory>
#include <vector>

#include "shell/viewers/Blink.h"

class Node;

std::vector<std::unique_ptr<BlinkMark>> marksFor(Node* node);

// Changes an attribute as the runtime system would, then lets the node apply it.
void changeAsRuntime(Node* node, const QString& name, const QString& value);
