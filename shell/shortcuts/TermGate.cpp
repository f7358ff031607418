#include "shell/shortcuts/TermGate.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/monitor/PromptQueue.h"
#include "core/monitor/Prompter.h"

bool TermGate::s_Scheduled = false;
QList<TermGate::Waiting> TermGate::s_Waiting;

bool TermGate::isBoxOpen()
{
    return Prompter::isBoxOpen();
}

bool TermGate::isFree()
{
    return !isBoxOpen() && s_Waiting.isEmpty();
}

void TermGate::whenFree(QObject* context, std::function<void()> run)
{
    if (isFree()) {
        run();
        return;
    }
    // Told once when the last box closes, whoever opened it.
    static const QMetaObject::Connection closed = QObject::connect(
        &PromptQueue::instance(), &PromptQueue::allBoxesClosed, &PromptQueue::instance(), &TermGate::scheduleWaiting);
    Q_UNUSED(closed)
    s_Waiting.append({context, std::move(run)});
    scheduleWaiting();
}

void TermGate::scheduleWaiting()
{
    if (s_Scheduled || isBoxOpen() || s_Waiting.isEmpty())
        return;
    s_Scheduled = true;
    // From the event loop: never inside the frame that just closed a box.
    QTimer::singleShot(0, QCoreApplication::instance(), &TermGate::runWaiting);
}

void TermGate::runWaiting()
{
    s_Scheduled = false;
    // Each may open a box and close it again before it returns.
    while (!isBoxOpen() && !s_Waiting.isEmpty()) {
        const Waiting waiting = s_Waiting.takeFirst();
        if (waiting.context)
            waiting.run();
    }
}
