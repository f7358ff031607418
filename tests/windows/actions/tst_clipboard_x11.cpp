// The clipboard on a real X server, held by another program (xclip). While that program hangs
// (stopped), nothing a runtime does waits for it: commands, focus moves and runtimeStatus switches
// are run at once, and another application's front call is answered beside them. Only the user's
// paste reads the text, aside: with a live owner it enters it; with a hung one the client serves on
// meanwhile, and the paste gives up after its bound and enters nothing.

#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

#include "core/protocol/Names.h"
#include "platform/ClipboardReader.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/XInput.h"
#include "windows/actions/ClipboardWatch.h"
#include "windows/actions/LocalActions.h"

namespace {
// Far below the five seconds that one read of a hung owner's clipboard took, far above a busy
// machine's time for one command.
constexpr qint64 answerLimitMs = 1000;

// Window 1 with the Edit fields 3 and 4 and a Dialog whose local actions paste on CONTROL-V.
QString fieldsWithDialog()
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {%1 %2}}}} {Dialog 60 {{active \"1\"}} {}}}} {Action 9 {{name \"accept\"}} "
                          "{}}}}}\n")
        .arg(formField(3, QStringLiteral("a"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString()),
             formField(4, QStringLiteral("b"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString(), 1));
}

// Another program that owns the clipboard with a text, and can be made to hang.
class ClipboardOwner
{
public:
    ~ClipboardOwner()
    {
        if (m_Process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_Process.processId()), SIGCONT);
        m_Process.kill();
        m_Process.waitForFinished();
    }

    // True once the clipboard offers the text: the X server names it the owner, and it answers. A change
    // of the clipboard is no sign of it: on a busy machine the news that an owner ended before it may come
    // late.
    bool start(const QString& text)
    {
        m_Process.start(QStringLiteral("xclip"),
                        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        if (!m_Process.waitForStarted())
            return false;
        m_Process.write(text.toUtf8());
        m_Process.closeWriteChannel();
        return QTest::qWaitFor([&text] { return QGuiApplication::clipboard()->text() == text; },
                               FakeZre::defaultTimeout);
    }
    void hang() { ::kill(pid_t(m_Process.processId()), SIGSTOP); }
    void end()
    {
        ::kill(pid_t(m_Process.processId()), SIGCONT);
        m_Process.kill();
        m_Process.waitForFinished();
    }

private:
    QProcess m_Process;
};

// Another application that asks for the front end's name again and again.
class FrontCaller
{
public:
    explicit FrontCaller(ClientHarness& client)
        : m_App(client)
    {}

    // An interactive root: its front calls are answered at once.
    bool start()
    {
        return m_App.isConnected()
               && m_App.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"other\"} "
                                             "{runtimeStatus \"interactive\"}} {}}}\n"),
                              0);
    }
    // Sends one front call of the standard module; the next call's command answers the event of this one.
    void call(const QString& name = QStringLiteral("feinfo"))
    {
        ++m_Id;
        m_App.zre().sendCommand(
            QStringLiteral("om %1 {{an 0 FunctionCall %1 {{moduleName \"standard\"} {name \"%3\"} "
                           "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter %2 {{dataType \"STRING\"} "
                           "{value \"fename\"}} {}}}}}\n")
                .arg(m_Id)
                .arg(m_Id + 100000)
                .arg(name));
    }
    // The answer to the call, or empty when none came in time.
    QString answer(int timeout)
    {
        const QString sent = m_App.zre().readEvent(timeout);
        return sent.contains(QLatin1String("FunctionCallEvent")) ? sent : QString();
    }
    bool answered(int timeout) { return !answer(timeout).isEmpty(); }

private:
    TestApplication m_App;
    int m_Id = 10;
};
} // namespace

class TestClipboardX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void hungOwnerHoldsNothing_data();
    void hungOwnerHoldsNothing();
    void pasteWithLiveOwner();
    void pasteWithHungOwner();
    void clipboardFrontCalls();

private:
    QString pasteActive() const;
    // The edit line of field 3 ("a") or 4 ("b").
    FLineEdit* edit(int id) const;
    // Sends the command with a mark; true once the client ran it.
    bool runs(const QString& changes);

    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
    std::unique_ptr<ClipboardOwner> m_Owner;
    int m_Command = 1;
};

void TestClipboardX11::initTestCase()
{
    wireLayersOnce();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("xclip (Debian package xclip, in scripts/packages) is needed as the clipboard's owner");
}

void TestClipboardX11::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("UTF-8"));
    QVERIFY(m_App->isConnected());
    QVERIFY(m_App->build(fieldsWithDialog(), 9));
    QWidget* window = m_App->node(1)->widget();
    QVERIFY(QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(XInput::activate(window));
    QTRY_VERIFY(edit(3) && edit(3)->hasFocus());
    drainEvents(m_App->zre());
    m_Owner = std::make_unique<ClipboardOwner>();
}

void TestClipboardX11::cleanup()
{
    m_Owner.reset();
    m_App.reset();
    m_Client.reset();
}

QString TestClipboardX11::pasteActive() const
{
    return LocalActions::of(&m_App->view())->latest(keyWords::editpaste)->attribute(attrs::active);
}

FLineEdit* TestClipboardX11::edit(int id) const
{
    return m_App->lineEdit(id == 3 ? QStringLiteral("w_FormField_a") : QStringLiteral("w_FormField_b"));
}

bool TestClipboardX11::runs(const QString& changes)
{
    ++m_Command;
    const QString mark = QString::number(m_Command);
    m_App->zre().sendCommand(QStringLiteral("om %1 {%2 {un 0 {{testMark \"%1\"}}}}\n").arg(mark, changes));
    return QTest::qWaitFor([this, mark] { return m_App->node(0)->attribute(QStringLiteral("testMark")) == mark; },
                           FakeZre::defaultTimeout);
}

void TestClipboardX11::hungOwnerHoldsNothing_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("value changes") << QStringList{QStringLiteral("{un 3 {{value \"one\"}}}"),
                                                  QStringLiteral("{un 4 {{value \"two\"}}}")};
    QTest::newRow("focus moves") << QStringList{QStringLiteral("{un 0 {{focus \"4\"}}}"),
                                                QStringLiteral("{un 0 {{focus \"3\"}}}")};
    QTest::newRow("runtimeStatus switches") << QStringList{QStringLiteral("{un 0 {{runtimeStatus \"processing\"}}}"),
                                                           QStringLiteral("{un 0 {{runtimeStatus \"interactive\"}}}")};
}

// Each command of the application runs beside another application's front call, both at once.
void TestClipboardX11::hungOwnerHoldsNothing()
{
    QFETCH(QStringList, commands);
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    QVERIFY(m_Owner->start(QStringLiteral("held")));
    m_Owner->hang();
    for (int round = 0; round < 2; ++round) {
        for (const QString& command : std::as_const(commands)) {
            QElapsedTimer timer;
            timer.start();
            other.call();
            QVERIFY2(runs(command), qPrintable(command));
            QVERIFY(other.answered(FakeZre::defaultTimeout * 2));
            const qint64 elapsed = timer.elapsed();
            QVERIFY2(elapsed < answerLimitMs, qPrintable(QStringLiteral("%1: %2 ms").arg(command).arg(elapsed)));
            drainEvents(m_App->zre());
        }
    }
    // Paste stays on: another program holds the clipboard.
    QCOMPARE(pasteActive(), values::one);
}

// The user pastes what another program holds; once nobody holds the clipboard, paste is off.
void TestClipboardX11::pasteWithLiveOwner()
{
    QVERIFY(m_Owner->start(QStringLiteral("pasted")));
    QVERIFY(runs(QStringLiteral("{un 0 {{focus \"4\"}}}")));
    QTRY_VERIFY(edit(4)->hasFocus());
    QCOMPARE(pasteActive(), values::one);
    QVERIFY(XInput::keys({QStringLiteral("ctrl+v")}));
    QTRY_COMPARE(edit(4)->text(), QStringLiteral("pasted"));

    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    m_Owner->end();
    QTRY_VERIFY(!changed.isEmpty());
    QVERIFY(!ClipboardWatch::instance().mayHoldText());
    QVERIFY(runs(QStringLiteral("{un 0 {{focus \"3\"}}}")));
    QCOMPARE(pasteActive(), values::zero);
}

// A paste from a hung owner holds nothing: the other application is answered at once; the paste gives
// up after its bound and enters nothing, and the application goes on; the next paste works.
void TestClipboardX11::pasteWithHungOwner()
{
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    QVERIFY(m_Owner->start(QStringLiteral("never")));
    m_Owner->hang();
    QVERIFY(XInput::keys({QStringLiteral("ctrl+v")}));
    QElapsedTimer timer;
    timer.start();
    other.call();
    QVERIFY(other.answered(FakeZre::defaultTimeout * 2));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // The read gives up after its bound and enters nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!ClipboardReader::readUnderWay(), ClipboardReader::timeoutMs + FakeZre::defaultTimeout);
    QCOMPARE(edit(3)->text(), QString());
    QVERIFY(actionGoesThrough(*m_App, 9));
    // With an owner that answers, the next paste works (one asked while the hung read was under way
    // would take its empty text).
    m_Owner = std::make_unique<ClipboardOwner>();
    QVERIFY(m_Owner->start(QStringLiteral("again")));
    QVERIFY(XInput::keys({QStringLiteral("ctrl+v")}));
    QTRY_COMPARE(edit(3)->text(), QStringLiteral("again"));
}

// A runtime that asks for the clipboard's text gets it from a live owner; from a hung one it gets
// nothing once the read's bound passed, and another application is answered meanwhile.
void TestClipboardX11::clipboardFrontCalls()
{
    FrontCaller asking(*m_Client);
    QVERIFY(asking.start());
    FrontCaller other(*m_Client);
    QVERIFY(other.start());
    QVERIFY(m_Owner->start(QStringLiteral("live text")));
    asking.call(QStringLiteral("cbget"));
    const QString live = asking.answer(FakeZre::defaultTimeout);
    QVERIFY2(live.contains(QLatin1String("live text")), qPrintable(live));

    m_Owner->hang();
    QElapsedTimer timer;
    timer.start();
    asking.call(QStringLiteral("cbget"));
    other.call();
    QVERIFY(other.answered(FakeZre::defaultTimeout * 2));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    const QString hung = asking.answer(ClipboardReader::timeoutMs + FakeZre::defaultTimeout);
    QVERIFY2(!hung.isEmpty() && !hung.contains(QLatin1String("live text")), qPrintable(hung));
    qInfo("a front call's read of a hung owner's clipboard was answered after %lld ms", timer.elapsed());
}

QTEST_MAIN(TestClipboardX11)
#include "tst_clipboard_x11.moc"
