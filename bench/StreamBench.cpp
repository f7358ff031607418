/*
 * Times om streams fed into a replay connection against a floor that tokenizes the same command
 * texts and does the matching QLineEdit work itself. For the window of fields, fieldsThroughClient
 * and fieldsWithQt each build the window once per removal order, update the values after the first
 * build only, then send that order's removals, keeping the best nanoseconds of each pass in a
 * Timings array indexed by phase. The client pass stores the window's look, and the floor pass for
 * the same size copies it so both draw the same window. The sibling bench builds its nodes untimed
 * on a fresh connection and times only the removals, per order.
 */
#include "bench/StreamBench.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/BenchTiming.h"
#include "bench/EditFields.h"
#include "bench/OmStream.h"
#include "core/net/ControllerVM.h"
#include "core/protocol/CommandParser.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace {

using namespace benchTiming;

// The passes over the window of fields: append, update, then one removal per order.
constexpr int updatePhase = 1;
constexpr int firstRemovalPhase = 2;
// Phase 0 is the append and the removal phases follow in the order of removalOrders, so with its
// three orders phaseCount is 5, matching the five names in phaseName.
constexpr int phaseCount = firstRemovalPhase + int(removalOrders.size());

// Best nanoseconds of each pass, for the client and for bare Qt.
struct Timing
{
    double client = 0;
    double floor = 0;
};
using Timings = std::array<Timing, phaseCount>;

// Each run gets a new connection, so no nodes are left over from an earlier pass.
std::unique_ptr<ControllerVM> replayConnection(Monitor& monitor)
{
    return std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
}

// One command per read, as fast as they come; the stream ends when the client ran the last of them.
void receive(Controller& controller, const QList<QByteArray>& commands)
{
    for (const QByteArray& command : commands)
        controller.receiveData(command.constData(), command.size());
    waitForCommands(controller);
}

// True when every field id from 0 to count - 1 is present (expected true) or every one is absent
// (expected false); with count 0 it is true either way.
bool hasFields(const View& view, int count, bool expected)
{
    for (int i = 0; i < count; ++i) {
        if ((view.nodeById(editFields::fieldId(i)) != nullptr) != expected)
            return false;
    }
    return true;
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

// Draining the tokens up to End is the floor's share of reading a command; the tokens themselves
// are dropped.
void tokenize(CommandParser& parser, const QString& text)
{
    parser.parse(text);
    while (parser.nextToken() != CommandParser::End) {
    }
}

// The stream's texts as the floor tokenizes them, and the fields each removal names.
struct FloorStream
{
    // Built before any timing, so the conversion to texts stays out of the floor passes; removed
    // holds, for each order, the field index that each removal text names, at the same position.
    explicit FloorStream(const OmStream& stream, int count)
        : build(floorTexts(stream.build))
        , update(floorTexts(stream.update))
    {
        for (size_t order = 0; order < removalOrders.size(); ++order) {
            remove.at(order) = floorTexts(stream.remove.at(order));
            removed.at(order) = omStream::indexesIn(removalOrders.at(order), count);
        }
    }
    QList<QString> build;
    QList<QString> update;
    std::array<QList<QString>, removalOrders.size()> remove;
    std::array<QList<int>, removalOrders.size()> removed;
};

void fieldsThroughClient(Monitor& monitor, const OmStream& stream, int count, Timings& timings, ClientLook& look)
{
    // Each order needs a fresh window to remove from, so the window is built once per order and
    // every build counts toward the append phase's best.
    for (size_t order = 0; order < removalOrders.size(); ++order) {
        const auto controller = replayConnection(monitor);
        const View& view = controller->view();
        auto start = Clock::now();
        receive(*controller, stream.build);
        // Id 1 is the window; waiting until it is shown and then settling makes the append time
        // include layout and painting.
        const Node* window = view.nodeById(1);
        waitUntilShown(window);
        settleAndPaint();
        timings.at(0).client = keepBest(timings.at(0).client, elapsedNs(start));
        expect(window && window->hasWidget() && hasFields(view, count, true), "the window of fields was not built");
        // The look is read after every build; the one stored last is what fieldsWithQt copies.
        look = lookOf(window->widget()->window());
        // The values are updated on the first build only, so each call gives the update phase one
        // sample.
        if (order == 0) {
            start = Clock::now();
            receive(*controller, stream.update);
            settleAndPaint();
            timings.at(updatePhase).client = keepBest(timings.at(updatePhase).client, elapsedNs(start));
        }
        start = Clock::now();
        receive(*controller, stream.remove.at(order));
        settleAndPaint();
        Timing& removal = timings.at(firstRemovalPhase + int(order));
        removal.client = keepBest(removal.client, elapsedNs(start));
        expect(hasFields(view, count, false), "fields were left after their removal");
    }
    settlePosted();
}

void fieldsWithQt(const FloorStream& stream, int count, const ClientLook& look, Timings& timings)
{
    // One parser is reused for every text of every pass.
    CommandParser parser(nullptr, nullptr);
    for (size_t order = 0; order < removalOrders.size(); ++order) {
        std::vector<QLineEdit*> edits(size_t(count), nullptr);
        auto start = Clock::now();
        auto window = std::make_unique<BareWindow>();
        // The first build text holds the window, so it is tokenized before any field is made; each
        // later text is one row.
        tokenize(parser, stream.build.first());
        for (qsizetype row = 1; row < stream.build.size(); ++row) {
            tokenize(parser, stream.build.at(row));
            // Row command r makes fields from (r - 1) * perRow up to the smaller of count and r *
            // perRow, less one; if perRow were 4 and count 10, the third row command would make
            // fields 8 and 9.
            const int first = int(row - 1) * editFields::perRow;
            for (int i = first; i < qMin(count, first + editFields::perRow); ++i) {
                edits.at(size_t(i)) = editFields::bareField(QStringLiteral("value %1").arg(i), window->grid(), look);
                editFields::place(window->gridLayout(), edits.at(size_t(i)), i);
            }
        }
        window->show(look);
        timings.at(0).floor = keepBest(timings.at(0).floor, elapsedNs(start));
        if (order == 0) {
            start = Clock::now();
            for (int i = 0; i < count; ++i) {
                // stream.update holds one text per field in field order, so text i goes with edit
                // i.
                tokenize(parser, stream.update.at(i));
                edits.at(size_t(i))->setText(QStringLiteral("update %1").arg(i));
            }
            settleAndPaint();
            timings.at(updatePhase).floor = keepBest(timings.at(updatePhase).floor, elapsedNs(start));
        }
        start = Clock::now();
        const QList<QString>& removals = stream.remove.at(order);
        for (qsizetype i = 0; i < removals.size(); ++i) {
            tokenize(parser, removals.at(i));
            // removed names the field of removal i, so the same widget goes as in the client; the
            // window held by the unique_ptr is destroyed at the end of the iteration.
            delete edits.at(size_t(stream.removed.at(order).at(i)));
        }
        settleAndPaint();
        Timing& removal = timings.at(firstRemovalPhase + int(order));
        removal.floor = keepBest(removal.floor, elapsedNs(start));
    }
}

const char* phaseName(int phase)
{
    // Indexed by phase, so phase must be below phaseCount.
    static const char* const names[phaseCount] = {"append", "update", "remove, first to last", "remove, last to first",
                                                  "remove, scattered"};
    return names[phase];
}

std::unique_ptr<ControllerVM> siblingsBuilt(Monitor& monitor, const OmStream& stream)
{
    auto controller = replayConnection(monitor);
    receive(*controller, stream.build);
    // Building is not timed; handling the events it left keeps them out of the removal's timing.
    QCoreApplication::processEvents();
    return controller;
}

} // namespace

void runFieldStreamBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nWindow > Form > Grid of N Edit fields through ControllerVM::receiveData (one command per read):\n"
                "built a row of fields per command, each value updated once, the fields removed one per command\n"
                "first to last, last to first and scattered; each pass until laid out and painted; best of %d\n"
                "floor: tokenizing the same command texts, each followed by bare Qt's own work on the same\n"
                "window: QLineEdits made and put into the grid, setText, delete\n\n"
                "  fields  pass                    us/field client  us/field floor    ratio\n",
                repeats);
    const size_t count = sizes.size();
    std::vector<OmStream> streams;
    std::vector<FloorStream> floorStreams;
    for (int size : sizes) {
        // The client ends an application that puts more into one container.
        expect(size <= Node::maxChildWidgets, "more fields than one grid may hold (4096)");
        // FloorStream copies the texts it needs, so later growth of streams does not disturb it.
        streams.push_back(omStream::fields(size));
        floorStreams.emplace_back(streams.back(), size);
    }
    std::vector<Timings> timings(count);
    std::vector<ClientLook> looks(count);
    // Runs that do not count write into a throwaway Timings but still store the look, so the look
    // stays current even from uncounted runs.
    takeTurns(
        int(count), repeats,
        [&](int index, bool counts) {
            const size_t at = size_t(index);
            Timings warmUp;
            fieldsThroughClient(monitor, streams.at(at), sizes.at(at), counts ? timings.at(at) : warmUp, looks.at(at));
        },
        [&](int index) {
            const size_t at = size_t(index);
            fieldsWithQt(floorStreams.at(at), sizes.at(at), looks.at(at), timings.at(at));
        });
    for (size_t i = 0; i < count; ++i) {
        for (int phase = 0; phase < phaseCount; ++phase) {
            const Timing& timing = timings.at(i).at(phase);
            // Printed in microseconds per field, best ns / 1000 / size: 2,000,000 ns for 500
            // fields gives 4.00.
            std::printf("%8d  %-22s %16.2f %15.2f %8.2f\n", sizes.at(i), phaseName(phase),
                        timing.client / 1000 / sizes.at(i), timing.floor / 1000 / sizes.at(i),
                        timing.client / timing.floor);
        }
    }
}

void runSiblingBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nN nodes without widgets under one parent, removed one per command through "
                "ControllerVM::receiveData, best of %d\n"
                "against: the same removals first to last (1.0 = the order costs nothing)\n\n"
                "   nodes  order            ns/removal   against first to last\n",
                repeats);
    const size_t count = sizes.size();
    const size_t orders = removalOrders.size();
    std::vector<OmStream> streams;
    for (int size : sizes)
        streams.push_back(omStream::siblings(size));
    std::vector<double> best(count * orders, 0);
    // The orders of one size are taken in turns as well.
    interleave(int(count * orders), repeats, [&](int index, int) {
        // index runs over size and order together: with three orders, index 7 is size 2 (7 / 3)
        // and order 1, last to first (7 % 3).
        const size_t at = size_t(index) / orders;
        const size_t order = size_t(index) % orders;
        const auto controller = siblingsBuilt(monitor, streams.at(at));
        const Node* parent = controller->view().nodeById(omStream::siblingParentId);
        expect(parent && parent->children().size() == qsizetype(sizes.at(at)), "the nodes were not built");
        const auto start = Clock::now();
        receive(*controller, streams.at(at).remove.at(order));
        // Each node is removed by one command, so dividing by the node count gives nanoseconds per
        // removal.
        const double ns = elapsedNs(start) / sizes.at(at);
        expect(parent->children().isEmpty(), "nodes were left after their removal");
        best.at(size_t(index)) = keepBest(best.at(size_t(index)), ns);
    });
    for (size_t i = 0; i < count; ++i) {
        for (size_t order = 0; order < orders; ++order) {
            const double ns = best.at(i * orders + order);
            // best.at(i * orders) is order 0, first to last, so that order's own row shows 1.00.
            std::printf("%8d  %-16s %11.1f %23.2f\n", sizes.at(i), orderName(removalOrders.at(order)), ns,
                        ns / best.at(i * orders));
        }
    }
}
