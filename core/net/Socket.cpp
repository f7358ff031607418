#include "core/net/Socket.h"

#include <sys/ioctl.h>

#include "core/monitor/PromptQueue.h"
#include "core/net/Controller.h"
#include "core/net/ReadAheadRoom.h"
#include "platform/UrgentData.h"

namespace {
// Bytes held for the controller between two reads. Until a connection is
// accepted, and while another connection's receive path runs, nothing is
// read: the peer then waits on this much instead of filling memory.
constexpr qint64 readBufferLimit = 1024 * 1024;
// Answers owed to a peer that does not read them: past this much, nothing
// more of it runs until it took some, so that it cannot fill the client's
// memory with answers it never collects.
constexpr qint64 writeBacklogLimit = 1024 * 1024;
// Meanwhile what it sends is read ahead, up to as much as its longest
// command: a runtime that writes a whole batch before it reads its answers
// gets to its reading. Past this much it waits until it took some answers;
// while the room all peers share is full, until some is given back.
constexpr qint64 readAheadLimit = Controller::maxCommandSize;
} // namespace

Socket::Socket(qintptr descriptor)
{
    m_Socket.setReadBufferSize(readBufferLimit);
    m_StallTimer.setSingleShot(true);
    m_StallTimer.setInterval(defaultStallTimeout);
    connect(&m_StallTimer, &QTimer::timeout, this, &Socket::stalled);
    if (descriptor != -1)
        m_Socket.setSocketDescriptor(descriptor);
}

Socket::~Socket()
{
    dropReadAhead();
    m_Socket.disconnect(this);
    m_Socket.abort();
}

void Socket::setController(Controller* controller)
{
    m_Controller = controller;
    connect(&m_Socket, &QTcpSocket::readyRead, this, &Socket::readyRead, Qt::UniqueConnection);
    connect(&m_Socket, &QTcpSocket::disconnected, this, &Socket::endOfConnection, Qt::UniqueConnection);
    connect(&m_Socket, &QTcpSocket::bytesWritten, this, &Socket::answersTaken, Qt::UniqueConnection);
    if (m_Socket.bytesAvailable() > 0)
        readyRead();
}

QString Socket::peerAddressText() const
{
    QHostAddress address = m_Socket.peerAddress();
    // An IPv4 peer on a dual-stack socket is shown in its IPv4 form.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    return address.toString();
}

void Socket::sendUrgentByte()
{
    m_Socket.flush();
    platform::sendUrgentByte(m_Socket.socketDescriptor(), 0);
}

qint64 Socket::write(const char* data, qint64 length)
{
    const qint64 written = m_Socket.write(data, length);
    if (written == length)
        m_Socket.flush();
    if (isBackedUp())
        startStallClock();
    return written;
}

void Socket::closeConnection()
{
    m_Socket.close();
}

void Socket::dropPeer()
{
    m_StallTimer.stop();
    dropReadAhead();
    m_Socket.abort();
}

qint64 Socket::bytesInSystem() const
{
    int count = 0;
    const qintptr descriptor = m_Socket.socketDescriptor();
    if (descriptor < 0 || ::ioctl(int(descriptor), FIONREAD, &count) != 0)
        return 0;
    return count;
}

void Socket::readWaiting()
{
    // Qt takes bytes from the system only when the event loop says some came.
    if (m_Controller && bytesInSystem() > 0)
        m_Socket.waitForReadyRead(0);
}

void Socket::readyRead()
{
    // Input held for a box stays unread: the controller reads again once it is answered.
    if (!m_Controller || m_Controller->isInputHeld()
        || !PromptQueue::instance().mayReceive(this, [this] { readyRead(); }))
        return;
    PromptQueue::ReceiveScope receiving(m_Controller);
    // Bytes that arrive while the controller works raise no second signal.
    while (m_Controller && !m_Controller->isClosed() && !m_Controller->isInputHeld()) {
        if (isBackedUp()) {
            readAhead();
            return;
        }
        const QByteArray bytes = nextInput();
        if (bytes.isEmpty())
            return;
        m_Controller->receiveData(bytes.constData(), bytes.size());
    }
}

void Socket::readAhead()
{
    ReadAheadRoom& room = ReadAheadRoom::instance();
    for (;;) {
        const qint64 granted = qMin(qMin(m_Socket.bytesAvailable(), readAheadLimit - m_ReadAheadSize), room.free());
        if (granted <= 0)
            break;
        // What Qt holds is taken whole through readAll, which has Qt read from the system again.
        QByteArray bytes = granted < m_Socket.bytesAvailable() ? m_Socket.read(granted) : m_Socket.readAll();
        if (bytes.isEmpty())
            break;
        room.take(this, bytes.size());
        m_ReadAheadSize += bytes.size();
        m_ReadAhead.append(std::move(bytes));
    }
    // Below its own bound, the room is full: it waits for room, and the room says whether its clock waits
    // too. At its bound, or with nothing more to read, its clock runs.
    m_WaitingForRoom = m_Socket.bytesAvailable() > 0 && m_ReadAheadSize < readAheadLimit;
    if (m_WaitingForRoom) {
        room.waitForRoom(this);
        return;
    }
    room.stopWaiting(this);
    holdStallClock(false);
}

QByteArray Socket::nextInput()
{
    if (m_ReadAhead.isEmpty())
        return m_Socket.readAll();
    const QByteArray bytes = m_ReadAhead.takeFirst();
    m_ReadAheadSize -= bytes.size();
    ReadAheadRoom::instance().giveBack(this, bytes.size());
    return bytes;
}

void Socket::dropReadAhead()
{
    m_ReadAhead.clear();
    m_WaitingForRoom = false;
    m_ClockHeld = false;
    ReadAheadRoom::instance().stopWaiting(this);
    ReadAheadRoom::instance().giveBack(this, std::exchange(m_ReadAheadSize, 0));
}

bool Socket::isBackedUp()
{
    m_BackedUp = m_Socket.bytesToWrite() > writeBacklogLimit;
    return m_BackedUp;
}

void Socket::startStallClock()
{
    if (!m_ClockHeld && !m_StallTimer.isActive())
        m_StallTimer.start();
}

void Socket::holdStallClock(bool held)
{
    m_ClockHeld = held;
    if (held)
        m_StallTimer.stop();
    else if (isBackedUp())
        startStallClock();
}

void Socket::answersTaken()
{
    const bool wasBackedUp = m_BackedUp;
    if (isBackedUp()) {
        // It took some: a peer that is slow, not one that is gone.
        if (!m_ClockHeld)
            m_StallTimer.start();
        return;
    }
    m_StallTimer.stop();
    m_ClockHeld = false;
    if (std::exchange(m_WaitingForRoom, false))
        ReadAheadRoom::instance().stopWaiting(this);
    // From the event loop: answers are taken inside writes too.
    if (wasBackedUp)
        QTimer::singleShot(0, this, &Socket::readyRead);
}

void Socket::stalled()
{
    if (m_Controller && !m_Controller->isClosed() && isBackedUp())
        m_Controller->stopStalled(m_StallTimer.interval() / 1000);
}

void Socket::endOfConnection()
{
    if (m_Controller && !m_Controller->isClosed())
        m_Controller->closeConnection();
}
