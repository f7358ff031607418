// Arbitrary bytes as what a terminal program reads from its client over the
// link: the link's reader cuts them into messages.
//
// Input: byte 0 seeds up to three cuts (its bits 0-1 say how many) that split
// the rest, the stream, into pieces fed one after the other. Whatever comes,
// every message has a known kind and a payload within the bound, the messages
// framed again are exactly the start of the stream, and what is left is the
// start of a message that has not come whole or, once the reader has found
// the input broken, a header that is not the link's.

#include <QByteArrayView>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/TerminalLink.h"
#include "platform/TerminalLinkReader.h"

using platform::TerminalLink;
using platform::TerminalLinkReader;

namespace {
bool isKind(char byte)
{
    return byte == TerminalLink::Text || byte == TerminalLink::Show || byte == TerminalLink::Hide;
}

quint32 lengthOf(QByteArrayView header)
{
    return qFromBigEndian<quint32>(header.data() + TerminalLink::lengthOffset);
}

// Takes every whole message there is, checking each, and frames it again.
void takeMessages(TerminalLinkReader& reader, QByteArray& framed)
{
    while (const std::optional<TerminalLinkReader::Message> message = reader.next()) {
        if (!isKind(char(message->kind)) || quint32(message->payload.size()) > TerminalLink::maxPayload)
            std::abort();
        framed += TerminalLink::frame(message->kind, message->number, message->payload);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::minstd_rand random(data[0] + 1u);
    std::vector<qsizetype> cuts{0, stream.size()};
    for (int cut = 0; cut < (data[0] & 3); ++cut)
        cuts.push_back(qsizetype(random() % std::uint64_t(stream.size() + 1)));
    std::sort(cuts.begin(), cuts.end());

    TerminalLinkReader reader;
    QByteArray framed;
    for (std::size_t piece = 1; piece < cuts.size(); ++piece) {
        reader.append(stream.sliced(cuts[piece - 1], cuts[piece] - cuts[piece - 1]));
        takeMessages(reader, framed);
    }
    if (!stream.startsWith(framed))
        std::abort();
    const QByteArrayView rest = stream.sliced(framed.size());
    const bool headerWhole = rest.size() >= TerminalLink::headerSize;
    const bool headerBad = headerWhole && (!isKind(rest.front()) || lengthOf(rest) > TerminalLink::maxPayload);
    if (reader.isBroken() != headerBad)
        std::abort();
    // Not broken: the message left has not come whole.
    if (!headerBad && headerWhole && rest.size() - TerminalLink::headerSize >= qsizetype(lengthOf(rest)))
        std::abort();
    // Once broken, nothing more is taken.
    if (reader.isBroken()) {
        reader.append(TerminalLink::frame(TerminalLink::Show, 1, {}));
        if (reader.next())
            std::abort();
    }
    return 0;
}
