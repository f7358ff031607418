#pragma once
// One of the monkey's runtime systems: one application at a time, connected to the client over loopback
// through the fake ZRE. It answers what the client sends as a runtime does (each event text with a command that
// takes over the values, rows and focus the client reported) and sends the changes the monkey chooses.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

#include "tests/shell/monkey/MonkeyTree.h"
#include "tests/support/FakeZre.h"

class MonkeyRuntime
{
public:
    // How a connection starts.
    struct Start
    {
        bool encapsulated = false;
        bool compressed = false;
        // A protocol version other than the client's, which makes it ask the user first.
        bool otherVersion = false;
    };

    // The runtime of an application of the kind; the title tells it in the steps.
    MonkeyRuntime(quint16 port, MonkeyTree::Kind kind, const QString& title);
    ~MonkeyRuntime();

    const QString& title() const { return m_Title; }

    // Closes the application there is and connects a new one, with the tree of a new start; false when the
    // client took no connection.
    bool connect(const Start& start);
    // Closes the connection, as a runtime that ends does.
    void disconnect();
    bool isConnected() const;

    MonkeyTree& tree() { return m_Tree; }
    // Sends the orders as one command; nothing when there are none.
    void send(const QStringList& orders);
    // Sends a front call of the "standard" module with STRING parameters.
    void call(const QString& name, const QStringList& parameters);
    // Answers whatever the client sent meanwhile, waiting that long for the first of it.
    void answer(int waitMs = readWaitMs);
    // Removes the menus shown as boxes, pop-ups or dialogs: a modal one holds every dialog of the client back,
    // those of the other applications too, until its runtime removes it.
    void takeBoxesAway();
    // The client answers a front call within the time: true once the answer came. The runtime first takes
    // its boxes away;
    // `nudge` runs every few seconds meanwhile, for the user to close what may hold the answer back (a
    // dialog the monkey left open).
    bool answersFrontCall(int timeoutMs, const std::function<void()>& nudge);
    // The events the client sent for the user's doing (values, rows, focus, actions, keys) so far.
    int userEvents() const { return m_UserEvents; }
    // What the client sent since the last call that the list of steps should say: how it ended an
    // application.
    QStringList takeNotes() { return std::exchange(m_Notes, {}); }

    // How long the runtime waits for the first of what the client sends, each time it looks.
    static constexpr int readWaitMs = 20;

private:
    void answerEvents(const QString& events);

    quint16 m_Port;
    MonkeyTree::Kind m_Kind;
    QString m_Title;
    std::unique_ptr<FakeZre> m_Zre;
    MonkeyTree m_Tree{m_Kind, m_Title};
    int m_Command = 1;
    int m_LastCall = 0;
    int m_UserEvents = 0;
    QStringList m_Notes;
    bool m_FrontCallAnswered = false;
};
