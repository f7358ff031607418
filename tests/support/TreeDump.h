#pragma once

#include <QString>

class Node;

// A node and its subtree in one line: Tag#id{name=value,...}[children...].
// Internal attributes (leading underscore) and "idRef" are left out.
QString dumpTree(const Node* node);
