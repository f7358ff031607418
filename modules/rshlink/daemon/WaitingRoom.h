#pragma once
// Connections from reserved ports that wait for a client thread. The room
// takes nothing from a connection: it looks at what has arrived (the client's
// thread reads it later) to learn how far the four strings have come, and
// gives a connection to a thread only once it waits for the daemon: its four
// strings are in, or its first string names an error channel, which a client
// waits to see connected before it sends the rest. Until then a connection
// holds a descriptor and no thread, so that connections that say little or
// nothing never hold the threads trusted clients need.
//
// A connection that has not sent what a client sends before the daemon
// answers waits at most the string wait, whatever it sent; one that awaits
// the daemon is served in its turn, or told why it cannot be (see DaemonRun).
// One address may fill the room while it
// has space, which a burst of one busy host needs; once it is full, a
// newcomer takes the place of the oldest unfinished connection (its four
// strings not all in) of the address that holds the most of those holding
// more than the newcomer's own; else, when the newcomer's address holds less
// than its share (the room shared out among the addresses in it, the
// newcomer's among them), of the newest connection of the address holding
// the most; else of its own address's oldest silent one; with none, it is
// refused. So neither a peer with many addresses nor one with many complete
// requests keeps an address out.

#include <cstdint>
#include <deque>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <string_view>
#include <vector>

#include "modules/rshlink/net/Deadline.h"

class WaitingRoom
{
public:
    struct Limits
    {
        // Connections that may wait at once, from all addresses together.
        int most = 0;
        // How long a connection may wait for the strings it owes.
        int stringWaitMs = 0;
    };
    // How far a connection's four strings have come.
    enum class Progress {
        Silent,
        Speaking,
        // Its first string names an error channel, or a string is too long
        // (its thread refuses it whole): it sends nothing more until served.
        AwaitsDaemon,
        Complete
    };
    struct Connection
    {
        int descriptor = -1;
        in_addr_t address = 0;
        // Its number in the connection count.
        int number = 0;
        // The end of its wait for the strings it owes.
        Deadline until{};
        Progress progress = Progress::Silent;

        bool isFinished() const { return progress == Progress::Complete; }
        bool awaitsDaemon() const { return progress == Progress::AwaitsDaemon || isFinished(); }
    };
    enum class Refusal {
        None,
        // The room is full and the newcomer's address holds its share of it.
        HostHoldsShare
    };
    struct Admission
    {
        Refusal refusal = Refusal::None;
        // The connection that gave way to the newcomer, taken out of the room.
        std::optional<Connection> evicted;
    };
    // Told of a connection that the room ends, before it is closed: its
    // number and the socket error (0 for none).
    using Report = std::function<void(int number, int socketError)>;

    // How far the strings have come in what a connection has sent so far.
    static Progress progressOf(std::string_view sent);

    explicit WaitingRoom(Limits limits);
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    // False when the room could not be made: the run cannot start.
    bool isValid() const { return m_Arrivals >= 0; }
    // Readable when something arrived on a connection that owes strings.
    int descriptor() const { return m_Arrivals; }

    // Takes the connection unless refused, the room full, by the rules above.
    Admission admit(int descriptor, in_addr_t address, int number);
    // Looks at what arrived; those whose peer left are closed.
    void look(const Report& left);
    // Closes the connections that still owe strings at the end of their wait.
    void closeExpired(const Report& expired);
    // Closes every connection still waiting.
    void closeAll();
    // Milliseconds until the next such wait ends, or -1 when none runs.
    int nextTimeoutMs() const;
    // The rank of an address in the line for a thread: the lowest goes first;
    // below 0 when the address may not have one now.
    using Rank = std::function<std::int64_t(in_addr_t address)>;
    // The longest waiting connection that awaits the daemon among those of
    // the addresses that rank lowest, taken out of the room.
    std::optional<Connection> takeNext(const Rank& rank);
    // The same, left in the room; null when there is none.
    const Connection* peekNext(const Rank& rank) const;
    // The address has a connection in the room.
    bool holds(in_addr_t address) const;

private:
    using Connections = std::deque<Connection>;

    Connections::const_iterator nextOf(const Rank& rank) const;
    // The connection that gives way to a newcomer of the address, or end.
    Connections::iterator giverFor(in_addr_t address);
    // The address's oldest connection that the test accepts, or end.
    Connections::iterator oldestOf(in_addr_t address, bool (*accepts)(const Connection&));
    Connection takeOut(Connections::const_iterator connection);
    void watch(const Connection& connection, bool on);

    Limits m_Limits;
    // Oldest first.
    Connections m_Connections;
    // Reports arrivals on the unfinished connections (edge-triggered: the
    // room takes nothing, so a connection stays readable after a look).
    int m_Arrivals = -1;
    // What a look copies of what a connection sent.
    std::vector<char> m_Looked;
};
