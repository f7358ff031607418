#pragma once
// The standard menus of edit widgets, built without asking the clipboard's owner anything. Qt's own read
// the clipboard to enable Paste, and so wait for the program that holds it; here Paste follows the
// clipboard watch and pastes through the bounded reader. Entries, texts, shortcuts and object names are
// those of Qt's menus.

#include <QPoint>
#include <functional>

#include "platform/ClipboardReader.h"

class QAbstractSpinBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace EditMenus {

// How the widget pastes and cuts, for a widget with rules of its own; empty ones paste and cut as Qt's
// widgets do.
struct Operations
{
    std::function<void()> paste;
    std::function<void()> cut;
};

// Each menu is a child of the widget, so it goes with it.
QMenu* lineEditMenu(QLineEdit* edit, const Operations& operations = {});
// A link at the position in the viewport, where the editor shows links, can be copied.
QMenu* textEditMenu(QTextEdit* edit, const QPoint& position = {}, const Operations& operations = {});
QMenu* textEditMenu(QPlainTextEdit* edit, const QPoint& position = {}, const Operations& operations = {});
// The menu of its edit line, with the box's own Select All and its steps.
QMenu* spinBoxMenu(QAbstractSpinBox* box);

// A spin box's edit line (Qt keeps its accessor protected).
QLineEdit* lineEditOf(const QAbstractSpinBox* box);

// Pastes into a line or text edit of Qt's through the bounded reader, as its own paste would.
void pasteInto(QWidget* edit, ClipboardReader::Source source);

} // namespace EditMenus
