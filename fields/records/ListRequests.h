#pragma once
// What a record list (Table, Matrix) asks the ZRE for on the user's behalf.
// The list never moves or scrolls itself: it queues the row and offset it
// wants, and follows the ZRE's answer.

class Node;
class QKeyEvent;
class QString;
struct RowRules;

// A local row action ("nextrow", "lastrow", ...): the field being left reports first, then the new
// "currentRow" and "offset" are queued. An empty display array has no row to move to.
void requestRowAction(Node* list, const QString& name, const RowRules& rules);

// A wheel turn asks for the offset that many lines further; nothing when the array is shorter
// than a page.
void requestWheelOffset(Node* list, int delta);

// A key for the list: consumed when the event queue takes it; a key with text while no row is current
// is dropped, and one typed while the current row is off the page first asks for the page that holds it
// (the key waits for it). Answers whether the key was consumed.
bool handleListKey(Node* list, QKeyEvent* event);

// The context menu that a right click asked for, once the click moved the current row: it opens where the
// pointer is, for the widget that has the keyboard focus.
void sendContextMenuToFocus();
