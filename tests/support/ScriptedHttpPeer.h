#pragma once
// An HTTP server on loopback that answers each request with scripted bytes,
// exactly as given, and keeps every request it received.

#include <QByteArray>
#include <QList>

#include "tests/support/LoopbackHttpServer.h"

class ScriptedHttpPeer : public LoopbackHttpServer
{
    Q_OBJECT
public:
    enum class After { KeepOpen, Close };

    // The next request is answered with these bytes.
    void answer(const QByteArray& bytes, After after = After::KeepOpen);
    // Requests as received (header and body), oldest first.
    const QList<QByteArray>& requests() const { return m_Requests; }
    bool waitForRequests(int count, int timeout = 10000) const;

protected:
    void take(QTcpSocket* socket, const QByteArray& request) override;

private:
    struct Answer
    {
        QByteArray bytes;
        After after = After::KeepOpen;
    };

    QList<Answer> m_Answers;
    QList<QByteArray> m_Requests;
};
