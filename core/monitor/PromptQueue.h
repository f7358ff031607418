#pragma once
// The boxes that peers, hand-overs and transfers raise (network and zlib
// errors, the "New connection" and version prompts, refused containers,
// unknown shortcuts) open one at a time from the event loop, never inside
// another box's modal loop: each waits while any box of the client is open.
// A repeat of a box that is open or waiting is not shown again: it takes
// that box's answer, so a peer that connects a thousand times raises one
// box. The boxes waiting are bounded for each owner: the connection whose
// commands run when the box is raised, else the one who waits for its
// answer, else the client itself. A box beyond its owner's budget is
// refused; other owners' boxes are not.
//
// The queue also keeps receive paths apart: while one connection's receive
// path runs, no other connection's receive path starts and no queued box
// opens; both resume once it ended. A receive path never holds a box or a
// dialog itself (a front call's dialog waits its turn here like a box), so
// the others wait no longer than one command: never one peer at a time.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/monitor/Prompter.h"

class PromptQueue : public QObject
{
    Q_OBJECT
public:
    // Different boxes of one owner waiting at most.
    static constexpr int capacity = 16;
    // Askers waiting for the answer of one box at most (each may hold a
    // connection that waits to be accepted).
    static constexpr int maxAskers = 4096;

    struct Box
    {
        QPointer<QWidget> parent;
        Prompter::Icon icon = Prompter::Warning;
        QString caption;
        QString text;
        QStringList buttons;
        int defaultButton = 0;
        int escapeButton = 0;
    };
    using Answered = std::function<void(int button)>;

    static PromptQueue& instance();

    // Queues the box; answered runs with the chosen button unless the
    // context is gone by then. A box like one open or waiting (same icon,
    // caption, text and buttons) joins it. False when the queue is full:
    // nothing is shown and answered never runs.
    bool ask(const Box& box, QObject* context, Answered answered);
    // A box with one OK button.
    bool inform(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text);
    // Runs a modal dialog of the client in its turn, as a box: a dialog of
    // the same key open or waiting is not run again.
    bool runDialog(const QString& key, QObject* context, std::function<void()> run);
    // Queues a dialog of the client (a login, a box with a table): show runs
    // it modally in its turn and returns its result, which answered gets.
    // Each call is its own dialog: two logins never fold into one.
    bool run(QObject* context, std::function<int()> show, Answered answered);
    // Boxes waiting, not counting the one open.
    int pending() const { return int(m_Boxes.size()); }

    // Called by the prompter when its last open box closed.
    void boxesClosed();

    // Held while a connection's receive path runs: the boxes raised meanwhile are the receiver's.
    class ReceiveScope
    {
    public:
        explicit ReceiveScope(const QObject* receiver);
        ~ReceiveScope();
        ReceiveScope(const ReceiveScope&) = delete;
        ReceiveScope& operator=(const ReceiveScope&) = delete;

    private:
        const QObject* m_Outer;
    };
    // False while a receive path runs: resume is then called from the event
    // loop once none runs any more (unless the receiver is gone).
    bool mayReceive(QObject* receiver, std::function<void()> resume);

Q_SIGNALS:
    // No box of the client is open any more: others that wait for their turn may open.
    void allBoxesClosed();

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    // One who waits for a box's answer.
    struct Asker
    {
        QPointer<QObject> context;
        bool hasContext = false;
        Answered answered;

        bool isGone() const { return hasContext && !context; }
    };
    // A box or dialog with everyone who waits for it.
    struct Queued
    {
        QString key;
        std::function<int()> show;
        QList<Asker> askers;
        // Whose budget the box counts against; only compared, never used. Once that owner is gone
        // the box counts against no one: a later connection may be given the same address.
        QPointer<const QObject> owner;
        bool ownedByClient = false;
    };

    bool enqueue(const QString& key, std::function<int()> show, QObject* context, Answered answered);
    Queued* findQueued(const QString& key);
    qsizetype waitingOf(const QObject* owner) const;
    void scheduleNext();
    void showNext();
    void receiveEnded();

    QList<Queued> m_Boxes;
    // The box whose loop runs now; repeats of it join its askers.
    std::unique_ptr<Queued> m_Open;
    // Numbers the dialogs queued by run(), so that each is one of its own.
    quint64 m_RunSerial = 0;
    QList<Waiting> m_Resumes;
    bool m_Scheduled = false;
    int m_Receiving = 0;
    const QObject* m_Receiver = nullptr;
};
