#pragma once
// The boxes that peers can cause (network and zlib errors, the "New
// connection" prompt, a server's login and certificate) wait here and open one at a time from the event loop,
// never inside another box's modal loop: a crowd of bad or silent peers
// then queues boxes instead of nesting them until the stack runs out. The
// queue is bounded; a box beyond it is refused.
//
// The queue also keeps receive paths apart: while one connection's receive
// path runs (and may hold a box of its own, such as the version prompt),
// no other connection's receive path starts; it resumes once that ended.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "core/monitor/Prompter.h"

class PromptQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int capacity = 16;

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
    // context is gone by then. False when the queue is full: nothing is shown.
    bool ask(const Box& box, QObject* context, Answered answered);
    // A box with one OK button.
    bool inform(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text);
    // Queues a dialog of the client (a login, a box with a table): show runs
    // it modally in its turn and returns its result, which answered gets.
    bool run(QObject* context, std::function<int()> show, Answered answered);
    int pending() const { return int(m_Boxes.size()); }

    // Held while a connection's receive path runs.
    class ReceiveScope
    {
    public:
        ReceiveScope();
        ~ReceiveScope();
        ReceiveScope(const ReceiveScope&) = delete;
        ReceiveScope& operator=(const ReceiveScope&) = delete;
    };
    // False while a receive path runs: resume is then called from the event
    // loop once none runs any more (unless the receiver is gone).
    bool mayReceive(QObject* receiver, std::function<void()> resume);

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    struct Queued
    {
        Box box;
        // Set for a dialog of the client: shown instead of the box.
        std::function<int()> show;
        QPointer<QObject> context;
        bool hasContext = false;
        Answered answered;
    };

    bool enqueue(Queued queued);
    void scheduleNext();
    void showNext();
    void receiveEnded();

    QList<Queued> m_Boxes;
    QList<Waiting> m_Resumes;
    bool m_Showing = false;
    bool m_Scheduled = false;
    int m_Receiving = 0;
};
