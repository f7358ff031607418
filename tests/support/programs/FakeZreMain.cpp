// The fake runtime as a program, as a terminal shortcut starts it on a
// server: it connects to the host and display of ZELSERVER (port 6400 plus
// the display), presents _ZELFEID as its front-end identifier, builds a
// user interface named by its first argument (default "fakezre") and stays
// until the client closes the connection.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

#include "tests/support/FakeZre.h"

namespace {
constexpr int displayBase = 6400;
// The link to the client may still be coming up (a forwarded port).
constexpr int connectPatience = 20000;
constexpr int connectRetry = 100;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString server = qEnvironmentVariable("ZELSERVER");
    const QString host = server.section(u':', 0, -2);
    bool ok = false;
    const int display = server.section(u':', -1).toInt(&ok);
    if (host.isEmpty() || !ok || display + displayBase < 1 || display + displayBase > 65535) {
        std::fprintf(stderr, "fakezre: ZELSERVER \"%s\" is not host:display\n", qPrintable(server));
        return 1;
    }
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("fakezre");
    FakeZre zre;
    QElapsedTimer clock;
    clock.start();
    while (!zre.connectTo(host, quint16(display + displayBase), connectRetry * 10)) {
        if (clock.elapsed() > connectPatience) {
            std::fprintf(stderr, "fakezre: cannot connect to %s\n", qPrintable(server));
            return 1;
        }
        QThread::msleep(connectRetry);
    }
    FakeZre::Meta meta;
    meta.frontEndID = qEnvironmentVariable("_ZELFEID");
    if (zre.handshake(meta).isEmpty()) {
        std::fputs("fakezre: no handshake answer\n", stderr);
        return 1;
    }
    zre.sendCommand(
        QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"%1\"} {runtimeStatus \"interactive\"}} {}}}\n").arg(name));
    std::printf("fakezre connected to %s\n", qPrintable(server));
    std::fflush(stdout);
    // Until the client ends the connection.
    while (zre.isConnected())
        zre.waitForDisconnected(60000);
    return 0;
}
