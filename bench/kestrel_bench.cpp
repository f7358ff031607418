// Feeds a generated om stream through a connection's receive path (no
// socket) and compares it with a floor measured in the same run: only
// tokenizing the same command texts.

#include <QApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/CanvasBench.h"
#include "bench/GridBench.h"
#include "bench/KeyBench.h"
#include "bench/NestingBench.h"
#include "bench/OmStream.h"
#include "bench/TableBench.h"
#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/net/ControllerVM.h"
#include "core/protocol/CommandParser.h"
#include "core/tree/View.h"
#include "shell/app/Startup.h"

namespace {

using namespace benchTiming;

const std::vector<int> defaultSizes{1000, 10000, 100000};
constexpr int defaultRepeats = 3;
// Rows of the array in the ZRE that the table bench pages through.
const std::vector<int> tableSizes{1000, 100000};
// Cells of the grid bench.
const std::vector<int> gridSizes{100, 1000, 5000};
// Shapes of the canvas bench.
const std::vector<int> canvasSizes{1000, 10000, 100000};
// Characters of the value a key is typed into.
const std::vector<int> keyValueSizes{1000, 1000000};

// The passes over the tree, in the order they run.
constexpr std::array phaseNames{"append", "update", "remove"};
constexpr int phaseCount = int(phaseNames.size());

// Best nanoseconds per operation over the repeats.
struct Timing
{
    double receive = 0;
    double floor = 0;
};

using Timings = std::array<Timing, phaseCount>;

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QList<QByteArray>& commandsOf(const OmStream& stream, int phase)
{
    const std::array lists{&stream.build, &stream.update, &stream.remove};
    return *lists.at(phase);
}

double receive(Controller& controller, const QList<QByteArray>& commands)
{
    const auto start = Clock::now();
    for (const QByteArray& command : commands)
        controller.receiveData(command.constData(), command.size());
    return elapsedNs(start);
}

// Stops the run when the stream did not leave the tree it should have.
void expectNodes(Controller& controller, int expected, int phase)
{
    const int actual = controller.view().nodeCount();
    if (actual == expected)
        return;
    std::fprintf(stderr, "kestrel_bench: after %s, %d nodes instead of %d\n", phaseNames.at(phase), actual, expected);
    std::exit(EXIT_FAILURE);
}

std::unique_ptr<ControllerVM> replayConnection(Monitor& monitor)
{
    return std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
}

// The root with the nodes the client makes for it (its local actions).
int rootNodes(Monitor& monitor, const OmStream& stream)
{
    const auto controller = replayConnection(monitor);
    receive(*controller, {stream.build.first()});
    return controller->view().nodeCount();
}

void receiveAll(Monitor& monitor, const OmStream& stream, Timings& timings)
{
    const int withRoot = stream.nodes + rootNodes(monitor, stream);
    settle();
    const auto controller = replayConnection(monitor);
    const std::array<int, phaseCount> expected{withRoot, withRoot, 0};
    for (int phase = 0; phase < phaseCount; ++phase) {
        const double ns = receive(*controller, commandsOf(stream, phase)) / stream.nodes;
        timings.at(phase).receive = keepBest(timings.at(phase).receive, ns);
        settle();
        expectNodes(*controller, expected.at(phase), phase);
    }
}

// A text that starts with "FT" is taken by parse() without being read: that
// loads it into the parser, whose tokenizer then walks it alone.
QList<QString> floorTexts(const QList<QByteArray>& commands)
{
    QList<QString> texts;
    texts.reserve(commands.size());
    for (const QByteArray& command : commands)
        texts.append(QStringLiteral("FT") + QString::fromLatin1(command));
    return texts;
}

double tokenize(const QList<QString>& texts)
{
    CommandParser parser(nullptr, nullptr);
    const auto start = Clock::now();
    for (const QString& text : texts) {
        parser.parse(text);
        while (parser.nextToken() != CommandParser::End) {
        }
    }
    return elapsedNs(start);
}

void tokenizeAll(const OmStream& stream, Timings& timings)
{
    for (int phase = 0; phase < phaseCount; ++phase) {
        const double ns = tokenize(floorTexts(commandsOf(stream, phase))) / stream.nodes;
        timings.at(phase).floor = keepBest(timings.at(phase).floor, ns);
    }
}

Timings measure(Monitor& monitor, const OmStream& stream, int repeats)
{
    Timings timings;
    for (int i = 0; i < repeats; ++i) {
        receiveAll(monitor, stream, timings);
        tokenizeAll(stream, timings);
    }
    return timings;
}

void printRows(int nodes, const Timings& timings)
{
    for (int phase = 0; phase < phaseCount; ++phase) {
        const Timing& timing = timings.at(phase);
        std::printf("%8d  %-8s %12.1f %12.1f %8.1f\n", nodes, phaseNames.at(phase), timing.receive, timing.floor,
                    timing.receive / timing.floor);
    }
}

void printGrowth(const std::vector<int>& sizes, const Timings& first, const Timings& last)
{
    std::printf("\nns/op growth from %d to %d nodes (1.0 = flat):", sizes.front(), sizes.back());
    for (int phase = 0; phase < phaseCount; ++phase)
        std::printf("  %s x%.2f", phaseNames.at(phase), last.at(phase).receive / first.at(phase).receive);
    std::printf("\n");
}

// Arguments: [repeats [nodes...]]
int repeatsFrom(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : defaultRepeats;
    return repeats > 0 ? repeats : defaultRepeats;
}

std::vector<int> sizesFrom(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        if (const int nodes = std::atoi(argv[i]); nodes >= omStream::groupSize)
            sizes.push_back(nodes);
    }
    return sizes.empty() ? defaultSizes : sizes;
}

// Arguments after "grid" and the repeats: the cell counts.
std::vector<int> gridSizesFrom(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        if (const int cells = std::atoi(argv[i]); cells > 0)
            sizes.push_back(cells);
    }
    return sizes.empty() ? gridSizes : sizes;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerNodeClasses();
    BenchMonitorView view;
    Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
    // "table" runs the table bench alone; the repeats may follow.
    if (argc > 1 && qstrcmp(argv[1], "table") == 0) {
        runTableBench(monitor, tableSizes, argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRepeats);
        return EXIT_SUCCESS;
    }
    // "grid" runs the grid bench alone; the repeats and the cell counts may follow.
    if (argc > 1 && qstrcmp(argv[1], "grid") == 0) {
        runGridBench(monitor, gridSizesFrom(argc, argv), argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRepeats);
        return EXIT_SUCCESS;
    }
    // "canvas" runs the canvas bench alone; the repeats may follow.
    if (argc > 1 && qstrcmp(argv[1], "canvas") == 0) {
        runCanvasBench(monitor, canvasSizes, argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRepeats);
        return EXIT_SUCCESS;
    }
    // "keys" runs the typing bench alone; the repeats may follow.
    if (argc > 1 && qstrcmp(argv[1], "keys") == 0) {
        runKeyBench(monitor, keyValueSizes, argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRepeats);
        return EXIT_SUCCESS;
    }
    const int repeats = repeatsFrom(argc, argv);
    const std::vector<int> sizes = sizesFrom(argc, argv);

    std::printf("om stream through ControllerVM::receiveData (plain framing, one command per read), best of %d\n"
                "floor: CommandParser::nextToken over the same command texts\n"
                "ns/op: per appended node, per update, per removed node\n\n"
                "   nodes  op        ns/op receive  ns/op floor    ratio\n",
                repeats);
    Timings first;
    Timings last;
    for (int nodes : sizes) {
        const OmStream stream = omStream::generate(nodes);
        last = measure(monitor, stream, repeats);
        if (nodes == sizes.front())
            first = last;
        printRows(stream.nodes, last);
    }
    printGrowth(sizes, first, last);
    runGridBench(monitor, gridSizes, repeats);
    runNestingBench(monitor, {32, 64, 128}, repeats);
    runTableBench(monitor, tableSizes, repeats);
    runCanvasBench(monitor, canvasSizes, repeats);
    runKeyBench(monitor, keyValueSizes, repeats);
    return EXIT_SUCCESS;
}
