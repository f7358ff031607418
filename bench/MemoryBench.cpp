/*
 * Measures heap bytes per edit field. It builds windows with the smallest and the largest
 * requested field counts, both through the client and as bare Qt, and divides the heap difference
 * by the difference in fields. clientBytes also records the client window's look, so bareBytes can
 * build its window the same way. takeTurns runs both sides over the two sizes and keeps the best
 * readings.
 */
#include "bench/MemoryBench.h"

#include <QLineEdit>
#include <cstdio>
#include <malloc.h>
#include <memory>

#include "bench/BenchTiming.h"
#include "bench/EditFields.h"
#include "core/net/ControllerVM.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace {

using namespace benchTiming;

// Heap bytes handed out and not yet freed, in every arena.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes in use inside the malloc arenas and hblkhd counts bytes in mmapped
    // blocks, so the sum also covers large allocations.
    return double(info.uordblks) + double(info.hblkhd);
}

double clientBytes(Monitor& monitor, const QByteArray& command, ClientLook& look)
{
    // Posted events are settled before the baseline is read, so pending deletions from earlier
    // runs do not lower this run's difference.
    settlePosted();
    const double before = heapInUse();
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    receiveAll(*controller, command);
    const Node* window = controller->view().nodeById(1);
    waitUntilShown(window);
    settleAndPaint();
    // The heap is read while the controller and its window are still alive, so everything
    // allocated to build and paint the window is counted.
    const double bytes = heapInUse() - before;
    // The look is updated only when node 1 has a widget; otherwise the look left by an earlier run
    // for that size stays.
    if (window && window->hasWidget())
        look = lookOf(window->widget()->window());
    controller.reset();
    settlePosted();
    return bytes;
}

double bareBytes(int count, const ClientLook& look)
{
    settlePosted();
    const double before = heapInUse();
    BareWindow window;
    for (int i = 0; i < count; ++i)
        editFields::place(window.gridLayout(),
                          editFields::bareField(QStringLiteral("Value %1").arg(i), window.grid(), look), i);
    window.show(look);
    // The BareWindow is still in scope when the heap is read, so its widgets are counted.
    return heapInUse() - before;
}

} // namespace

void runMemoryBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    // A per-field figure needs two sizes to subtract, so with fewer nothing is printed.
    if (sizes.size() < 2)
        return;
    std::printf("\nHeap per Edit field in a shown Window > Form > Grid: the heap in use with %d fields less that "
                "with %d,\nper field, least of %d\n"
                "floor: bare Qt's same window with as many QLineEdits, at the client window's size\n\n"
                "   bytes/field client   bytes/field bare Qt    ratio\n",
                sizes.back(), sizes.front(), repeats);
    const std::vector<int> fields{sizes.front(), sizes.back()};
    std::vector<QByteArray> commands{editFields::windowOfFields(fields.front()),
                                     editFields::windowOfFields(fields.back())};
    std::vector<double> client(2, 0);
    std::vector<double> floor(2, 0);
    std::vector<ClientLook> looks(2);
    takeTurns(
        2, repeats,
        [&](int index, bool counts) {
            const size_t at = size_t(index);
            const double bytes = clientBytes(monitor, commands.at(at), looks.at(at));
            // When counts is false the reading is dropped, but clientBytes has still refreshed the
            // look that the bare side uses.
            if (counts)
                client.at(at) = keepBest(client.at(at), bytes);
        },
        [&](int index) {
            const size_t at = size_t(index);
            floor.at(at) = keepBest(floor.at(at), bareBytes(fields.at(at), looks.at(at)));
        });
    const double added = fields.back() - fields.front();
    // With 10 and 110 fields and client heaps of 2,000,000 and 7,000,000 bytes, the result is
    // 50,000 bytes per field, and the fixed cost of the window cancels out.
    const double perClient = (client.back() - client.front()) / added;
    const double perFloor = (floor.back() - floor.front()) / added;
    std::printf("%20.0f %21.0f %8.2f\n", perClient, perFloor, perClient / perFloor);
}
