/*
 * Splits a control line at its first two blanks into mode, size and name, checking each run of
 * digits before it is converted.
 */
#include "modules/rshlink/rcp/RcpEntry.h"

#include <algorithm>

namespace {
bool allOf(const std::string& text, char lowest, char highest)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [=](char c) { return c >= lowest && c <= highest; });
}
} // namespace

RcpEntry::Error RcpEntry::parse(const std::string& line, RcpEntry& entry)
{
    const std::size_t modeEnd = line.find(' ');
    const std::size_t sizeEnd = modeEnd == std::string::npos ? modeEnd : line.find(' ', modeEnd + 1);
    // The mode runs from after the letter to the first blank: "C0644 12 a\n" gives mode "0644",
    // size "12" and name "a".
    const std::string modeText = sizeEnd == std::string::npos ? std::string() : line.substr(1, modeEnd - 1);
    if (sizeEnd == std::string::npos || line.back() != '\n' || !allOf(modeText, '0', '7'))
        return Error::Line;
    // Only the last three digits hold permissions.
    entry.permissions = 0;
    // Mode "100644" keeps "644", which the loop turns into 420.
    for (const char digit : modeText.substr(modeText.size() - std::min<std::size_t>(modeText.size(), 3)))
        entry.permissions = entry.permissions * 8 + unsigned(digit - '0');
    entry.sizeText = line.substr(modeEnd + 1, sizeEnd - modeEnd - 1);
    entry.name = line.substr(sizeEnd + 1, line.size() - sizeEnd - 2);
    // At most 19 digits stay below 10^19, inside 64 bits, so the sum cannot overflow before the
    // limit check.
    if (!allOf(entry.sizeText, '0', '9') || entry.sizeText.size() > 19)
        return Error::Size;
    entry.size = 0;
    for (const char digit : entry.sizeText)
        entry.size = entry.size * 10 + std::uint64_t(digit - '0');
    return entry.size <= largestSize ? Error::None : Error::Size;
}
