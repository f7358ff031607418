#pragma once
// Counts every change of a node tree's shape or of a node's attributes, in any application: what a
// container works out from its subtree stays true while the count stays.

#include <QtGlobal>

quint64 treeRevision();
void noteTreeChange();
