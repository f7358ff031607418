#pragma once
// One socket of the daemon, a client's connection or its error channel:
// NUL-ended strings, lines and content read through one buffer, so that
// what arrives in one piece is never taken for the next field, and complete
// writes. Every wait also watches the stop of the run, so that no peer keeps
// a thread past it. The descriptor is closed with the object.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "modules/rshlink/net/Deadline.h"

class StopSignal;

class PeerSocket
{
public:
    enum class Status { Ok, Closed, TooLong, Stopped, Failed };

    PeerSocket(int descriptor, const StopSignal& stop);
    ~PeerSocket();
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    int descriptor() const { return m_Descriptor; }
    // Hands the descriptor over, as it is: it is no longer this one's to close.
    int release();
    // The errno value of the last failure.
    int lastError() const { return m_Error; }

    // A string up to its NUL, which is not kept; TooLong when more than
    // `limit` bytes come before it. Nothing after the NUL is taken from the
    // socket.
    Status readString(std::string& text, std::size_t limit);
    // A line up to and with its line feed or NUL; TooLong when it would be
    // longer than `limit` bytes.
    Status readLine(std::string& line, std::size_t limit);
    // At least one and at most `size` bytes.
    Status readSome(char* buffer, std::size_t size, std::size_t& received);
    Status readExactly(char* buffer, std::size_t size);
    Status readByte(char& byte);

    bool send(const char* data, std::size_t size);
    bool send(const std::string& text) { return send(text.data(), text.size()); }
    // Keeps a silent peer's connection checked; false with the error kept.
    bool setKeepAlive();
    // Every wait from now on fails with ETIMEDOUT once the time has passed,
    // until the deadline is cleared.
    void setDeadline(Deadline deadline) { m_Deadline = deadline; }
    void clearDeadline() { m_Deadline.reset(); }
    // Every single wait for the peer (a byte to read, room to send) fails
    // with ETIMEDOUT after this long; 0 waits for as long as the run goes.
    void setIdleLimit(int milliseconds) { m_IdleLimitMs = milliseconds; }

private:
    Status readUntil(std::string& text, std::size_t limit, bool lineEnds);
    // At least one byte of what the peer sent, waiting for it; the flags
    // are recv's.
    Status receive(char* buffer, std::size_t size, std::size_t& received, int flags = 0);
    // Receives into the buffer, for a string up to its NUL only.
    Status fill(bool toString);
    // Waits for the events, the stop or the deadline.
    Status wait(short events);

    int m_Descriptor;
    const StopSignal& m_Stop;
    int m_Error = 0;
    std::vector<char> m_Buffer;
    std::size_t m_Begin = 0;
    std::size_t m_End = 0;
    std::optional<Deadline> m_Deadline;
    int m_IdleLimitMs = 0;
};
