/*
 * Hands out queued answers one per request, oldest first, and keeps every request even when no
 * answer is queued; with no answer queued, nothing is written.
 */
#include "tests/support/ScriptedHttpPeer.h"

#include <QTcpSocket>
#include <QTest>

void ScriptedHttpPeer::answer(const QByteArray& bytes, After after)
{
    m_Answers.append({bytes, after});
}

bool ScriptedHttpPeer::waitForRequests(int count, int timeout) const
{
    return QTest::qWaitFor([this, count] { return m_Requests.size() >= count; }, timeout);
}

void ScriptedHttpPeer::take(QTcpSocket* socket, const QByteArray& request)
{
    m_Requests.append(request);
    if (m_Answers.isEmpty())
        return;
    const Answer answer = m_Answers.takeFirst();
    socket->write(answer.bytes);
    // Qt's disconnectFromHost closes only once the written bytes have gone out.
    if (answer.after == After::Close)
        socket->disconnectFromHost();
}
