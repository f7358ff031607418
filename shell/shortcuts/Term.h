#pragma once
// One running terminal program of a terminal shortcut: its command line,
// the handle it reports, the texts the client types into it (one at a
// time, in order, each typed once: retried until the terminal takes it)
// and the rules applied to its output, in order, including the discovery
// of a forwarded port. While a box of its rules is open, or waits for its
// turn, its output waits in its pipe (the program behind it waits too);
// the other terminals go on. A terminal that waits for an answer no rule
// gives is shown; one that ends with an error, or before its application
// connected, says why, unless the user ended it cleanly in its window (he
// typed into it, it was shown when it ended, and it ended with his own
// "exit" or with exit code 0): the window goes with its program, and an
// end the user did not want would be read nowhere. One whose host says
// nothing for a while is ended and said to be silent. Listed in the
// monitor window while it runs.

#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>

#include "platform/TerminalLink.h"
#include "shell/shortcuts/ConnectionString.h"
#include "shell/shortcuts/HostSilence.h"
#include "shell/shortcuts/TermComplaints.h"
#include "shell/shortcuts/TermOutput.h"
#include "shell/shortcuts/TermTail.h"
#include "shell/shortcuts/TermWatchList.h"
#include "shell/shortcuts/UnansweredPrompt.h"

class DirectSh;
class MonitorView;
class QProcess;

class Term : public QObject
{
    Q_OBJECT
public:
    // Between tries of a text the terminal did not take.
    static constexpr int retryInterval = platform::TerminalLink::retryInterval;

    Term(DirectSh* shortcut, const QString& hostAddress, const QString& clientAddress, MonitorView* view,
         const QString& name, const QString& icon, const QString& program, bool visible, const QString& terminalType);
    // Ends the terminal program.
    ~Term() override;

    // Starts the terminal program; without a port-forwarding command the
    // terminal is listed in the monitor window.
    void start(const QString& type, const QString& portText, const QString& user, const QString& password,
               const QString& command, const QString& portForwardingCommand, const QString& forwardedPort);
    // The program's process id; -1 when none runs.
    qint64 processId() const;
    QString name() const { return m_Name; }
    QString iconFile() const { return m_Icon; }
    bool isVisible() const { return m_Visible; }
    quint32 windowHandle() const { return m_Link.handle(); }
    // Texts not yet taken by the terminal.
    qsizetype pendingTexts() const { return m_Pending.size(); }

    void show();
    void hide();
    void toggleVisible();
    // Ends the program now; the object is deleted from the event loop once
    // none of its own work runs any more.
    void dispose();

public Q_SLOTS:
    void close();
    void reallyWriteToREZIVI();
    void processExited();
    void handleStdout();
    void handleStdoutForPortFwding();

private:
    // Marks the terminal's own work on the stack: it is never deleted under it.
    class Busy
    {
    public:
        explicit Busy(Term* term);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        Term* m_Term;
    };
    // A rule that opens a box, met while another box was open, and the
    // output from it on: it waits for its turn.
    struct HeldRule
    {
        qsizetype index;
        QString rest;
    };

    // False while the output must wait: this terminal's box is open, or waits for its turn.
    bool mayHandle();
    // Reads a slice of the output and handles it; false when there was none to read now.
    bool handleSlice();
    // What follows handling the output: the output is read again, or the
    // terminal that ended meanwhile ends now.
    void outputHandled();
    void handleOutput(QByteArray bytes);
    // Takes the handle's line from the front of the bytes; false while it is still coming.
    bool takeWindowHandle(QByteArray& bytes);
    // Walks the text through the rules; stops at a rule whose box must wait for its turn.
    void watch(const QString& text);
    // The held rule's turn has come: it acts, and the output after it is walked on.
    void resumeHeld();
    void fire(qsizetype index, const QString& rest);
    // Does the rule's action; false when it stopped the usual end (removing a once-only rule).
    bool act(const TermWatchList::Entry& entry, const QString& rest);
    void startPortCapture(const QString& rest);
    void capturePort(QByteArray bytes);
    void restartWithPort(const QString& port);
    void send(const QString& text);
    QString askMonitor(const ConnectionString& rule, bool masked);
    void showUnanswered();
    // The host took the connection and said nothing in its time: the terminal ends, saying so.
    void hostSilent();
    void readComplaints();
    // The program ended by itself: says why when it failed, or ended before
    // its application connected.
    void reportEnd();
    // Leaves the monitor window's list and ends.
    void end();
    // Asks the program to end.
    void endProcess();
    // Ends the program (killed when it does not end in time) and deletes it.
    void stopProcess();
    QWidget* monitorWidget() const;

    QPointer<DirectSh> m_Shortcut;
    ConnectionStrings m_Rules;
    TermWatchList m_Watch;
    QString m_HostAddress;
    QString m_ClientAddress;
    QString m_Program;
    std::unique_ptr<QProcess> m_Process;
    // The process's standard output.
    std::unique_ptr<TermOutput> m_Output;
    QPointer<MonitorView> m_View;
    QString m_Name;
    QString m_Icon;
    QString m_User;
    QString m_Password;
    QString m_Command;
    QString m_Type;
    QString m_PortText;
    bool m_Visible;
    QByteArrayList m_Pending;
    QTimer m_WriteTimer;
    QString m_ForwardedPortText;
    QString m_TerminalType;
    bool m_PortCaptureStarted = false;
    // The once-only "send the password" rule of an RLOGIN kept for a second prompt; -1 when none.
    int m_RetainedId = -1;

    platform::TerminalLink m_Link;
    UnansweredPrompt m_Unanswered;
    HostSilence m_HostSilence;
    TermTail m_Tail;
    TermComplaints m_Complaints;
    // The client's connections counted when the program started: more means its application connected.
    int m_ConnectionsAtStart = 0;
    QStringDecoder m_Decoder{QStringDecoder::System};
    // The first line of the program's output is its handle: read once per program.
    bool m_AwaitingHandle = false;
    QByteArray m_HandleLine;
    bool m_Sending = false;
    bool m_PortCapture = false;
    bool m_Listed = false;
    bool m_Disposed = false;
    // The output is being handled (a box of this terminal's rules may be open in it).
    bool m_Handling = false;
    std::optional<HeldRule> m_Held;
    // The program ended while its output was still to be handled: the terminal ends once it is.
    bool m_Exited = false;
    int m_Depth = 0;
};
