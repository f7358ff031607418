#pragma once
// A paste into an edit widget: by a key, a menu, the middle button, a drop of another program's text, or a
// runtime's "cbpaste". Its text comes through the bounded reader, aside, and may take a moment (a remote
// or busy owner). Until it is in, or its bound is over, the user's later keys wait; then they go on in the
// order typed, to whatever has the keyboard then, as keys typed ahead do. So a Return or a Tab typed right
// after Ctrl+V acts on the pasted text, and characters typed after it follow it.

#include <QString>
#include <functional>

#include "platform/ClipboardReader.h"

class QWidget;

// An edit widget of the client that takes pasted text by rules of its own and builds its own menus: Qt's
// edit widgets are served by StockEdits instead, which leaves these alone.
class OwnPasteHandling
{
public:
    virtual ~OwnPasteHandling() = default;
};

namespace UserPaste {

// Reads the source's text and gives it to `enter`, unless the target is gone by then; nothing is entered
// when no whole text within the bound (ClipboardReader::maxBytes) came in time.
void paste(QWidget* target, ClipboardReader::Source source, std::function<void(const QString&)> enter);

// The same for the text another program drops on the target, read while the drop is being made; false
// when the drop offers no text.
bool drop(QWidget* target, std::function<void(const QString&)> enter);

// Whether the user's keys wait for a paste.
bool holdsKeys();

} // namespace UserPaste
