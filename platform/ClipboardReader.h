#pragma once
// Reads text that another program offers, for a paste, without holding the client. On X11 the text comes
// from the program that owns the selection, which may hang, answer late or offer more than a field holds: a
// thread of its own asks it over a connection of its own to the X server, takes only the answer to its own
// request (requestor, selection, target, property and time), falls back from UTF-8 to the encodings older
// programs offer, gives up after a bound of time and of size, and hands the text to the receiver through
// the event loop. Elsewhere, and when this client holds the selection, the text is at hand and delivered
// at once; a paste bounds it as it bounds another program's (UserPaste).

#include <QObject>
#include <QString>
#include <functional>

class QDropEvent;

namespace ClipboardReader {

// Longest wait for the owner; past it the read gives nothing.
constexpr int timeoutMs = 2000;
// Largest text taken from another program, and entered by a paste, in the bytes it travels in (UTF-8 for
// this client's own): a longer one is not taken at all, rather than cut. Qt lays out what enters a text
// edit at once, at half a second to two seconds a MiB by the shape of the text, and every application
// waits meanwhile.
constexpr qsizetype maxBytes = 1024 * 1024;
// Reads under way at once; past it a read fails at once. Only owners that do not answer keep reads under
// way long: a paste by a key waits for the one before, and a runtime asks one at a time.
constexpr int maxReads = 8;

enum class Source {
    // What was copied (CLIPBOARD).
    Clipboard,
    // What is selected (PRIMARY), pasted by the middle button.
    Selection,
};

struct Answer
{
    enum Outcome {
        // The owner's text, which may be empty.
        Read,
        // Nobody offers text: the selection has no owner, or it offers none of the text formats.
        NoText,
        // No whole answer: the owner did not answer in time, offered more than the bound, or broke off.
        Failed,
    };
    Outcome outcome = Failed;
    QString text;

    bool isText() const { return outcome == Read; }
};

// Whether the text is at hand without asking another program: not on X11, or this client holds it.
bool textAtHand(Source source = Source::Clipboard);

// Whether a text is within the bound of size.
bool fits(const QString& text);

// Calls `deliver` with the answer, in the receiver's thread, unless the receiver is gone by then. Each
// read asks for itself: a paste never takes the answer to an earlier one.
void readText(Source source, QObject* receiver, std::function<void(const Answer&)> deliver);

// Reads the text of what another program drops on this client, as a paste reads the clipboard. The
// request goes to the dropping program before this returns: told next that the drop is done, it may give
// up its data. False when the drop offers no text, or is no drop of another program that is under way.
bool readDrop(QObject* receiver, std::function<void(const Answer&)> deliver);

// Follows the drags of other programs over this client's windows, for readDrop. Made once, before any
// drop may come.
void watchDrops();

// Whether a drop is another program's, whose data are read from that program when asked for; the client's
// own drags, and drops the client makes itself, have their data at hand.
bool isOtherProgramsDrop(const QDropEvent* drop);

// Reads under way; a read counts until its answer was delivered.
int readsUnderWay();

} // namespace ClipboardReader
