#pragma once
// Qt's own edit widgets (the line and text edits, spin boxes and editable combo boxes of the file, print,
// font and input dialogs, of the monitor window and its forms) read the clipboard themselves, and so wait
// for the program that holds it: to enable Paste in their menu, to paste by a key (Ctrl+V, Shift+Insert),
// and to paste what is selected by the middle button. One filter on the application serves them instead,
// through the clipboard watch and the bounded reader; the client's own edit widgets serve themselves the
// same way. The filter also reads the text that another program drops on any edit widget, the client's
// own included, as a paste (and nothing of it while it is dragged over a text edit), and refuses a drop of
// text beyond the bound.

#include <QObject>

class QContextMenuEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

class StockEdits : public QObject
{
public:
    // Serves the application from now on; the window classes' registration makes it.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StockEdits();
    bool pasteByKey(QWidget* receiver, const QKeyEvent* key);
    bool pasteSelection(QWidget* receiver, const QMouseEvent* release);
    bool showMenu(QWidget* receiver, const QContextMenuEvent* request);
    bool judgeDrag(QWidget* receiver, QDragMoveEvent* drag);
    bool takeDrop(QWidget* receiver, QDropEvent* drop);
};
