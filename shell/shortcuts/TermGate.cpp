#include "shell/shortcuts/TermGate.h"

#include <QCoreApplication>
#include <QTimer>

int TermGate::s_Depth = 0;
bool TermGate::s_Scheduled = false;
QList<TermGate::Waiting> TermGate::s_Waiting;

bool TermGate::isHeld()
{
    return s_Depth > 0;
}

TermGate::Hold::Hold()
{
    ++s_Depth;
}

TermGate::Hold::~Hold()
{
    if (--s_Depth == 0)
        scheduleWaiting();
}

void TermGate::whenFree(QObject* context, std::function<void()> run)
{
    if (!isHeld() && s_Waiting.isEmpty()) {
        run();
        return;
    }
    s_Waiting.append({context, std::move(run)});
    scheduleWaiting();
}

void TermGate::scheduleWaiting()
{
    if (s_Scheduled || isHeld() || s_Waiting.isEmpty())
        return;
    s_Scheduled = true;
    // From the event loop: never inside the frame that just let go.
    QTimer::singleShot(0, QCoreApplication::instance(), &TermGate::runWaiting);
}

void TermGate::runWaiting()
{
    s_Scheduled = false;
    while (!isHeld() && !s_Waiting.isEmpty()) {
        const Waiting waiting = s_Waiting.takeFirst();
        if (waiting.context)
            waiting.run();
    }
}
