// Arbitrary bytes as a DDE server's side of a conversation: the frame reader
// the client's conversations read answers with, and the texts the client
// makes of what a server sent.
//
// Input: byte 0 picks how many cuts split the rest, which is fed to the
// reader in those slices. Every frame taken must fill its body exactly, and
// write back to bytes that read as the same frame; every field of a frame,
// made the answer to a peek, must fit the application's buffer.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "modules/ddebridge/DdeFrame.h"
#include "modules/ddebridge/DdeTexts.h"

namespace {

// The application's buffer for a peeked value, its NUL included.
constexpr std::size_t peekCapacity = 32767;
constexpr std::size_t lengthSize = 4;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameFrame(const DdeFrame& left, const DdeFrame& right)
{
    return left.kind == right.kind && left.transaction == right.transaction && left.fields == right.fields;
}

// What a frame read from the peer says, written and read again.
void roundTrip(const DdeFrame& frame)
{
    const std::string bytes = frame.encode();
    std::size_t body = 0;
    for (const std::string& field : frame.fields)
        body += lengthSize + field.size();
    check(bytes.size() == lengthSize + DdeFrame::smallestBody + body);
    DdeFrameReader reader;
    reader.append(bytes.data(), bytes.size());
    DdeFrame again;
    check(reader.take(&again) == DdeFrameReader::Result::Frame);
    check(sameFrame(frame, again));
    check(reader.take(&again) == DdeFrameReader::Result::Incomplete);
}

void peekTexts(const DdeFrame& frame)
{
    for (const std::string& field : frame.fields) {
        const std::string text = peekedText(field, peekCapacity);
        check(text.size() < peekCapacity);
        check(text.find('\0') == std::string::npos);
        check(expandPokeEscapes(field).size() <= field.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::minstd_rand random(data[0] + 1u);
    std::vector<std::size_t> cuts{0, stream.size()};
    for (int i = 0; i < (data[0] & 7); ++i)
        cuts.push_back(std::size_t(random() % (stream.size() + 1)));
    std::sort(cuts.begin(), cuts.end());

    DdeFrameReader reader;
    std::size_t taken = 0;
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        reader.append(stream.data() + cuts[i - 1], cuts[i] - cuts[i - 1]);
        for (;;) {
            DdeFrame frame;
            const DdeFrameReader::Result result = reader.take(&frame);
            if (result == DdeFrameReader::Result::Malformed)
                return 0;
            if (result == DdeFrameReader::Result::Incomplete)
                break;
            // A frame is never taken from bytes that had not arrived.
            taken += frame.encode().size();
            check(taken <= cuts[i]);
            roundTrip(frame);
            peekTexts(frame);
        }
    }
    return 0;
}
