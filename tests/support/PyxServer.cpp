/*
 * Answers each request the loopback server passes to take according to its path. The first-GET
 * path gets the version, the next task identifier and at most one queued answer of that task. Task
 * paths split into GETs, parked until an answer is queued, and POSTs, recorded and answered from
 * their own queue. Other paths get a registered file or 404. Held GETs and queued answers meet in
 * answerHeld in arrival order, and replies close the connection when the request asked for that.
 */
#include "tests/support/PyxServer.h"

#include <QTcpSocket>
#include <QTest>
#include <QUrl>

namespace {
const QString firstPath = QStringLiteral("/ja/r/");
const QString taskPath = QStringLiteral("/ja/sua/");
} // namespace

PyxServer::PyxServer(const QString& version)
    : m_Version(version)
{}

QByteArray PyxServer::dataLine(const QByteArray& bytes)
{
    QByteArray line;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII except the backslash passes as it is; every other byte becomes three
        // octal digits, so a newline is \012 and a backslash \134.
        if (byte >= 0x20 && byte < 0x7F && c != '\\')
            line.append(c);
        else
            line.append('\\').append(QByteArray::number(byte, 8).rightJustified(3, '0'));
    }
    return line;
}

QByteArray PyxServer::formData(const QByteArray& body)
{
    // "DAT=a+b%21" gives "a b!"; plus signs become spaces before percent-decoding, so an encoded
    // %2B stays a plus.
    if (!body.startsWith("DAT="))
        return body;
    QByteArray encoded = body.mid(4);
    encoded.replace('+', ' ');
    return QByteArray::fromPercentEncoding(encoded);
}

void PyxServer::answer(const QString& task, const QByteArray& controlLines, const QByteArray& data)
{
    QByteArray body;
    // With no control lines and a null data array the queued answer is an empty body; an empty but
    // non-null array still adds an empty data line.
    if (!controlLines.isEmpty() || !data.isNull())
        body = "##VERSION=" + m_Version.toLatin1() + '\n' + controlLines
               + (data.isNull() ? QByteArray() : dataLine(data) + '\n');
    m_Answers[task].append(body);
    answerHeld(task);
}

void PyxServer::answerPost(const QString& task, const QByteArray& body)
{
    m_PostAnswers[task].append(body);
}

bool PyxServer::waitForPosts(const QString& task, int count, int timeout) const
{
    return QTest::qWaitFor([this, &task, count] { return m_Posts.value(task).size() >= count; }, timeout);
}

bool PyxServer::waitForRequests(int count, int timeout) const
{
    return QTest::qWaitFor([this, count] { return m_Requests.size() >= count; }, timeout);
}

int PyxServer::heldGets(const QString& task) const
{
    int count = 0;
    for (const Held& held : m_Held.value(task))
        count += held.socket ? 1 : 0;
    return count;
}

bool PyxServer::waitForHeldGet(const QString& task, int timeout) const
{
    return QTest::qWaitFor([this, &task] { return heldGets(task) > 0; }, timeout);
}

void PyxServer::take(QTcpSocket* socket, const QByteArray& raw)
{
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Request request;
    request.method = QString::fromLatin1(requestLine.value(0));
    const QString target = QString::fromLatin1(requestLine.value(1));
    request.path = target.section(QLatin1Char('?'), 0, 0);
    request.query = target.section(QLatin1Char('?'), 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(QString::fromLatin1(lines.at(i).left(colon).trimmed().toLower()),
                                   QString::fromLatin1(lines.at(i).mid(colon + 1).trimmed()));
    }
    request.body = raw.mid(headerEnd + 4);
    request.connection = connectionNumber(socket);
    if (m_Recording)
        m_Requests.append(request);
    const QString connection = request.headers.value(QStringLiteral("connection")).toLower();
    // The connection closes after the reply on "Connection: close", or on HTTP/1.0 unless
    // keep-alive was asked for.
    const bool close = connection == QLatin1String("close")
                       || (requestLine.value(2) == "HTTP/1.0" && !connection.contains(QLatin1String("keep-alive")));

    // The first GET is answered at once and never held: it takes its identifier from m_NextTask
    // and dequeues at most one answer for that task.
    if (const qsizetype first = request.path.indexOf(firstPath); first >= 0) {
        const QString task = m_NextTask;
        const QByteArray queued = m_Answers[task].isEmpty() ? QByteArray() : m_Answers[task].takeFirst();
        reply(socket, "##VERSION=" + m_Version.toLatin1() + "\n##ID=" + task.toLatin1() + '\n' + queued, close);
        return;
    }
    const qsizetype at = request.path.indexOf(taskPath);
    if (at < 0) {
        if (m_Chunked.contains(request.path))
            replyChunked(socket, m_Files.value(request.path), close);
        else if (m_Files.contains(request.path))
            reply(socket, m_Files.value(request.path), close);
        else
            reply(socket, "not found", close, "404 Not Found");
        return;
    }
    const QStringList parts = request.path.mid(at + taskPath.size()).split(QLatin1Char('/'));
    // The identifiers as the server gave them: their path segments decoded.
    const QString task = QUrl::fromPercentEncoding(parts.value(0).toLatin1()) + QLatin1Char('.')
                         + QUrl::fromPercentEncoding(parts.value(1).toLatin1());
    if (request.method == QLatin1String("POST")) {
        // While recording, a POST is kept even when it is held, so waitForPosts counts it before
        // it has a reply.
        if (m_Recording)
            m_Posts[task].append({parts.value(2).toInt(), formData(request.body), request.body});
        if (m_PostsHeld.contains(task))
            m_HeldPosts[task].append({socket, close});
        else
            answerPostNow(task, socket, close);
        return;
    }
    // A GET waits behind the task's earlier held ones; answerHeld replies to it only once an
    // answer is queued.
    m_Held[task].append({socket, close});
    answerHeld(task);
}

void PyxServer::answerPostNow(const QString& task, QTcpSocket* socket, bool close)
{
    reply(socket, m_PostAnswers[task].isEmpty() ? QByteArray() : m_PostAnswers[task].takeFirst(), close);
    // The echoed data is queued after the POST's own reply and goes out on the task's held GET, or
    // on its next one.
    if (m_Echo.contains(task))
        send(task, m_Echo.value(task));
}

void PyxServer::releasePosts(const QString& task)
{
    m_PostsHeld.remove(task);
    // Held POSTs are answered in arrival order; those whose socket is gone are dropped without
    // using up an answer.
    for (const Held& held : m_HeldPosts.take(task))
        if (held.socket)
            answerPostNow(task, held.socket, held.close);
}

void PyxServer::answerHeld(const QString& task)
{
    QList<Held>& held = m_Held[task];
    QList<QByteArray>& answers = m_Answers[task];
    // The oldest held GET and the oldest answer pair up until either list runs out; a held GET
    // whose socket is gone is removed, and the answer stays for the next one.
    while (!held.isEmpty() && !answers.isEmpty()) {
        const Held next = held.takeFirst();
        if (next.socket)
            reply(next.socket, answers.takeFirst(), next.close);
    }
}

QStringList PyxServer::paths() const
{
    QStringList list;
    for (const Request& request : m_Requests)
        list.append(request.path);
    return list;
}

void PyxServer::replyChunked(QTcpSocket* socket, const QByteArray& body, bool close)
{
    constexpr qsizetype chunk = 64 * 1024;
    QByteArray response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
    if (close)
        response += "Connection: close\r\n";
    response += "\r\n";
    // Pieces of 64 KiB, each preceded by its size in hex: a 100 KiB body goes as chunks of 10000
    // and 9000, then the zero-size chunk that ends it.
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray piece = body.mid(at, chunk);
        response += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    socket->write(response + "0\r\n\r\n");
    socket->flush();
    if (close)
        socket->disconnectFromHost();
}

void PyxServer::reply(QTcpSocket* socket, const QByteArray& body, bool close, const QByteArray& status)
{
    QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n";
    if (close)
        response += "Connection: close\r\n";
    socket->write(response + "\r\n" + body);
    socket->flush();
    if (close)
        socket->disconnectFromHost();
}
