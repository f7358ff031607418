#pragma once
// Key names as the ZRE writes them (CONTROL-F1, SHIFT-TAB, PRIOR, ...) in the
// canonical form in which the action registry compares them with pressed keys.

#include <QKeySequence>
#include <QString>

// The canonical form of a key name from the ZRE: the same text that keyName
// makes, upper-cased, for the key the name stands for.
QString normalizeKeyName(const QString& name);
// The accelerator that menus show for a key name ("CONTROL-SHIFT-F12" reads as Ctrl+Shift+F12).
QKeySequence acceleratorDisplayText(const QString& keyName);
