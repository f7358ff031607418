#pragma once
// A stand-in for the application server: HTTP/1.1 on loopback with
// connections kept alive, the first GET of an application, polling GETs held
// open until the test gives the task something to answer, and posted events
// recorded decoded.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "tests/support/LoopbackHttpServer.h"

class PyxServer : public LoopbackHttpServer
{
    Q_OBJECT
public:
    struct Request
    {
        QString method;
        // Without the query.
        QString path;
        QString query;
        QMap<QString, QString> headers; // names in lower case
        QByteArray body;
        int connection = 0;
    };
    struct Post
    {
        int sequence = 0;
        // The form-decoded bytes of "DAT=", or the body as it came.
        QByteArray data;
        QByteArray body;
    };

    explicit PyxServer(const QString& version = QStringLiteral("1.32.1"));
    void setVersion(const QString& version) { m_Version = version; }
    // Whether requests and posts are kept (they are unless switched off).
    void setRecording(bool recording) { m_Recording = recording; }
    // The task that the first GET of the next application gets ("##ID=").
    void setNextTask(const QString& task) { m_NextTask = task; }

    // The task's next GET is answered with the control lines and, when
    // given, one data line carrying the bytes.
    void answer(const QString& task, const QByteArray& controlLines, const QByteArray& data = QByteArray());
    // The runtime's text for the task, on its next GET.
    void send(const QString& task, const QByteArray& data) { answer(task, QByteArray(), data); }
    // The next answers to the task's POSTs (empty answers otherwise).
    void answerPost(const QString& task, const QByteArray& body);
    // While held, the task's POSTs are recorded and left unanswered (a slow
    // server); letting go answers them, and the later ones at once.
    void holdPosts(const QString& task) { m_PostsHeld.insert(task); }
    void releasePosts(const QString& task);
    // Answers each POST of the task at once with the data on its open GET.
    void echoPostsWith(const QString& task, const QByteArray& data) { m_Echo.insert(task, data); }
    // A file that a GET of the path gets; other paths outside the
    // application's get 404.
    void serveFile(const QString& path, const QByteArray& bytes) { m_Files.insert(path, bytes); }
    // The same, sent in chunks without announcing its length.
    void serveFileChunked(const QString& path, const QByteArray& bytes)
    {
        serveFile(path, bytes);
        m_Chunked.insert(path);
    }

    const QList<Request>& requests() const { return m_Requests; }
    // The paths asked for, in order.
    QStringList paths() const;
    QList<Post> posts(const QString& task) const { return m_Posts.value(task); }
    bool waitForPosts(const QString& task, int count, int timeout = 10000) const;
    bool waitForRequests(int count, int timeout = 10000) const;
    // The GETs of the task that are held open now.
    int heldGets(const QString& task) const;
    bool waitForHeldGet(const QString& task, int timeout = 10000) const;

    // A data line as the server writes it: printable characters as they
    // are, every other byte and the backslash as a three-digit octal escape.
    static QByteArray dataLine(const QByteArray& bytes);
    // "DAT=" and the form-decoding of the rest; the body as it is otherwise.
    static QByteArray formData(const QByteArray& body);

protected:
    void take(QTcpSocket* socket, const QByteArray& raw) override;

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        bool close = false;
    };

    void reply(QTcpSocket* socket, const QByteArray& body, bool close, const QByteArray& status = "200 OK");
    void replyChunked(QTcpSocket* socket, const QByteArray& body, bool close);
    void answerPostNow(const QString& task, QTcpSocket* socket, bool close);
    void answerHeld(const QString& task);
    QByteArray answerBody(const QString& task);

    QString m_Version;
    bool m_Recording = true;
    QString m_NextTask = QStringLiteral("10.20");
    QList<Request> m_Requests;
    QHash<QString, QList<QByteArray>> m_Answers;
    QHash<QString, QList<QByteArray>> m_PostAnswers;
    QHash<QString, QList<Held>> m_Held;
    QSet<QString> m_PostsHeld;
    QHash<QString, QList<Held>> m_HeldPosts;
    QHash<QString, QList<Post>> m_Posts;
    QHash<QString, QByteArray> m_Echo;
    QHash<QString, QByteArray> m_Files;
    QSet<QString> m_Chunked;
};
