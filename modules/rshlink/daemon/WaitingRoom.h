#pragma once
// Connections from reserved ports that wait for a client thread. Until a
// connection has sent a byte it costs a descriptor and no thread, so that
// silent peers hold none of the threads trusted clients need; once it has,
// it gets its thread as soon as its address is within its budget, the
// address holding the fewest threads first, so that no address that
// reconnects again and again keeps the others out.
//
// Every address may keep only so many connections waiting: a new one makes
// room by closing the address's oldest silent one. When the room is full, a
// new connection closes the oldest silent one of the address that keeps the
// most waiting, so that a peer with many addresses cannot fill it either.
// A connection that stays silent too long is closed.

#include <deque>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <vector>

#include "modules/rshlink/net/Deadline.h"

class WaitingRoom
{
public:
    struct Limits
    {
        // Connections one address may keep waiting, and all together.
        int perAddress = 0;
        int most = 0;
        // How long a connection may wait without a byte.
        int silenceMs = 0;
    };
    struct Connection
    {
        int descriptor = -1;
        in_addr_t address = 0;
        // Its number in the connection count.
        int number = 0;
        Deadline silentUntil{};
        bool spoke = false;
    };

    explicit WaitingRoom(Limits limits);
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    // Takes the connection, closing one to make room where the rules above
    // say so; false when there is no room for it (it is not taken).
    bool admit(int descriptor, in_addr_t address, int number);
    // Adds a wait for a byte from every silent connection.
    void addWaits(std::vector<pollfd>& waits);
    // Notes which of them have sent something, or left, by the waits that
    // addWaits added and poll filled.
    void noteSpoken(const std::vector<pollfd>& waits);
    // Closes the connections that stayed silent too long; their numbers.
    std::vector<int> closeSilent();
    // Closes every connection still waiting.
    void closeAll();
    // Milliseconds until the next of them is due, or -1 when none waits.
    int nextTimeoutMs() const;
    // The longest waiting connection that has spoken among those of the
    // addresses that rank lowest, taken out of the room. The rank of an
    // address is not below 0, or below 0 when it may not have one now.
    std::optional<Connection> takeNext(const std::function<int(in_addr_t address)>& rank);

private:
    int countOf(in_addr_t address) const;
    // The address that keeps the most waiting connections that are silent.
    std::optional<in_addr_t> fullestSilent() const;
    // Closes the address's oldest silent connection; false when it has none.
    bool closeOldestSilent(in_addr_t address);

    Limits m_Limits;
    // The oldest first.
    std::deque<Connection> m_Connections;
    // Where addWaits put its waits, and the connections they watch.
    std::size_t m_FirstWait = 0;
    std::vector<std::size_t> m_Watched;
};
