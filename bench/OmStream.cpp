/*
 * Generates om command streams for the benches: build commands, per-field updates and one removal
 * list per RemovalOrder. OmWriter numbers its commands 0, 1, 2 and so on in the order they are
 * written. fields starts from an empty window command and adds edit fields under node 3, one row
 * of perRow fields per command. siblings adds BenchItems under one parent, siblingsPerCommand at a
 * time.
 */
#include "bench/OmStream.h"

#include <QString>
#include <numeric>

#include "bench/BenchTiming.h"
#include "bench/EditFields.h"

namespace {

constexpr int siblingsPerCommand = 1000;

QByteArray number(int value)
{
    return QByteArray::number(value);
}

class OmWriter
{
public:
    QByteArray command(const QByteArray& orders) { return "om " + number(m_Sequence++) + " {" + orders + "}\n"; }

private:
    int m_Sequence = 0;
};

// A step through the indexes that visits each once, far from the last one each time.
int scatterStep(int count)
{
    // The step starts near five eighths of count and rises to the first value coprime with count,
    // so i*step % count visits every index once. For count 10, 6 shares the factor 2, so 7 is
    // used, giving 0,7,4,1,8,5,2,9,6,3.
    int step = qMax(1, count * 5 / 8);
    while (std::gcd(step, count) != 1)
        ++step;
    return step;
}

void addRemovals(OmStream& stream, OmWriter& writer, int count, int (*idOf)(int))
{
    // Every order gets one removal command per index, all numbered by the same writer, so sequence
    // numbers keep rising from one order's list into the next.
    for (size_t order = 0; order < removalOrders.size(); ++order) {
        for (int index : omStream::indexesIn(removalOrders.at(order), count))
            stream.remove.at(order).append(writer.command("{rn " + number(idOf(index)) + "}"));
    }
}

int siblingId(int index)
{
    return omStream::siblingParentId + 1 + index;
}

} // namespace

const char* orderName(RemovalOrder order)
{
    switch (order) {
    case RemovalOrder::FirstToLast:
        return "first to last";
    case RemovalOrder::LastToFirst:
        return "last to first";
    case RemovalOrder::Scattered:
        return "scattered";
    }
    // This line is reached only for a value outside the three enumerators.
    return "";
}

QList<int> omStream::indexesIn(RemovalOrder order, int count)
{
    QList<int> indexes;
    indexes.reserve(count);
    const int step = scatterStep(count);
    for (int i = 0; i < count; ++i) {
        switch (order) {
        case RemovalOrder::FirstToLast:
            indexes.append(i);
            break;
        case RemovalOrder::LastToFirst:
            indexes.append(count - 1 - i);
            break;
        case RemovalOrder::Scattered:
            // The product is taken in 64 bits because i*step can exceed the int range for large
            // counts.
            indexes.append(int(qint64(i) * step % count));
            break;
        }
    }
    return indexes;
}

OmStream omStream::fields(int count)
{
    OmStream stream;
    OmWriter writer;
    const QByteArray window = benchTiming::windowFormGridCommand({});
    stream.build.append(window);
    // There is one command per row, so a count of 25 gives commands of 10, 10 and 5 fields.
    for (int row = 0; row * editFields::perRow < count; ++row) {
        QByteArray orders;
        for (int i = row * editFields::perRow; i < qMin(count, (row + 1) * editFields::perRow); ++i)
            orders += "{an 3 " + editFields::omField(i, QStringLiteral("value %1").arg(i)).mid(1) + ' ';
        // This removes the space left after the last order.
        orders.chop(1);
        stream.build.append(writer.command(orders));
    }
    for (int i = 0; i < count; ++i)
        stream.update.append(
            writer.command("{un " + number(editFields::fieldId(i)) + " {{value \"update " + number(i) + "\"}}}"));
    addRemovals(stream, writer, count, editFields::fieldId);
    return stream;
}

OmStream omStream::siblings(int count)
{
    OmStream stream;
    OmWriter writer;
    stream.build.append(writer.command("{an 0 UserInterface 0 {{name \"bench\"} {runtimeStatus \"interactive\"}} "
                                       "{{BenchItem "
                                       + number(siblingParentId) + " {} {}}}}"));
    // Siblings are sent in commands of 1000, so a count of 2500 gives 1000, 1000 and 500, with ids
    // siblingParentId+1+index.
    for (int first = 0; first < count; first += siblingsPerCommand) {
        QByteArray orders;
        for (int i = first; i < qMin(count, first + siblingsPerCommand); ++i)
            orders += "{an " + number(siblingParentId) + " BenchItem " + number(siblingId(i)) + " {{name \"item"
                      + number(i) + "\"}} {}} ";
        orders.chop(1);
        stream.build.append(writer.command(orders));
    }
    addRemovals(stream, writer, count, siblingId);
    return stream;
}
