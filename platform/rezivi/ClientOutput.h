#pragma once
// The terminal's output on its way to the client, on standard output. It is
// never waited for: the link and the window go on while the client does not
// take it (while a box of the client's is open). What the client has not
// taken yet is kept up to a bound; past it the terminal is to be left
// unread until roomMade, so that the terminal's program, and the server
// behind it, wait in turn instead of their output piling up here or in the
// client.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace rezivi {

class ClientOutput : public QObject
{
    Q_OBJECT
public:
    // Bytes kept for the client from which on the terminal is not read.
    static constexpr qsizetype pendingLimit = 64 * 1024;

    // Writes without waiting when standard output is a pipe or a socket (a
    // terminal program run by hand from a shell writes to its terminal).
    ClientOutput();
    ~ClientOutput() override;

    // Queues the bytes and writes what the client takes now; false once the
    // client is gone.
    bool write(const QByteArray& bytes);
    bool hasRoom() const { return m_Pending.size() < pendingLimit; }
    // Everything was handed to the client.
    bool isFlushed() const { return m_Pending.isEmpty(); }

Q_SIGNALS:
    // The client took enough: the terminal may be read again.
    void roomMade();
    // Nobody reads any more: the client is gone.
    void clientGone();
    // What was kept has all been handed to the client.
    void flushed();

private:
    void writePending();

    QByteArray m_Pending;
    std::unique_ptr<QSocketNotifier> m_Notifier;
    bool m_Gone = false;
};

} // namespace rezivi
