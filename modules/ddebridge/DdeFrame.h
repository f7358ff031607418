#pragma once
// The frames of the local DDE wire (wire.md beside this file): a 32-bit
// big-endian length, then the body: a kind byte, a 32-bit big-endian
// transaction number and fields, each a 32-bit big-endian size and its bytes.
// Plain code without sockets, so that it is tested and fuzzed alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DdeFrame
{
    enum Kind : char {
        // client to server
        Connect = 'C',
        Execute = 'E',
        Poke = 'P',
        Request = 'R',
        // server to client
        Done = 'D',
        Refused = 'N',
        Data = 'A',
    };
    // A body holds the kind byte and the transaction number at least, and
    // this many bytes at most: longer frames are refused unread.
    static constexpr std::uint32_t smallestBody = 5;
    static constexpr std::uint32_t largestBody = 1024 * 1024;

    char kind = Done;
    std::uint32_t transaction = 0;
    std::vector<std::string> fields;

    // The frame as sent; fields beyond what a body can hold are not
    // checked here: callers send names and values of bounded size.
    std::string encode() const;
};

// Collects received bytes and takes whole frames from them.
class DdeFrameReader
{
public:
    enum class Result { Frame, Incomplete, Malformed };

    void append(const char* bytes, std::size_t count) { m_Buffer.append(bytes, count); }
    // The next whole frame into *frame. Malformed: a length outside the
    // bounds or fields that do not fill the body exactly; nothing sensible
    // can follow it.
    Result take(DdeFrame* frame);

private:
    std::string m_Buffer;
};
