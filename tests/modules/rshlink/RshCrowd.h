#pragma once
// A crowd at the daemon: connections from reserved ports of loopback
// addresses that each send the same bytes and then nothing, as a peer with
// many addresses keeps them, and one more that leaves and comes back all the
// time, from each of the addresses in turn; or connections that each come
// back as soon as the daemon closes them. Every connection leaves with a
// reset when the crowd ends.

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

class RshPeer;

class RshCrowd
{
public:
    RshCrowd(int port, const QByteArray& said);
    ~RshCrowd();
    RshCrowd(const RshCrowd&) = delete;
    RshCrowd& operator=(const RshCrowd&) = delete;

    // A complete request that the daemon refuses: a stranger's, for root.
    static const QByteArray refusedRequest;
    // The test's columns "addresses" and "perAddress", and rows of crowds
    // that come back as soon as closed (see startReconnecting): from one
    // address and from many.
    static void addReconnectingRows();

    // The count of loopback addresses (in host order) from 127.0.0.1 on,
    // the first few left out.
    static std::vector<quint32> addresses(int count, int leftOut);

    // That many connections from each address, one address after the other
    // in each round; false when one could not connect or send.
    bool gather(const std::vector<quint32>& addresses, int perAddress);
    // True when every gathered connection was granted its request.
    bool granted();
    // Starts the one that leaves and comes back, after each pause.
    void startReturning(const std::vector<quint32>& addresses,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(5));
    // Starts that many connections from each address, each of which comes
    // back as soon as the daemon has closed it.
    void startReconnecting(const std::vector<quint32>& addresses, int perAddress);
    // How often the daemon closed one of those so far.
    int closedByDaemon() const { return m_ClosedByDaemon; }

    // An error channel for the crowd to name, on a reserved port of every
    // address: one that takes the daemon's connections and never accepts
    // them (the first few are made, the rest wait until the daemon gives
    // up), or one that refuses them.
    class Channel
    {
    public:
        enum class Kind { Taken, Refused };
        explicit Channel(Kind kind);
        ~Channel();
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

        // The first string naming it, with its NUL; empty when it could not
        // be made.
        QByteArray named() const;

    private:
        int m_Socket = -1;
        int m_Port = 0;
    };

private:
    bool join(std::deque<std::unique_ptr<RshPeer>>& peers, quint32 address) const;

    int m_Port;
    QByteArray m_Said;
    std::deque<std::unique_ptr<RshPeer>> m_Peers;
    std::atomic<bool> m_Done = false;
    std::atomic<int> m_ClosedByDaemon = 0;
    std::thread m_Returning;
    std::thread m_Reconnecting;
};
