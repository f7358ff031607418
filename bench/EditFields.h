#pragma once
// Edit fields as the benches build them: the om text of one field in a Window > Form > Grid, and
// bare Qt's line edit in the same cell of a BareWindow.

#include <QString>

#include "bench/BenchTiming.h"

class QGridLayout;
class QLineEdit;
class QWidget;

namespace editFields {
// Fields stand in rows of this many.
constexpr int perRow = 10;
// Grid columns from one field to the next: ten characters wide, two between.
constexpr int columnStep = 12;

// The node ids of the field of that index and of its Edit decoration.
int fieldId(int index);
int editId(int index);
// The om text of an active input field with its Edit decoration, as the ZRE sends a field of a form,
// in the cell of that index.
QByteArray omField(int index, const QString& value);
// The om command of a Window > Form > Grid of `count` such fields, valued "Value" and their index.
QByteArray windowOfFields(int count);
// Bare Qt's line edit, as wide as the client's.
QLineEdit* bareField(const QString& text, QWidget* parent, const benchTiming::ClientLook& look);
// Puts a bare field where the client puts the field of that index.
void place(QGridLayout* grid, QWidget* field, int index);
} // namespace editFields
