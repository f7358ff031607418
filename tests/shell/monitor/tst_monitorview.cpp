#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/protocol/Names.h"
#include "shell/monitor/MonitorView.h"
#include "tests/support/FakeZre.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"

namespace {
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"orders\"} {runtimeStatus \"interactive\"}} {}}}\n");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// Runs the application's event loop, as the program does, until the window
// ends it; -1 when it does not.
int runUntilEnd()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(FakeZre::defaultTimeout);
    return QCoreApplication::exec();
}

QStringList row(const MonitorView& view, int index)
{
    const auto* list = view.findChild<QTreeWidget*>(QStringLiteral("lvConnections"));
    const QTreeWidgetItem* item = list ? list->topLevelItem(index) : nullptr;
    if (!item)
        return {};
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
}
} // namespace

class TestMonitorWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sharedTexts();
    void applicationList();
    void endAsks_data();
    void endAsks();
    void endRefused();
    void closeOnLast();
    void instanceMessages_data();
    void instanceMessages();

private:
    std::unique_ptr<MonitorView> makeView(bool closeOnLast = false);

    std::unique_ptr<ScriptedPrompter> m_Prompter;
    std::unique_ptr<TemporaryEtc> m_Etc;
    quint16 m_Port = 0;
};

void TestMonitorWindow::init()
{
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Etc = std::make_unique<TemporaryEtc>();
    m_Port = freePort();
}

void TestMonitorWindow::cleanup()
{
    m_Etc.reset();
    m_Prompter.reset();
}

std::unique_ptr<MonitorView> TestMonitorWindow::makeView(bool closeOnLast)
{
    MonitorArgs args;
    args.port = m_Port;
    args.close = closeOnLast;
    return std::make_unique<MonitorView>(nullptr, QString(), args);
}

void TestMonitorWindow::sharedTexts()
{
    const auto view = makeView();
    QCOMPARE(view->objectName(), QStringLiteral("ViewTemplate"));
    QCOMPARE(view->windowTitle(), QStringLiteral("Corvane Desktop Client"));
    QCOMPARE(menuTexts::copyField, QStringLiteral("Copy Field"));
    QCOMPARE(menuTexts::copyVisibleTable, QStringLiteral("Copy Visible Table"));
    QCOMPARE(menuTexts::resetSortOrder, QStringLiteral("Reset Sort Order"));
    QCOMPARE(menuTexts::enableText, QStringLiteral("Enable Text"));
    QCOMPARE(menuTexts::networkErrorText, QStringLiteral("Network Error: the connection has been closed unexpectedly"));
    QCOMPARE(view->findChild<QLineEdit*>(QStringLiteral("txtPort"))->text(), QString::number(m_Port));
}

void TestMonitorWindow::applicationList()
{
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    QCOMPARE(view->getApplicationCount(), 1);
    const QStringList added = row(*view, 0);
    QCOMPARE(added.mid(0, 3), QStringList({"application", "1", "VM"}));
    QVERIFY(QTime::fromString(added.at(3), QStringLiteral("hh:mm")).isValid());

    zre.sendCommand(tree);
    QVERIFY(QTest::qWaitFor([&view] { return row(*view, 0).value(0) == QLatin1String("orders"); }));

    zre.socket().disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&view] { return view->getApplicationCount() == 0; }));
}

void TestMonitorWindow::endAsks_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::newRow("applications closed first") << 0;
    QTest::newRow("exit status set") << 3;
}

void TestMonitorWindow::endAsks()
{
    QFETCH(int, exitStatus);
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    view->setExitStatus(exitStatus);
    m_Prompter->answer(QStringLiteral("&Yes"));
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    QCOMPARE(runUntilEnd(), exitStatus);
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().text,
             QStringLiteral("There are still applications running.\nAre you sure you want to exit ?"));
    QCOMPARE(m_Prompter->asked().first().buttons, QStringList({"&Yes", "&No"}));
    QVERIFY(zre.waitForDisconnected());
}

void TestMonitorWindow::endRefused()
{
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    m_Prompter->answer(QStringLiteral("&No"));
    view->endMonitor();
    QCOMPARE(m_Prompter->asked().size(), 1);
    // Nothing was closed and no shut-down poll runs.
    zre.sendCommand(tree);
    QVERIFY(QTest::qWaitFor([&view] { return row(*view, 0).value(0) == QLatin1String("orders"); }));
    QVERIFY(zre.isConnected());
}

void TestMonitorWindow::closeOnLast()
{
    const auto view = makeView(true);
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    QTimer::singleShot(0, &zre.socket(), [&zre] { zre.socket().disconnectFromHost(); });
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestMonitorWindow::instanceMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("show") << "show" << QString() << QString();
    QTest::newRow("help") << "help"
                          << "Corvane Desktop Client"
                          << "Usage: KESTREL [options]";
    QTest::newRow("shortcut") << "shortcut\nMain\nanna\n\n\n"
                              << "No Shortcut"
                              << "shortcut \"Main\" not found";
    QTest::newRow("short shortcut") << "shortcut"
                                    << "No Shortcut"
                                    << "shortcut \"\" not found";
    QTest::newRow("direct") << "direct\nanna\nsrv\n\n\nSSH" << QString() << QString();
    QTest::newRow("unknown") << "show\nmore" << QString() << QString();
}

void TestMonitorWindow::instanceMessages()
{
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    const auto view = makeView();
    view->showMinimized();
    view->instanceMessage(message);
    QCOMPARE(view->instanceText(), message);
    const int boxes = caption.isEmpty() ? 0 : 1;
    const bool brought = message == QLatin1String("show") || message == QLatin1String("help");
    QVERIFY(QTest::qWaitFor([&] { return m_Prompter->asked().size() == boxes && view->isMinimized() != brought; }));
    if (boxes) {
        QCOMPARE(m_Prompter->asked().first().caption, caption);
        QVERIFY2(m_Prompter->asked().first().text.contains(text), qPrintable(m_Prompter->asked().first().text));
    }
}

QTEST_MAIN(TestMonitorWindow)
#include "tst_monitorview.moc"
