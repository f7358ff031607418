#include "modules/rshlink/daemon/DaemonRun.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <netdb.h>
#include <netinet/in.h>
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

// A line about a client of the address, for its ration.
ErrorLog::Source aboutClient(in_addr_t address)
{
    return {ErrorLog::Source::Kind::Other, dottedAddress(address)};
}

// The sooner of two time-outs as poll takes them, -1 being none.
int soonerMs(int first, int second)
{
    if (first < 0 || second < 0)
        return std::max(first, second);
    return std::min(first, second);
}

int tcpProtocol()
{
    protoent entry;
    protoent* found = nullptr;
    char buffer[1024];
    if (getprotobyname_r("tcp", &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->p_proto;
    return defaultProtocol;
}
} // namespace

DaemonRun::DaemonRun(const RshOptions& options)
    : m_Context(options)
    , m_ClientChanged(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_Room({options.waitingClients, options.stringWaitMs})
{}

DaemonRun::~DaemonRun()
{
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
    m_Context.log.error(m_Context.connections, text, socketError);
}

int DaemonRun::servicePort() const
{
    if (m_Context.options.port > 0)
        return m_Context.options.port;
    servent entry;
    servent* found = nullptr;
    char buffer[1024];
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
    if (m_Listener < 0 || !m_Context.stop.isValid() || m_ClientChanged < 0 || !m_Room.isValid()) {
        fatal("Cannot allocate socket for the rshd daemon.", errno);
        return false;
    }
    // A restart must not wait for the last run's connections to leave the
    // port; no second listener can take it all the same.
    const int on = 1;
    setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(m_Port));
    if (bind(m_Listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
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
    m_Context.trust.load();
    if (!listen())
        return false;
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

void DaemonRun::daemonThread()
{
    while (!m_Context.stop.requested()) {
        joinClients(false);
        if (!startWaiting())
            break;
        // Accepting goes on while the threads are taken, so that the
        // waiting room, not the order of the listening queue, decides who
        // gets the next one.
        std::array<pollfd, 4> waits = {{{m_Context.stop.descriptor(), POLLIN, 0},
                                        {m_ClientChanged, POLLIN, 0},
                                        {m_Listener, POLLIN, 0},
                                        {m_Room.descriptor(), POLLIN, 0}}};
        const int ready = poll(waits.data(), waits.size(),
                               soonerMs(soonerMs(m_Context.refused.nextTimeoutMs(), m_Room.nextTimeoutMs()),
                                        soonerMs(m_TakeBackInMs, m_RunningWaitInMs)));
        const auto notReceived = [this](int number, int socketError) {
            m_Context.log.error(number, "Cannot receive client data.", socketError);
        };
        if (waits[3].revents)
            m_Room.look(notReceived);
        m_Context.refused.closeExpired();
        m_Room.closeExpired(notReceived);
        if (ready <= 0) {
            if (ready < 0 && errno != EINTR)
                m_Context.stop.waitFor(exhaustedPauseMs);
            continue;
        }
        if (waits[1].revents) {
            std::uint64_t changes = 0;
            [[maybe_unused]] const ssize_t count = read(m_ClientChanged, &changes, sizeof changes);
        }
        if (waits[2].revents && !m_Context.stop.requested() && !acceptClient())
            break;
    }
    m_Context.requestStop();
    // Nobody waits in the queue of a daemon that has ended.
    close(m_Listener);
    m_Listener = -1;
    m_Room.closeAll();
    joinClients(true);
}

bool DaemonRun::acceptClient()
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int descriptor = accept4(m_Listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return true;
        m_Context.log.error(m_Context.connections, "Error accepting connection from rsh client.", error);
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
            m_Context.stop.waitFor(exhaustedPauseMs);
        return true;
    }
    const int number = ++m_Context.connections;
    if (peer.sin_family != AF_INET || !ReservedPorts::isReserved(ntohs(peer.sin_port))) {
        m_Context.log.write("[" + std::to_string(number) + "] Client port outside the 512-1023 range!\n",
                            aboutClient(peer.sin_addr.s_addr));
        m_Context.refused.refuse(descriptor, refusalText(Refusal::Denied));
        return true;
    }
    const WaitingRoom::Admission admission = m_Room.admit(descriptor, peer.sin_addr.s_addr, number);
    if (admission.evicted)
        refuseForLoad(admission.evicted->descriptor, admission.evicted->number, admission.evicted->address);
    if (admission.refusal == WaitingRoom::Refusal::HostHoldsShare)
        refuseForLoad(descriptor, number, peer.sin_addr.s_addr);
    return true;
}

void DaemonRun::refuseForLoad(int descriptor, int number, in_addr_t address)
{
    m_Context.log.write("[" + std::to_string(number) + "] Too many connections of host " + dottedAddress(address)
                            + " are waiting: refused...\n",
                        aboutClient(address));
    m_Context.refused.refuse(descriptor, refusalText(Refusal::HostBusy));
}

int DaemonRun::threadsOf(in_addr_t address) const
{
    return int(std::count_if(m_Clients.begin(), m_Clients.end(), [address](const auto& client) {
        return client->address == address && !client->finished && !client->hold.isTakenBack();
    }));
}

std::int64_t DaemonRun::rankOf(in_addr_t address) const
{
    int threads = 0;
    int reading = 0;
    for (const auto& client : m_Clients) {
        if (client->address != address || client->finished || client->hold.isTakenBack())
            continue;
        ++threads;
        if (client->hold.isReading())
            ++reading;
    }
    const RshOptions& options = m_Context.options;
    if (threads >= options.clientsPerAddress || reading >= options.unnamedPerAddress)
        return -1;
    // Of addresses holding as many, the one served longest ago goes first:
    // the low bits hold the count of threads started when it was last
    // served, 0 for never.
    constexpr int servedBits = 40;
    const auto served = m_LastServed.find(address);
    return (std::int64_t(threads) << servedBits) + std::int64_t(served != m_LastServed.end() ? served->second : 0);
}

bool DaemonRun::startWaiting()
{
    if (!refuseRunningHosts())
        return false;
    const auto rank = [this](in_addr_t address) { return rankOf(address); };
    m_TakeBackInMs = -1;
    while (int(m_Clients.size()) < m_Context.options.maxClients) {
        const std::optional<WaitingRoom::Connection> next = m_Room.takeNext(rank);
        if (!next)
            return true;
        if (!startClient(*next))
            return false;
    }
    takeThreadBack();
    return true;
}

bool DaemonRun::runsItsShare(in_addr_t address) const
{
    return std::count_if(m_Clients.begin(), m_Clients.end(),
                         [address](const auto& client) {
                             return client->address == address && !client->finished && !client->refusing
                                    && !client->hold.isReading() && !client->hold.isTakenBack();
                         })
           >= m_Context.options.clientsPerAddress;
}

bool DaemonRun::refuseRunningHosts()
{
    m_RunningWaitInMs = -1;
    const auto wait = std::chrono::milliseconds(m_Context.options.runningHostWaitMs);
    const auto standsStill = [this, wait](in_addr_t address) -> std::int64_t {
        if (!runsItsShare(address))
            return -1;
        const auto moved = m_LastMoved.find(address);
        const int left = moved == m_LastMoved.end() ? 0 : remainingMs(moved->second + wait);
        if (left > 0) {
            m_RunningWaitInMs = soonerMs(m_RunningWaitInMs, left);
            return -1;
        }
        return 0;
    };
    while (const WaitingRoom::Connection* next = m_Room.peekNext(standsStill)) {
        // One that names its error channel needs a thread to be told.
        if (!next->isFinished() && int(m_Clients.size()) >= m_Context.options.maxClients)
            return true;
        const WaitingRoom::Connection refused = *m_Room.takeNext(standsStill);
        m_Context.log.write("[" + std::to_string(refused.number) + "] Too many requests of host "
                                + dottedAddress(refused.address) + " are running: refused...\n",
                            aboutClient(refused.address));
        if (refused.isFinished())
            m_Context.refused.refuse(refused.descriptor, refusalText(Refusal::HostRunning));
        else if (!startClient(refused, Refusal::HostRunning))
            return false;
    }
    return true;
}

bool DaemonRun::startClient(const WaitingRoom::Connection& connection, std::optional<Refusal> refusal)
{
    auto client = std::make_unique<Client>();
    client->address = connection.address;
    client->number = connection.number;
    client->refusing = refusal.has_value();
    client->started = std::chrono::steady_clock::now();
    // Without it the thread cannot be taken back, and is served all the same.
    client->spare = fcntl(connection.descriptor, F_DUPFD_CLOEXEC, 0);
    try {
        client->thread = std::thread(&DaemonRun::serveClient, this, std::ref(*client), connection.descriptor, refusal);
    } catch (const std::system_error& failure) {
        close(connection.descriptor);
        if (client->spare >= 0)
            close(client->spare);
        fatal("Cannot start client thread...", failure.code().value());
        return false;
    }
    m_Clients.push_back(std::move(client));
    if (refusal)
        return true;
    m_LastServed[connection.address] = ++m_Served;
    m_LastMoved[connection.address] = std::chrono::steady_clock::now();
    forgetServedAddresses();
    return true;
}

void DaemonRun::forgetServedAddresses()
{
    // Only addresses with a thread or a connection waiting need it: the
    // map is trimmed to them once it has grown well past what they can be.
    const std::size_t most = 2 * std::size_t(m_Context.options.maxClients + m_Context.options.waitingClients);
    if (m_LastServed.size() <= most)
        return;
    std::erase_if(m_LastServed,
                  [this](const auto& served) { return threadsOf(served.first) == 0 && !m_Room.holds(served.first); });
    std::erase_if(m_LastMoved, [this](const auto& moved) { return !m_LastServed.contains(moved.first); });
}

void DaemonRun::takeThreadBack()
{
    // One at a time: the thread taken back is on its way out, and the
    // connection first in line takes it.
    if (std::any_of(m_Clients.begin(), m_Clients.end(),
                    [](const auto& client) { return !client->finished && client->hold.isTakenBack(); }))
        return;
    const WaitingRoom::Connection* waiting = m_Room.peekNext([this](in_addr_t address) { return rankOf(address); });
    if (!waiting)
        return;
    const int own = threadsOf(waiting->address);
    const auto holdEnds = std::chrono::milliseconds(m_Context.options.readingHoldMs);
    Client* taken = nullptr;
    int takenThreads = 0;
    for (const auto& client : m_Clients) {
        if (client->finished || client->spare < 0 || !client->hold.isReading())
            continue;
        const int threads = threadsOf(client->address);
        if (threads <= own && !waiting->isFinished())
            continue;
        if (const int holdMs = remainingMs(client->started + holdEnds); holdMs > 0) {
            m_TakeBackInMs = soonerMs(m_TakeBackInMs, holdMs);
            continue;
        }
        // The clients are in the order they started: the first of an
        // address is its oldest.
        if (!taken || threads > takenThreads) {
            taken = client.get();
            takenThreads = threads;
        }
    }
    // A client that has just read its request keeps its thread.
    if (!taken || !taken->hold.takeBack())
        return;
    m_TakeBackInMs = -1;
    refuseForLoad(taken->spare, taken->number, taken->address);
    // Its thread's waits end, and what it has not read yet stays unread.
    shutdown(taken->spare, SHUT_RDWR);
    taken->spare = -1;
}

void DaemonRun::serveClient(Client& client, int descriptor, std::optional<Refusal> refusal)
{
    RshSession(
        m_Context, descriptor, client.number, client.hold, [this] { clientChanged(); }, refusal)
        .serve();
    client.finished = true;
    clientChanged();
}

void DaemonRun::clientChanged()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_ClientChanged, &one, sizeof one);
}

void DaemonRun::joinClients(bool all)
{
    for (auto client = m_Clients.begin(); client != m_Clients.end();) {
        Client& current = **client;
        const bool ends = all || current.finished;
        if (ends)
            current.thread.join();
        if (ends && !current.refusing)
            m_LastMoved[current.address] = std::chrono::steady_clock::now();
        if (current.spare >= 0 && (ends || !current.hold.isReading())) {
            close(current.spare);
            current.spare = -1;
        }
        client = ends ? m_Clients.erase(client) : std::next(client);
    }
}
