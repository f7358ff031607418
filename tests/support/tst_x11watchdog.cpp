#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

// The watchdog of the tests on a real X server: a test function that leaves a menu or a box open,
// or that blocks, fails within seconds instead of waiting for ctest's time-out.
class TestX11Watchdog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hangingFunctionFails_data();
    void hangingFunctionFails();
};

void TestX11Watchdog::hangingFunctionFails_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("report");
    // Qt's time-out of a test function, made short where it is what ends the function.
    QTest::addColumn<QString>("functionTimeout");

    QTest::newRow("menu") << QStringLiteral("menuLeftOpen") << QStringLiteral("closed by the harness: QMenu")
                          << QString();
    QTest::newRow("box") << QStringLiteral("boxLeftOpen") << QStringLiteral("closed by the harness: QMessageBox")
                         << QString();
    QTest::newRow("blocked") << QStringLiteral("blockedOutsideLoop") << QStringLiteral("Test function timed out")
                             << QStringLiteral("3000");
}

void TestX11Watchdog::hangingFunctionFails()
{
    QFETCH(QString, function);
    QFETCH(QString, report);
    QFETCH(QString, functionTimeout);
    QProcess hanging;
    hanging.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTEST_FUNCTION_TIMEOUT"));
    if (!functionTimeout.isEmpty())
        environment.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), functionTimeout);
    hanging.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    hanging.start(QStringLiteral(KESTREL_HANGING_TESTS), {function});
    // The watchdog waits 10 s of quiet; a loaded machine starts the program slowly.
    const bool ended = hanging.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(hanging.readAll());
    if (!ended) {
        hanging.kill();
        hanging.waitForFinished();
    }
    QVERIFY2(ended, qPrintable(output));
    QVERIFY2(hanging.exitStatus() != QProcess::NormalExit || hanging.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(report), qPrintable(output));
    qInfo("%s ended after %lld ms", qPrintable(function), clock.elapsed());
}

QTEST_MAIN(TestX11Watchdog)
#include "tst_x11watchdog.moc"
