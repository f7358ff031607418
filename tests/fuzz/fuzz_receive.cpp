// Feeds arbitrary bytes through a connection's receive path: framing,
// inflate, command parser and node tree.
//
// Input: byte 0 picks the framing: '0' plain lines, '1' packets, '2' zlib
// packets, '3' raw packets, '4' raw zlib packets (other values wrap round).
// Byte 1 says how the stream is cut into reads (1 to 4) and, with its top
// bit, whether the version prompt is answered "Continue". The rest is the
// stream. Framings 1 and 2 cut it at '|' into payloads and write the packet
// headers and the zlib stream themselves, so that the fuzzer reaches the
// parser without forging them; a payload that starts with '~' takes the next
// byte minus '0' as its packet type. Framings 3 and 4 take it as it is.

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/net/Controller.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/support/PacketWriter.h"
#include "tests/support/ScriptedChooser.h"
#include "tests/support/ScriptedPrompter.h"

namespace {

enum class Framing : std::uint8_t { Plain, WrappedPackets, WrappedZlib, RawPackets, RawZlib, Count };

constexpr char payloadSeparator = '|';
constexpr char typePrefix = '~';
constexpr std::uint8_t continueFlag = 0x80;

QByteArray wrapped(QByteArrayView text, bool compress)
{
    PacketWriter writer(compress);
    QByteArray stream;
    for (;;) {
        const qsizetype end = text.indexOf(payloadSeparator);
        QByteArrayView payload = end < 0 ? text : text.first(end);
        quint8 type = PacketCodec::Data;
        if (payload.size() >= 2 && payload.front() == typePrefix) {
            type = quint8(payload.at(1) - '0');
            payload = payload.sliced(2);
        }
        stream += writer.packet(type, payload);
        if (end < 0)
            return stream;
        text = text.sliced(end + 1);
    }
}

QByteArray streamFor(Framing framing, QByteArrayView text)
{
    switch (framing) {
    case Framing::WrappedPackets:
        return wrapped(text, false);
    case Framing::WrappedZlib:
        return wrapped(text, true);
    default:
        return text.toByteArray();
    }
}

void setFraming(Controller* controller, Framing framing)
{
    if (framing == Framing::WrappedPackets || framing == Framing::RawPackets)
        controller->enableEncapsulation();
    else if (framing == Framing::WrappedZlib || framing == Framing::RawZlib)
        controller->setCompression(QStringLiteral("zlib"));
}

// Cuts the stream at up to three points that the input decides.
void feed(Controller* controller, const QByteArray& stream, std::uint8_t cutting)
{
    std::minstd_rand random(cutting + 1u);
    std::vector<qsizetype> cuts{0, stream.size()};
    for (int i = 0; i < (cutting & 3); ++i)
        cuts.push_back(qsizetype(random() % std::uint64_t(stream.size() + 1)));
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 1; i < cuts.size(); ++i)
        controller->receiveData(stream.constData() + cuts[i - 1], cuts[i] - cuts[i - 1]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    startFuzzClient((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto framing = Framing(std::uint8_t(data[0] - '0') % std::uint8_t(Framing::Count));
    const std::uint8_t cutting = data[1];
    const QByteArray stream = streamFor(framing, QByteArrayView(data + 2, qsizetype(size - 2)));

    ScriptedPrompter prompter;
    // Front calls that open file, printer or font dialogs find them cancelled.
    ScriptedChooser chooser;
    if (cutting & continueFlag)
        prompter.answer(QStringLiteral("&Continue"));
    Controller* controller = fuzzClient().monitor.newConnection(-1, ConnectionSource::Replay);
    const QString id = controller->id();
    setFraming(controller, framing);
    feed(controller, stream, cutting);
    removeConnection(id);
    return 0;
}
