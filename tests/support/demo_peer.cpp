// A stand-in application for the demo: connects to a running Kestrel like a
// ZRE, completes the handshake, sends a small user interface (a window with a
// form) and stays connected, printing what Kestrel sends back, until Kestrel
// closes the connection.
//
// Usage: kestrel_demo_peer [port]   (default 6400)

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cstdio>

#include "tests/support/FakeZre.h"

namespace {
constexpr int connectTimeout = 30000;
constexpr int retryInterval = 200;

const char* const tree =
    "om 0 {{an 0 UserInterface 0 {{name \"demo\"} {text \"Kestrel demo\"} {runtimeStatus \"interactive\"} "
    "{currentWindow \"1\"}} {{Window 1 {{name \"main\"} {text \"Demo window\"}} "
    "{{Form 2 {{name \"form\"} {text \"A form\"}} {}}}}}}}\n";

void say(const QString& text)
{
    std::printf("demo peer: %s\n", qPrintable(text));
    std::fflush(stdout);
}

bool connectWithRetries(FakeZre& zre, quint16 port)
{
    const QDeadlineTimer deadline(connectTimeout);
    while (!deadline.hasExpired()) {
        if (zre.connectTo(port, retryInterval))
            return true;
        zre.socket().abort();
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bool valid = true;
    const uint port = argc > 1 ? QByteArray(argv[1]).toUInt(&valid) : 6400;
    if (!valid || port == 0 || port > 65535) {
        std::fprintf(stderr, "usage: kestrel_demo_peer [port]\n");
        return 2;
    }
    FakeZre zre;
    if (!connectWithRetries(zre, quint16(port))) {
        say(QStringLiteral("nobody listens on port %1").arg(port));
        return 1;
    }
    say(QStringLiteral("connected to port %1").arg(port));
    const QByteArray answer = zre.handshake({});
    if (answer.isEmpty()) {
        say(QStringLiteral("no handshake answer"));
        return 1;
    }
    say(QStringLiteral("handshake answer: ") + QString::fromLatin1(answer));
    zre.sendCommand(QString::fromLatin1(tree));
    say(QStringLiteral("sent a user interface with one window and one form; staying connected"));
    while (zre.isConnected()) {
        const QString event = zre.readEvent(1000);
        if (!event.isEmpty())
            say(QStringLiteral("received: ") + event.trimmed());
    }
    say(QStringLiteral("Kestrel closed the connection"));
    return 0;
}
