#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <numeric>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/look/PrototypeWidgets.h"
#include "core/monitor/Monitor.h"
#include "core/net/ControllerVM.h"
#include "tests/core/monitor/MonitorTestSupport.h"
#include "tests/support/FakeZre.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"

namespace {
const QString peer = QStringLiteral("127.0.0.1");
const QString promptText = peer + QStringLiteral(" tries to establish a connection.\nWould you like to authorize it ?");
const QString wrongKeyText = peer
                             + QStringLiteral(" tries to establish a connection, but has not the correct key.\n"
                                              "Would you like to authorize it anyway ?");

// A client without a window: a Monitor with its etc directory, its log and
// its registry, listening on a port of its own.
class Client
{
public:
    explicit Client(int port, PortSearch search = PortSearch::NextFree) { start(port, search); }
    ~Client() { stop(); }

    void start(int port, PortSearch search = PortSearch::NextFree)
    {
        m_Monitor = std::make_unique<Monitor>(port, &view, search, MonitorUse::Serve);
    }
    // Ends the Monitor as the window does: applications first.
    void stop()
    {
        if (view.registry())
            view.registry()->deleteAll();
        m_Monitor.reset();
    }
    Monitor& monitor() { return *m_Monitor; }
    int applications() const { return view.registry() ? view.registry()->count() : 0; }

    ScriptedPrompter prompter;
    WatchedMonitorView view;
    TemporaryEtc etc;

private:
    std::unique_ptr<Monitor> m_Monitor;
};

void trustLoopback(const TemporaryEtc& etc)
{
    QFile file(etc.filePath(QStringLiteral("hosts.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<tvl><hosts><host IP=\"127.0.0.1\"/></hosts></tvl>");
}

// Starts the client on the port in the mode, trusting loopback or not, with the answer ready for a box.
void startWith(Client& client, quint16 port, AuthenticationMode mode, bool trusted, const QString& answer)
{
    if (trusted)
        trustLoopback(client.etc);
    client.start(port);
    client.monitor().setAuthenticationMode(mode);
    if (!answer.isEmpty())
        client.prompter.answer(answer);
}

// Sets the process's descriptor limit for a while: as a desktop session's usual limit is, or higher.
class DescriptorLimit
{
public:
    // Past the hard limit only where the test may raise it (as root).
    explicit DescriptorLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &m_Saved);
        rlimit changed{soft, qMax(soft, m_Saved.rlim_max)};
        if (setrlimit(RLIMIT_NOFILE, &changed) != 0) {
            changed = {qMin(soft, m_Saved.rlim_max), m_Saved.rlim_max};
            setrlimit(RLIMIT_NOFILE, &changed);
        }
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_Saved); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit m_Saved{};
};

// The descriptors this process has open.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The connections waiting in the accept queue of the port's listening socket, as the system reports
// them; -1 when it cannot tell.
int acceptQueueOf(quint16 port)
{
    const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return -1;
    int queued = -1;
    for (const int family : {AF_INET6, AF_INET}) {
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } asked{};
        asked.header.nlmsg_len = sizeof asked;
        asked.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        asked.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        asked.request.sdiag_family = quint8(family);
        asked.request.sdiag_protocol = IPPROTO_TCP;
        asked.request.idiag_states = 1U << TCP_LISTEN;
        if (send(diag, &asked, sizeof asked, 0) != sizeof asked)
            break;
        for (bool done = false; !done;) {
            alignas(nlmsghdr) char buffer[8192];
            int length = int(recv(diag, buffer, sizeof buffer, 0));
            done = length <= 0;
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); !done && NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                done = header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR;
                const auto* listener = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                if (!done && ntohs(listener->id.idiag_sport) == port)
                    queued = int(listener->idiag_rqueue);
            }
        }
        if (queued >= 0)
            break;
    }
    close(diag);
    return queued;
}

// The rows of a test in the modes that let a runtime in by itself: any runtime, and one with the key.
void addModeRows()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("-A 0") << 0;
    QTest::newRow("-A 3") << 3;
}

// Loopback addresses, more than a flood of the tests makes connections from before the room is full:
// each holds one.
QStringList thousandsOfAddresses()
{
    QStringList thousands;
    for (int i = 0; i < 3000; ++i)
        thousands << QStringLiteral("127.%1.%2.%3").arg(10 + i / 250 % 250).arg(i % 7 + 1).arg(i % 250 + 1);
    return thousands;
}

// Another process that opens connections to the port, from its source addresses in turn, and holds
// them until it is destroyed (or the test is gone): silent, or each having sent the same few bytes. A
// source is an IPv4 address, "::1", or an IPv4 address in IPv6 form (::ffff:127.x.y.z), which reaches
// the client as that IPv4 address. It connects as fast as the client accepts: a full accept queue
// would only hold it up for the system's second before it tries again.
class IdleConnections
{
public:
    // Says so once the first connections are made, and goes on to the count.
    IdleConnections(const QStringList& sources, quint16 port, int count, int reportAfter,
                    const QByteArray& said = QByteArray())
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
            holdConnections(sources, port, count, reportAfter, said, ready[1]);
        close(ready[1]);
        m_Ready = ready[0];
    }
    ~IdleConnections()
    {
        close(m_Ready);
        if (m_Pid > 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;

    // The connections made, once as many as were to be reported are made (or no more could be), while
    // the client works; -1 when that took longer than the time-out.
    int waitUntilMade(int timeout)
    {
        int made = -1;
        fcntl(m_Ready, F_SETFL, O_NONBLOCK);
        (void)QTest::qWaitFor([&] { return read(m_Ready, &made, sizeof made) == sizeof made; }, timeout);
        return made;
    }

private:
    // Connections a peer leaves in the accept queue at most, of the 101 it holds.
    static constexpr int queuedAtMost = 50;

    static int connectFrom(const QString& source, quint16 port)
    {
        const bool v6 = source.contains(u':');
        const bool mapped = source.startsWith(QLatin1String("::ffff:"));
        sockaddr_storage from{};
        sockaddr_storage to{};
        socklen_t length = 0;
        if (v6) {
            auto& from6 = reinterpret_cast<sockaddr_in6&>(from);
            auto& to6 = reinterpret_cast<sockaddr_in6&>(to);
            from6.sin6_family = to6.sin6_family = AF_INET6;
            inet_pton(AF_INET6, qPrintable(source), &from6.sin6_addr);
            inet_pton(AF_INET6, mapped ? "::ffff:127.0.0.1" : "::1", &to6.sin6_addr);
            to6.sin6_port = htons(port);
            length = sizeof(sockaddr_in6);
        } else {
            auto& from4 = reinterpret_cast<sockaddr_in&>(from);
            auto& to4 = reinterpret_cast<sockaddr_in&>(to);
            from4.sin_family = to4.sin_family = AF_INET;
            from4.sin_addr.s_addr = inet_addr(qPrintable(source));
            to4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to4.sin_port = htons(port);
            length = sizeof(sockaddr_in);
        }
        const int fd = socket(from.ss_family, SOCK_STREAM, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), length) != 0
            || connect(fd, reinterpret_cast<sockaddr*>(&to), length) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
        return fd;
    }

    [[noreturn]] static void holdConnections(const QStringList& sources, quint16 port, int count, int reportAfter,
                                             const QByteArray& said, int ready)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(120);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        int made = 0;
        for (; made < count; ++made) {
            if (made == reportAfter)
                (void)write(ready, &made, sizeof made);
            while (acceptQueueOf(port) > queuedAtMost)
                usleep(1000);
            const int fd = connectFrom(sources.at(made % sources.size()), port);
            if (fd < 0)
                break;
            if (!said.isEmpty())
                (void)send(fd, said.constData(), size_t(said.size()), MSG_NOSIGNAL);
        }
        if (made <= reportAfter)
            (void)write(ready, &made, sizeof made);
        for (;;)
            pause();
    }

    pid_t m_Pid = -1;
    int m_Ready = -1;
};

// When the runtimes of a burst send their handshakes after they connected: at once, or each some
// time between the least and the most.
struct HandshakeDelay
{
    int leastMs = 0;
    int mostMs = 0;
};

// The bytes the program's heap holds for it now.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Runtimes on one host that start together: from a thread of their own, while the client works, each
// connects and sends its handshake after its delay (a runtime loading its program first); then all
// wait for their answers.
class RuntimeBurst
{
public:
    RuntimeBurst(quint16 port, int count, const QByteArray& handshake, HandshakeDelay delay = {})
        : m_Thread([this, port, count, handshake, delay] { run(port, count, handshake, delay); })
    {}
    ~RuntimeBurst()
    {
        m_Thread.join();
        for (const int fd : m_Sockets)
            close(fd);
    }
    RuntimeBurst(const RuntimeBurst&) = delete;
    RuntimeBurst& operator=(const RuntimeBurst&) = delete;

    // Runs the event loop until every runtime was answered or closed.
    bool waitUntilDone(int timeout)
    {
        return QTest::qWaitFor([this] { return m_Done.load(); }, timeout);
    }
    int connected() const { return m_Connected; }
    int answered() const { return m_Answered; }
    // A loaded machine may hold a runtime up between its connect and its send: of the runtimes whose
    // handshakes left in time (within the client's grace of a new connection, with room to spare),
    // how many, and how many of those were not answered.
    int sentInTime() const { return int(std::count(m_InTime.cbegin(), m_InTime.cend(), true)); }
    int unansweredInTime() const
    {
        int unanswered = 0;
        for (size_t i = 0; i < m_InTime.size(); ++i)
            unanswered += m_InTime[i] && !m_AnsweredEach[i] ? 1 : 0;
        return unanswered;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int patience = 60000;
    static constexpr std::chrono::milliseconds inTime{15};

    // The handshakes whose time has come are sent; false once all were.
    bool sendDue(const QByteArray& handshake)
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        for (size_t i = 0; i < m_Due.size(); ++i) {
            if (m_Due[i] == Clock::time_point::max() || m_Due[i] > Clock::now())
                continue;
            // A runtime put out meanwhile learns it from its answer.
            (void)send(m_Sockets[i], handshake.constData(), size_t(handshake.size()), MSG_NOSIGNAL);
            m_InTime[i] = Clock::now() - m_ConnectedAt[i] <= inTime;
            m_Due[i] = Clock::time_point::max();
        }
        return std::any_of(m_Due.cbegin(), m_Due.cend(),
                           [](Clock::time_point each) { return each != Clock::time_point::max(); });
    }

    void run(quint16 port, int count, const QByteArray& handshake, HandshakeDelay delay)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Each runtime sends on its own time, whatever holds up the connects of the others.
        std::atomic<bool> connecting = true;
        std::thread sender([this, &connecting, &handshake] {
            while (sendDue(handshake) || connecting)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        });
        // Spread evenly, in an order unlike that of the connects.
        const int spread = delay.mostMs - delay.leastMs + 1;
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                if (fd >= 0)
                    close(fd);
                break;
            }
            const std::lock_guard<std::mutex> lock(m_Lock);
            m_Sockets.push_back(fd);
            m_ConnectedAt.push_back(Clock::now());
            m_InTime.push_back(false);
            m_Due.push_back(m_ConnectedAt.back() + std::chrono::milliseconds(delay.leastMs + (i * 7919) % spread));
        }
        m_Connected = int(m_Sockets.size());
        connecting = false;
        sender.join();
        collectAnswers();
        m_Done = true;
    }

    // Each runtime's first line, until all came or closed.
    void collectAnswers()
    {
        std::vector<pollfd> waiting;
        for (const int fd : m_Sockets)
            waiting.push_back({fd, POLLIN, 0});
        m_AnsweredEach.assign(waiting.size(), false);
        // The runtime each waiting socket is.
        std::vector<size_t> runtime(waiting.size());
        std::iota(runtime.begin(), runtime.end(), size_t(0));
        std::vector<QByteArray> received(waiting.size());
        QElapsedTimer clock;
        clock.start();
        while (!waiting.empty() && clock.elapsed() < patience) {
            if (poll(waiting.data(), waiting.size(), 100) <= 0)
                continue;
            for (size_t i = 0; i < waiting.size();) {
                if (!waiting[i].revents) {
                    ++i;
                    continue;
                }
                char buffer[512];
                const ssize_t got = read(waiting[i].fd, buffer, sizeof buffer);
                if (got > 0)
                    received[i].append(buffer, got);
                if (got > 0 && !received[i].contains('\n')) {
                    ++i;
                    continue;
                }
                if (received[i].startsWith("client KESTREL ")) {
                    ++m_Answered;
                    m_AnsweredEach[runtime[i]] = true;
                }
                waiting.erase(waiting.begin() + qsizetype(i));
                received.erase(received.begin() + qsizetype(i));
                runtime.erase(runtime.begin() + qsizetype(i));
            }
        }
    }

    std::mutex m_Lock;
    std::vector<int> m_Sockets;
    // When each runtime sends its handshake; the greatest time once it has.
    std::vector<Clock::time_point> m_Due;
    std::vector<Clock::time_point> m_ConnectedAt;
    std::vector<bool> m_InTime;
    std::vector<bool> m_AnsweredEach;
    std::atomic<int> m_Connected = 0;
    std::atomic<int> m_Answered = 0;
    std::atomic<bool> m_Done = false;
    std::thread m_Thread;
};

// Another process that floods the port with silent connections at a steady rate for so long, from its
// source addresses in turn, whether the client takes them or not: its connects do not wait, and one
// that the system's full queue refused is left to try again by itself. It holds as many as it may open,
// closing its oldest beyond that, until it is destroyed (or the test is gone).
class SteadyFlood
{
public:
    SteadyFlood(const QStringList& sources, quint16 port, int perSecond,
                std::chrono::milliseconds lasting = std::chrono::minutes(2))
    {
        m_Pid = fork();
        if (m_Pid == 0)
            flood(sources, port, perSecond, lasting);
    }
    ~SteadyFlood()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    SteadyFlood(const SteadyFlood&) = delete;
    SteadyFlood& operator=(const SteadyFlood&) = delete;

private:
    [[noreturn]] static void flood(const QStringList& sources, quint16 port, int perSecond,
                                   std::chrono::milliseconds lasting)
    {
        using Clock = std::chrono::steady_clock;
        constexpr qint64 firstPort = 1024;
        constexpr qint64 ports = 65536 - firstPort;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(120);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        constexpr rlim_t spare = 64;
        const size_t held = size_t(qMin<rlim_t>(limit.rlim_cur - spare, 16384));
        std::vector<sockaddr_in> from(size_t(sources.size()));
        for (qsizetype i = 0; i < sources.size(); ++i) {
            from[size_t(i)].sin_family = AF_INET;
            from[size_t(i)].sin_addr.s_addr = inet_addr(qPrintable(sources.at(i)));
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        std::vector<int> ring(held, -1);
        const Clock::time_point start = Clock::now();
        for (qint64 made = 0;;) {
            const Clock::duration elapsed = qMin<Clock::duration>(Clock::now() - start, lasting);
            const qint64 due =
                std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * perSecond / 1000000;
            for (; made < due; ++made) {
                int& slot = ring[size_t(made) % held];
                if (slot >= 0)
                    close(slot);
                slot = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                // Each from a port of its own, chosen here: the system's search for a free one would cost
                // the flood more than the client. A port that is taken fails the connection.
                const int reuse = 1;
                setsockopt(slot, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
                sockaddr_in source = from[size_t(made) % from.size()];
                source.sin_port = htons(quint16(firstPort + made / qint64(from.size()) % ports));
                if (slot >= 0 && bind(slot, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0)
                    (void)connect(slot, reinterpret_cast<sockaddr*>(&to), sizeof to);
            }
            usleep(500);
        }
    }

    pid_t m_Pid = -1;
};

// Runtimes on one host that start at the same moment: from a thread of their own, while the client
// works, all connect at once, each sends its handshake as soon as its connect went through, and each
// waits for its answer, until all were answered or closed or the patience ran out.
class RuntimesAtOnce
{
public:
    RuntimesAtOnce(quint16 port, int count, const QByteArray& handshake, std::chrono::milliseconds patience)
        : m_Thread([this, port, count, handshake, patience] { run(port, count, handshake, patience); })
    {}
    ~RuntimesAtOnce() { m_Thread.join(); }
    RuntimesAtOnce(const RuntimesAtOnce&) = delete;
    RuntimesAtOnce& operator=(const RuntimesAtOnce&) = delete;

    // Runs the event loop until every runtime was answered or closed, or the patience ran out.
    bool waitUntilDone(int timeout)
    {
        return QTest::qWaitFor([this] { return m_Done.load(); }, timeout);
    }
    int answered() const { return m_Answered; }
    // From the start to the last answer.
    qint64 lastAnswerMs() const { return m_LastAnswerMs; }

private:
    struct Runtime
    {
        int fd = -1;
        bool sent = false;
        QByteArray received;
    };

    void run(quint16 port, int count, const QByteArray& handshake, std::chrono::milliseconds patience)
    {
        QElapsedTimer clock;
        clock.start();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<Runtime> runtimes(static_cast<size_t>(count));
        std::vector<pollfd> polled;
        for (Runtime& runtime : runtimes) {
            runtime.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)connect(runtime.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            polled.push_back({runtime.fd, POLLOUT, 0});
        }
        for (size_t waiting = runtimes.size(); waiting > 0 && clock.elapsed() < patience.count();) {
            if (poll(polled.data(), polled.size(), 50) <= 0)
                continue;
            for (size_t i = 0; i < polled.size(); ++i) {
                Runtime& runtime = runtimes[i];
                if (!polled[i].revents || polled[i].fd < 0)
                    continue;
                if (!runtime.sent && (polled[i].revents & POLLOUT)) {
                    runtime.sent = true;
                    (void)send(runtime.fd, handshake.constData(), size_t(handshake.size()), MSG_NOSIGNAL);
                    polled[i].events = POLLIN;
                    continue;
                }
                char buffer[512];
                const ssize_t got = read(runtime.fd, buffer, sizeof buffer);
                if (got > 0)
                    runtime.received.append(buffer, got);
                if (got > 0 && !runtime.received.contains('\n'))
                    continue;
                if (runtime.received.startsWith("client KESTREL ")) {
                    ++m_Answered;
                    m_LastAnswerMs = clock.elapsed();
                }
                // Polled no more.
                polled[i].fd = -1;
                --waiting;
            }
        }
        for (const Runtime& runtime : runtimes)
            close(runtime.fd);
        m_Done = true;
    }

    std::atomic<int> m_Answered = 0;
    std::atomic<qint64> m_LastAnswerMs = 0;
    std::atomic<bool> m_Done = false;
    std::thread m_Thread;
};

class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};
} // namespace

class TestMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void identity();
    void prototypeWidgets();
    void builtinIcon();
    void connectionNumbers();
    void nextPortWhenTaken();
    void strictPortEnds();
    void searchEndsAtLastPort();
    void noListeningForUsageOrMinusOne_data();
    void noListeningForUsageOrMinusOne();
    void authentication_data();
    void authentication();
    void noApplicationWithoutHandshake_data();
    void noApplicationWithoutHandshake();
    void versionAskedOnlyOfAuthorisedPeers_data();
    void versionAskedOnlyOfAuthorisedPeers();
    void letInOnlyOnceAnswered_data();
    void letInOnlyOnceAnswered();
    void alwaysPersists();
    void peerGoneDuringPrompt();
    void newConnectionPromptsWaitTheirTurn();
    void unacceptedPeerIsNotRead();
    void replayNeedsNoAuthorisation();
    void idleConnectionsKeepNoRuntimeOut_data();
    void idleConnectionsKeepNoRuntimeOut();
    void burstOfRuntimesBesideAFlood_data();
    void burstOfRuntimesBesideAFlood();
    void burstOfRuntimesBesideAFastFlood_data();
    void burstOfRuntimesBesideAFastFlood();
    void floodBeyondTheClientLeavesItTurns();
    void newConnectionsNeverSwellTheRoom();
    void burstFillingTheRoomGetsIn();
    void slowHandshakesBesideFloods_data();
    void slowHandshakesBesideFloods();
    void waitingConnectionsHoldLittleMemory();
    void handshakeInTime_data();
    void handshakeInTime();
    void acceptingResumesWhenDescriptorsAreBack();
    void removeUnregistered();
    void keyFilter_data();
    void keyFilter();
};

void TestMonitor::identity()
{
    Client first(-1);
    Client second(-1);
    const QString ids[] = {first.monitor().frontEndID(), first.monitor().frontEndID2(), second.monitor().frontEndID(),
                           second.monitor().frontEndID2()};
    for (const QString& id : ids) {
        QVERIFY(!QUuid::fromString(id).isNull());
        QVERIFY(!id.startsWith(QLatin1Char('{')));
    }
    QCOMPARE(QSet<QString>(std::begin(ids), std::end(ids)).size(), 4);
    QCOMPARE(Monitor::version(), Monitor::versionText() + QLatin1Char('-') + Monitor::buildText());
    QCOMPARE(Monitor::mainFontKey(), QStringLiteral("/Fonts/MainFont/"));
}

void TestMonitor::prototypeWidgets()
{
    Client client(-1);
    const PrototypeWidgets& widgets = PrototypeWidgets::instance();
    QCOMPARE(widgets.checkBox()->text(), QStringLiteral("foo"));
    QCOMPARE(widgets.radioButton()->text(), QStringLiteral("Monitor"));
    QCOMPARE(widgets.longTextButton()->text(), QStringLiteral("MonitorMonitorMonitorMonitor"));
    QVERIFY(!widgets.lineEdit()->hasFrame());
    QCOMPARE(widgets.pixmapButton()->icon().availableSizes().value(0), QSize(16, 16));
    const QList<QWidget*> all = {
        widgets.comboBox(),   widgets.checkBox(),       widgets.lineEdit(),     widgets.progressBar(),
        widgets.pushButton(), widgets.longTextButton(), widgets.pixmapButton(), widgets.radioButton(),
    };
    for (QWidget* widget : all) {
        QVERIFY(!widget->parent());
        QVERIFY(!widget->isVisible());
    }
    // Built once per process.
    Client another(-1);
    QCOMPARE(&PrototypeWidgets::instance(), &widgets);
}

void TestMonitor::builtinIcon()
{
    Client client(-1);
    QVERIFY(!client.monitor().icon().isNull());
    QPixmap own(8, 8);
    own.fill(Qt::red);
    client.monitor().setIcon(own);
    QCOMPARE(client.monitor().icon().size(), QSize(8, 8));
    client.monitor().setIcon(QPixmap());
    QVERIFY(client.monitor().icon().size() != QSize(8, 8));
    QVERIFY(!client.monitor().icon().isNull());
}

void TestMonitor::connectionNumbers()
{
    const quint16 port = freePorts(1);
    Client client(port);
    QVERIFY(client.monitor().isListening());
    QVERIFY(!client.monitor().listenFailure());
    QCOMPARE(client.monitor().port(), int(port));
    for (int number = 1; number <= 3; ++number) {
        FakeZre zre;
        QVERIFY(zre.connectTo(port));
        const QByteArray line = zre.handshake({});
        QVERIFY2(line.contains(" connections: " + QByteArray::number(number) + " frontEndID2: "), line);
        QVERIFY(client.view.registry()->findApplication(QString::number(number)));
        // The connection ends; its number is never given again.
        zre.socket().disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&client] { return client.applications() == 0; }, FakeZre::defaultTimeout));
    }
    QCOMPARE(client.monitor().connectionCount(), 3);
}

void TestMonitor::nextPortWhenTaken()
{
    const quint16 port = freePorts(2);
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::Any, port));
    Client client(port);
    QCOMPARE(client.monitor().port(), port + 1);
    QVERIFY(client.monitor().isListening());
    // A port passed by on the way is no failure to report.
    QVERIFY(!client.monitor().listenFailure());
    FakeZre zre;
    QVERIFY(zre.connectTo(port + 1));
    QVERIFY(zre.handshake({}).startsWith("client KESTREL "));
    QCOMPARE(client.view.endCount(), 0);
}

void TestMonitor::strictPortEnds()
{
    const quint16 port = freePorts(2);
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::Any, port));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Cannot listen on port %1").arg(port)));
    Client client(port, PortSearch::StrictPort);
    QVERIFY(!client.monitor().isListening());
    QVERIFY(client.monitor().listenFailure());
    QCOMPARE(client.monitor().listenFailure()->error, QAbstractSocket::AddressInUseError);
    QCOMPARE(client.view.endCount(), 0); // not from inside the constructor
    QVERIFY(QTest::qWaitFor([&client] { return client.view.endCount() == 1; }));
    QTcpServer next;
    QVERIFY(next.listen(QHostAddress::Any, port + 1));
}

void TestMonitor::searchEndsAtLastPort()
{
    QTcpServer last;
    last.listen(QHostAddress::Any, 65535); // taken by us or by someone else
    QTest::ignoreMessage(QtWarningMsg, "Cannot listen on port 65535");
    Client client(65535);
    QVERIFY(!client.monitor().isListening());
    QVERIFY(QTest::qWaitFor([&client] { return client.view.endCount() == 1; }));
}

void TestMonitor::noListeningForUsageOrMinusOne_data()
{
    QTest::addColumn<bool>("usage");
    QTest::newRow("usage only") << true;
    QTest::newRow("port -1") << false;
}

void TestMonitor::noListeningForUsageOrMinusOne()
{
    QFETCH(bool, usage);
    const quint16 port = freePorts(1);
    ScriptedPrompter prompter;
    WatchedMonitorView view;
    TemporaryEtc etc;
    Monitor monitor(usage ? port : -1, &view, PortSearch::NextFree, usage ? MonitorUse::UsageOnly : MonitorUse::Serve);
    QVERIFY(!monitor.isListening());
    QTcpServer free;
    QVERIFY(free.listen(QHostAddress::Any, port));
}

void TestMonitor::authentication_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("rightKey");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("trustedAfter");

    const QString none;
    QTest::newRow("0 accepts") << 0 << false << false << none << none << true << false;
    QTest::newRow("1 untrusted yes") << 1 << false << true << "&Yes" << promptText << true << false;
    QTest::newRow("1 untrusted always") << 1 << false << true << "&Always" << promptText << true << true;
    QTest::newRow("1 untrusted no") << 1 << false << true << "&No" << promptText << false << false;
    QTest::newRow("1 trusted") << 1 << true << false << none << none << true << true;
    QTest::newRow("2 right key") << 2 << false << true << none << none << true << false;
    QTest::newRow("2 wrong key yes") << 2 << false << false << "&Yes" << wrongKeyText << true << false;
    QTest::newRow("2 wrong key always") << 2 << false << false << "&Always" << wrongKeyText << true << true;
    QTest::newRow("2 wrong key no") << 2 << false << false << "&No" << wrongKeyText << false << false;
    QTest::newRow("2 wrong key trusted") << 2 << true << false << none << none << true << true;
    QTest::newRow("3 right key") << 3 << false << true << none << none << true << false;
    QTest::newRow("3 wrong key") << 3 << false << false << none << none << false << false;
    QTest::newRow("3 wrong key trusted") << 3 << true << false << none << none << false << true;
}

void TestMonitor::authentication()
{
    QFETCH(int, mode);
    QFETCH(bool, trusted);
    QFETCH(bool, rightKey);
    QFETCH(QString, answer);
    QFETCH(QString, prompt);
    QFETCH(bool, accepted);
    QFETCH(bool, trustedAfter);

    const quint16 port = freePorts(1);
    Client client(-1);
    startWith(client, port, AuthenticationMode(mode), trusted, answer);

    FakeZre zre;
    QVERIFY(zre.connectTo(port));
    if (mode == 1 && !accepted) {
        QVERIFY(zre.waitForDisconnected());
        QCOMPARE(client.monitor().connectionCount(), 0);
    } else {
        FakeZre::Meta meta;
        meta.frontEndID = rightKey ? client.monitor().frontEndID() : QStringLiteral("not-the-key");
        if (accepted) {
            QVERIFY(zre.handshake(meta).startsWith("client KESTREL "));
        } else {
            // Refused at the handshake: closed without an answer.
            zre.sendCommand(FakeZre::metaCommand(meta));
            QVERIFY(zre.waitForDisconnected());
            QVERIFY(zre.readAvailable(0).isEmpty());
        }
    }
    QVERIFY(QTest::qWaitFor([&] { return client.applications() == (accepted ? 1 : 0); }));
    QCOMPARE(client.view.registry()->letIn(), accepted ? QStringList{QStringLiteral("1")} : QStringList());

    QCOMPARE(client.prompter.asked().size(), prompt.isEmpty() ? 0 : 1);
    if (!prompt.isEmpty()) {
        const AskedBox& box = client.prompter.asked().first();
        QCOMPARE(box.caption, QStringLiteral("New connection"));
        QCOMPARE(box.text, prompt);
        QCOMPARE(box.buttons, QStringList({"&Yes", "&Always", "&No"}));
        QCOMPARE(box.icon, Prompter::Warning);
    }
    QCOMPARE(client.monitor().trustedHosts().contains(peer), trustedAfter);
}

void TestMonitor::noApplicationWithoutHandshake_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("answer");
    QTest::newRow("-A 0") << 0 << false << QString();
    QTest::newRow("-A 1, trusted") << 1 << true << QString();
    QTest::newRow("-A 1, Yes") << 1 << false << QStringLiteral("&Yes");
    QTest::newRow("-A 2") << 2 << false << QString();
    QTest::newRow("-A 3") << 3 << false << QString();
}

// A peer that connects and goes without a handshake (a port scan, a health check) is registered, but
// never let in: it is no application.
void TestMonitor::noApplicationWithoutHandshake()
{
    QFETCH(int, mode);
    QFETCH(bool, trusted);
    QFETCH(QString, answer);
    const quint16 port = freePorts(1);
    Client client(-1);
    startWith(client, port, AuthenticationMode(mode), trusted, answer);
    {
        FakeZre scan;
        QVERIFY(scan.connectTo(port));
        QVERIFY(QTest::qWaitFor([&] { return client.monitor().connectionCount() == 1; }));
    }
    QVERIFY(QTest::qWaitFor([&] { return client.applications() == 0; }));
    QVERIFY(client.view.registry()->letIn().isEmpty());
}

// A runtime of another version is asked about only once it may connect:
// with the key required, a peer without it puts nothing on the screen.
void TestMonitor::versionAskedOnlyOfAuthorisedPeers_data()
{
    QTest::addColumn<bool>("rightKey");
    QTest::newRow("right key") << true;
    QTest::newRow("wrong key") << false;
}

void TestMonitor::versionAskedOnlyOfAuthorisedPeers()
{
    QFETCH(bool, rightKey);
    const quint16 port = freePorts(1);
    Client client(-1);
    client.start(port);
    client.monitor().setAuthenticationMode(AuthenticationMode(3));
    client.prompter.answer(QStringLiteral("&Continue"));
    FakeZre zre;
    QVERIFY(zre.connectTo(port));
    FakeZre::Meta meta;
    meta.frontEndID = rightKey ? client.monitor().frontEndID() : QStringLiteral("not-the-key");
    meta.version = QStringLiteral("99");
    if (rightKey) {
        QVERIFY(zre.handshake(meta).startsWith("client KESTREL "));
        QCOMPARE(client.prompter.asked().size(), 1);
        QVERIFY(client.prompter.asked().first().text.startsWith(QStringLiteral("Unexpected protocol version")));
    } else {
        zre.sendCommand(FakeZre::metaCommand(meta));
        QVERIFY(zre.waitForDisconnected());
        QVERIFY(client.prompter.asked().isEmpty());
    }
}

void TestMonitor::letInOnlyOnceAnswered_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answered");
    for (const int mode : {0, 3}) {
        QTest::addRow("-A %d, abort", mode) << mode << QStringLiteral("&Abort") << false;
        QTest::addRow("-A %d, continue", mode) << mode << QStringLiteral("&Continue") << true;
    }
}

// A runtime of another protocol version is let in (it is an application then, one whose end ends
// the client with -X when it is the last) only once its handshake is answered: not while the box
// asks about it, and never when the user refuses it, whatever it sends behind its handshake.
void TestMonitor::letInOnlyOnceAnswered()
{
    QFETCH(int, mode);
    QFETCH(QString, button);
    QFETCH(bool, answered);
    class CountingPrompter : public ScriptedPrompter
    {
    public:
        const TestRegistry* registry = nullptr;
        qsizetype letInWhileAsked = -1;
        int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                    int defaultButton, int escapeButton) override
        {
            letInWhileAsked = registry->letIn().size();
            return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
        }
    };
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode(mode));
    CountingPrompter prompter;
    prompter.registry = client.view.registry();
    prompter.answer(button);
    FakeZre zre;
    QVERIFY(zre.connectTo(port));
    FakeZre::Meta meta;
    meta.frontEndID = client.monitor().frontEndID();
    meta.version = QStringLiteral("99");
    const QString tree = QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"}} {}}}\n");
    zre.sendCommand(FakeZre::metaCommand(meta) + tree);
    const QByteArray line = zre.readLine();
    QCOMPARE(prompter.asked().size(), 1);
    QCOMPARE(prompter.letInWhileAsked, 0);
    QCOMPARE(line.startsWith("client KESTREL "), answered);
    zre.sendCommand(tree);
    QTest::qWait(200);
    QCOMPARE(client.view.registry()->letIn().size(), answered ? 1 : 0);
}

void TestMonitor::alwaysPersists()
{
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode::Ask);
    client.prompter.answer(QStringLiteral("&Always"));
    {
        FakeZre zre;
        QVERIFY(zre.connectTo(port));
        QVERIFY(!zre.handshake({}).isEmpty());
    }
    client.stop();

    // The next start trusts the peer without asking.
    client.prompter.clear();
    client.start(port);
    client.monitor().setAuthenticationMode(AuthenticationMode::Ask);
    QCOMPARE(client.monitor().trustedHosts(), QStringList{peer});
    FakeZre zre;
    QVERIFY(zre.connectTo(port));
    QVERIFY(!zre.handshake({}).isEmpty());
    QVERIFY(client.prompter.asked().isEmpty());
}

void TestMonitor::peerGoneDuringPrompt()
{
    // A prompter that lets the peer go away while the box is open.
    class LeavingPeer : public Prompter
    {
    public:
        FakeZre* zre = nullptr;
        int showBox(QWidget*, Icon, const QString&, const QString&, const QStringList&, int defaultButton, int) override
        {
            zre->socket().abort();
            QTest::qWait(50);
            return defaultButton;
        }
    };
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode::Ask);
    LeavingPeer prompter;
    FakeZre zre;
    prompter.zre = &zre;
    Prompter::setInstance(&prompter);
    zre.socket().connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(QTest::qWaitFor([&client] { return client.monitor().connectionCount() == 1; }));
    Prompter::setInstance(&client.prompter);
    QVERIFY(QTest::qWaitFor([&client] { return client.applications() == 0; }, FakeZre::defaultTimeout));
}

void TestMonitor::newConnectionPromptsWaitTheirTurn()
{
    // Each prompt runs the event loop a while; the next peers connect meanwhile.
    class SlowPrompter : public ScriptedPrompter
    {
    public:
        int depth = 0;
        int deepest = 0;
        int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                    int defaultButton, int escapeButton) override
        {
            deepest = qMax(deepest, ++depth);
            QTest::qWait(30);
            --depth;
            return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
        }
    };
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode::Ask);
    SlowPrompter prompter;
    constexpr int peers = 4;
    std::vector<std::unique_ptr<FakeZre>> zres;
    for (int i = 0; i < peers; ++i) {
        zres.push_back(std::make_unique<FakeZre>());
        QVERIFY(zres.back()->connectTo(port));
    }
    for (const auto& zre : zres)
        QVERIFY(zre->handshake({}).startsWith("client KESTREL "));
    // The same peer asks the same: a prompt open or waiting is answered for every connection that joined it.
    QVERIFY(!prompter.asked().isEmpty());
    QVERIFY(prompter.asked().size() <= peers);
    QCOMPARE(prompter.deepest, 1);
    QCOMPARE(client.applications(), peers);
}

void TestMonitor::unacceptedPeerIsNotRead()
{
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode::Ask);
    // While the prompt waits, the peer tries to push far more than the
    // client holds for a connection it has not accepted.
    constexpr qint64 pushed = 64 * 1024 * 1024;
    qint64 leftWithPeer = 0;
    class PushingPeer : public ScriptedPrompter
    {
    public:
        FakeZre* zre = nullptr;
        qint64* left = nullptr;
        int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                    int defaultButton, int escapeButton) override
        {
            zre->socket().write(QByteArray(pushed, ' '));
            // A client that reads everything takes the bulk of it in far less time.
            (void)QTest::qWaitFor([this] { return zre->socket().bytesToWrite() < pushed / 2; }, 2000);
            *left = zre->socket().bytesToWrite();
            answer(QStringLiteral("&No"));
            return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
        }
    } prompter;
    FakeZre zre;
    prompter.zre = &zre;
    prompter.left = &leftWithPeer;
    QVERIFY(zre.connectTo(port));
    // The prompt alone takes its two seconds of this wait: on a loaded
    // machine the usual time-out is too short for the rest.
    QVERIFY(zre.waitForDisconnected(30000));
    QCOMPARE(prompter.asked().size(), 1);
    QVERIFY2(leftWithPeer > pushed / 2, qPrintable(QString::number(leftWithPeer)));
}

void TestMonitor::idleConnectionsKeepNoRuntimeOut_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("idleSources");
    // What each idle connection sends and stops at, and how long the runtime takes to send its handshake.
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<int>("handshakeAfter");
    QStringList many;
    for (int i = 1; i <= 240; ++i)
        many << QStringLiteral("127.%1.%2.%3").arg(1 + i % 2).arg(i % 5).arg(i);
    const QByteArray byte("m");
    for (const int mode : {0, 3}) {
        QTest::addRow("-A %d, idle from another address", mode)
            << mode << QStringList{"127.0.0.2"} << QByteArray() << 0;
        QTest::addRow("-A %d, idle from the same address", mode) << mode << QStringList{peer} << QByteArray() << 0;
        QTest::addRow("-A %d, a byte each from many addresses", mode) << mode << many << byte << 200;
    }
    QTest::newRow("-A 0, a byte each from the same address") << 0 << QStringList{peer} << byte << 200;
    QTest::newRow("-A 0, part of a handshake each from many addresses and ::1")
        << 0 << (QStringList(many) << QStringLiteral("::1")) << QByteArray("meta Connection {{encoding") << 200;
}

// Other peers hold about a thousand idle connections, more than the usual descriptor limit leaves the
// client: it keeps only its room of them, and an authorised runtime that loads its program before it
// sends its handshake is answered in its time.
void TestMonitor::idleConnectionsKeepNoRuntimeOut()
{
    QFETCH(int, mode);
    QFETCH(QStringList, idleSources);
    QFETCH(QByteArray, said);
    QFETCH(int, handshakeAfter);
    constexpr int usualLimit = 1024;
    constexpr int pastTheLimit = 16;
    const DescriptorLimit usual(usualLimit);
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode(mode));
    const int room = PendingConnections::shareOfDescriptors(Monitor::pendingDescriptorShare);
    // More than the descriptors the client has left: about a thousand.
    const int idle = usualLimit - openDescriptors() + pastTheLimit;
    IdleConnections others(idleSources, port, idle, idle, said);
    QCOMPARE(others.waitUntilMade(60000), idle);
    QTest::qWait(200);
    QVERIFY2(client.applications() <= room, qPrintable(QString::number(client.applications())));
    FakeZre zre;
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(zre.connectTo(port));
    QTest::qWait(handshakeAfter);
    FakeZre::Meta meta;
    meta.frontEndID = client.monitor().frontEndID();
    QVERIFY(zre.handshake(meta, 3000).startsWith("client KESTREL "));
    QVERIFY2(elapsed.elapsed() < handshakeAfter + 3000, qPrintable(QString::number(elapsed.elapsed())));
}

void TestMonitor::burstOfRuntimesBesideAFlood_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("sources");
    // Hundreds of addresses: IPv4, IPv6 and IPv4 in IPv6 form.
    QStringList hundreds;
    for (int i = 1; i <= 120; ++i)
        hundreds << QStringLiteral("127.0.%1.%2").arg(1 + i % 3).arg(i) << QStringLiteral("::ffff:127.0.9.%1").arg(i);
    hundreds << QStringLiteral("::1");
    for (const int mode : {0, 3}) {
        QTest::addRow("-A %d, hundreds of addresses", mode) << mode << hundreds;
        QTest::addRow("-A %d, thousands of addresses", mode) << mode << thousandsOfAddresses();
    }
}

// Two hundred runtimes of one application server start together, each sending its handshake as
// soon as it connected, while another peer floods the client with silent connections from many
// addresses. The runtimes' connections are often accepted before their handshakes came: every runtime
// is answered nevertheless, and the silent connections stay within their budget.
void TestMonitor::burstOfRuntimesBesideAFlood()
{
    QFETCH(int, mode);
    QFETCH(QStringList, sources);
    constexpr int runtimes = 200;
    constexpr int usualLimit = 1024;
    const DescriptorLimit usual(usualLimit);
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode(mode));
    const int room = PendingConnections::shareOfDescriptors(Monitor::pendingDescriptorShare);
    // The flood fills the room first, and goes on while the runtimes come.
    IdleConnections flood(sources, port, 12 * room, 2 * room);
    QCOMPARE(flood.waitUntilMade(60000), 2 * room);
    FakeZre::Meta meta;
    meta.frontEndID = client.monitor().frontEndID();
    // The room never swells, however many of its connections are new.
    int mostWaiting = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &sampler,
                     [&] { mostWaiting = qMax(mostWaiting, client.monitor().pendingCount()); });
    sampler.start(1);
    // Whether a handshake comes before its connection is accepted is a matter of a millisecond:
    // several bursts try it often.
    for (int round = 0; round < 3; ++round) {
        RuntimeBurst burst(port, runtimes, FakeZre::metaCommand(meta).toLatin1(), {1, 1});
        QVERIFY(burst.waitUntilDone(90000));
        QCOMPARE(burst.connected(), runtimes);
        QVERIFY2(
            burst.sentInTime() >= runtimes / 4,
            qPrintable(
                QStringLiteral("only %1 handshakes left in time: the machine is too busy").arg(burst.sentInTime())));
        QCOMPARE(burst.unansweredInTime(), 0);
    }
    QVERIFY2(mostWaiting <= room, qPrintable(QString::number(mostWaiting)));
}

void TestMonitor::burstOfRuntimesBesideAFastFlood_data()
{
    addModeRows();
}

// One address floods the client with silent connections, thousands a second, whether the client takes
// them or not, and has filled the room: the client closes those beyond the address's share as they
// come, making connections of one a grace only, so that it empties the system's queue faster than the
// flood fills it. Five hundred runtimes of one server that start together then, each sending its
// handshake as soon as it connected, are all answered within seconds.
void TestMonitor::burstOfRuntimesBesideAFastFlood()
{
    QFETCH(int, mode);
    constexpr int runtimes = 500;
    constexpr int perSecond = 3000;
    constexpr int descriptors = 4096;
    constexpr int floodAlone = 500;
    // Far more than the client needs beside the flood, also on a busy machine.
    constexpr std::chrono::milliseconds inTime = std::chrono::seconds(10);
    const DescriptorLimit raised(descriptors);
    const int room = PendingConnections::shareOfDescriptors(Monitor::pendingDescriptorShare);
    // Only root may raise the hard limit; ctest shows the skip.
    if (room != descriptors / Monitor::pendingDescriptorShare)
        QSKIP("the test needs a descriptor limit of 4096; raise the hard limit (ulimit -Hn)");
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode(mode));
    SteadyFlood flood({QStringLiteral("127.0.5.1")}, port, perSecond);
    QVERIFY2(QTest::qWaitFor([&client, room] { return client.monitor().pendingCount() >= room; }, 10000),
             qPrintable(QString::number(client.monitor().pendingCount())));
    const int madeWhenFull = client.monitor().connectionCount();
    QElapsedTimer flooding;
    flooding.start();
    QTest::qWait(floodAlone);
    // One a grace, twice over for the moments around the count.
    const qint64 mostMade = 2 * (flooding.elapsed() / PendingConnections::defaultGrace.count() + 1);
    const int made = client.monitor().connectionCount() - madeWhenFull;
    QVERIFY2(
        made <= mostMade,
        qPrintable(QStringLiteral("%1 connections made of the flood, at most %2 expected").arg(made).arg(mostMade)));

    FakeZre::Meta meta;
    meta.frontEndID = client.monitor().frontEndID();
    RuntimesAtOnce burst(port, runtimes, FakeZre::metaCommand(meta).toLatin1(), inTime);
    QVERIFY(burst.waitUntilDone(int(inTime.count()) + 5000));
    qInfo("%d of %d runtimes answered, the last after %lld ms", burst.answered(), runtimes, burst.lastAnswerMs());
    QCOMPARE(burst.answered(), runtimes);
}

// Thousands of addresses flood the client with silent connections, ten thousand a second, far more than
// it can make connections for: it accepts only for a moment at a time, and between those its timers,
// windows and applications have their turns.
void TestMonitor::floodBeyondTheClientLeavesItTurns()
{
    constexpr int perSecond = 10000;
    constexpr std::chrono::milliseconds lasting = std::chrono::seconds(2);
    // Far longer than a turn of accepting, also on a busy machine; far shorter than the flood.
    constexpr qint64 longestGapMs = 1500;
    const DescriptorLimit raised(4096);
    const quint16 port = freePorts(1);
    Client client(port);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    const auto tick = [&clock, &lastTick, &longestGap] {
        longestGap = qMax(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    };
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, tick);
    SteadyFlood flood(thousandsOfAddresses(), port, perSecond, lasting);
    clock.start();
    ticker.start(10);
    QTest::qWait(int(lasting.count()));
    tick();
    qInfo("the longest wait for a turn: %lld ms", longestGap);
    QVERIFY2(longestGap < longestGapMs, qPrintable(QStringLiteral("no turn for %1 ms").arg(longestGap)));
}

// A flood from many addresses connects faster than its connections' grace runs out, with a room of a
// few dozen: the client holds newcomers back while none may give way, so the room holds no more than
// its size, and a runtime still gets in beside the flood.
void TestMonitor::newConnectionsNeverSwellTheRoom()
{
    constexpr int smallLimit = 128;
    const DescriptorLimit small(smallLimit);
    const quint16 port = freePorts(1);
    Client client(port);
    const int room = PendingConnections::shareOfDescriptors(Monitor::pendingDescriptorShare);
    int mostWaiting = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &sampler,
                     [&] { mostWaiting = qMax(mostWaiting, client.monitor().pendingCount()); });
    sampler.start(1);
    QStringList sources;
    for (int i = 0; i < 1000; ++i)
        sources << QStringLiteral("127.%1.%2.%3").arg(10 + i / 250).arg(i % 7 + 1).arg(i % 250 + 1);
    IdleConnections flood(sources, port, 40 * room, 10 * room);
    QCOMPARE(flood.waitUntilMade(60000), 10 * room);
    FakeZre zre;
    QVERIFY(zre.connectTo(port));
    QVERIFY(zre.handshake({}, 5000).startsWith("client KESTREL "));
    QVERIFY2(mostWaiting <= room, qPrintable(QStringLiteral("%1 of %2").arg(mostWaiting).arg(room)));
}

// Runtimes of one server start together, more than the room holds at once, each sending its handshake
// within a few milliseconds of its connect, with nothing else waiting: while the room is full of new
// connections the client accepts no more for a moment, and every runtime gets in.
void TestMonitor::burstFillingTheRoomGetsIn()
{
    constexpr int runtimes = 200;
    constexpr int limit = 512;
    const DescriptorLimit small(limit);
    const quint16 port = freePorts(1);
    Client client(port);
    const int room = PendingConnections::shareOfDescriptors(Monitor::pendingDescriptorShare);
    QVERIFY(room < runtimes);
    FakeZre::Meta meta;
    RuntimeBurst burst(port, runtimes, FakeZre::metaCommand(meta).toLatin1(), {0, 10});
    QVERIFY(burst.waitUntilDone(60000));
    QCOMPARE(burst.connected(), runtimes);
    QCOMPARE(burst.answered(), runtimes);
}

void TestMonitor::slowHandshakesBesideFloods_data()
{
    addModeRows();
}

// Two hundred runtimes of one application server start together, and each loads its program before it
// sends its handshake, 50 to 500 ms after it connected, while other peers flood the client from six
// addresses, IPv6 among them: silent connections, and connections that send a byte and stop. The
// floods fill the room first and go on while the runtimes come; the runtimes' host keeps its share of
// the room, far more than it needs: every runtime is answered.
void TestMonitor::slowHandshakesBesideFloods()
{
    QFETCH(int, mode);
    constexpr int runtimes = 200;
    constexpr int descriptors = 8192;
    const DescriptorLimit raised(descriptors);
    const int room = PendingConnections::shareOfDescriptors(Monitor::pendingDescriptorShare);
    // Only root may raise the hard limit; ctest shows the skip.
    if (room != descriptors / Monitor::pendingDescriptorShare)
        QSKIP("the test needs a descriptor limit of 8192; raise the hard limit (ulimit -Hn)");
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode(mode));
    IdleConnections silent({"::1", "127.0.1.1", "127.0.1.2"}, port, room, room / 2);
    IdleConnections bytes({"127.0.2.1", "127.0.2.2", "127.0.2.3"}, port, room, room / 2, "m");
    QCOMPARE(silent.waitUntilMade(60000), room / 2);
    QCOMPARE(bytes.waitUntilMade(60000), room / 2);
    FakeZre::Meta meta;
    meta.frontEndID = client.monitor().frontEndID();
    RuntimeBurst burst(port, runtimes, FakeZre::metaCommand(meta).toLatin1(), {50, 500});
    QVERIFY(burst.waitUntilDone(90000));
    QCOMPARE(burst.connected(), runtimes);
    QCOMPARE(burst.answered(), runtimes);
    QVERIFY2(client.monitor().pendingCount() <= room, qPrintable(QString::number(client.monitor().pendingCount())));
}

// A room of waiting connections that a flood keeps full holds little of the client's memory, so that
// it may hold as many as a quarter of the descriptors.
void TestMonitor::waitingConnectionsHoldLittleMemory()
{
    KESTREL_SKIP_UNDER_SANITIZERS("the sanitizer's allocator keeps memory of its own beside each block");
    constexpr int waiting = 500;
    constexpr qint64 mostEach = 64 * 1024;
    const DescriptorLimit raised(4 * waiting);
    const quint16 port = freePorts(1);
    Client client(port);
    const qint64 before = heapInUse();
    IdleConnections idle({"127.0.0.2"}, port, waiting, waiting);
    QCOMPARE(idle.waitUntilMade(60000), waiting);
    QVERIFY2(QTest::qWaitFor([&client] { return client.monitor().pendingCount() == waiting; }, 10000),
             qPrintable(QString::number(client.monitor().pendingCount())));
    const qint64 each = (heapInUse() - before) / waiting;
    QVERIFY2(each < mostEach, qPrintable(QStringLiteral("%1 bytes for each").arg(each)));
}

void TestMonitor::handshakeInTime_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("stays");
    const QString tree = QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"}} {}}}\n");
    QTest::newRow("nothing sent") << 0 << QString() << false;
    QTest::newRow("part of a handshake") << 0 << QStringLiteral("meta Connection {{encoding") << false;
    QTest::newRow("a command without handshake, no key checked") << 0 << tree << true;
    QTest::newRow("a command without handshake, key checked") << 3 << tree << false;
    QTest::newRow("a wrong key the user is asked about") << 2 << QStringLiteral("wrong") << true;
}

// A peer has a few moments to present its handshake; a box that asks the
// user about it stops the clock.
void TestMonitor::handshakeInTime()
{
    QFETCH(int, mode);
    QFETCH(QString, first);
    QFETCH(bool, stays);
    constexpr int deadline = 300;
    const quint16 port = freePorts(1);
    Client client(port);
    client.monitor().setAuthenticationMode(AuthenticationMode(mode));
    client.monitor().setHandshakeTimeout(deadline);
    // The user takes longer than the deadline to answer.
    class SlowPrompter : public ScriptedPrompter
    {
    public:
        int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                    int defaultButton, int escapeButton) override
        {
            QTest::qWait(3 * deadline);
            return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
        }
    } prompter;
    prompter.answer(QStringLiteral("&Yes"));
    FakeZre zre;
    QVERIFY(zre.connectTo(port));
    if (first == QLatin1String("wrong")) {
        FakeZre::Meta meta;
        meta.frontEndID = first;
        QVERIFY(zre.handshake(meta, 10 * deadline).startsWith("client KESTREL "));
    } else if (!first.isEmpty()) {
        zre.sendRaw(first.toLatin1());
    }
    QTest::qWait(5 * deadline);
    QCOMPARE(zre.isConnected(), stays);
    QCOMPARE(client.applications(), stays ? 1 : 0);
}

// Connections that come while the process has no descriptor free wait;
// they are taken once some are free again.
void TestMonitor::acceptingResumesWhenDescriptorsAreBack()
{
    const quint16 port = freePorts(1);
    Client client(port);
    FakeZre zre;
    std::vector<int> filler;
    {
        const DescriptorLimit few(256);
        // All descriptors taken but one, which the runtime's own socket takes.
        for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY))
            filler.push_back(fd);
        QVERIFY(!filler.empty());
        close(filler.back());
        filler.pop_back();
        QVERIFY(zre.connectTo(port));
        zre.sendCommand(FakeZre::metaCommand({}));
        QTest::qWait(300);
        QCOMPARE(client.monitor().connectionCount(), 0);
        for (const int fd : filler)
            close(fd);
    }
    QVERIFY(zre.readLine(5000).startsWith("client KESTREL "));
    QCOMPARE(client.monitor().connectionCount(), 1);
}

void TestMonitor::replayNeedsNoAuthorisation()
{
    Client client(-1);
    client.monitor().setAuthenticationMode(AuthenticationMode::Ask);
    Controller* controller = client.monitor().newConnection(-1, ConnectionSource::Replay);
    QVERIFY(controller);
    QCOMPARE(controller->id(), QStringLiteral("1"));
    QVERIFY(client.prompter.asked().isEmpty());
    QCOMPARE(client.applications(), 1);
}

void TestMonitor::removeUnregistered()
{
    Client client(-1);
    QPointer<Controller> controller = new ControllerVM(-1, &client.monitor(), ConnectionSource::Replay, KeyCheck::Skip);
    QSignalSpy removed(&client.monitor(), &Monitor::connectionRemoved);
    client.monitor().removeConnection(controller);
    QCOMPARE(removed.size(), 1);
    QVERIFY(QTest::qWaitFor([&controller] { return controller.isNull(); }));

    Controller* registered = client.monitor().newConnection(-1, ConnectionSource::Replay);
    client.monitor().removeConnection(registered);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.last().first().toString(), QStringLiteral("1"));
    QCOMPARE(client.applications(), 0);
}

void TestMonitor::keyFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("fontChoice");
    const int alt = Qt::AltModifier;
    const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("Alt+Print prints") << int(Qt::Key_Print) << alt << false << true << false;
    QTest::newRow("Ctrl+Alt+P prints") << int(Qt::Key_P) << ctrlAlt << false << true << false;
    QTest::newRow("Alt+P passes") << int(Qt::Key_P) << alt << false << false << false;
    QTest::newRow("Ctrl+P passes") << int(Qt::Key_P) << int(Qt::ControlModifier) << false << false << false;
    QTest::newRow("Ctrl+Alt+F admin") << int(Qt::Key_F) << ctrlAlt << true << true << true;
    QTest::newRow("Ctrl+Alt+F user") << int(Qt::Key_F) << ctrlAlt << false << false << false;
    QTest::newRow("F passes") << int(Qt::Key_F) << 0 << true << false << false;
}

void TestMonitor::keyFilter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, admin);
    QFETCH(bool, consumed);
    QFETCH(bool, fontChoice);
    Client client(-1);
    client.view.admin = admin;
    QWidget window;
    auto* recorder = new KeyRecorder;
    recorder->setParent(&window);
    window.show();
    QTest::keyClick(recorder, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(recorder->keys.contains(key), !consumed);
    QCOMPARE(client.view.fontParent, fontChoice ? &window : nullptr);
}

QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
