#include "modules/ddebridge/DdeFrame.h"

namespace {
constexpr std::size_t wordSize = 4;

void appendWord(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

std::uint32_t wordAt(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < wordSize; ++i)
        value = value << 8 | std::uint8_t(bytes[offset + i]);
    return value;
}

// Splits a body after its kind and transaction into fields; false when
// they do not fill it exactly.
bool readFields(std::string_view body, std::vector<std::string>* fields)
{
    std::size_t offset = DdeFrame::smallestBody;
    while (offset < body.size()) {
        if (body.size() - offset < wordSize)
            return false;
        const std::uint32_t size = wordAt(body, offset);
        offset += wordSize;
        if (size > body.size() - offset)
            return false;
        fields->emplace_back(body.substr(offset, size));
        offset += size;
    }
    return true;
}
} // namespace

std::string DdeFrame::encode() const
{
    std::string body;
    body += kind;
    appendWord(body, transaction);
    for (const std::string& field : fields) {
        appendWord(body, std::uint32_t(field.size()));
        body += field;
    }
    std::string frame;
    appendWord(frame, std::uint32_t(body.size()));
    return frame + body;
}

DdeFrameReader::Result DdeFrameReader::take(DdeFrame* frame)
{
    if (m_Buffer.size() < wordSize)
        return Result::Incomplete;
    const std::uint32_t length = wordAt(m_Buffer, 0);
    if (length < DdeFrame::smallestBody || length > DdeFrame::largestBody)
        return Result::Malformed;
    if (m_Buffer.size() - wordSize < length)
        return Result::Incomplete;
    const std::string_view body = std::string_view(m_Buffer).substr(wordSize, length);
    DdeFrame taken;
    taken.kind = body[0];
    taken.transaction = wordAt(body, 1);
    if (!readFields(body, &taken.fields))
        return Result::Malformed;
    *frame = std::move(taken);
    m_Buffer.erase(0, wordSize + length);
    return Result::Frame;
}
