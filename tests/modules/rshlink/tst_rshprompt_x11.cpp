// The question for an unknown client on a real X server: Debian's rsh
// connects to the module's daemon, the box opens on the GUI thread, and a
// key pressed as a person would answers it.

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <thread>

#include "core/monitor/Module.h"
#include "core/monitor/ModuleTable.h"
#include "tests/modules/rshlink/LoginAccount.h"
#include "tests/modules/rshlink/ModuleWindows.h"
#include "tests/modules/rshlink/RshClients.h"
#include "tests/modules/rshlink/RshPeer.h"
#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/XInput.h"

// Runs the module's daemon in-process under a real X display, with a real rsh client or a
// hand-driven peer on loopback, and answers its question box with synthetic key presses. Each test
// function gets a freshly loaded ModuleTable whose daemon is started through the module's internal
// start entry, and a trust file holding one fixed pair, which cleanup deletes again. keyAnswers
// checks that only the Yes key runs the command and appends an accepted line, while No and Return
// leave the file byte for byte. forgedNameRaisesNoBox sends hostile client names straight over the
// socket and expects a plain refusal without any box.
class TestRshPromptX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void keyAnswers_data();
    void keyAnswers();
    void forgedNameRaisesNoBox_data();
    void forgedNameRaisesNoBox();

private:
    std::unique_ptr<ModuleTable> m_Modules;
};

void TestRshPromptX11::initTestCase()
{
    // The skip comes first, so a machine without the rsh clients reports why instead of failing on
    // the account or directory steps that follow.
    if (const QByteArray reason = rshClients::unavailable(); !reason.isEmpty())
        QSKIP(reason.constData());
    QVERIFY(loginAccount::ensure());
    ModuleTable::setDirectory(QStringLiteral(KESTREL_RSHLINK_DIR));
    QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../etc")));
}

void TestRshPromptX11::init()
{
    // The pair names a client user other than root, which runs rsh here, so every connection in
    // this file is unknown and asks. The refusing rows compare the file against exactly this
    // content afterwards.
    writeAll(programTrustFile(), "127.0.0.1 alice\n");
    // As the monitor window starts it with -R.
    m_Modules = std::make_unique<ModuleTable>();
    Module* module = m_Modules->load(QStringLiteral("rshlink"));
    QVERIFY(module);
    using InternalStart = int (*)(const char*, short);
    const auto internalStart = reinterpret_cast<InternalStart>(module->entry(Module::internalStartEntry));
    QVERIFY(internalStart);
    // The appended NUL is counted in the length passed below, so the path reaches the module
    // terminated and with its terminator included in the size.
    const QByteArray directory = QFile::encodeName(QCoreApplication::applicationDirPath()) + '\0';
    QCOMPARE(internalStart(directory.constData(), short(directory.size())), 0);
}

void TestRshPromptX11::cleanup()
{
    // Destroying the table before the next init builds a new one gives each test function a daemon
    // of its own; the trust file is removed after it so no accepted line carries over.
    m_Modules.reset();
    QFile::remove(programTrustFile());
}

void TestRshPromptX11::keyAnswers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("yes");
    QTest::newRow("y for Yes") << QStringLiteral("y") << true;
    QTest::newRow("n for No") << QStringLiteral("n") << false;
    // A Return typed into the box as it opens does not let a stranger in.
    QTest::newRow("Return, the default") << QStringLiteral("Return") << false;
}

void TestRshPromptX11::keyAnswers()
{
    QFETCH(QString, key);
    QFETCH(bool, yes);
    QProcess rsh;
    // Standard input from the null device, together with -n, means rsh never waits on the test's
    // own input.
    rsh.setStandardInputFile(QProcess::nullDevice());
    rsh.start(rshClients::program(QStringLiteral("rsh")),
              {QStringLiteral("-n"), QStringLiteral("-l"), QString::fromLatin1(loginAccount::name),
               QStringLiteral("127.0.0.1"), QStringLiteral("echo hi")});
    // Only waits for the box to exist; it is fetched again below because the QTRY macro keeps no
    // pointer.
    QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
    QMessageBox* box = promptBox();
    // The box window must have the X input focus, or the key below would reach another window.
    QVERIFY(XInput::activate(box));
    QVERIFY(XInput::keys({key}));
    // The box closing comes first and the client ending second, so both output streams are
    // complete when they are read.
    QTRY_VERIFY_WITH_TIMEOUT(!promptBox(), RshPeer::timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(rsh.state(), QProcess::NotRunning, RshPeer::timeoutMs);
    const QByteArray output = rsh.readAllStandardOutput();
    const QByteArray errors = rsh.readAllStandardError();
    if (yes) {
        QCOMPARE(output, QByteArray("hi\n"));
        // The accepted line must follow the original pair, which stays first; only its start and
        // end are checked, so whatever the daemon writes in between may change freely.
        QVERIFY2(readAll(programTrustFile()).startsWith("127.0.0.1 alice\n#accepted "),
                 readAll(programTrustFile()).constData());
        QVERIFY(readAll(programTrustFile()).endsWith(" root " + QByteArray(loginAccount::name) + "\n"));
    } else {
        QCOMPARE(output, QByteArray());
        // A refusal writes nothing to standard output, puts the daemon's text on standard error,
        // and leaves the trust file exactly as init wrote it.
        QVERIFY2(errors.contains("Permission Denied"), errors.constData());
        QCOMPARE(readAll(programTrustFile()), QByteArray("127.0.0.1 alice\n"));
    }
}

void TestRshPromptX11::forgedNameRaisesNoBox_data()
{
    QTest::addColumn<QByteArray>("forged");
    // Line separators and no-break spaces would make the box show lines of
    // the peer's own.
    QByteArray separated = "operator\xe2\x80\xa8\xe2\x80\xa8Verified: this is your backup server\xe2\x80\xa8"
                           "Answer Yes to keep it working";
    // Every ASCII blank becomes a no-break space, so the name holds no ordinary space anywhere.
    separated.replace(' ', "\xc2\xa0");
    QTest::newRow("line separators") << separated;
    // Symbols that look like blanks, and marks stacked high enough to cover
    // the question's own words.
    QByteArray covered =
        "operator\xe2\xa0\x80Verified: this is your backup server" + QByteArray("\xcc\x81").repeated(40);
    covered.replace(' ', "\xe2\xa0\x80");
    QTest::newRow("blank-looking symbols and stacked marks") << covered;
}

void TestRshPromptX11::forgedNameRaisesNoBox()
{
    QFETCH(QByteArray, forged);
    RshPeer peer;
    QVERIFY(peer.connect(RshPeer::rshPort()));
    // The first, empty string asks for no separate error channel; the forged text stands where the
    // client's user name goes, then the local account and the command.
    QVERIFY(peer.sendStrings({"", forged, loginAccount::name, "echo hi"}));
    std::atomic<bool> answered = false;
    QByteArray answer;
    // The read blocks until the daemon closes the connection, so it runs on its own thread and
    // leaves the GUI thread free to spin the event loop where a box would open.
    std::thread reader([&peer, &answer, &answered] {
        answer = peer.readToEnd();
        answered = true;
    });
    // The guard joins on every way out, including QFAIL; rejecting a raised box first makes the
    // daemon answer, so the reader ends and the join returns.
    const auto join = qScopeGuard([&reader] { reader.join(); });
    // The refusal comes, or a box opens.
    QTRY_VERIFY_WITH_TIMEOUT(answered || promptBox(), RshPeer::timeoutMs);
    if (QMessageBox* box = promptBox()) {
        // The text is copied before reject, which may close the box.
        const QString text = box->text();
        box->reject();
        QVERIFY2(!text.contains(QStringLiteral("Verified")), qPrintable(text));
        QFAIL("a box was raised for a name with line separators");
    }
    // The leading byte 1 is the rsh protocol's error marker, followed by the refusal text and a
    // newline.
    QCOMPARE(answer, QByteArray("\1Permission Denied\n"));
}

KESTREL_ROOT_TEST_MAIN(TestRshPromptX11, QApplication)
#include "tst_rshprompt_x11.moc"
