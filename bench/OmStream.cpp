#include "bench/OmStream.h"

namespace {

QByteArray number(int value)
{
    return QByteArray::number(value);
}

class OmWriter
{
public:
    QByteArray command(const QByteArray& orders) { return "om " + number(m_Sequence++) + " {" + orders + "}\n"; }
    int nextId() { return m_NextId++; }

private:
    int m_Sequence = 0;
    int m_NextId = 1;
};

// A node that carries data, with the attributes of a form field. No class is made for its tag: a real
// FormField without its decoration is an error that ends the application.
QByteArray dataNode(int id)
{
    const QByteArray text = number(id);
    return "{BenchField " + text + " {{name \"field" + text + "\"} {value \"value " + text + "\"} {colName \"col" + text
           + "\"} {width \"12\"}} {}}";
}

// A node of a tag no class is made for.
QByteArray plainNode(int id)
{
    return "{BenchItem " + number(id) + " {} {}}";
}

QByteArray row(OmWriter& writer, QList<int>& dataIds)
{
    const int id = writer.nextId();
    QByteArray children;
    for (int i = 0; i < omStream::pairsPerRow; ++i) {
        const int dataId = writer.nextId();
        dataIds.append(dataId);
        children += dataNode(dataId) + ' ' + plainNode(writer.nextId()) + ' ';
    }
    children.chop(1);
    return "{BenchRow " + number(id) + " {{name \"row" + number(id) + "\"}} {" + children + "}}";
}

QByteArray groupOrder(OmWriter& writer, int groupId, QList<int>& dataIds)
{
    QByteArray rows;
    for (int i = 0; i < omStream::rowsPerGroup; ++i)
        rows += row(writer, dataIds) + ' ';
    rows.chop(1);
    return "{an 0 BenchGroup " + number(groupId) + " {{name \"group" + number(groupId) + "\"}} {" + rows + "}}";
}

} // namespace

OmStream omStream::generate(int nodes)
{
    OmStream stream;
    OmWriter writer;
    stream.build.append(writer.command("{an 0 UserInterface 0 {{name \"bench\"} {runtimeStatus \"interactive\"}} {}}"));
    QList<int> groupIds;
    QList<int> dataIds;
    for (int i = 0; i < nodes / groupSize; ++i) {
        groupIds.append(writer.nextId());
        stream.build.append(writer.command(groupOrder(writer, groupIds.last(), dataIds)));
    }
    stream.nodes = int(groupIds.size()) * groupSize;
    for (int i = 0; i < stream.nodes; ++i) {
        const QByteArray id = number(dataIds.at(i % dataIds.size()));
        stream.update.append(writer.command("{un " + id + " {{value \"update " + number(i) + "\"}}}"));
    }
    for (int id : std::as_const(groupIds))
        stream.remove.append(writer.command("{rn " + number(id) + "}"));
    stream.remove.append(writer.command("{rn 0}"));
    return stream;
}
