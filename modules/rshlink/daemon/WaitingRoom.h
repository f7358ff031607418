#pragma once
// Connections from reserved ports that wait for their request. The room
// takes nothing from a connection: it looks at what has arrived (the
// client's thread reads it later) to learn how far the four strings have
// come, and connects the error channel that the first of them names, which
// a client waits to see connected before it sends the rest. A connection is
// given to a thread only once its request has come and its error channel
// is settled (connected, or none to be had); until then it holds a
// descriptor and no thread, so that connections that say little or nothing
// never hold the threads trusted clients need.
//
// A connection that has not sent its four strings within the string wait
// is closed, whatever it sent. Error channels are connected a bounded
// number at a time, and one address holds a bounded number of them in the
// room, connected or being connected, so that a burst of one host leaves
// reserved ports to others: the address connecting the fewest goes first,
// and of those connecting as many, the one whose last connect began longest
// ago; when none more may be connected, one whose connection has been under
// way for the hold gives way to a waiting one of an address that connects
// fewer (see connectChannels).
//
// One address may fill the room while it has space, which a burst of one
// busy host needs. Once it is full, a newcomer takes the place of the
// oldest unfinished connection (its four strings not all in) of the address
// that holds the most of those holding more than the newcomer's own; else,
// when the newcomer's address holds less than its share (the room shared
// out among the addresses in it, the newcomer's among them), of the newest
// connection of the address holding the most; else of its own address's
// oldest silent one; with none, it is refused. Another address's only
// place is never taken, and a connection counts as unfinished only after
// its first moment (the settling time): a client that has connected and not
// yet had the time to send its first bytes is not taken for one that says
// nothing. So neither a peer with many addresses nor one with many complete
// requests keeps an address out.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/rshlink/net/Deadline.h"

class ReservedPorts;

class WaitingRoom
{
public:
    struct Limits
    {
        // Connections that may wait at once, from all addresses together.
        int most = 0;
        // How long a connection may take to send its four strings.
        int stringWaitMs = 0;
        // A connection's first moment, in which it does not count as
        // unfinished.
        int settleMs = 0;
        // Error channels being connected at once; error channels one
        // address holds in the room, connected or being connected; how long
        // a connect may be under way before it may give way.
        int mostConnects = 0;
        int channelsPerAddress = 0;
        int connectHoldMs = 0;
    };
    // How far a connection's four strings have come.
    enum class Progress {
        Silent,
        Speaking,
        Complete,
        // A string is longer than a thread takes: its thread refuses it whole.
        TooLong
    };
    // Where the error channel the first string names stands.
    enum class Channel { Unknown, None, Waiting, Connecting, Connected };
    struct Connection
    {
        int descriptor = -1;
        in_addr_t address = 0;
        // Its number in the connection count.
        int number = 0;
        Deadline admitted{};
        // The end of its wait for the strings it owes.
        Deadline until{};
        Progress progress = Progress::Silent;
        Channel channelState = Channel::Unknown;
        int channelPort = 0;
        // The error channel's socket while it is connected or connecting.
        int channel = -1;
        Deadline connectStarted{};

        bool isFinished() const { return progress == Progress::Complete; }
        // Its request has come, whole or too long, and its error channel is
        // settled: a thread may take it.
        bool isReady() const
        {
            return (progress == Progress::Complete || progress == Progress::TooLong) && channelState != Channel::Waiting
                   && channelState != Channel::Connecting;
        }
    };
    enum class Refusal {
        None,
        // The room is full and the newcomer's address holds its share of it.
        HostHoldsShare,
        // The room is full of other addresses' places, none of which may be taken.
        Full
    };
    struct Admission
    {
        Refusal refusal = Refusal::None;
        // The connection that gave way to the newcomer, taken out of the room.
        std::optional<Connection> evicted;
    };
    // Told of a client's failure: the connection, the text and the socket
    // error (an errno value, 0 for none).
    using Report = std::function<void(const Connection& connection, const std::string& text, int socketError)>;
    // What a connection has sent so far: how far its strings have come, and
    // its first string once it is whole.
    struct Sent
    {
        Progress progress = Progress::Silent;
        std::optional<std::string_view> firstString;
    };

    static Sent parse(std::string_view sent);
    // A port number in decimal digits, or 0 for any other text.
    static int portNumber(std::string_view text);

    WaitingRoom(Limits limits, ReservedPorts& ports, Report report);
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    // False when the room could not be made: the run cannot start.
    bool isValid() const { return m_Events >= 0; }
    // Readable when something arrived on a connection, or an error channel
    // was connected or failed.
    int descriptor() const { return m_Events; }

    // Takes the connection unless refused, the room full, by the rules above.
    Admission admit(int descriptor, in_addr_t address, int number);
    // Looks at what arrived and at the error channels under way; those whose
    // peer left, or that name a port outside the reserved ones, are closed.
    void look();
    // Begins the connections of waiting error channels as far as the bounds
    // allow; those that gave way to another address's, taken out of the room
    // with their channel closed.
    std::vector<Connection> connectChannels();
    // Closes the connections that still owe strings at the end of their wait.
    void closeExpired();
    // Closes every connection still waiting.
    void closeAll();
    // Milliseconds until the next such wait or hold ends, or -1 when none runs.
    int nextTimeoutMs() const;
    // The rank of an address in the line for a thread: the lowest goes first;
    // below 0 when the address may not have one now.
    using Rank = std::function<std::int64_t(in_addr_t address)>;
    // The longest waiting ready connection among those of the addresses that
    // rank lowest, taken out of the room with its error channel.
    std::optional<Connection> takeNext(const Rank& rank);
    // The address has a connection in the room.
    bool holds(in_addr_t address) const;

private:
    using Connections = std::deque<Connection>;

    Connections::iterator find(int number);
    // The connection that gives way to a newcomer of the address, or end.
    Connections::iterator giverFor(in_addr_t address);
    // The address's oldest connection that is unfinished past its first
    // moment, or end.
    Connections::iterator oldestUnfinishedOf(in_addr_t address);
    // Its first moment is over.
    bool isSettled(const Connection& connection) const;
    Connection takeOut(Connections::const_iterator connection);
    // Takes it out and closes its error channel.
    Connection evict(Connections::const_iterator connection);
    // Looks at what arrived on the connection; false when it was closed.
    bool lookAt(Connection& connection, std::uint32_t events);
    // Settles the error channel the first string names; false when the
    // connection is to be closed.
    bool nameChannel(Connection& connection, std::string_view portText);
    void channelConnected(Connection& connection);
    void beginConnect(Connection& connection);
    // Error channels under way, and those held, by the connection's address.
    int connectsOf(in_addr_t address) const;
    int channelsOf(in_addr_t address) const;
    int connectsUnderWay() const;
    // The index of the waiting channel to connect next.
    std::optional<std::size_t> nextToConnect() const;
    // The index of the connect under way that gives way to the waiting one;
    // none, with the milliseconds until one may (-1 when none will), when
    // none may yet.
    std::optional<std::size_t> connectGivingWay(const Connection& waiting, int& waitMs) const;
    void close(Connection& connection);
    void watch(int descriptor, std::uint64_t tag, std::uint32_t events, bool on);

    Limits m_Limits;
    ReservedPorts& m_Ports;
    Report m_Report;
    // Oldest first.
    Connections m_Connections;
    // Reports arrivals on the unfinished connections (edge-triggered: the
    // room takes nothing, so a connection stays readable after a look), and
    // the error channels under way.
    int m_Events = -1;
    // What a look copies of what a connection sent.
    std::vector<char> m_Looked;
    // When each address with a connection in the room last began a connect,
    // as a count of the connects begun.
    std::map<in_addr_t, std::uint64_t> m_LastConnected;
    std::uint64_t m_Connects = 0;
};
