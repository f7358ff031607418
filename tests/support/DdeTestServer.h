#pragma once
// A DDE server for the tests of the DDE front calls, speaking the local
// socket wire of modules/ddebridge/wire.md, written from that description
// alone. It serves one service and its topics, records every execute and
// poke, answers requests by script, and can take a conversation only on the
// nth attempt, never answer the opening of one, refuse, answer late or die
// in the middle of a conversation. It can also listen as another user.
// It runs in a thread of its own: a front call holds the thread that makes
// it while it waits for the answer.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <sys/types.h>

class DdeTestServerWorker;

class DdeTestServer
{
public:
    // How transactions are answered.
    enum class Reply {
        Answer, // done, or the scripted data of a request (refused without one)
        Refuse, // not processed
        Stall,  // answered as Answer, but only after the stall time
        Die,    // the connection is closed without an answer
        Flood,  // answers of other transactions, without end, and never this one
    };

    struct Transaction
    {
        QByteArray topic;
        char kind = 0; // 'E' execute, 'P' poke, 'R' request
        QByteArray item;
        QByteArray data; // the command or the poked value
        bool operator==(const Transaction&) const = default;
    };

    // What the worker thread and the test share, under the mutex.
    struct State
    {
        mutable QMutex mutex;
        QByteArray service;
        QList<QByteArray> topics;
        int acceptFromAttempt = 1;
        bool answerConnects = true;
        int connectAttempts = 0;
        Reply reply = Reply::Answer;
        int stallTime = 1500;
        QHash<QByteArray, QByteArray> data;
        QList<Transaction> transactions;
        QList<QByteArray> openTopics;
        int lateAnswers = 0;
    };

    DdeTestServer(const QByteArray& service, const QList<QByteArray>& topics);
    ~DdeTestServer();
    DdeTestServer(const DdeTestServer&) = delete;
    DdeTestServer& operator=(const DdeTestServer&) = delete;

    // Listens on the service's socket; false when that failed.
    bool listen();
    // Listens on the service's socket as the user and group: the socket is
    // bound here, and set listening by a child process that took that user,
    // so that a client sees that user at the other end.
    bool listenAs(uid_t user, gid_t group);

    // Conversations are refused until this attempt (1 takes the first).
    void acceptFromAttempt(int attempt);
    // Off: conversations are counted but never taken nor refused.
    void answerConnects(bool answer);
    void setReply(Reply reply);
    void setStallTime(int milliseconds);
    // The answer to requests of the item.
    void setData(const QByteArray& item, const QByteArray& data);

    QList<Transaction> transactions() const;
    int connectAttempts() const;
    // How many stalled answers have been written since.
    int lateAnswers() const;
    // The topics of the conversations open now, in the order they opened.
    QList<QByteArray> openTopics() const;

    // Where servers listen, and the socket of a service there.
    static QString directory();
    static QString socketPath(const QByteArray& service);

private:
    State m_State;
    QThread m_Thread;
    DdeTestServerWorker* m_Worker = nullptr;
};
