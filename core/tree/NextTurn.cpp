/*
 * Batches calls put off to the next event-loop turn. callOnNextTurn appends to one static list,
 * and posts a queued call to runPendingCalls only when that list was empty.
 */
#include "core/tree/NextTurn.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <utility>

namespace {
struct PendingCall
{
    // Guarded pointer: it becomes null when the context is destroyed, and the call is then
    // skipped.
    QPointer<QObject> context;
    std::function<void()> function;
};

QList<PendingCall>& pendingCalls()
{
    static QList<PendingCall> calls;
    return calls;
}

void runPendingCalls()
{
    // Calls put off while these run wait for a turn of their own.
    const QList<PendingCall> calls = std::exchange(pendingCalls(), {});
    for (const PendingCall& call : calls) {
        if (call.context)
            call.function();
    }
}
} // namespace

void callOnNextTurn(QObject* context, std::function<void()> function)
{
    if (pendingCalls().isEmpty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &runPendingCalls, Qt::QueuedConnection);
    pendingCalls().append({context, std::move(function)});
}
