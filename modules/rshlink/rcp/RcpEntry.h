#pragma once
// A "C" or "D" line of the rcp protocol: the letter, the mode in octal
// digits, a blank, the size in decimal digits, a blank and the name up to
// the line feed. The size is checked before it is used; of the mode only
// the permission bits are taken.

#include <cstdint>
#include <string>

struct RcpEntry
{
    // The largest size taken: well inside what a file offset holds.
    static constexpr std::uint64_t largestSize = std::uint64_t(1) << 62;

    enum class Error { None, Line, Size };

    std::string sizeText;
    std::uint64_t size = 0;
    // The permission bits of the mode (0777 at most).
    unsigned int permissions = 0;
    std::string name;

    // Error::Line when the line has not this form, Error::Size when the
    // size is no decimal number of at most largestSize.
    static Error parse(const std::string& line, RcpEntry& entry);
};
