// The client's benchmarks: each compares the client with a floor measured in
// the same run, the two taken in turns and the sizes interleaved, and prints
// their ratio. The tests run each once at its smallest size, only to see
// that it runs: the machine's load moves every figure.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/BusyStreamBench.h"
#include "bench/CanvasBench.h"
#include "bench/GridBench.h"
#include "bench/KeyBench.h"
#include "bench/MemoryBench.h"
#include "bench/NestingBench.h"
#include "bench/StartupBench.h"
#include "bench/StreamBench.h"
#include "bench/TableBench.h"
#include "bench/TerminalBench.h"
#include "core/monitor/Monitor.h"
#include "core/tree/WidgetBudget.h"
#include "shell/app/Startup.h"

namespace {

constexpr int defaultRepeats = 3;

struct Bench
{
    const char* name;
    void (*run)(Monitor& monitor, const std::vector<int>& sizes, int repeats);
    // What the sizes count: fields, nodes, cells, levels, array rows, shapes, characters or megabytes.
    std::vector<int> sizes;
};

const Bench benches[] = {
    // One grid holds at most Node::maxChildWidgets fields.
    {"fields", &runFieldStreamBench, {1000, 4000}},
    {"siblings", &runSiblingBench, {1000, 10000, 100000}},
    {"grid", &runGridBench, {100, 1000, 5000}},
    {"nesting", &runNestingBench, {32, 64, 128}},
    {"table", &runTableBench, {1000, 100000}},
    {"canvas", &runCanvasBench, {1000, 10000, 100000}},
    {"keys", &runKeyBench, {1000, 1000000}},
    {"memory", &runMemoryBench, {500, 1500}},
    {"startup", &runStartupBench, {10, 1000}},
    {"terminal", &runTerminalBench, {8}},
    {"busystream", &runBusyStreamBench, {2000, 20000}},
};

const Bench* benchNamed(const char* name)
{
    for (const Bench& bench : benches) {
        if (qstrcmp(bench.name, name) == 0)
            return &bench;
    }
    return nullptr;
}

int repeatsAt(int argc, char** argv, int index)
{
    const int repeats = index < argc ? std::atoi(argv[index]) : 0;
    return repeats > 0 ? repeats : defaultRepeats;
}

std::vector<int> sizesFrom(int argc, char** argv, int first, const std::vector<int>& defaults)
{
    std::vector<int> sizes;
    for (int i = first; i < argc; ++i) {
        if (const int size = std::atoi(argv[i]); size > 0)
            sizes.push_back(size);
    }
    return sizes.empty() ? defaults : sizes;
}

QtMessageHandler qtMessages = nullptr;

// The offscreen platform says of every window what it cannot do with it (raise it, pass its size hints
// on), which no benchmark measures: that is not shown. Any other message goes out after what the tables
// have printed so far, so that it stands between their rows, never inside one.
void benchMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    std::fflush(stdout);
    qtMessages(type, context, message);
}

int usage()
{
    std::fputs("usage: kestrel_bench [repeats]\n"
               "       kestrel_bench NAME [repeats [sizes...]]\n"
               "       kestrel_bench --smallest\n"
               "NAME: fields siblings grid nesting table canvas keys memory startup terminal busystream\n",
               stderr);
    return EXIT_FAILURE;
}

} // namespace

// Arguments: the repeats, which runs every benchmark; or one benchmark's name, its repeats and sizes; or
// --smallest, which runs every benchmark once at its smallest size, as the tests do so that none breaks unseen.
int main(int argc, char** argv)
{
    qtMessages = qInstallMessageHandler(benchMessage);
    // The client runs in this process: its windows show as many widgets as the program's.
    WidgetBudget::raiseStackLimit();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (isStartupChild(argc, argv))
        return runStartupChild(argc, argv);
    QApplication application(argc, argv);
    registerNodeClasses();
    BenchMonitorView view;
    Monitor monitor(-1, &view, PortSearch::NextFree, MonitorUse::Serve);
    if (argc == 2 && qstrcmp(argv[1], "--smallest") == 0) {
        for (const Bench& bench : benches)
            bench.run(monitor, {bench.sizes.front()}, 1);
        return EXIT_SUCCESS;
    }
    const bool named = argc > 1 && std::atoi(argv[1]) == 0;
    if (named) {
        const Bench* bench = benchNamed(argv[1]);
        if (!bench)
            return usage();
        bench->run(monitor, sizesFrom(argc, argv, 3, bench->sizes), repeatsAt(argc, argv, 2));
        return EXIT_SUCCESS;
    }
    const int repeats = repeatsAt(argc, argv, 1);
    for (const Bench& bench : benches)
        bench.run(monitor, bench.sizes, repeats);
    return EXIT_SUCCESS;
}
