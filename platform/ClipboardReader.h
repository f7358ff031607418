#pragma once
// Reads the clipboard's text for a paste without holding the client. On X11 the text comes from the
// program that owns the clipboard, which may hang; a thread of its own asks it over a connection of its
// own to the X server and gives up after a bound, and the text reaches the receiver through the event
// loop. Elsewhere, and when this client holds the clipboard, the text is at hand and delivered at once.

#include <QObject>
#include <QString>
#include <functional>

namespace ClipboardReader {

// Longest wait for the owner; past it the paste enters nothing.
constexpr int timeoutMs = 2000;
// Largest text taken: a field holds far less, and nothing grows without bound.
constexpr qsizetype maxBytes = 4 * 1024 * 1024;

// Whether the text is at hand without asking another program: not on X11, or this client holds it.
bool textAtHand();

// Calls `deliver` with the clipboard's text (empty when there is none, or the owner did not answer in
// time), in the receiver's thread, unless the receiver is gone by then. Pastes asked while a read is
// under way take its text, in the order asked.
void readText(QObject* receiver, std::function<void(const QString&)> deliver);

// Whether a read of another program's text is under way: a paste asked now takes its text.
bool readUnderWay();

} // namespace ClipboardReader
