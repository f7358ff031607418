/*
 * Measures how long the client takes to work through a burst of small commands over loopback TCP,
 * with a bare socket as the floor. A peer thread plays the runtime system on a blocking socket. It
 * sends the handshake and a label tree with a first front call, waits for that answer, then writes
 * the stream and times until the stream's front call is answered. Meanwhile the main thread runs
 * the Qt event loop, so that ClientServer (which hands the connection to the Monitor) or
 * BareServer (which only parses and answers) serves the peer. Each size yields four scripts, lines
 * or zlib packets crossed with interactive or processing, and takeTurns alternates client and
 * floor over them.
 */
#include "bench/BusyStreamBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "core/monitor/Monitor.h"
#include "core/net/PacketCodec.h"

namespace {

using namespace benchTiming;

constexpr int labels = 10;
// After this long, measure stops running the event loop and only waits for the peer thread to end.
constexpr int waitLimitMs = 120000;
// Node 50 with parameter node 51. The tree carries it once and the stream's last command carries
// it again, so each connection sees two front calls and sends two answers.
const QByteArray frontCall =
    "{an 0 FunctionCall 50 {{moduleName \"standard\"} {name \"feinfo\"} {paramCount \"1\"} {returnCount \"1\"}} "
    "{{FunctionCallParameter 51 {{dataType \"STRING\"} {value \"fename\"}} {}}}}";
const QByteArray answerWord = "FunctionCallEvent";

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "kestrel_bench: %s\n", what);
    std::exit(EXIT_FAILURE);
}

enum class Status { Interactive, Processing };
// Lines, or packets compressed with zlib as a runtime system usually sends them.
enum class Framing { Lines, Packets };

struct Variant
{
    int updates;
    Framing framing;
    Status status;
};

// What the peer sends: the handshake, a window of labels that answers a front call once it is built,
// then the stream whose last command carries the front call again.
struct Script
{
    Framing framing;
    QByteArray handshake;
    QByteArray tree;
    std::vector<QByteArray> stream;
};

// Example with 3 updates, interactive: om 1 to om 3 set labels 10, 11 and 12, and om 4 removes
// node 50 and adds the front call again. Processing adds a leading om 1 that sets runtimeStatus,
// which moves the rest up by one, and its last command turns the status back to interactive.
Script script(const Variant& variant)
{
    Script script;
    script.framing = variant.framing;
    // Only the packets handshake asks for compression; the server switches its framing when it
    // sees that word.
    script.handshake = "meta Connection {{frontEndID \"\"} {encoding \"ISO8859-15\"} {version \"107\"}"
                       + QByteArray(variant.framing == Framing::Packets ? " {compression \"zlib\"}" : "") + "}\n";
    QByteArray children;
    for (int i = 0; i < labels; ++i)
        children += "{Label " + QByteArray::number(10 + i) + " {{text \"label\"} {posX \"0\"} {posY \""
                    + QByteArray::number(i) + "\"} {gridWidth \"20\"}} {}} ";
    script.tree = "om 0 {{an 0 UserInterface 0 {{name \"stream\"} {runtimeStatus \"interactive\"} {currentWindow "
                  "\"1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Grid 3 {} {"
                  + children + "}}}}}}}} " + frontCall + "}\n";
    const bool busy = variant.status == Status::Processing;
    int sequence = 1;
    // Numbers the stream's commands from 1 upward, since om 0 is the tree; `sequence` is captured
    // by reference, so each call takes the next number.
    const auto command = [&sequence](const QByteArray& orders) {
        return "om " + QByteArray::number(sequence++) + " {" + orders + "}\n";
    };
    if (busy)
        script.stream.push_back(command("{un 0 {{runtimeStatus \"processing\"}}}"));
    // Updates cycle through the ten labels: update 13 sets node 13 to "step 13", and update 23
    // sets node 13 again.
    for (int i = 0; i < variant.updates; ++i)
        script.stream.push_back(command("{un " + QByteArray::number(10 + i % labels) + " {{text \"step "
                                        + QByteArray::number(i) + "\"}}}"));
    // The first call's node goes with the second.
    script.stream.push_back(
        command(QByteArray(busy ? "{un 0 {{runtimeStatus \"interactive\"}}} " : "") + "{rn 50} " + frontCall));
    return script;
}

// One side of a connection in either framing: lines, or zlib packets.
class Framer
{
public:
    // The codec's compressed flag is the only framing state: true means zlib packets, false means
    // lines ended by a newline.
    explicit Framer(Framing framing) { m_Codec.setCompressed(framing == Framing::Packets); }
    bool isPackets() const { return m_Codec.isCompressed(); }
    void switchToPackets() { m_Codec.setCompressed(true); }
    // Lines go out unchanged, so a line text must already end in a newline.
    QByteArray frame(const QByteArray& text) { return isPackets() ? m_Codec.encode(text, PacketCodec::Data) : text; }
    void feed(const QByteArray& bytes)
    {
        if (isPackets())
            m_Codec.feed(bytes);
        else
            m_Lines += bytes;
    }
    // The next whole text that arrived (a line, or a data packet's payload); false when none is whole yet.
    bool next(QByteArray& text)
    {
        if (!isPackets()) {
            // A text is a whole line with its newline; an unfinished line stays buffered until a
            // later feed completes it.
            const qsizetype end = m_Lines.indexOf('\n');
            if (end < 0)
                return false;
            text = m_Lines.left(end + 1);
            m_Lines.remove(0, end + 1);
            return true;
        }
        PacketCodec::Packet packet;
        // Non-data packets are skipped; the loop stops at the first result that is not a whole
        // packet.
        while (m_Codec.next(packet) == PacketCodec::Result::Packet) {
            if (packet.type == PacketCodec::Data) {
                text = packet.payload;
                return true;
            }
        }
        return false;
    }
    // What came behind the handshake line, for the packets that follow it.
    QByteArray takeLines() { return std::exchange(m_Lines, {}); }

private:
    PacketCodec m_Codec;
    QByteArray m_Lines;
};

bool sendAll(int socket, const QByteArray& bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
        // SIGPIPE; after a partial write the loop sends the rest.
        const ssize_t written = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

// Reads until a text holding the word arrived.
bool readTextWith(int socket, Framer& framer, const QByteArray& word)
{
    for (;;) {
        QByteArray text;
        // Texts already buffered are checked before reading more; texts without the word are
        // dropped.
        while (framer.next(text))
            if (text.contains(word))
                return true;
        char buffer[4096];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        // 0 means the other side closed and below 0 means an error; either ends the wait with
        // false.
        if (got <= 0)
            return false;
        framer.feed(QByteArray(buffer, got));
    }
}

// The runtime system's side, in a thread of its own with a blocking socket: nanoseconds from the
// stream's first byte to the front call's answer, or a negative number when the peer failed. Each
// command is written on its own, the next one as soon as the last is written.
double runPeer(quint16 port, const Script& script)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Framer framer(Framing::Lines);
    double ns = -1;
    // Each step runs only when the one before it succeeded; any failure leaves ns at -1.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && sendAll(socket, script.handshake) && readTextWith(socket, framer, "client")) {
        // Switched only after the handshake's answer, which is a line and comes before the first
        // packet.
        if (script.framing == Framing::Packets)
            framer.switchToPackets();
        // The tree is built and its front call answered before the clock starts, so creating the
        // window is never timed.
        if (sendAll(socket, framer.frame(script.tree)) && readTextWith(socket, framer, answerWord)) {
            const auto start = Clock::now();
            bool sent = true;
            for (const QByteArray& command : script.stream)
                sent = sent && sendAll(socket, framer.frame(command));
            if (sent && readTextWith(socket, framer, answerWord))
                ns = elapsedNs(start);
        }
    }
    ::close(socket);
    return ns;
}

// The event loop runs while the peer works.
double measure(quint16 port, const Script& script)
{
    // `done` crosses threads, so it is atomic; `ns` is read only after join, which orders the
    // peer's write before that read.
    std::atomic<bool> done = false;
    double ns = -1;
    std::thread peer([&] {
        ns = runPeer(port, script);
        done = true;
    });
    QElapsedTimer limit;
    limit.start();
    // Sleeps until an event arrives or 10 ms pass, then checks `done` again, so an idle wait does
    // not spin.
    while (!done && limit.elapsed() < waitLimitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    peer.join();
    if (ns < 0)
        fail("the stream's front call was not answered");
    // A disconnected BareServer socket is deleted here through its deleteLater, not during the
    // next measurement.
    settlePosted();
    return ns;
}

// Hands each connection to the Monitor as its own listening does.
class ClientServer : public QTcpServer
{
public:
    explicit ClientServer(Monitor& monitor)
        : m_Monitor(monitor)
    {}

protected:
    // Overriding this keeps QTcpServer from making a QTcpSocket; the raw descriptor goes straight
    // to the Monitor.
    void incomingConnection(qintptr descriptor) override
    {
        m_Monitor.newConnection(descriptor, ConnectionSource::Peer);
    }

private:
    Monitor& m_Monitor;
};

// A bare socket that reads what arrives, in the framing the handshake asks for, and answers the
// handshake and every front call.
class BareServer : public QTcpServer
{
public:
    BareServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may announce several connections, so every pending one is served.
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }

private:
    static void serve(QTcpSocket* socket)
    {
        // The lambda below shares this framer, so each connection keeps its own framer for as long
        // as the socket lives.
        auto framer = std::make_shared<Framer>(Framing::Lines);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, framer] {
            framer->feed(socket->readAll());
            QByteArray text;
            while (framer->next(text)) {
                if (text.startsWith("meta ")) {
                    const bool packets = text.contains("compression");
                    socket->write(packets ? "client KESTREL bench compression: zlib\n" : "client KESTREL bench\n");
                    // Bytes that came after the meta line in the same read sit in the line buffer;
                    // feeding them to the codec lets the while loop read them as packets.
                    if (packets) {
                        framer->switchToPackets();
                        framer->feed(framer->takeLines());
                    }
                } else if (text.contains("FunctionCall ")) {
                    socket->write(framer->frame("event _om 0{}{{ FunctionCallEvent 0 }}\n"));
                }
            }
        });
    }
};

quint16 listening(QTcpServer& server)
{
    if (!server.listen(QHostAddress::LocalHost))
        fail("cannot listen on loopback");
    return server.serverPort();
}

} // namespace

void runBusyStreamBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nA stream of N label updates over loopback TCP, one om command per write from a peer thread, in\n"
                "lines or in zlib packets, then a front call; until its answer arrived; the application\n"
                "interactive, or processing until the stream's last command; best of %d\n"
                "floor: a bare QTcpSocket in the same event loop reading the same bytes, unpacking them and\n"
                "answering the same texts\n\n"
                " updates  framing  status         ms client   ms floor    ratio\n",
                repeats);
    ClientServer client(monitor);
    BareServer bare;
    const quint16 clientPort = listening(client);
    const quint16 barePort = listening(bare);
    // Four variants per size, in this order: lines interactive, lines processing, packets
    // interactive, packets processing; sizes {100, 1000} give eight rows.
    std::vector<Variant> variants;
    for (int size : sizes)
        for (Framing framing : {Framing::Lines, Framing::Packets})
            for (Status status : {Status::Interactive, Status::Processing})
                variants.push_back({size, framing, status});
    std::vector<Script> scripts;
    for (const Variant& variant : variants)
        scripts.push_back(script(variant));
    std::vector<double> clientBest(scripts.size(), 0);
    std::vector<double> floorBest(scripts.size(), 0);
    takeTurns(
        int(scripts.size()), repeats,
        [&](int index, bool counts) {
            const size_t at = size_t(index);
            const double ns = measure(clientPort, scripts.at(at));
            if (counts)
                clientBest.at(at) = keepBest(clientBest.at(at), ns);
        },
        [&](int index) {
            const size_t at = size_t(index);
            floorBest.at(at) = keepBest(floorBest.at(at), measure(barePort, scripts.at(at)));
        });
    // ns / 1e6 gives milliseconds; for example, 25300000 ns prints as 25.3.
    for (size_t i = 0; i < variants.size(); ++i)
        std::printf("%8d  %-8s %-12s %11.1f %10.1f %8.2f\n", variants.at(i).updates,
                    variants.at(i).framing == Framing::Lines ? "lines" : "packets",
                    variants.at(i).status == Status::Interactive ? "interactive" : "processing", clientBest.at(i) / 1e6,
                    floorBest.at(i) / 1e6, clientBest.at(i) / floorBest.at(i));
}
