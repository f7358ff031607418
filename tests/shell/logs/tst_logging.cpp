/*
 * Tests recording and replaying of the monitor's protocol log through MonitorView. Recording
 * writes a LOGVERSION header, then one id:tag:delay:text line per message of a connection.
 * Replaying rebuilds the recorded application trees with recorded or fixed delays, can pause,
 * resume and stop, plays every log of a directory, and survives malformed logs. init gives each
 * test a fresh scripted prompter, a temporary etc, a scratch directory and cleared shared
 * settings, and makeView builds a fresh view on a free port. Helpers write log lines and drive the
 * view as a user would, through its named buttons; step fires the log timer by hand, so each delay
 * can be checked without waiting for it.
 */
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>

#include "core/net/Controller.h"
#include "core/settings/AppSettings.h"
#include "fields/records/FTable.h"
#include "fields/records/Table.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FakeZre.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/TreeDump.h"

namespace {
// A delay of a minute, longer than any test waits. A record with this delay plays only when a test
// steps the timer by hand or a logTimeout of 0 or a fixed value replaces recorded delays.
constexpr int never = 60000;

QByteArray userInterface(const QByteArray& name)
{
    // Builds an application's first command: object 0 added as a UserInterface with the given name
    // and an interactive runtime status. The name goes in unescaped, so it must hold no quote.
    return "om 0 {{an 0 UserInterface 0 {{name \"" + name + "\"} {runtimeStatus \"interactive\"}} {}}}";
}

// A version-2 log line of connection 1 from the ZRE.
QByteArray fromZre(int delay, const QByteArray& text, const QByteArray& id = "1")
{
    // For example, fromZre(7000, "om 1 {}") gives "1:ZRE:7000:om 1 {}\n"; recordedDelays shows the
    // delay becoming the timer interval in milliseconds.
    return id + ":ZRE:" + QByteArray::number(delay) + ":" + text + "\n";
}

QByteArray opened(const QByteArray& id = "1")
{
    // The NEW comment opens connection id in a replay. twoConnections opens two connections this
    // way before either sends a command, and the view then counts two applications.
    return id + ":COMMENT:0:NEW\n";
}

QByteArray ended(const QByteArray& id = "1")
{
    // Ends the connection only after the delay never, so with recorded delays the application
    // stays while a test looks at it.
    return id + ":COMMENT:" + QByteArray::number(never) + ":end of connection\n";
}

// Logs without this header are read as version 1, whose lines carry no delay and whose records
// play a second apart, as the version 1 row of recordedDelays shows.
const QByteArray version = "LOGVERSION=2\n";

QPushButton* button(MonitorView& view, const char* name)
{
    // Buttons are found by object name, so renaming one in the view's form breaks these tests.
    return view.findChild<QPushButton*>(QString::fromLatin1(name));
}

QLineEdit* logField(MonitorView& view)
{
    return view.findChild<QLineEdit*>(QStringLiteral("txtLogFile"));
}

QString rootDump(MonitorView& view, const QString& id)
{
    Controller* controller = view.registry()->findApplication(id);
    // Replayed connections get new ids: in recordAndReplayRebuildTheTree the recorded connection
    // is "1" and its replay "2".
    return controller ? dumpTree(controller->view().rootNode()) : QString();
}

QStringList applicationNames(MonitorView& view)
{
    // Reads column 0 of each top-level row, in row order; twoConnections relies on that order.
    const auto* list = view.findChild<QTreeWidget*>(QStringLiteral("lvConnections"));
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names.append(list->topLevelItem(row)->text(0));
    return names;
}

// The file's permission bits.
int mode(const QString& path)
{
    struct stat status = {};
    // Keeps only the user, group and other permission bits, so 0600 means the owner may read and
    // write and nobody else may do anything; a failed stat gives -1.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

void step(MonitorView& view)
{
    // Calls the timer's slot by name as if its interval had passed, so each call plays one record
    // at once. A failed QVERIFY here returns only from step; the failure is still recorded against
    // the calling test.
    QVERIFY(QMetaObject::invokeMethod(&view, "logTimerTimeout"));
    // Ends of connections take effect from the event loop.
    QCoreApplication::processEvents();
    // The second pass handles events posted while the first one ran.
    QCoreApplication::processEvents();
}

// Picks the file in the next file dialog as a user does; the dialog's title goes to title.
std::function<int(QDialog*)> choose(const QString& directory, const QString& name, QString* title = nullptr)
{
    // The lambda captures title by value as a pointer, so the string it points to must outlive the
    // dialog, as the local in loadName does.
    return [directory, name, title](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (title)
            *title = files->windowTitle();
        files->setDirectory(directory);
        files->selectFile(name);
        return int(QDialog::Accepted);
    };
}

// Starts the log as a user does: its name in the field, then Start.
void play(MonitorView& view, const QString& path)
{
    // The name must be in the field before Start is clicked, since Start takes the file from the
    // field.
    logField(view)->setText(path);
    button(view, "btnLogStart")->click();
}

bool waitForIdle(MonitorView& view)
{
    // qWaitFor gives up after its default five seconds, which is why the tests that use this
    // helper pass a logTimeout of 0 to makeView and so play without recorded waits.
    return QTest::qWaitFor([&view] { return view.logPlayer().state() == PlayerState::Idle; });
}
} // namespace

// Every slot runs between init and cleanup, so no test sees another test's prompter answers, files
// or stored settings.
class TestLogging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void recordedLines();
    void recordingReplacesAnOldLog();
    void recordAndReplayRebuildTheTree();
    void zeroDelayPlaysAtOnce();
    void recordedDelays_data();
    void recordedDelays();
    void pauseAndResume_data();
    void pauseAndResume();
    void stopWhilePausedPlaysNothingMore();
    void twoConnections();
    void heldReplayGoesOnWithoutPeer();
    void directoryInNameOrder();
    void replayBoxes_data();
    void replayBoxes();
    void recordBoxes();
    void saveNames_data();
    void saveNames();
    void loadName();
    void console();
    void consoleKeepsNewest_data();
    void consoleKeepsNewest();
    void hostileLogs_data();
    void hostileLogs();
    void frontCallsReachNothingOutside();
    void storedColumnOrderThatDoesNotFit();

private:
    // logTimeout -1 keeps recorded delays, 0 plays every record at once, and a positive value is a
    // fixed wait in milliseconds for each record. A non-empty logPlay starts replaying that file
    // as the view is built, and logDir plays the .log files of a directory.
    std::unique_ptr<MonitorView> makeView(qint32 logTimeout = -1, const QString& logDir = QString(),
                                          const QString& logPlay = QString());
    // Writes bytes to a file of the scratch directory and returns its path; not to be confused
    // with MonitorView::writeLog, which logs one protocol message.
    QString writeLog(const QString& name, const QByteArray& bytes);

    // Held in unique_ptr so that init can make fresh ones and cleanup can destroy them in reverse
    // order.
    std::unique_ptr<ScriptedPrompter> m_Prompter;
    std::unique_ptr<TemporaryEtc> m_Etc;
    std::unique_ptr<QTemporaryDir> m_Files;
    // Lives for the whole test case, because XDG_CONFIG_HOME points into it for every test.
    QTemporaryDir m_Home;
};

void TestLogging::initTestCase()
{
    // Set before any view or settings object is made, so the settings file of these tests lies
    // under m_Home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
    // Replays build windows as the program does.
    wireLayersOnce();
    // Files are made as they would be for a user who lets others read what they make.
    ::umask(022);
}

void TestLogging::init()
{
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Etc = std::make_unique<TemporaryEtc>();
    m_Files = std::make_unique<QTemporaryDir>();
    // The settings instance is shared and outlives each test; clearing it drops values, such as
    // stored column orders, that an earlier test left.
    AppSettings::instance()->clear();
}

void TestLogging::cleanup()
{
    // Destroys the scratch directory first, then the etc and the prompter, the reverse of init.
    m_Files.reset();
    m_Etc.reset();
    m_Prompter.reset();
}

std::unique_ptr<MonitorView> TestLogging::makeView(qint32 logTimeout, const QString& logDir, const QString& logPlay)
{
    MonitorArgs args;
    // A free port keeps the view's listener from clashing with another listener on this machine.
    args.port = freePorts(1);
    args.debug = true;
    // The logging controls are on the Options page, which only the administrator may use.
    args.admin = true;
    args.logTimeout = logTimeout;
    args.logDir = logDir;
    args.logPlay = logPlay;
    return std::make_unique<MonitorView>(nullptr, QString(), args);
}

QString TestLogging::writeLog(const QString& name, const QByteArray& bytes)
{
    const QString path = m_Files->filePath(name);
    writeAll(path, bytes);
    return path;
}

// Every line of a connection goes to the file with its id, tag and the time
// since the last line from the ZRE; lines without a connection do not.
void TestLogging::recordedLines()
{
    const auto view = makeView();
    // Nine readings, each taken once. The NEW line, written when the connection opens, takes 500,
    // and each later line of the connection takes the next value. The line without a connection
    // takes none, which the check on the emptied list confirms.
    QList<int> clock = {500, 1000, 1000, 1250, 1600, 1700, 1800, 86399900, 100};
    view->protocolLog().setClock([&clock] { return clock.takeFirst(); });
    const QString path = m_Files->filePath(QStringLiteral("session.log"));
    logField(*view)->setText(path);
    // Recording follows the checked state of the toggle, so setting it checked starts recording as
    // a click would.
    button(*view, "btnLogRecord")->setChecked(true);
    QVERIFY(view->isLogging());
    QCOMPARE(view->logPlayer().state(), PlayerState::Recording);
    QVERIFY(!button(*view, "btnLogStart")->isEnabled());
    QVERIFY(button(*view, "btnLogStop")->isEnabled());

    // The connection is opened after recording started, so its NEW line goes into the file under
    // id 1.
    Controller* controller = view->getMonitor().newConnection(-1, ConnectionSource::Replay);
    view->writeLog(controller, QStringLiteral("event _om 0{}{}\n"), FromFrontEnd);
    view->writeLog(controller, QStringLiteral("om 1 {}\n"), FromZRE);
    view->writeLog(controller, QStringLiteral("a:b\nc"), Comment);
    view->writeLog(controller, QStringLiteral("om 2"), FromZRE);
    // No connection: nothing reaches the file and no clock value is used.
    view->writeLog(nullptr, QStringLiteral("no connection"), Comment);
    view->writeLog(controller, QStringLiteral("server"), FromApplicationServer);
    // 7 is no named message kind; its line is written with an empty tag, "1::200:odd".
    view->writeLog(controller, QStringLiteral("odd"), TvlMessageType(7));
    view->writeLog(controller, QStringLiteral("om 3"), FromZRE);
    view->writeLog(controller, QStringLiteral("after midnight"), Comment);
    QVERIFY(clock.isEmpty());
    button(*view, "btnLogStop")->click();
    QVERIFY(!view->isLogging());
    QVERIFY(!button(*view, "btnLogRecord")->isChecked());
    // Written after Stop, so it is absent from the file.
    view->writeLog(controller, QStringLiteral("not recorded"), Comment);

    // Delays count from the last ZRE line, and lines up to the first ZRE line have 0. om 2 at 1600
    // is 600 after om 1 at 1000, and the server line at 1700 is 100 after om 2. The comment at
    // 100, after om 3 at 86399900, gives -86399800, which is written unchanged. A text ending in a
    // newline gets a second one, and the newline inside "a:b\nc" is kept.
    QCOMPARE(readAll(path), QByteArray("LOGVERSION=2\n"
                                       "1:COMMENT:0:NEW\n"
                                       "1:FE:0:event _om 0{}{}\n\n"
                                       "1:ZRE:0:om 1 {}\n\n"
                                       "1:COMMENT:250:a:b\nc\n"
                                       "1:ZRE:600:om 2\n"
                                       "1:AS:100:server\n"
                                       "1::200:odd\n"
                                       "1:ZRE:86398300:om 3\n"
                                       "1:COMMENT:-86399800:after midnight\n"));
    // What was typed may be in the log: only its owner may read it.
    QCOMPARE(mode(path), 0600);
}

void TestLogging::recordingReplacesAnOldLog()
{
    const auto view = makeView();
    const QString path = writeLog(QStringLiteral("old.log"), "old lines\n");
    // The old file is made readable by others, to show that recording also takes its mode down.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
    logField(*view)->setText(path);
    // No leaves recording off, unchecks the button and keeps the old lines.
    m_Prompter->answer(QStringLiteral("&No"));
    button(*view, "btnLogRecord")->setChecked(true);
    QVERIFY(!view->isLogging());
    QVERIFY(!button(*view, "btnLogRecord")->isChecked());
    QCOMPARE(readAll(path), QByteArray("old lines\n"));

    // Yes replaces the old lines with just the header and sets the mode to 0600, despite the read
    // bit for others set above.
    m_Prompter->answer(QStringLiteral("&Yes"));
    button(*view, "btnLogRecord")->setChecked(true);
    QVERIFY(view->isLogging());
    // asked() keeps every question of the test, so the No and the Yes make two.
    QCOMPARE(m_Prompter->asked().size(), 2);
    QCOMPARE(m_Prompter->asked().last().caption, QStringLiteral("Logging"));
    QCOMPARE(m_Prompter->asked().last().text, QStringLiteral("Log already exists. Do you want to overwrite it ?"));
    QCOMPARE(readAll(path), QByteArray("LOGVERSION=2\n"));
    QCOMPARE(mode(path), 0600);
}

// A connection of a fake runtime is recorded; replaying the log builds the same tree.
void TestLogging::recordAndReplayRebuildTheTree()
{
    // logTimeout 0, so the replay below plays without waits.
    const auto view = makeView(0);
    const QString path = m_Files->filePath(QStringLiteral("run.log"));
    logField(*view)->setText(path);
    button(*view, "btnLogRecord")->setChecked(true);
    FakeZre zre;
    // FakeZre talks to the view's port over a real socket; the handshake must give a reply before
    // commands are sent.
    QVERIFY(zre.connectTo(quint16(view->getMonitor().port())));
    QVERIFY(!zre.handshake({}).isEmpty());
    zre.sendCommand(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"orders\"} {runtimeStatus \"interactive\"}} "
                                   "{{Window 1 {{name \"main\"}} {}}}}}\n"));
    // Two commands in one text, and a value that goes on over a line end.
    zre.sendCommand(QStringLiteral("om 1 {{an 1 Label 5 {{text \"one\\\ntwo\"}} {}}}\n"
                                   "om 2 {{un 1 {{text \"Orders: all\"}}}}\n"));
    zre.sendCommand(QStringLiteral("om 3 {{an 0 Label 6 {{text \"a:b\"}} {}} {rn 5}}\n"));
    // The last command's label is awaited, so every earlier command has been applied when the tree
    // is dumped.
    QVERIFY(QTest::qWaitFor([&view] { return rootDump(*view, "1").contains(QLatin1String("a:b")); }));
    const QString recorded = rootDump(*view, "1");
    zre.socket().disconnectFromHost();
    // Waiting until the application is gone ensures its end-of-connection line is written before
    // Stop closes the file.
    QVERIFY(QTest::qWaitFor([&view] { return view->getApplicationCount() == 0; }));
    button(*view, "btnLogStop")->click();
    QVERIFY(readAll(path).contains(":end of connection\n"));

    // Paused before the end of the connection, which would remove the tree.
    Controller* replayed = nullptr;
    // Runs on each tick of the player's timer. It sets Pause once the next record is the last one,
    // the connection's end, so the replayed tree still exists when it is compared.
    QObject::connect(&view->logPlayer().timer(), &QTimer::timeout, view.get(), [&] {
        if (!replayed)
            replayed = view->registry()->findApplication(QStringLiteral("2"));
        if (replayed && view->logPlayer().nextRecord() == view->logPlayer().recordCount() - 1)
            button(*view, "btnLogPause")->setChecked(true);
    });
    button(*view, "btnLogStart")->click();
    // Start has already opened the replayed connection, before any tick of the timer.
    QCOMPARE(view->getApplicationCount(), 1);
    QVERIFY(QTest::qWaitFor([&view] { return view->logPlayer().state() == PlayerState::Paused; }));
    QCOMPARE(rootDump(*view, "2"), recorded);
    QCOMPARE(applicationNames(*view), QStringList({"orders"}));

    // Start while paused resumes; the end record then plays and removes the application.
    button(*view, "btnLogStart")->click();
    QVERIFY(waitForIdle(*view));
    QVERIFY(QTest::qWaitFor([&view] { return view->getApplicationCount() == 0; }));
}

void TestLogging::zeroDelayPlaysAtOnce()
{
    const QString path =
        writeLog(QStringLiteral("slow.log"), version + opened() + fromZre(never, userInterface("slow"))
                                                 + fromZre(never, "om 1 {{an 0 Label 3 {} {}}}") + ended());
    const auto view = makeView(0, QString(), path);
    QSignalSpy stopped(view.get(), &MonitorView::loggingStopped);
    QCOMPARE(logField(*view)->text(), path);
    QVERIFY(waitForIdle(*view));
    // Reaching the end of the log emits loggingStopped once and enables Record and Start again.
    QCOMPARE(stopped.size(), 1);
    QVERIFY(QTest::qWaitFor([&view] { return view->getApplicationCount() == 0; }));
    QVERIFY(button(*view, "btnLogRecord")->isEnabled());
    QVERIFY(button(*view, "btnLogStart")->isEnabled());
    QVERIFY(!button(*view, "btnLogStop")->isEnabled());
}

void TestLogging::recordedDelays_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("logTimeout");
    QTest::addColumn<QList<int>>("waits");
    // Start gives interval 0 whatever the first delay is (5 here). After each record, the interval
    // becomes the next record's delay: 7000, then 9000. After the last record the timer stops. A
    // fixed timeout replaces every wait after the first.
    const QByteArray two =
        version + opened() + fromZre(5, userInterface("two")) + fromZre(7000, "om 1 {}") + fromZre(9000, "om 2 {}");
    // Version 1 lines are id:tag:text, with no header and no delay.
    const QByteArray one = "1:COMMENT:NEW\n1:ZRE:" + userInterface("one") + "\n1:ZRE:om 1 {}\n1:ZRE:om 2 {}\n";
    QTest::newRow("recorded") << two << -1 << QList<int>{7000, 9000};
    QTest::newRow("fixed") << two << 40000 << QList<int>{40000, 40000};
    QTest::newRow("version 1: one record a second") << one << -1 << QList<int>{1000, 1000};
}

// The timer waits each record's delay before it plays it.
void TestLogging::recordedDelays()
{
    QFETCH(QByteArray, log);
    QFETCH(int, logTimeout);
    QFETCH(QList<int>, waits);
    const auto view = makeView(logTimeout);
    play(*view, writeLog(QStringLiteral("delays.log"), log));
    const QTimer& timer = view->logPlayer().timer();
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 0);
    for (int wait : waits) {
        step(*view);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), wait);
    }
    step(*view);
    QVERIFY(!timer.isActive());
    QCOMPARE(view->logPlayer().state(), PlayerState::Idle);
}

void TestLogging::pauseAndResume_data()
{
    QTest::addColumn<int>("logTimeout");
    QTest::addColumn<int>("wait");
    // On resume with recorded delays, the next record waits a second rather than its recorded
    // never; a fixed timeout is used as it is.
    QTest::newRow("recorded delays: a second") << -1 << 1000;
    QTest::newRow("fixed delay") << 30000 << 30000;
}

void TestLogging::pauseAndResume()
{
    QFETCH(int, logTimeout);
    QFETCH(int, wait);
    const auto view = makeView(logTimeout);
    play(*view, writeLog(QStringLiteral("pause.log"),
                         version + opened() + fromZre(0, userInterface("p")) + fromZre(never, "om 1 {}")));
    step(*view);
    QPushButton* pause = button(*view, "btnLogPause");
    QVERIFY(pause->isEnabled());
    pause->setChecked(true);
    QCOMPARE(view->logPlayer().state(), PlayerState::Paused);
    QVERIFY(!view->logPlayer().timer().isActive());
    // Start again resumes, like switching pause off.
    button(*view, "btnLogStart")->click();
    QVERIFY(!pause->isChecked());
    QCOMPARE(view->logPlayer().state(), PlayerState::Playing);
    QVERIFY(view->logPlayer().timer().isActive());
    QCOMPARE(view->logPlayer().timer().interval(), wait);
    QCOMPARE(view->logPlayer().nextRecord(), 1);
}

void TestLogging::stopWhilePausedPlaysNothingMore()
{
    const auto view = makeView();
    QSignalSpy stopped(view.get(), &MonitorView::loggingStopped);
    play(*view, writeLog(QStringLiteral("stop.log"),
                         version + opened() + fromZre(0, userInterface("s")) + fromZre(never, "om 1 {}")));
    step(*view);
    button(*view, "btnLogPause")->setChecked(true);
    // Stop while paused unchecks Pause, stops the timer, emits loggingStopped once and enables
    // Record.
    button(*view, "btnLogStop")->click();
    QVERIFY(!button(*view, "btnLogPause")->isChecked());
    QVERIFY(!view->logPlayer().timer().isActive());
    QCOMPARE(view->logPlayer().state(), PlayerState::Idle);
    QCOMPARE(stopped.size(), 1);
    QVERIFY(button(*view, "btnLogRecord")->isEnabled());
}

// Each connection of the log is one application, removed at its end.
void TestLogging::twoConnections()
{
    const auto view = makeView();
    // Start opens 7 and 9. The first step names 7 "first", and the second plays 9's command
    // despite its delay never. ended("9") then removes "second" and ended("7") removes "first",
    // and with no record left the player goes idle.
    play(*view, writeLog(QStringLiteral("two.log"),
                         version + opened("7") + opened("9") + fromZre(0, userInterface("first"), "7")
                             + fromZre(never, userInterface("second"), "9") + ended("9") + ended("7")));
    QCOMPARE(view->getApplicationCount(), 2);
    step(*view);
    step(*view);
    QCOMPARE(applicationNames(*view), QStringList({"first", "second"}));
    step(*view);
    QCOMPARE(applicationNames(*view), QStringList({"first"}));
    step(*view);
    QCOMPARE(view->getApplicationCount(), 0);
    QCOMPARE(view->logPlayer().state(), PlayerState::Idle);
}

// A replayed application has no peer: its commands, held while a box or a drag of it runs (or while a
// busy one gives way), run once it ends, and nothing is read from a socket then.
void TestLogging::heldReplayGoesOnWithoutPeer()
{
    const auto view = makeView();
    Controller* controller = view->getMonitor().newConnection(-1, ConnectionSource::Replay);
    // Any warning that mentions QIODevice fails the test, so a read on a device after the hold
    // ends would show.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QIODevice")));
    {
        // While the hold lives, the command only waits, so there is no root yet. It runs after the
        // block ends, and the root is awaited rather than checked at once.
        const Controller::InputHold hold(controller);
        controller->runCommand(QString::fromLatin1(userInterface("held") + "\n"));
        QVERIFY(!controller->view().rootNode());
    }
    QVERIFY(QTest::qWaitFor([controller] { return controller->view().rootNode() != nullptr; }));
    // What the end of the hold set going has run too.
    QTest::qWait(50);
}

void TestLogging::directoryInNameOrder()
{
    // The names c, a and B must play as a, B, c, an order that ignores case.
    for (const char* name : {"c", "a", "B"})
        writeLog(QString::fromLatin1(name) + QStringLiteral(".log"),
                 version + opened() + fromZre(0, userInterface(name)));
    // A file without the .log suffix and a directory named d.log; neither is played, so three
    // loggingStopped signals, one per played file, end the wait.
    writeLog(QStringLiteral("z.txt"), version + opened() + fromZre(0, userInterface("z")));
    QDir(m_Files->path()).mkdir(QStringLiteral("d.log"));
    const auto view = makeView(0, m_Files->path());
    QSignalSpy stopped(view.get(), &MonitorView::loggingStopped);
    // Shown so that the played lines are written to it; the played names are then read from its
    // UserInterface lines.
    view->console().show();
    QVERIFY(QTest::qWaitFor([&stopped] { return stopped.size() == 3; }));
    QStringList played;
    for (const QString& line : view->console().text().split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("UserInterface")))
            played.append(line.section(QLatin1Char('"'), 1, 1));
    QCOMPARE(played, QStringList({"a", "B", "c"}));
    // Each next file first removes what the one before left open; the last stays.
    QCOMPARE(applicationNames(*view), QStringList({"c"}));
}

void TestLogging::replayBoxes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    // Each failure shows one Logging box with a single Ok button. Start still emits loggingStopped
    // once and leaves the player idle, and a directory counts as a missing file.
    QTest::newRow("no name") << QString() << "Please enter file name !";
    QTest::newRow("missing file") << "missing.log"
                                  << "The Log file does not exists !";
    QTest::newRow("directory") << "."
                               << "The Log file does not exists !";
}

void TestLogging::replayBoxes()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    const auto view = makeView();
    QSignalSpy stopped(view.get(), &MonitorView::loggingStopped);
    // An empty name stays empty; other names are placed in the scratch directory.
    logField(*view)->setText(file.isEmpty() ? file : m_Files->filePath(file));
    button(*view, "btnLogStart")->click();
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().caption, QStringLiteral("Logging"));
    QCOMPARE(m_Prompter->asked().first().text, text);
    QCOMPARE(m_Prompter->asked().first().buttons, QStringList({"Ok"}));
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(view->logPlayer().state(), PlayerState::Idle);
}

void TestLogging::recordBoxes()
{
    const auto view = makeView();
    button(*view, "btnLogRecord")->setChecked(true);
    // Record with no file name asks for one and unchecks itself.
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().text, QStringLiteral("Please enter file name !"));
    QVERIFY(!button(*view, "btnLogRecord")->isChecked());
    QVERIFY(!view->isLogging());
    // The next change is not ignored.
    logField(*view)->setText(m_Files->filePath(QStringLiteral("next.log")));
    button(*view, "btnLogRecord")->setChecked(true);
    QVERIFY(view->isLogging());
    // No new question: a name is now given and no file of that name exists.
    QCOMPARE(m_Prompter->asked().size(), 1);
}

void TestLogging::saveNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("name");
    // A name without a suffix gets .log, .LOG in upper case is kept, and any other suffix gets
    // .log added after it. The field shows the path with native separators.
    QTest::newRow("no suffix") << "trace"
                               << "trace.log";
    QTest::newRow("upper case suffix") << "TRACE.LOG"
                                       << "TRACE.LOG";
    QTest::newRow("other suffix") << "trace.txt"
                                  << "trace.txt.log";
}

void TestLogging::saveNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    const auto view = makeView();
    const QString directory = m_Files->path();
    m_Prompter->onDialog(choose(directory, chosen));
    button(*view, "btnSaveLog")->click();
    QCOMPARE(m_Prompter->dialogs(), QStringList({"open file dialog"}));
    QCOMPARE(logField(*view)->text(), QDir::toNativeSeparators(directory + QLatin1Char('/') + name));
}

void TestLogging::loadName()
{
    const auto view = makeView();
    const QString path = writeLog(QStringLiteral("kept.log"), version);
    QString title;
    m_Prompter->onDialog(choose(m_Files->path(), QStringLiteral("kept.log"), &title));
    button(*view, "btnLoadLog")->click();
    // The handler stored the dialog's title through the pointer choose was given.
    QCOMPARE(title, QStringLiteral("Choose a file"));
    QCOMPARE(logField(*view)->text(), path);
    // A cancelled choice keeps the name.
    button(*view, "btnLoadLog")->click();
    QCOMPARE(logField(*view)->text(), path);
}

void TestLogging::console()
{
    const auto view = makeView();
    Console& console = view->console();
    QCOMPARE(console.windowTitle(), QStringLiteral("Tarvel Debug Console"));
    QCOMPARE(console.minimumSize(), QSize(800, 600));
    QStringList buttons;
    for (const QPushButton* pushButton : console.findChildren<QPushButton*>())
        buttons.append(pushButton->text());
    // Exactly two push buttons: Clear Log first and Exit Console last, which the test later clicks
    // by position.
    QCOMPARE(buttons, QStringList({"Clear Log", "Exit Console"}));

    Controller* controller = view->getMonitor().newConnection(-1, ConnectionSource::Replay);
    QVERIFY(!console.isVisible());
    button(*view, "btnConsole")->click();
    QVERIFY(console.isVisible());
    view->writeLog(controller, QStringLiteral("om 1"), FromZRE);
    view->writeLog(controller, QStringLiteral("event"), FromFrontEnd);
    view->writeLog(nullptr, QStringLiteral("listening"), Comment);
    view->writeLog(controller, QStringLiteral("server"), FromApplicationServer);
    view->writeLog(controller, QStringLiteral("odd"), TvlMessageType(9));
    // A connection's lines start with "id : ", a line without a connection does not, and every
    // message ends with a newline.
    QCOMPARE(console.text(), QStringLiteral("1 : om 1\n1 : event\nlistening\n1 : server\n1 : odd\n"));
    const QTextDocument* document = console.findChild<QPlainTextEdit*>()->document();
    // Finds the first occurrence of the text and reads its foreground colour. ZRE lines are red,
    // front-end lines blue, comments dark green and application-server lines dark magenta.
    const auto colourAt = [document](const QString& text) {
        QTextCursor cursor = document->find(text);
        return cursor.charFormat().foreground().color();
    };
    QCOMPARE(colourAt(QStringLiteral("om 1")), QColor(Qt::red));
    QCOMPARE(colourAt(QStringLiteral("event")), QColor(Qt::blue));
    QCOMPARE(colourAt(QStringLiteral("listening")), QColor(Qt::darkGreen));
    QCOMPARE(colourAt(QStringLiteral("server")), QColor(Qt::darkMagenta));
    // An unknown kind keeps the colour before it.
    QCOMPARE(colourAt(QStringLiteral("odd")), QColor(Qt::darkMagenta));

    // Clear empties the console and Exit hides it. A line written while it is hidden is not kept,
    // so reopening shows nothing.
    console.findChildren<QPushButton*>().first()->click();
    QCOMPARE(console.text(), QString());
    console.findChildren<QPushButton*>().last()->click();
    QVERIFY(!console.isVisible());
    view->writeLog(controller, QStringLiteral("hidden"), FromZRE);
    button(*view, "btnConsole")->click();
    QCOMPARE(console.text(), QString());
}

void TestLogging::consoleKeepsNewest_data()
{
    // Messages as a program's output or a connection's lines reach the console.
    QTest::addColumn<QStringList>("messages");
    // Whole lines go; only a line longer than the console loses its start.
    QTest::addColumn<bool>("wholeLines");
    QStringList shortLines;
    // A thousand lines beyond maxLines, so the oldest lines must go.
    for (int line = 0; line < Console::maxLines + 1000; ++line)
        shortLines.append(QStringLiteral("line %1").arg(line));
    QTest::newRow("many lines") << shortLines << true;
    QStringList chunks;
    const QString line = QString(199, QLatin1Char('x')) + QLatin1Char('\n');
    // Each chunk is a number, then 65536 / 200 = 327 lines of 199 x's and a newline, so the chunks
    // total about twice maxCharacters.
    for (int chunk = 0; chunk < 2 * Console::maxCharacters / (64 * 1024); ++chunk)
        chunks.append(QStringLiteral("%1 ").arg(chunk) + line.repeated(64 * 1024 / line.size()));
    QTest::newRow("program output") << chunks << true;
    // A single line maxCharacters + 10 long, ending in z: no whole line fits, so only its end can
    // stay.
    QTest::newRow("one line longer than the console")
        << QStringList{QStringLiteral("first"),
                       QString(Console::maxCharacters + 10, QLatin1Char('y')) + QLatin1Char('z')}
        << false;
}

void TestLogging::consoleKeepsNewest()
{
    // The console keeps the newest lines within its bound; the oldest go.
    QFETCH(QStringList, messages);
    QFETCH(bool, wholeLines);
    const auto view = makeView();
    Console& console = view->console();
    button(*view, "btnConsole")->click();
    QString written;
    for (const QString& message : std::as_const(messages)) {
        view->writeLog(nullptr, message, Comment);
        written += message + QLatin1Char('\n');
    }
    const QString kept = console.text();
    QVERIFY(kept.size() <= Console::maxCharacters);
    QVERIFY(console.findChild<QPlainTextEdit*>()->document()->blockCount() <= Console::maxLines);
    // The newest stays: the last message, or of one longer than the console its end.
    QVERIFY(kept.endsWith(messages.constLast().right(Console::maxCharacters / 2) + QLatin1Char('\n')));
    // What is kept is a suffix of everything written, in order and unchanged.
    QVERIFY(written.endsWith(kept));
    // The character before the kept text is a newline exactly when the cut fell between lines; for
    // the over-long line it falls inside it.
    QCOMPARE(written.at(written.size() - kept.size() - 1) == QLatin1Char('\n'), wholeLines);
}

void TestLogging::hostileLogs_data()
{
    QTest::addColumn<QByteArray>("log");
    // Rows cover lines cut short at each field, unknown or empty tags, the largest and smallest
    // int delays, bytes that are not text, commands after a connection's end, and ends with
    // nothing before them.
    QTest::newRow("truncated lines") << version + opened() + "1\n1:\n1:ZRE\n1:ZRE:\n1:ZRE:5\n1:ZRE:5:om 0 {{an";
    QTest::newRow("unknown tags") << version + opened() + "1:XYZ:0:om 0 {}\n1::0:\n";
    QTest::newRow("huge delays") << version + opened() + fromZre(0, userInterface("h")) + fromZre(2147483647, "om 1 {}")
                                        + "1:ZRE:-2147483648:om 2 {}\n";
    // Built with an explicit length so that every byte of the array goes in, even after a zero
    // byte; the minus one drops the terminator.
    static const char junk[] = "1:ZRE:0:\0\xff\x01{{}\n\\\n\x80";
    QTest::newRow("binary junk") << version + opened() + QByteArray(junk, sizeof(junk) - 1)
                                        + fromZre(0, "om \xc3\x28 {{an 0 \x01 0 {}}}") + "om }}}}\n";
    QTest::newRow("commands of a closed connection")
        << version + opened() + fromZre(0, userInterface("c")) + ended() + fromZre(0, "om 1 {{an 0 Label 1 {} {}}}");
    QTest::newRow("end before anything") << version + opened() + ended() + ended();
}

void TestLogging::hostileLogs()
{
    QFETCH(QByteArray, log);
    const auto view = makeView(0);
    play(*view, writeLog(QStringLiteral("hostile.log"), log));
    QVERIFY(waitForIdle(*view));
    // Lets removals queued on the event loop run before the count is read.
    QCoreApplication::processEvents();
    // Each log opens one connection, so no more than one application may remain.
    QVERIFY(view->getApplicationCount() <= 1);
}

// A replayed front call that would change the workstation is only logged.
void TestLogging::frontCallsReachNothingOutside()
{
    const auto view = makeView(0);
    view->console().show();
    // The replayed FunctionCall asks to set an environment variable.
    play(*view, writeLog(QStringLiteral("calls.log"),
                         version + opened() + fromZre(0, userInterface("calls"))
                             + fromZre(0, "om 1 {{an 0 FunctionCall 5 {{moduleName \"standard\"} {name \"setenv\"} "
                                          "{paramCount \"2\"} {returnCount \"1\"}} {{FunctionCallParameter 6 "
                                          "{{dataType \"STRING\"} {value \"KESTREL_REPLAYED\"}} {}} "
                                          "{FunctionCallParameter 7 {{dataType \"STRING\"} {value \"1\"}} {}}}}}")));
    QVERIFY(waitForIdle(*view));
    // The variable stays unset in this process, and the console names the call as not run, with
    // module and name.
    QVERIFY(qgetenv("KESTREL_REPLAYED").isNull());
    QVERIFY(view->console().text().contains(QLatin1String("1 : front call not run in a replay: standard.setenv")));
}

// Found by fuzzing the log player: the store holds column settings of tables
// of the same names that other forms of the application left, and the
// replayed table has fewer columns than the store names, after a child that
// is no column. The stored order is dropped, and every place of the table
// shows one of its columns.
void TestLogging::storedColumnOrderThatDoesNotFit()
{
    // A directory fixed at build time that holds the stored settings file and the log to replay.
    const QString finding = QStringLiteral(KESTREL_STORED_COLUMN_ORDER "/");
    const QString store = AppSettings::instance()->fileName();
    // The shared settings instance is destroyed and its file replaced, so the next instance reads
    // the stored column settings.
    AppSettings::destroy();
    QFile::remove(store);
    QVERIFY(QDir().mkpath(QFileInfo(store).path()));
    QVERIFY(QFile::copy(finding + QStringLiteral("KESTREL.conf"), store));
    // Confirms the copied store was read before the view is built.
    QVERIFY(AppSettings::instance()->childGroups().contains(QStringLiteral("Forms")));
    const auto view = makeView(0);
    play(*view, finding + QStringLiteral("replayed.log"));
    QVERIFY(waitForIdle(*view));
    QCoreApplication::processEvents();
    Controller* replayed = view->registry()->findApplication(QStringLiteral("1"));
    QVERIFY(replayed);
    const auto* table = dynamic_cast<const Table*>(replayed->view().nodeById(40));
    QVERIFY(table && table->table());
    // The places checked number one less than the table widget's columns.
    const int count = table->table()->columnCount() - 1;
    QSet<const TableColumnNode*> shown;
    for (int position = 0; position < count; ++position)
        shown.insert(table->columnAt(position));
    // Null is dropped so that a place showing no column lowers the count; the count must match the
    // places and the table's column nodes.
    shown.remove(nullptr);
    QCOMPARE(shown.size(), count);
    QCOMPARE(count, table->columns().size());
}

// Creates the QApplication the widgets need and runs every slot of TestLogging.
QTEST_MAIN(TestLogging)
#include "tst_logging.moc"
