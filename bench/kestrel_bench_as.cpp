// An event's round trip through the application server against a bare
// request on a kept-alive connection to the same server, in the same run:
// the event is posted, the server answers with a command on the open
// polling GET, and the client has processed it. The floor is one GET and its
// answer on a socket kept open; the round trip takes two exchanges.

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/monitor/Monitor.h"
#include "core/net/ControllerAS.h"
#include "core/tree/View.h"
#include "shell/app/Startup.h"
#include "tests/support/FakeZre.h"
#include "tests/support/PyxServer.h"

namespace {
const QString task = QStringLiteral("10.20");
constexpr int defaultTrips = 1000;
constexpr int warmUp = 20;
constexpr int waitLimitMs = 10000;

using Trips = std::vector<double>;

bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > waitLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "kestrel_bench_as: %s\n", what);
    std::exit(EXIT_FAILURE);
}

// Microseconds of each trip of the two kinds, taken in turns so that both
// see the same load of the machine.
std::pair<Trips, Trips> measure(int trips, const std::function<bool()>& floorTrip, const std::function<bool()>& trip)
{
    std::pair<Trips, Trips> times;
    for (int i = 0; i < warmUp + trips; ++i) {
        for (auto [kind, run] : {std::pair{&times.first, &floorTrip}, std::pair{&times.second, &trip}}) {
            QElapsedTimer timer;
            timer.start();
            if (!(*run)())
                fail("a trip did not end");
            if (i >= warmUp)
                kind->push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }
    return times;
}

double mean(const Trips& times, std::size_t from, std::size_t to)
{
    return std::accumulate(times.begin() + long(from), times.begin() + long(to), 0.0) / double(to - from);
}

double median(Trips times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

ControllerAS* startApplication(Monitor& monitor, PyxServer& pyx)
{
    FakeZre::Meta meta;
    pyx.send(task, FakeZre::metaCommand(meta).toLatin1());
    QPointer<ControllerAS> controller = new ControllerAS(
        &monitor, QStringLiteral("http://127.0.0.1:%1/").arg(pyx.port()), QStringLiteral("bench"), false, 0, QString());
    if (!runUntil([&controller] { return controller && controller->isRegistered(); }))
        fail("the application did not start");
    pyx.send(task, "om 0 {{an 0 UserInterface 0 {{name \"bench\"} {runtimeStatus \"interactive\"}} {}}}\n");
    if (!runUntil([&controller] { return controller && controller->view().rootNode() && !controller->hasToken(); }))
        fail("the tree did not come");
    // Every event is answered by a command on the open GET, which gives the token back.
    pyx.echoPostsWith(task, "om 1 {}\n");
    return controller;
}

void printRow(const char* name, const Trips& times)
{
    const std::size_t tenth = times.size() / 10;
    std::printf("%-34s %10.1f %10.1f %10.1f %10.1f\n", name, mean(times, 0, times.size()), median(times),
                mean(times, 0, tenth), mean(times, times.size() - tenth, times.size()));
}
} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int trips = argc > 1 && std::atoi(argv[1]) > 10 ? std::atoi(argv[1]) : defaultTrips;
    registerNodeClasses();
    BenchMonitorView view;
    Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
    PyxServer pyx;
    pyx.serveFile(QStringLiteral("/bare"), "ok");
    // The server keeps nothing of what it is asked: only its answers count.
    pyx.setRecording(false);
    ControllerAS* controller = startApplication(monitor, pyx);

    QTcpSocket bare;
    bare.connectToHost(QHostAddress::LocalHost, pyx.port());
    if (!bare.waitForConnected(waitLimitMs))
        fail("no bare connection");
    const QByteArray request = "GET /bare HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    const auto [floor, events] = measure(
        trips,
        [&bare, &request] {
            bare.write(request);
            bare.flush();
            QByteArray answer;
            return runUntil([&bare, &answer] {
                answer += bare.readAll();
                return answer.endsWith("\r\n\r\nok");
            });
        },
        [controller] {
            controller->sendEvent(QStringLiteral("{ActionEvent 0 {{idRef \"0\"}}}"), false);
            return runUntil([controller] { return !controller->hasToken(); });
        });

    std::printf("An event through the application server against a bare GET on a kept-alive socket, %d trips each\n"
                "microseconds per trip: mean, median, mean of the first and of the last tenth\n\n"
                "%-34s %10s %10s %10s %10s\n",
                trips, "", "mean", "median", "first", "last");
    printRow("bare GET (floor)", floor);
    printRow("event round trip", events);
    std::printf("\nratio to the floor: mean %.2f, median %.2f; growth of the round trip over the run x%.2f\n",
                mean(events, 0, events.size()) / mean(floor, 0, floor.size()), median(events) / median(floor),
                mean(events, events.size() - events.size() / 10, events.size()) / mean(events, 0, events.size() / 10));
    delete controller;
    return EXIT_SUCCESS;
}
