// Work put off to the event loop's next turn: it runs then, in order, only while its context
// lives, and any number of calls wake the event loop once.

#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "core/tree/NextTurn.h"

namespace {
// Counts the queued calls the event loop delivers.
class MetaCallCounter : public QObject
{
public:
    // Installed on the application object, the filter sees events for every object, including the
    // queued-call events callOnNextTurn posts.
    MetaCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~MetaCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return m_Count; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // QEvent::MetaCall is the event Qt posts for a queued call.
        if (event->type() == QEvent::MetaCall)
            ++m_Count;
        // Returning false lets each event reach its target, so the counted calls still run.
        return false;
    }

private:
    int m_Count = 0;
};
} // namespace

class TestNextTurn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsOnTheNextTurnInOrder();
    void skipsCallsWhoseContextIsGone();
    void callsPutOffWhileRunningWaitForTheirTurn();
    void manyCallsWakeTheLoopOnce();
};

void TestNextTurn::runsOnTheNextTurnInOrder()
{
    QObject context;
    QList<int> ran;
    for (int i = 0; i < 3; ++i)
        callOnNextTurn(&context, [&ran, i] { ran.append(i); });
    QVERIFY(ran.isEmpty());
    // sendPostedEvents delivers what is posted now, standing in for the event loop's next turn.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ran, QList<int>({0, 1, 2}));
}

void TestNextTurn::skipsCallsWhoseContextIsGone()
{
    QObject kept;
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    callOnNextTurn(gone.get(), [&ran] { ran.append(QStringLiteral("gone")); });
    callOnNextTurn(&kept, [&ran] { ran.append(QStringLiteral("kept")); });
    // The context dies before delivery, so its call must be dropped while the kept one still runs.
    gone.reset();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ran, QStringList{QStringLiteral("kept")});
}

void TestNextTurn::callsPutOffWhileRunningWaitForTheirTurn()
{
    QObject context;
    int later = 0;
    // A call queued from inside a running call is not picked up in the same pass; it needs the
    // second sendPostedEvents.
    callOnNextTurn(&context, [&] { callOnNextTurn(&context, [&later] { ++later; }); });
    QCoreApplication::sendPostedEvents();
    QCOMPARE(later, 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(later, 1);
}

void TestNextTurn::manyCallsWakeTheLoopOnce()
{
    QObject context;
    int ran = 0;
    MetaCallCounter counter;
    for (int i = 0; i < 1000; ++i)
        callOnNextTurn(&context, [&ran] { ++ran; });
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ran, 1000);
    // A thousand calls post a single MetaCall event, so they must be batched and drained by it.
    QCOMPARE(counter.count(), 1);
}

QTEST_GUILESS_MAIN(TestNextTurn)
#include "tst_nextturn.moc"
