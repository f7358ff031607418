// Arbitrary bytes as the answer of an HTTP server, read as the client reads
// it: status line, header, interim answers, then a counted, chunked or open
// body up to the limit, and what the end of the connection means.
//
// Input: byte 0 picks how it is read: bits 0-1 the body limit (16 bytes,
// 1 KiB, 64 KiB, 64 MiB), bit 2 an answer without body (HEAD, CONNECT),
// bits 3-5 how many cuts split the rest into reads. The rest is the answer.
// The reader must never hand out more body than the limit allows, nor
// report a header it could not read.

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/net/HttpResponseReader.h"

namespace {

constexpr quint64 limits[] = {16, 1024, 64 * 1024, 64 * 1024 * 1024};
constexpr std::uint8_t withoutBodyFlag = 0x04;

using Progress = HttpResponseReader::Progress;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads what the reader holds; false once the answer is complete or failed.
bool readOn(HttpResponseReader& reader, quint64& body)
{
    if (reader.isReadingHeader()) {
        const Progress progress = reader.readHeader();
        if (progress != Progress::Done)
            return progress == Progress::NeedMore;
        check(reader.response().isValid() && reader.response().statusCode() != 100);
    }
    QByteArray block;
    const Progress progress = reader.readBody(block);
    body += quint64(block.size());
    check(body <= reader.bodyLimit());
    if (progress == Progress::Failed)
        check(reader.failure() != HttpResponseReader::Failure::None);
    return progress == Progress::NeedMore;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const QByteArray answer(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::minstd_rand random(control + 1u);
    std::vector<qsizetype> cuts{0, answer.size()};
    for (int i = 0; i < ((control >> 3) & 7); ++i)
        cuts.push_back(qsizetype(random() % std::uint64_t(answer.size() + 1)));
    std::sort(cuts.begin(), cuts.end());

    HttpResponseReader reader;
    reader.start(!(control & withoutBodyFlag), limits[control & 3]);
    quint64 body = 0;
    bool going = true;
    for (std::size_t i = 1; i < cuts.size() && going; ++i) {
        reader.append(answer.mid(cuts[i - 1], cuts[i] - cuts[i - 1]));
        going = readOn(reader, body);
    }
    // The connection ends: a header not read whole is an answer cut short.
    if (going)
        check(!reader.isReadingHeader() || reader.atClose() == HttpResponseReader::AtClose::CutInHeader);
    return 0;
}
