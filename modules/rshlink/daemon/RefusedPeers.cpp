#include "modules/rshlink/daemon/RefusedPeers.h"

#include <sys/socket.h>
#include <unistd.h>

RefusedPeers::RefusedPeers(int pauseMs)
    : m_PauseMs(pauseMs)
{}

RefusedPeers::~RefusedPeers()
{
    for (const Lingering& peer : m_Peers)
        closePeer(peer.descriptor);
}

void RefusedPeers::refuse(int descriptor, const std::string& refusal)
{
    // A new connection's send buffer takes the few bytes at once; a peer
    // that cannot take them gets nothing more. The connection stays open
    // for the pause, as a refused client's thread would keep it.
    [[maybe_unused]] const ssize_t sent = send(descriptor, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    const std::lock_guard lock(m_Mutex);
    if (m_Peers.size() >= mostLingering) {
        closePeer(m_Peers.front().descriptor);
        m_Peers.pop_front();
    }
    m_Peers.push_back({descriptor, deadlineIn(m_PauseMs)});
}

void RefusedPeers::closeExpired()
{
    const std::lock_guard lock(m_Mutex);
    while (!m_Peers.empty() && remainingMs(m_Peers.front().due) == 0) {
        closePeer(m_Peers.front().descriptor);
        m_Peers.pop_front();
    }
}

int RefusedPeers::nextTimeoutMs() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Peers.empty() ? -1 : remainingMs(m_Peers.front().due);
}

void RefusedPeers::closePeer(int descriptor)
{
    // What the peer sent is dropped unread, so that closing sends no reset
    // that could discard the refusal before the peer has read it.
    char piece[4096];
    for (int reads = 0; reads < 16 && recv(descriptor, piece, sizeof piece, MSG_DONTWAIT) > 0; ++reads) {
    }
    close(descriptor);
}
