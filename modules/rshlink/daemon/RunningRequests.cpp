/*
 * Counts granted requests by client address and in all, queues those over a bound, and watches the
 * processes and sockets of running ones through one epoll instance. A client's thread calls admit
 * and then add or cancel. The daemon's thread waits on descriptor() and then calls look,
 * takeStartable, refuseExpired and nextTimeoutMs. A place is held from admit or takeStartable
 * until cancel or finish releases it. All shared state is kept under m_Mutex. Each epoll tag
 * carries the request's id and the role of its descriptor.
 */
#include "modules/rshlink/daemon/RunningRequests.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "modules/rshlink/daemon/PeerNames.h"
#include "modules/rshlink/daemon/Refusal.h"
#include "modules/rshlink/daemon/RequestProcess.h"
#include "modules/rshlink/daemon/RshContext.h"
#include "modules/rshlink/daemon/RshSession.h"

namespace {
// The low three bits of an epoll tag hold the Role (six values fit in 0..7), and the bits above
// hold the id; id 5 with Role::Channel (3) gives tag 43.
constexpr std::uint64_t roleBits = 3;
constexpr int eventsAtOnce = 64;
// A request is reckoned to take this many processes (its keeper, its
// serving process and what its command starts) and descriptors of the
// daemon's process, and the running requests may take this share of what
// the machine allows.
constexpr long processesPerRequest = 4;
constexpr long descriptorsPerRequest = 16;
constexpr long machineShare = 8;
// Upper bound on a derived total, applied when no limit of the machine or process is readable.
constexpr long mostInAll = 4096;

// The number a file of the system holds, or LONG_MAX.
long systemNumber(const char* path)
{
    // An unreadable file, a value that does not parse, or a non-positive value all give LONG_MAX,
    // so the caller's std::min passes over that source.
    long value = LONG_MAX;
    if (FILE* file = std::fopen(path, "re")) {
        if (std::fscanf(file, "%ld", &value) != 1 || value <= 0)
            value = LONG_MAX;
        std::fclose(file);
    }
    return value;
}

// The soft limit of the resource, or LONG_MAX.
long softLimit(int resource)
{
    rlimit limit{};
    // An unlimited soft limit, or one beyond long's range, counts as no limit.
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(LONG_MAX))
        return LONG_MAX;
    return long(limit.rlim_cur);
}

std::string dottedAddress(in_addr_t address)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    return peerNames::dottedAddress(peer);
}
} // namespace

RunningRequests::Bounds RunningRequests::boundsOf(const RshOptions& options)
{
    // A total of zero or less in the options leaves the whole to the machine.
    Bounds bounds{options.runningPerAddress, options.runningInAll, options.runningWaitMs, options.waitingToRun};
    if (bounds.total <= 0) {
        const long processes = std::min({systemNumber("/proc/sys/kernel/pid_max"),
                                         systemNumber("/proc/sys/kernel/threads-max"), softLimit(RLIMIT_NPROC)});
        // Example: pid_max 4194304, threads-max 126000 and RLIMIT_NPROC 63000 give processes
        // 63000, and 63000 / 32 = 1968; RLIMIT_NOFILE 1024 / 16 = 64, so the total is 64. With
        // every source unreadable, both quotients are huge and the clamp yields 4096.
        const long byMachine = std::min(processes / (processesPerRequest * machineShare),
                                        softLimit(RLIMIT_NOFILE) / descriptorsPerRequest);
        bounds.total = int(std::clamp(byMachine, 1L, mostInAll));
    }
    // Keeps perAddress within 1..total: a perAddress of 0 becomes 1, and 100 with a total of 64
    // becomes 64.
    bounds.perAddress = std::max(1, std::min(bounds.perAddress, bounds.total));
    return bounds;
}

RunningRequests::RunningRequests(RshContext& context, Bounds bounds)
    : m_Context(context)
    , m_Bounds(bounds)
    , m_Events(epoll_create1(EPOLL_CLOEXEC))
    , m_LastEndedAny(Clock::now())
{}

RunningRequests::~RunningRequests()
{
    endAll();
}

void RunningRequests::watch(int descriptor, std::uint64_t id, Role role, bool on)
{
    // A request without such a descriptor is skipped here, and its end is found by polling in look
    // instead.
    if (descriptor < 0)
        return;
    epoll_event event{};
    // A socket's failure or hang-up is reported whatever is asked.
    event.events = role == Role::Exit || role == Role::Reports ? std::uint32_t(EPOLLIN) : 0;
    event.data.u64 = (id << roleBits) | std::uint64_t(role);
    // When removing, the event's contents are not used, so callers pass id 0.
    epoll_ctl(m_Events.get(), on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, descriptor, &event);
}

void RunningRequests::unwatch(Running& running)
{
    // Must run before the entry's descriptors close, so that epoll drops them while they are still
    // open.
    watch(running.process->exitDescriptor(), 0, Role::Exit, false);
    watch(running.process->reportDescriptor(), 0, Role::Reports, false);
    watch(running.connection.get(), 0, Role::Connection, false);
    watch(running.channel.get(), 0, Role::Channel, false);
}

bool RunningRequests::fits(in_addr_t address) const
{
    const auto places = m_Places.find(address);
    // A new address counts as running none.
    return (places == m_Places.end() || places->second < m_Bounds.perAddress) && m_AllPlaces < m_Bounds.total;
}

bool RunningRequests::atOwnBound(in_addr_t address) const
{
    const auto places = m_Places.find(address);
    return places != m_Places.end() && places->second >= m_Bounds.perAddress;
}

bool RunningRequests::mayStartNow(in_addr_t address) const
{
    // Those waiting for a place of their own address, or of the whole, go first.
    return fits(address) && std::none_of(m_Waiting.begin(), m_Waiting.end(), [this, address](const auto& waiting) {
               // A newcomer waits when any waiter shares its address, or when a waiter is held
               // back only by the whole bound, since either would take the place it wants. Waiters
               // held back only by their own address's bound do not stop other addresses: if host
               // A is at its bound with requests waiting, host B, with room, still starts.
               return waiting.second.address == address || !atOwnBound(waiting.second.address);
           });
}

void RunningRequests::hold(in_addr_t address)
{
    ++m_Places[address];
    ++m_AllPlaces;
}

void RunningRequests::release(in_addr_t address)
{
    const auto places = m_Places.find(address);
    // Releasing an unknown address changes neither count, which keeps m_AllPlaces equal to the sum
    // of m_Places.
    if (places == m_Places.end())
        return;
    --m_AllPlaces;
    if (--places->second == 0)
        m_Places.erase(places);
}

std::string RunningRequests::waitLine(const RshSession& session) const
{
    const std::string address = dottedAddress(session.address());
    const std::string number = "[" + std::to_string(session.number()) + "] ";
    return atOwnBound(session.address())
               ? number + "Request of host " + address + " waits for its turn: " + std::to_string(m_Bounds.perAddress)
                     + " of its requests are running...\n"
               : number + "Request of host " + address + " waits for its turn: " + std::to_string(m_Bounds.total)
                     + " requests are running...\n";
}

std::unique_ptr<RshSession> RunningRequests::admit(std::unique_ptr<RshSession> session)
{
    std::unique_lock lock(m_Mutex);
    const in_addr_t address = session->address();
    if (mayStartNow(address)) {
        hold(address);
        return session;
    }
    const bool ownBound = atOwnBound(address);
    const auto ofAddress = std::count_if(m_Waiting.begin(), m_Waiting.end(),
                                         [address](const auto& waiting) { return waiting.second.address == address; });
    // Refuses at once when the queue is full or the address already has perAddress requests
    // waiting. The lock is dropped first so that logging and refusing happen outside it; ownBound
    // was read while the lock was still held.
    if (int(m_Waiting.size()) >= m_Bounds.mostWaiting || ofAddress >= m_Bounds.perAddress) {
        lock.unlock();
        refuse(*session, ownBound);
        return nullptr;
    }
    session->tellWaiting(ownBound ? "Waiting for its turn: " + std::to_string(m_Bounds.perAddress)
                                        + " requests of your host are running, as many as one host may run at once.\n"
                                  : "Waiting for its turn: " + std::to_string(m_Bounds.total)
                                        + " requests are running, as many as this workstation runs at once.\n");
    m_Context.log.write(waitLine(*session), session->logSource());
    // Ids start at 1 and are never reused, so 0 in removals never names a live entry.
    const std::uint64_t id = ++m_NextId;
    // Both sockets are watched so that a client leaving before its turn is noticed by look.
    watch(session->connectionDescriptor(), id, Role::WaitingConnection, true);
    watch(session->channelDescriptor(), id, Role::WaitingChannel, true);
    m_Waiting.emplace_back(id, Waiting{std::move(session), address, Clock::now()});
    return nullptr;
}

void RunningRequests::refuse(RshSession& session, bool ownBound) const
{
    const std::string number = "[" + std::to_string(session.number()) + "] ";
    m_Context.log.write(ownBound ? number + "Too many requests of host " + dottedAddress(session.address())
                                       + " are running: refused...\n"
                                 : number + "Too many requests are running: refused...\n",
                        session.logSource());
    session.refuse(refusalText(ownBound ? Refusal::HostRunning : Refusal::Running));
}

void RunningRequests::add(in_addr_t address, std::unique_ptr<RequestProcess> process, int connection, int channel,
                          int number, const ErrorSource& source)
{
    // Does not hold a place itself: the caller must already hold one from admit or takeStartable.
    // The running id is new and differs from any id the session had while waiting.
    const std::lock_guard lock(m_Mutex);
    const std::uint64_t id = ++m_NextId;
    Running& running = m_Running[id];
    running.address = address;
    running.number = number;
    running.source = source;
    running.process = std::move(process);
    running.connection.reset(connection);
    running.channel.reset(channel);
    watch(running.process->exitDescriptor(), id, Role::Exit, true);
    watch(running.process->reportDescriptor(), id, Role::Reports, true);
    watch(running.connection.get(), id, Role::Connection, true);
    watch(running.channel.get(), id, Role::Channel, true);
}

void RunningRequests::cancel(in_addr_t address)
{
    const std::lock_guard lock(m_Mutex);
    release(address);
}

void RunningRequests::passReports(Running& running)
{
    // Reports of the system kind go to systemError, and every other kind goes to error.
    running.process->passReports([this, &running](const std::string& text, int code, serveProtocol::ErrorKind kind) {
        if (kind == serveProtocol::ErrorKind::System)
            m_Context.log.systemError(running.number, text, code, running.source);
        else
            m_Context.log.error(running.number, text, code, running.source);
    });
}

void RunningRequests::finish(std::uint64_t id)
{
    const auto found = m_Running.find(id);
    // A second call for the same id, for example an exit seen after the end was found by polling,
    // does nothing.
    if (found == m_Running.end())
        return;
    Running& running = found->second;
    unwatch(running);
    // Reports are passed on before reaping, so the process's last reports still reach the log.
    passReports(running);
    running.process->reap();
    // The keeper has shut the sockets down; one that was killed has not.
    for (const OwnedDescriptor* socket : {&running.connection, &running.channel}) {
        if (socket->isValid())
            shutdown(socket->get(), SHUT_RDWR);
    }
    // The end times recorded below restart the waits computed in expiryOf.
    release(running.address);
    const Clock::time_point now = Clock::now();
    m_LastEndedAny = now;
    m_LastEnded[running.address] = now;
    m_Running.erase(found);
    // Only addresses that run or wait need it.
    std::erase_if(m_LastEnded, [this](const auto& ended) {
        return !m_Places.contains(ended.first)
               && std::none_of(m_Waiting.begin(), m_Waiting.end(),
                               [&ended](const auto& waiting) { return waiting.second.address == ended.first; });
    });
}

void RunningRequests::clientLeft(std::uint64_t id)
{
    const auto found = m_Running.find(id);
    if (found == m_Running.end())
        return;
    Running& running = found->second;
    // The sockets stop being watched because a hung-up socket would otherwise be reported again on
    // every look. The request's end then comes through its exit event or the due check in look.
    watch(running.connection.get(), 0, Role::Connection, false);
    watch(running.channel.get(), 0, Role::Channel, false);
    running.process->letGo();
}

void RunningRequests::look()
{
    std::array<epoll_event, eventsAtOnce> events;
    // Does not block: events are read before the lock is taken, at most 64 per call, and any
    // others are reported again on the next call.
    const int count = epoll_wait(m_Events.get(), events.data(), eventsAtOnce, 0);
    const std::lock_guard lock(m_Mutex);
    for (int index = 0; index < count; ++index) {
        const std::uint64_t tag = events[std::size_t(index)].data.u64;
        const std::uint64_t id = tag >> roleBits;
        switch (Role(tag & ((1U << roleBits) - 1))) {
        case Role::Exit:
            finish(id);
            break;
        case Role::Reports:
            if (const auto found = m_Running.find(id); found != m_Running.end())
                passReports(found->second);
            break;
        case Role::Connection:
        case Role::Channel:
            clientLeft(id);
            break;
        case Role::WaitingConnection:
        case Role::WaitingChannel:
            // Its client has left before its turn came.
            std::erase_if(m_Waiting, [this, id](auto& waiting) {
                if (waiting.first != id)
                    return false;
                watch(waiting.second.session->connectionDescriptor(), 0, Role::WaitingConnection, false);
                watch(waiting.second.session->channelDescriptor(), 0, Role::WaitingChannel, false);
                return true;
            });
            break;
        }
    }
    // Ends the system tells no descriptor of, and keepers past their time.
    std::vector<std::uint64_t> ended;
    for (auto& [id, running] : m_Running) {
        RequestProcess& process = *running.process;
        // Finishes a request that has no exit descriptor and has ended, or one that was let go and
        // has either ended or passed its due time. The ids are collected first because finish
        // erases entries from m_Running.
        if ((process.exitDescriptor() < 0 || process.isLetGo())
            && (process.hasEnded() || (process.isLetGo() && remainingMs(process.due()) == 0)))
            ended.push_back(id);
    }
    for (const std::uint64_t id : ended)
        finish(id);
}

std::vector<std::unique_ptr<RshSession>> RunningRequests::takeStartable(std::size_t most)
{
    const std::lock_guard lock(m_Mutex);
    std::vector<std::unique_ptr<RshSession>> startable;
    while (startable.size() < most) {
        auto next = m_Waiting.end();
        for (auto waiting = m_Waiting.begin(); waiting != m_Waiting.end(); ++waiting) {
            if (!fits(waiting->second.address))
                continue;
            // The oldest of the address running the fewest.
            if (next == m_Waiting.end() || m_Places[waiting->second.address] < m_Places[next->second.address])
                next = waiting;
        }
        if (next == m_Waiting.end())
            break;
        RshSession& session = *next->second.session;
        watch(session.connectionDescriptor(), 0, Role::WaitingConnection, false);
        watch(session.channelDescriptor(), 0, Role::WaitingChannel, false);
        hold(next->second.address);
        startable.push_back(std::move(next->second.session));
        m_Waiting.erase(next);
    }
    // Removes the zero counts that operator[] inserted above.
    std::erase_if(m_Places, [](const auto& places) { return places.second == 0; });
    return startable;
}

RunningRequests::Clock::time_point RunningRequests::expiryOf(const Waiting& waiting) const
{
    Clock::time_point moved = m_LastEndedAny;
    // A waiter held back by its own address's bound counts from that address's last end; without
    // one recorded, the epoch leaves since to decide. Any other waiter counts from the last end of
    // any request. Example: since 10 s, last end 12 s and waitMs 30000 give an expiry at 42 s.
    if (atOwnBound(waiting.address)) {
        const auto ended = m_LastEnded.find(waiting.address);
        moved = ended != m_LastEnded.end() ? ended->second : Clock::time_point();
    }
    return std::max(waiting.since, moved) + std::chrono::milliseconds(m_Bounds.waitMs);
}

void RunningRequests::refuseExpired()
{
    std::vector<std::pair<std::unique_ptr<RshSession>, bool>> expired;
    {
        const std::lock_guard lock(m_Mutex);
        const Clock::time_point now = Clock::now();
        std::erase_if(m_Waiting, [this, now, &expired](auto& waiting) {
            if (expiryOf(waiting.second) > now)
                return false;
            RshSession& session = *waiting.second.session;
            watch(session.connectionDescriptor(), 0, Role::WaitingConnection, false);
            watch(session.channelDescriptor(), 0, Role::WaitingChannel, false);
            // Whether the address is at its own bound is read while the lock is held; the refusals
            // below are sent after it is released.
            expired.emplace_back(std::move(waiting.second.session), atOwnBound(waiting.second.address));
            return true;
        });
    }
    for (const auto& [session, ownBound] : expired)
        refuse(*session, ownBound);
}

int RunningRequests::nextTimeoutMs() const
{
    const std::lock_guard lock(m_Mutex);
    int next = -1;
    // -1 means nothing is due; otherwise the smallest value given is kept.
    const auto sooner = [&next](int left) { next = next < 0 ? left : std::min(next, left); };
    for (const auto& [id, waiting] : m_Waiting)
        sooner(remainingMs(expiryOf(waiting)));
    for (const auto& [id, running] : m_Running) {
        if (running.process->isLetGo())
            sooner(remainingMs(running.process->due()));
        if (running.process->exitDescriptor() < 0)
            sooner(RequestProcess::exitPollMs);
    }
    return next;
}

void RunningRequests::endAll()
{
    const std::lock_guard lock(m_Mutex);
    // Never granted: their clients are let go with their sockets' end.
    m_Waiting.clear();
    for (auto& [id, running] : m_Running)
        running.process->letGo();
    // The keepers end what their requests started, side by side.
    while (!m_Running.empty()) {
        std::vector<std::uint64_t> ended;
        std::vector<pollfd> exits;
        int timeout = -1;
        for (auto& [id, running] : m_Running) {
            RequestProcess& process = *running.process;
            // Requests that have ended or passed their due time are finished; the rest are polled
            // on their exit descriptors. An entry with descriptor -1 is ignored by poll, and its
            // wait is capped at exitPollMs instead.
            if (process.hasEnded() || remainingMs(process.due()) == 0) {
                ended.push_back(id);
                continue;
            }
            exits.push_back({process.exitDescriptor(), POLLIN, 0});
            const int left = std::min(remainingMs(process.due()),
                                      process.exitDescriptor() < 0 ? RequestProcess::exitPollMs : INT_MAX);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        for (const std::uint64_t id : ended)
            finish(id);
        if (!exits.empty())
            poll(exits.data(), exits.size(), timeout);
    }
}
