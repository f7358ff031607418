#pragma once
// The client's own HTTP/1.x client: a queue of requests on one connection
// kept alive between them, with TLS, an HTTP proxy (tunnelling "https"
// targets with CONNECT on the same connection), Basic authentication with
// the login form on 401 and 407, chunked and counted bodies, and a prompt
// for server certificates that cannot be verified. Signals are emitted from
// the event loop, after the call that queued a request has returned.

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <optional>

#include "core/net/FHttpHeader.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/HttpResponseReader.h"

class QSslSocket;
struct LoginResult;

class FHttp : public QObject
{
    Q_OBJECT
public:
    enum State { Unconnected = 0, Connecting = 2, Sending = 3, Reading = 4, Connected = 5, Closing = 6 };
    enum Error {
        NoError = 0,
        UnknownError = 1,
        HostNotFound = 2,
        ConnectionRefused = 3,
        UnexpectedClose = 4,
        InvalidResponseHeader = 5,
        WrongContentLength = 6,
        Aborted = 7,
        CertificateRefused = 8,
        // The server kept the client waiting too long.
        TimedOut = 9,
    };
    // The longest body of an answer unless the settings say otherwise, and
    // the setting that may.
    static constexpr quint64 defaultBodyLimit = 64 * 1024 * 1024;
    static QString bodyLimitKey();
    // The setting's limit (the default when it is missing or no positive number).
    static quint64 configuredBodyLimit();
    // How long the server may keep the client waiting without a sign (to
    // connect, for a handshake, to take the request, between bytes of the
    // answer), unless the setting (in seconds) says otherwise; an answer may
    // take five times as long in all from its first byte.
    static constexpr int defaultTimeout = 60 * 1000;
    static constexpr int answerTimeFactor = 5;
    static QString timeoutKey();
    // The setting's time in milliseconds (the default when it is missing or
    // no positive number of seconds up to a day).
    static int configuredTimeout();

    // Where requests go: host and port are connected to (the proxy's when
    // there is one); the server host is the one whose credentials, login and
    // certificate apply.
    struct Target
    {
        QString host;
        quint16 port = 80;
        bool tls = false;
        QString serverHost;
        QString proxyHost;
    };
    struct Login
    {
        QString user;
        // Offered at the server's first login (a password given in the URL).
        QString password;
        // Stored server credentials are not sent until the server asked once.
        bool suppressCredentials = false;
        bool mayRememberPassword = false;
    };

    FHttp(const Target& target, const Login& login, QObject* parent = nullptr);
    ~FHttp() override;

    // Queues a request; its identifier comes back at once, everything else
    // from the event loop.
    int request(const FHttpRequestHeader& header, const QByteArray& body = QByteArray());

    qint64 readBlock(char* data, quint64 maxLength);
    QByteArray readAll();
    qint64 bytesAvailable() const { return m_Received.size(); }
    // The header of the request being carried out; empty when none.
    FHttpRequestHeader currentRequest() const;
    Error error() const { return m_Error; }
    // The last request failed because the user cancelled its login form.
    bool loginCancelled() const { return m_LoginCancelled; }
    QString errorString() const { return m_ErrorText; }
    State state() const { return m_State; }
    // Keeps the current request and drops the others.
    void clearPendingRequests();
    // A body longer than this fails its request (at most the configured limit).
    void setBodyLimit(quint64 limit);
    quint64 bodyLimit() const { return m_BodyLimit; }
    // While set, the server may keep a request that it has taken whole
    // waiting for its answer as long as it likes (a poll that is answered
    // when there is something to say); once the answer begins, it is timed.
    void setAnswerMayBeHeld(bool held) { m_AnswerMayBeHeld = held; }
    // Bytes of requests not yet taken by the connection: those queued and
    // what the socket still holds.
    qint64 bytesToWrite() const;

Q_SIGNALS:
    void responseHeaderReceived(const FHttpResponseHeader& response);
    void readyRead(const FHttpResponseHeader& response);
    void requestFinished(int id, bool error);
    void done(bool error);
    // The connection took bytes of a request.
    void bytesWritten();

public Q_SLOTS:
    void abort();

private Q_SLOTS:
    void startNextRequest();
    void slotReadyRead();
    void slotConnected();
    void slotEncrypted();
    void slotError(QAbstractSocket::SocketError socketError);
    void slotClosed();
    void checkCertError(const QList<QSslError>& errors);
    void idleTimeout();
    void silenceTimeout();
    void answerTimeout();

private:
    struct Request
    {
        int id = 0;
        FHttpRequestHeader header;
        QByteArray body;
        // Already sent again after a kept-alive connection closed unanswered.
        bool resent = false;
    };

    static int nextId();
    bool needsTunnel(const FHttpRequestHeader& header) const;
    bool isTunnelOpen() const;
    Request tunnelRequest(const FHttpRequestHeader& header) const;
    bool carriesLogin(bool proxy, const FHttpRequestHeader& header) const;
    void addCredentials(FHttpRequestHeader& header) const;
    HttpOrigin serverOrigin(const FHttpRequestHeader& header) const;
    HttpOrigin proxyOrigin() const;
    void sendRequest();
    void writeRequest();
    void startReading();
    bool takeResponseHeader();
    void readBody();
    void readFailed();
    void responseComplete();
    void errorStatus();
    void authenticate(bool proxy);
    void loginAnswered(bool proxy, const LoginResult& login);
    void answerCertificate(bool accepted, const QSslCertificate& certificate);
    // The server shows a sign of life: the wait for the next starts anew.
    void awaitPeer();
    void stopWaiting();
    void timedOut(const QString& text);
    bool mayResend() const;
    void resend();
    void closeConnection();
    void finishSuccess();
    void finishWithError(Error error, const QString& text);
    void finishRequest(int id, Error error, const QString& text);

    Target m_Target;
    Login m_Login;
    QSslSocket* m_Socket;
    QTimer m_IdleTimer;
    // The server's silence, and the time its answer takes in all.
    QTimer m_SilenceTimer;
    QTimer m_AnswerTimer;
    int m_Timeout;
    bool m_AnswerMayBeHeld = false;
    QList<Request> m_Pending;
    // The first pending request has been started.
    bool m_Started = false;
    // The request that waits for the login form: nothing else starts meanwhile.
    std::optional<Request> m_Held;
    // The user names of the server's and of the proxy's credentials.
    QString m_ServerUser;
    QString m_ProxyUser;
    // A server reached without a proxy asked for a proxy login: what the
    // user gave goes to it from then on.
    bool m_ProxyLoginAsked = false;
    bool m_Encrypting = false;
    // The current request went on a connection kept alive from an earlier one.
    bool m_Reused = false;
    // The bytes that came with the close are being read.
    bool m_Draining = false;
    State m_State = Unconnected;
    Error m_Error = NoError;
    bool m_LoginCancelled = false;
    QString m_ErrorText;
    FHttpRequestHeader m_Current;
    QByteArray m_Body;
    // The response being read.
    HttpResponseReader m_Reader;
    quint64 m_BodyLimit;
    QByteArray m_Received;
};
