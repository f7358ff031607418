#pragma once
// Whether the clipboard may hold text to paste, known without asking the program that holds it. On
// X11 reading the clipboard, even its list of formats, waits for the owning program, up to five
// seconds per read when that program hangs; the enabled state of "paste" is asked after every command
// and focus move, so it follows the clipboard's change signal and the X server's record of the owner
// instead. The text itself is read only when the user pastes.

#include <QObject>

class ClipboardWatch : public QObject
{
    Q_OBJECT
public:
    // The one watch of the process, made on first use; it follows the clipboard from then on.
    static ClipboardWatch& instance();

    // This client holds non-empty text, or another program holds the clipboard (what it offers is
    // not asked: pasting something else than text enters nothing).
    bool mayHoldText() const { return m_MayHoldText; }

Q_SIGNALS:
    // Whether the clipboard may hold text changed; a menu open meanwhile follows it.
    void mayHoldTextChanged(bool mayHoldText);

private:
    ClipboardWatch();
    void update();
    bool currentState() const;

    bool m_MayHoldText = false;
};
