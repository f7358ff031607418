#include "tests/shell/monkey/MonkeyProbe.h"

#include <QElapsedTimer>

#include "tests/shell/monkey/ClientProcess.h"
#include "tests/shell/monkey/MonkeyRuntime.h"

namespace {
// Between one round trip and the next.
constexpr int pauseMs = 200;
// A round trip that takes longer is a stall all the same: the probe stops waiting and says so, which also
// bounds how long stopping the probe may take.
constexpr int answerLimitMs = 3 * MonkeyProbe::stallMs;
} // namespace

MonkeyProbe::MonkeyProbe(quint16 port, qint64 clientId)
    : m_Port(port)
    , m_ClientId(clientId)
    , m_Thread(QThread::create([this] { run(); }))
{
    m_Thread->start();
}

MonkeyProbe::~MonkeyProbe()
{
    m_Stop = true;
    m_Thread->wait();
}

MonkeyProbe::Report MonkeyProbe::take()
{
    const QMutexLocker locker(&m_Lock);
    Report report = std::exchange(m_Report, {});
    report.lost = m_Lost;
    return report;
}

void MonkeyProbe::run()
{
    MonkeyRuntime runtime(m_Port, MonkeyTree::Kind::Probe, QStringLiteral("Probe"));
    if (!runtime.connect({})) {
        m_Lost = true;
        return;
    }
    while (!m_Stop) {
        QElapsedTimer clock;
        clock.start();
        // A round trip that takes seconds shows what the client does meanwhile.
        QString stacks;
        runtime.answersFrontCall(answerLimitMs, [this, &stacks] {
            if (stacks.isEmpty() && m_ClientId > 0)
                stacks = ClientProcess::stacksOf(m_ClientId);
        });
        if (!runtime.isConnected()) {
            m_Lost = true;
            return;
        }
        // Unanswered, it took the whole limit.
        record(clock.elapsed(), stacks);
        QThread::msleep(pauseMs);
    }
}

void MonkeyProbe::record(qint64 ms, const QString& stacks)
{
    const QMutexLocker locker(&m_Lock);
    ++m_Report.trips;
    if (ms <= m_Report.longestMs)
        return;
    m_Report.longestMs = ms;
    m_Report.stacks = stacks;
}
