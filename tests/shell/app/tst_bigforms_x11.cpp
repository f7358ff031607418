// The program itself on a real X server with forms of many labels that lie
// over one another: the X server paints them all at once. A container shows
// a bounded number of children, as many as still paint; an application that
// sends more is ended with the reason, and the client serves the others.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/tree/Node.h"
#include "tests/support/FakeZre.h"
#include "tests/support/FreePorts.h"

namespace {
// Building and painting thousands of labels on a busy machine.
constexpr int bigCommandTimeout = 120000;
constexpr int startTimeout = 30000;

// A window whose form holds that many labels, all in one cell, and a front call behind them.
QString formOfLabels(int labels)
{
    QString children;
    for (int id = 10; id < labels + 10; ++id)
        children += QStringLiteral("{Label %1 {{text \"L%1\"} {posX \"1\"} {posY \"1\"}} {}} ").arg(id);
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"big\"} {runtimeStatus \"interactive\"} {currentWindow "
                          "\"1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {%1}}}}}} %2}\n")
        .arg(children, QStringLiteral("{an 0 FunctionCall 5 {{moduleName \"standard\"} {name \"feinfo\"} "
                                      "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter 6 "
                                      "{{dataType \"STRING\"} {value \"fename\"}} {}}}}"));
}

QString anotherCall()
{
    return QStringLiteral("om 1 {{rn 5} {an 0 FunctionCall 7 {{moduleName \"standard\"} {name \"feinfo\"} "
                          "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter 8 {{dataType \"STRING\"} "
                          "{value \"fename\"}} {}}}}}\n");
}
} // namespace

class TestBigFormsX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void overfilledFormEndsOnlyItsApplication();

private:
    QTemporaryDir m_Root;
    QString m_Program;
    QProcess m_Kestrel;
};

void TestBigFormsX11::initTestCase()
{
    // A copy of the program of its own, so that its etc directory stays inside the temporary tree.
    const QDir root(m_Root.path());
    for (const char* directory : {"bin", "etc"})
        QVERIFY(root.mkpath(QString::fromLatin1(directory)));
    m_Program = root.filePath(QStringLiteral("bin/kestrel"));
    QVERIFY(QFile::copy(QStringLiteral(KESTREL_BINARY), m_Program));
}

void TestBigFormsX11::cleanup()
{
    if (m_Kestrel.state() != QProcess::NotRunning) {
        m_Kestrel.kill();
        m_Kestrel.waitForFinished();
    }
}

void TestBigFormsX11::overfilledFormEndsOnlyItsApplication()
{
    const quint16 port = freePorts(1);
    m_Kestrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_Kestrel.start(m_Program,
                    {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-p"), QString::number(port)});
    QVERIFY(QTest::qWaitFor([port] { return isListening(port); }, startTimeout));

    // Far more labels than a container shows, as many as ended the client while it painted them.
    FakeZre overfilled;
    QVERIFY(overfilled.connectTo(port));
    QVERIFY(!overfilled.handshake({}).isEmpty());
    overfilled.sendCommand(formOfLabels(32000));
    const QString refusal = overfilled.readEvent(bigCommandTimeout);
    QVERIFY2(refusal.contains(QStringLiteral("{  DestroyEvent  0 { { status \"-3\" } { message \"Invalid AUI Tree: "
                                             "more than %1 children in one container\"} } }")
                                  .arg(Node::maxChildWidgets)),
             qPrintable(refusal));
    QVERIFY(overfilled.waitForDisconnected(bigCommandTimeout));

    // As many as a container shows: built, shown and painted, and the client answers on.
    FakeZre full;
    QVERIFY(full.connectTo(port));
    QVERIFY(!full.handshake({}).isEmpty());
    full.sendCommand(formOfLabels(Node::maxChildWidgets));
    const QString answer = full.readEvent(bigCommandTimeout);
    QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer));
    // The window is shown from the event loop and painted as the X server exposes it.
    QTest::qWait(2000);
    full.sendCommand(anotherCall());
    const QString later = full.readEvent(bigCommandTimeout);
    QVERIFY2(later.contains(QLatin1String("FunctionCallEvent")), qPrintable(later));
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

QTEST_MAIN(TestBigFormsX11)
#include "tst_bigforms_x11.moc"
