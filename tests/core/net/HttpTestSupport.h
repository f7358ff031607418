/*
 * HttpRecorder connects to an FHttp's signals in its constructor and gathers everything the client
 * reports into one HttpOutcome: the status of each response header, every body chunk, each
 * finished request's id and error flag, and a count of done signals. A test waits on that count
 * with waitForDone. getRequest and loopbackTarget build the request header and target the test
 * hands to the client.
 */
#pragma once
// Running requests of the client's HTTP client in a test and keeping what
// they gave.

#include <QList>
#include <QObject>
#include <QTest>

#include "core/net/FHttp.h"
#include "core/protocol/Names.h"
#include "tests/core/net/LoginTestSupport.h"

// What one client reported, in order.
struct HttpOutcome
{
    QList<int> statuses;
    QByteArray body;
    QList<int> finishedIds;
    QList<bool> finishedErrors;
    int doneCount = 0;
    bool doneError = false;
};

class HttpRecorder : public QObject
{
public:
    explicit HttpRecorder(FHttp& http)
        : m_Http(http)
    {
        connect(&http, &FHttp::responseHeaderReceived, this,
                [this](const FHttpResponseHeader& response) { outcome.statuses.append(response.statusCode()); });
        // Every readyRead drains the client with readAll, so body holds the chunks of all requests
        // of this client joined together.
        connect(&http, &FHttp::readyRead, this, [this] { outcome.body += m_Http.readAll(); });
        connect(&http, &FHttp::requestFinished, this, [this](int id, bool error) {
            outcome.finishedIds.append(id);
            outcome.finishedErrors.append(error);
        });
        connect(&http, &FHttp::done, this, [this](bool error) {
            ++outcome.doneCount;
            // Only the error flag of the latest done is kept.
            outcome.doneError = error;
        });
    }

    // Waits until the client is done with what it was given.
    bool waitForDone(int count = 1, int timeout = 20000)
    {
        // Spins the event loop until doneCount reaches count, or returns false after timeout ms.
        return QTest::qWaitFor([this, count] { return outcome.doneCount >= count; }, timeout);
    }

    HttpOutcome outcome;

private:
    // A reference: the recorder must not outlive the client it was built with, since readyRead
    // reads through it.
    FHttp& m_Http;
};

inline FHttpRequestHeader getRequest(const QString& path, const QString& url, const QString& host)
{
    FHttpRequestHeader header;
    header.setRequest(httpWords::GET, path, url, 1, 1);
    header.setValue(httpWords::host, host);
    // Keep-alive asks the server to leave the connection open for the requests that follow.
    header.setValue(httpWords::Connection, httpWords::keepAlive);
    return header;
}

inline FHttp::Target loopbackTarget(quint16 port, const QString& serverHost = QStringLiteral("127.0.0.1"),
                                    bool tls = false, const QString& proxyHost = QString())
{
    FHttp::Target target;
    // The socket address is always loopback, whatever serverHost names.
    target.host = QStringLiteral("127.0.0.1");
    target.port = port;
    target.tls = tls;
    target.serverHost = serverHost;
    target.proxyHost = proxyHost;
    return target;
}
