// rezivi: the terminal program of terminal shortcuts. It runs the system's
// ssh, telnet or rlogin on a pseudo-terminal, prints its handle, copies the
// terminal's output to its standard output and types what the client sends
// over its link into the terminal. Shown, it is a plain window of the
// terminal's text with a line to type into. It ends with its client: when
// the client's end goes away, the session is hung up.

#include <QApplication>
#include <QCloseEvent>
#include <csignal>
#include <cstdio>

#include "platform/TerminalLink.h"
#include "platform/TerminalText.h"
#include "platform/rezivi/ClientOutput.h"
#include "platform/rezivi/ClientWatch.h"
#include "platform/rezivi/CommandLine.h"
#include "platform/rezivi/EndSignals.h"
#include "platform/rezivi/PtySession.h"
#include "platform/rezivi/TerminalWindow.h"

namespace {
constexpr int usageExit = 2;
constexpr int failureExit = 1;

void complain(const QString& text)
{
    std::fprintf(stderr, "rezivi: %s\n", qPrintable(text));
}

// Closing the window only hides it: the session goes on until its program ends.
class HidingFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        event->ignore();
        static_cast<QWidget*>(watched)->hide();
        return true;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QString error;
    const std::optional<rezivi::Options> options = rezivi::parseCommandLine(application.arguments().mid(1), &error);
    if (!options) {
        complain(error);
        std::fputs(qPrintable(rezivi::usage()), stderr);
        return usageExit;
    }
    const rezivi::ClientCommand command = rezivi::clientCommand(*options);
    if (command.program.isEmpty()) {
        complain(QStringLiteral("unknown type \"%1\"").arg(options->type));
        return usageExit;
    }
    if (!command.warning.isEmpty())
        complain(command.warning);

    // A client gone is seen as a write that fails, not as a signal that kills.
    std::signal(SIGPIPE, SIG_IGN);
    const rezivi::EndSignals endSignals;
    const rezivi::ClientWatch client;
    QObject::connect(&client, &rezivi::ClientWatch::clientGone, &application, [] { QCoreApplication::exit(0); });
    rezivi::ClientOutput clientOutput;
    QObject::connect(&clientOutput, &rezivi::ClientOutput::clientGone, &application, [] { QCoreApplication::exit(0); });
    platform::TerminalLinkServer link;
    if (!link.listen()) {
        complain(QStringLiteral("no private directory for the link"));
        return failureExit;
    }
    rezivi::TerminalWindow window(QStringLiteral("%1 - %2").arg(options->host, options->type));
    rezivi::PtySession session;
    session.setWindowSize(window.rows(), window.columns());
    QObject::connect(&window, &rezivi::TerminalWindow::gridChanged, &session, &rezivi::PtySession::setWindowSize);
    if (!session.start(command.program, command.arguments, command.term, &error)) {
        complain(error);
        return failureExit;
    }
    if (!clientOutput.write(QByteArray::number(link.handle()) + '\n'))
        return 0;

    HidingFilter hiding;
    window.installEventFilter(&hiding);
    platform::TerminalText text;
    QObject::connect(&session, &rezivi::PtySession::output, &window, [&](const QByteArray& bytes) {
        // The client holds its output: the terminal waits until it takes some.
        if (clientOutput.write(bytes) && !clientOutput.hasRoom())
            session.setReading(false);
        window.appendText(text.filter(bytes));
        window.setMasked(session.echoIsOff());
    });
    QObject::connect(&window, &rezivi::TerminalWindow::typed, &session, &rezivi::PtySession::write);
    QObject::connect(&link, &platform::TerminalLinkServer::received, &window,
                     [&](platform::TerminalLink::Kind kind, const QByteArray& payload) {
                         if (kind == platform::TerminalLink::Text) {
                             session.write(payload);
                             // The next text waits until the terminal took most of this one.
                             link.setHeld(!session.hasRoom());
                         } else if (kind == platform::TerminalLink::Show) {
                             window.show();
                             window.raise();
                         } else {
                             window.hide();
                         }
                     });
    QObject::connect(&session, &rezivi::PtySession::roomMade, &link, [&link] { link.setHeld(false); });
    QObject::connect(&clientOutput, &rezivi::ClientOutput::roomMade, &session,
                     [&session] { session.setReading(true); });
    QObject::connect(&session, &rezivi::PtySession::finished, &application, [&clientOutput, &window](int exitCode) {
        // The client then need not say that the session ended: the user saw
        // it end as he wanted it to. Any other end, which the user cannot
        // read here once this window is gone, is the client's to tell.
        if (window.isWatched() && (exitCode == 0 || window.lastLineEnds()))
            std::fprintf(stderr, "%s\n", platform::TerminalLink::watchedCleanEndLine);
        // What the program printed last reaches the client first, however
        // long the client holds it back (while a box of its is open).
        const auto quit = [exitCode] { QCoreApplication::exit(exitCode); };
        if (clientOutput.isFlushed())
            quit();
        else
            QObject::connect(&clientOutput, &rezivi::ClientOutput::flushed, &clientOutput, quit);
    });
    if (!options->hidden)
        window.show();
    return application.exec();
}
