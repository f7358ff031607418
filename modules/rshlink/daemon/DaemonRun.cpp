/*
 * Runs the daemon's thread and the clients' threads around one listening socket. The daemon's
 * thread polls the stop descriptor, an eventfd that client threads write when they end, the
 * listener, the waiting room, the running requests and the name lookups, and after each wake it
 * services every one of them whose time has come. Accepted clients from reserved ports go into the
 * waiting room, and startWaiting hands them threads, ordered by rankOf. Checked requests whose
 * turn has come take threads before the room does. m_Clients, m_LastServed and m_Served are
 * touched only by the daemon's thread, and each client thread reports its end only through its
 * finished flag and the eventfd.
 */
#include "modules/rshlink/daemon/DaemonRun.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "modules/rshlink/daemon/PeerNames.h"
#include "modules/rshlink/daemon/Refusal.h"
#include "modules/rshlink/daemon/RshSession.h"

namespace {
// The largest queue the system allows, as Winsock 1.1's maximum of 5 was:
// clients beyond the threads wait there to be accepted, where a short queue
// would drop their connection attempts.
constexpr int listenBacklog = SOMAXCONN;
// Used as the protocol number when the system's protocol table has no "tcp" entry.
constexpr int defaultProtocol = 6;
// After running out of descriptors or memory, how long before trying again.
constexpr int exhaustedPauseMs = 100;

std::string dottedAddress(in_addr_t address)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    return peerNames::dottedAddress(peer);
}

// A line about a client of the address, for its fold.
ErrorLog::Source aboutClient(in_addr_t address)
{
    ErrorLog::Source source;
    source.address = dottedAddress(address);
    return source;
}

// The sooner of two time-outs as poll takes them, -1 being none.
int soonerMs(int first, int second)
{
    // A negative value means no time-out, so the other one wins: soonerMs(-1, 250) is 250,
    // soonerMs(-1, -1) stays -1, and soonerMs(100, 250) is 100.
    if (first < 0 || second < 0)
        return std::max(first, second);
    return std::min(first, second);
}

int tcpProtocol()
{
    protoent entry;
    protoent* found = nullptr;
    char buffer[1024];
    // The call can return 0 and still leave found null when there is no entry, so both are
    // checked.
    if (getprotobyname_r("tcp", &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->p_proto;
    return defaultProtocol;
}
} // namespace

// The eventfd is non-blocking, so neither the daemon's drain nor a client's wake can block. The
// room logs its errors under the connection's own number and address.
DaemonRun::DaemonRun(const RshOptions& options)
    : m_Context(options)
    , m_ClientChanged(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_Room({options.waitingClients, options.stringWaitMs, options.settleMs, options.channelConnects,
              options.channelsPerAddress, options.channelHoldMs},
             m_Context.ports, [this](const WaitingRoom::Connection& connection, const std::string& text, int error) {
                 m_Context.log.error(connection.number, text, error, aboutClient(connection.address));
             })
{}

DaemonRun::~DaemonRun()
{
    // The stop comes first so that daemonThread leaves its loop and the join can finish. The
    // descriptors are closed only after the join, because that thread still polls them.
    m_Context.requestStop();
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Listener >= 0)
        close(m_Listener);
    if (m_ClientChanged >= 0)
        close(m_ClientChanged);
}

void DaemonRun::fatal(const std::string& text, int socketError)
{
    // Errors that belong to no client are logged under the latest connection number.
    m_Context.log.error(m_Context.connections, text, socketError);
}

int DaemonRun::servicePort() const
{
    if (m_Context.options.port > 0)
        return m_Context.options.port;
    servent entry;
    servent* found = nullptr;
    char buffer[1024];
    // The service entry keeps its port in network byte order. 0 means neither the options nor the
    // services table give a port.
    if (getservbyname_r("cmd", "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found)
        return ntohs(std::uint16_t(found->s_port));
    return 0;
}

bool DaemonRun::listen()
{
    m_Port = servicePort();
    if (m_Port == 0) {
        fatal("Cannot determine port number for the rshd daemon.", 0);
        return false;
    }
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, tcpProtocol());
    // Any descriptor the run depends on being invalid stops the start here, before anything is
    // bound.
    if (m_Listener < 0 || !m_Context.stop.isValid() || m_ClientChanged < 0 || !m_Room.isValid()
        || !m_Context.requests.isValid()) {
        fatal("Cannot allocate socket for the rshd daemon.", errno);
        return false;
    }
    // A restart must not wait for the last run's connections to leave the
    // port; no second listener can take it all the same.
    const int on = 1;
    // A failure of this option is ignored; only the bind below decides.
    setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(m_Port));
    if (bind(m_Listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        // The listener is reset to -1 so that the destructor does not close it a second time.
        close(m_Listener);
        m_Listener = -1;
        fatal("Cannot bind to the rshd daemon port.", error);
        return false;
    }
    if (::listen(m_Listener, listenBacklog) != 0) {
        const int error = errno;
        close(m_Listener);
        m_Listener = -1;
        fatal("Error while listening to the rshd daemon port.", error);
        return false;
    }
    return true;
}

bool DaemonRun::start()
{
    // The trust data is loaded before the port is taken, so the first client is already checked
    // against it.
    m_Context.trust.load();
    if (!listen())
        return false;
    // running is set before the thread exists so that the thread never sees it false, and it is
    // cleared again if the thread cannot be made.
    m_Context.running = true;
    try {
        m_Thread = std::thread(&DaemonRun::daemonThread, this);
    } catch (const std::system_error& failure) {
        m_Context.running = false;
        fatal("Cannot start the rshd daemon thread.", failure.code().value());
        return false;
    }
    return true;
}

int DaemonRun::nextTimeoutMs() const
{
    int next = -1;
    // For example, waits of 300, -1, 50 and -1 give 50, and poll then wakes after 50 ms unless a
    // descriptor becomes ready sooner.
    for (const int left : {m_Context.refused.nextTimeoutMs(), m_Room.nextTimeoutMs(),
                           m_Context.requests.nextTimeoutMs(), m_Context.log.nextDueMs()})
        next = soonerMs(next, left);
    return next;
}

void DaemonRun::daemonThread()
{
    while (!m_Context.stop.requested()) {
        // Threads that ended are joined before new ones start, so their places count as free in
        // startWaiting.
        joinClients(false);
        m_Context.requests.refuseExpired();
        if (!startWaiting())
            break;
        // Accepting goes on while the threads are taken, so that the
        // waiting room, not the order of the listening queue, decides who
        // gets the next one.
        std::array<pollfd, 6> waits = {{{m_Context.stop.descriptor(), POLLIN, 0},
                                        {m_ClientChanged, POLLIN, 0},
                                        {m_Listener, POLLIN, 0},
                                        {m_Room.descriptor(), POLLIN, 0},
                                        {m_Context.requests.descriptor(), POLLIN, 0},
                                        {m_Context.names.descriptor(), POLLIN, 0}}};
        const int ready = poll(waits.data(), waits.size(), nextTimeoutMs());
        // Everything from here to writeDue runs after every poll, a time-out included, because
        // these steps act on expiries as well as on readiness.
        if (waits[5].revents)
            m_Context.names.takeAnswers();
        if (waits[3].revents)
            m_Room.look();
        for (const WaitingRoom::Connection& gaveWay : m_Room.connectChannels())
            refuseForLoad(gaveWay.descriptor, gaveWay.number, gaveWay.address);
        m_Room.closeExpired();
        m_Context.requests.look();
        m_Context.refused.closeExpired();
        m_Context.log.writeDue();
        if (ready <= 0) {
            // An error other than a signal is paused on, so a failing poll does not spin the
            // thread.
            if (ready < 0 && errno != EINTR)
                m_Context.stop.waitFor(exhaustedPauseMs);
            continue;
        }
        if (waits[1].revents) {
            std::uint64_t changes = 0;
            // Reading resets the eventfd's counter so that it stops being readable. The ended
            // threads themselves are joined at the top of the next round.
            [[maybe_unused]] const ssize_t count = read(m_ClientChanged, &changes, sizeof changes);
        }
        if (waits[2].revents && !m_Context.stop.requested() && !acceptClient())
            break;
    }
    // The stop is requested again here because the loop also ends on a fatal error, and the client
    // threads must see it then too.
    m_Context.requestStop();
    // Nobody waits in the queue of a daemon that has ended.
    close(m_Listener);
    m_Listener = -1;
    m_Room.closeAll();
    joinClients(true);
    m_Context.requests.endAll();
    m_Context.names.end();
    m_Context.log.writeDue(true);
}

bool DaemonRun::acceptClient()
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int descriptor = accept4(m_Listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        // The listener is non-blocking, so a client that left between poll and accept shows up as
        // EAGAIN rather than blocking the thread.
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return true;
        m_Context.log.error(m_Context.connections, "Error accepting connection from rsh client.", error);
        // When descriptors or memory run out, the thread pauses before the listener can wake it
        // again.
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
            m_Context.stop.waitFor(exhaustedPauseMs);
        return true;
    }
    // Every accepted connection takes a number, a refused one included, so the log's numbers
    // follow the accepts.
    const int number = ++m_Context.connections;
    if (peer.sin_family != AF_INET || !ReservedPorts::isReserved(ntohs(peer.sin_port))) {
        m_Context.log.write("[" + std::to_string(number) + "] Client port outside the 512-1023 range!\n",
                            aboutClient(peer.sin_addr.s_addr));
        // The refusal is handed to m_Context.refused, which sends the text and closes the socket
        // when it expires.
        m_Context.refused.refuse(descriptor, refusalText(Refusal::Denied));
        return true;
    }
    // The name is looked up while the request comes, so that its wait ends
    // the sooner.
    m_Context.names.prepare(peer.sin_addr.s_addr);
    const WaitingRoom::Admission admission = m_Room.admit(descriptor, peer.sin_addr.s_addr, number);
    // Admitting one connection can evict another, which is then refused with the own-host text,
    // the default of refuseForLoad.
    if (admission.evicted)
        refuseForLoad(admission.evicted->descriptor, admission.evicted->number, admission.evicted->address);
    if (admission.refusal != WaitingRoom::Refusal::None)
        refuseForLoad(descriptor, number, peer.sin_addr.s_addr,
                      admission.refusal == WaitingRoom::Refusal::HostHoldsShare);
    return true;
}

void DaemonRun::refuseForLoad(int descriptor, int number, in_addr_t address, bool ownHost)
{
    // ownHost chooses both the log line and the refusal, HostBusy or Busy, that the client reads.
    m_Context.log.write(
        "[" + std::to_string(number) + "] "
            + (ownHost ? "Too many connections of host " + dottedAddress(address) + " are waiting: "
                       : "Too many connections of other hosts are waiting: host " + dottedAddress(address) + " ")
            + "refused...\n",
        aboutClient(address));
    m_Context.refused.refuse(descriptor, refusalText(ownHost ? Refusal::HostBusy : Refusal::Busy));
}

int DaemonRun::threadsOf(in_addr_t address) const
{
    return int(std::count_if(m_Clients.begin(), m_Clients.end(), [address](const auto& client) {
        // A thread that has finished but is not yet joined no longer counts against its address.
        return client->address == address && !client->finished;
    }));
}

std::int64_t DaemonRun::rankOf(in_addr_t address) const
{
    const int threads = threadsOf(address);
    if (threads >= m_Context.options.clientsPerAddress)
        return -1;
    // Of addresses holding as many, the one served longest ago goes first:
    // the low bits hold the count of threads started when it was last
    // served, 0 for never.
    constexpr int servedBits = 40;
    const auto served = m_LastServed.find(address);
    // The thread count sits above bit 40 and the served count below it, so fewer threads always
    // rank first. With 2 threads and a last service at count 7 the rank is (2 << 40) + 7; an
    // address never served with 2 threads gets 2 << 40, ahead of it.
    return (std::int64_t(threads) << servedBits) + std::int64_t(served != m_LastServed.end() ? served->second : 0);
}

bool DaemonRun::startWaiting()
{
    const std::size_t most = std::size_t(m_Context.options.maxClients);
    if (m_Clients.size() < most) {
        // Startable requests take free places first, never more than there are.
        for (std::unique_ptr<RshSession>& session : m_Context.requests.takeStartable(most - m_Clients.size())) {
            const in_addr_t address = session->address();
            // The session moves into a shared_ptr because std::function needs a copyable callable,
            // and a unique_ptr cannot be copied.
            if (!startClient(address, [shared = std::shared_ptr<RshSession>(std::move(session))] { shared->start(); }))
                return false;
        }
    }
    const auto rank = [this](in_addr_t address) { return rankOf(address); };
    while (m_Clients.size() < most) {
        const std::optional<WaitingRoom::Connection> next = m_Room.takeNext(rank);
        if (!next)
            return true;
        if (!startClient(next->address, [this, connection = *next] { serveClient(connection); })) {
            // No thread owns the connection when its thread could not start, so its sockets are
            // closed here.
            close(next->descriptor);
            if (next->channel >= 0)
                close(next->channel);
            return false;
        }
        // Only connections from the room update the last service; requests started through
        // takeStartable do not.
        m_LastServed[next->address] = ++m_Served;
        forgetServedAddresses();
    }
    return true;
}

bool DaemonRun::startClient(in_addr_t address, std::function<void()> serve)
{
    auto client = std::make_unique<Client>();
    client->address = address;
    Client& started = *client;
    try {
        // The Client lives on the heap, so the reference the thread keeps stays valid while
        // m_Clients changes. finished is set before the wake so that the joining round sees it.
        client->thread = std::thread([this, &started, serve = std::move(serve)] {
            serve();
            started.finished = true;
            clientChanged();
        });
    } catch (const std::system_error& failure) {
        // When the thread cannot be made, the Client is destroyed and serve never runs.
        fatal("Cannot start client thread...", failure.code().value());
        return false;
    }
    m_Clients.push_back(std::move(client));
    return true;
}

void DaemonRun::forgetServedAddresses()
{
    // Only addresses with a thread or a connection waiting need it: the
    // map is trimmed to them once it has grown well past what they can be.
    const std::size_t most = 2 * std::size_t(m_Context.options.maxClients + m_Context.options.waitingClients);
    // For example, 10 clients and 20 waiting places give a limit of 60, so the map is first
    // trimmed when it holds 61 addresses.
    if (m_LastServed.size() <= most)
        return;
    std::erase_if(m_LastServed,
                  [this](const auto& served) { return threadsOf(served.first) == 0 && !m_Room.holds(served.first); });
}

void DaemonRun::serveClient(const WaitingRoom::Connection& connection)
{
    auto session = std::make_unique<RshSession>(m_Context, connection);
    // A request that fails its check ends here, and the session and its connection go with it.
    if (!session->check())
        return;
    // admit either returns the session to start on this thread at once or keeps it in
    // m_Context.requests until its turn.
    if (const std::unique_ptr<RshSession> startsNow = m_Context.requests.admit(std::move(session)))
        startsNow->start();
}

void DaemonRun::clientChanged()
{
    const std::uint64_t one = 1;
    // Each write adds 1 to the eventfd's counter, so several clients that end together still need
    // only one read to clear it.
    [[maybe_unused]] const ssize_t written = write(m_ClientChanged, &one, sizeof one);
}

void DaemonRun::joinClients(bool all)
{
    for (auto client = m_Clients.begin(); client != m_Clients.end();) {
        const bool ends = all || (*client)->finished;
        if (ends)
            (*client)->thread.join();
        // erase returns the next element, so the iterator advances only past clients that are
        // kept.
        client = ends ? m_Clients.erase(client) : std::next(client);
    }
}
