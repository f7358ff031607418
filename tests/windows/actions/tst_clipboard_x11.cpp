// The clipboard on a real X server, held by another program (xclip, or the tests' own owner). While that
// program hangs (stopped), nothing a runtime does waits for it: commands, focus moves and runtimeStatus
// switches are run at once, and another application's front call is answered beside them. Only the user's
// paste reads the text, aside: with a live owner it enters it; with a hung one the client serves on
// meanwhile, and the paste gives up after its bound and enters nothing. A paste takes only the answer to its
// own request, holds the keys typed after it until its text is in, and reads the older formats that some
// programs offer alone.

#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include "core/protocol/Names.h"
#include "platform/ClipboardReader.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/XInput.h"
#include "tests/windows/actions/ClipboardTestSupport.h"
#include "windows/actions/ClipboardWatch.h"
#include "windows/actions/LocalActions.h"
#include "windows/actions/UserPaste.h"

namespace {
// Window 1 with the Edit fields 3 and 4 and a Dialog whose local actions paste on CONTROL-V and whose
// action 11 accepts on RETURN.
QString fieldsWithDialog()
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {%1 %2}}}} {Dialog 60 {{active \"1\"}} {{Action 11 {{name \"accept\"} "
                          "{active \"1\"} {acceleratorName \"RETURN\"}} {}}}}}} {Action 9 {{name \"accept\"}} {}}}}}\n")
        .arg(formField(3, QStringLiteral("a"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString()),
             formField(4, QStringLiteral("b"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString(), 1));
}

// The value of a field as an event carries it.
QString valueItem(const QString& value)
{
    return QStringLiteral("{ value \"%1\" }").arg(value);
}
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
    void lateAnswerIsNotTaken_data();
    void lateAnswerIsNotTaken();
    void keysWaitForThePaste_data();
    void keysWaitForThePaste();
    void olderFormats_data();
    void olderFormats();
    void cbaddWithoutAnswerKeepsTheText();

private:
    QString pasteActive() const;
    // The edit line of field 3 ("a") or 4 ("b").
    FLineEdit* edit(int id) const;
    // Sends the command with a mark; true once the client ran it.
    bool runs(const QString& changes);
    // The events the client sends up to the given one, each answered.
    QString eventsUntil(const QString& event);
    // The same up to the event of action 9, which is queued now.
    QString eventsUpToAction();

    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
    std::unique_ptr<SelectionOwner> m_Owner;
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
    QVERIFY(showFields(*m_App, fieldsWithDialog(), 9));
    QTRY_VERIFY(edit(3) && edit(3)->hasFocus());
    drainEvents(m_App->zre());
    m_Owner = std::make_unique<SelectionOwner>();
}

void TestClipboardX11::cleanup()
{
    QVERIFY(pastesEnded());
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
    QVERIFY(m_Owner->startXclip("held"));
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
    QVERIFY(m_Owner->startXclip("pasted"));
    QVERIFY(runs(QStringLiteral("{un 0 {{focus \"4\"}}}")));
    QTRY_VERIFY(edit(4)->hasFocus());
    // The news that another program holds the clipboard may come after the focus moved.
    QTRY_COMPARE(pasteActive(), values::one);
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
    QVERIFY(m_Owner->startXclip("never"));
    m_Owner->hang();
    QVERIFY(XInput::keys({QStringLiteral("ctrl+v")}));
    QElapsedTimer timer;
    timer.start();
    other.call();
    QVERIFY(other.answered(FakeZre::defaultTimeout * 2));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < answerLimitMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // The read gives up after its bound and enters nothing.
    QVERIFY(readsEnded());
    QCOMPARE(edit(3)->text(), QString());
    QVERIFY(actionGoesThrough(*m_App, 9));
    // With an owner that answers, the next paste works.
    m_Owner = std::make_unique<SelectionOwner>();
    QVERIFY(m_Owner->startXclip("again"));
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
    QVERIFY(m_Owner->startXclip("live text"));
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

QString TestClipboardX11::eventsUntil(const QString& event)
{
    QString sent;
    for (int round = 0; round < 8 && !sent.contains(event); ++round) {
        const QString next = m_App->zre().readEvent();
        if (next.isEmpty())
            break;
        sent += next;
        m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(8000 + round));
    }
    return sent;
}

QString TestClipboardX11::eventsUpToAction()
{
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    return eventsUntil(QStringLiteral("ActionEvent 0 { { idRef \"9\""));
}

void TestClipboardX11::lateAnswerIsNotTaken_data()
{
    QTest::addColumn<bool>("byFrontCall");
    QTest::newRow("paste") << false;
    QTest::newRow("front call") << true;
}

// The owner answers each request only after it answered the one before again, late, to the window that
// now asks (as a program that resumed after a hang does where the X server gave the new window the old
// one's number), with a list of its formats. Only the answer to the read under way is taken.
void TestClipboardX11::lateAnswerIsNotTaken()
{
    QFETCH(bool, byFrontCall);
    QVERIFY(m_Owner->startOwner({QStringLiteral("--late-answers")}, "fresh"));
    if (byFrontCall) {
        FrontCaller asking(*m_Client);
        QVERIFY(asking.start());
        for (int round = 0; round < 3; ++round) {
            asking.call(QStringLiteral("cbget"));
            const QString answer = asking.answer(ClipboardReader::timeoutMs + FakeZre::defaultTimeout);
            QVERIFY2(answer.contains(QLatin1String("\"fresh\"")), qPrintable(answer));
        }
        return;
    }
    for (int round = 0; round < 3; ++round)
        QVERIFY(XInput::keys({QStringLiteral("ctrl+v")}));
    QTRY_COMPARE(edit(3)->text(), QStringLiteral("freshfreshfresh"));
    QVERIFY(readsEnded());
    QCOMPARE(edit(3)->text(), QStringLiteral("freshfreshfresh"));
    QVERIFY2(eventsUpToAction().contains(valueItem(QStringLiteral("freshfreshfresh"))), "the value sent");
}

void TestClipboardX11::keysWaitForThePaste_data()
{
    QTest::addColumn<QStringList>("typed");
    // What the runtime gets: the pasted text as the value, before the event of the key typed after it.
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("value");
    QTest::newRow("Return") << QStringList{QStringLiteral("Return")} << QStringLiteral("ActionEvent 0 { { idRef \"11\"")
                            << QStringLiteral("OWNERTEXT");
    QTest::newRow("Tab") << QStringList{QStringLiteral("Tab")} << QStringLiteral("KeyEvent 0 { { keyName \"Tab\"")
                         << QStringLiteral("OWNERTEXT");
    QTest::newRow("abc") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                         << QStringLiteral("ActionEvent 0 { { idRef \"9\"") << QStringLiteral("OWNERTEXTabc");
}

// An owner that answers in 300 ms (a remote program, a busy editor): the keys typed right after Ctrl+V wait
// for the pasted text and then go on in the order typed.
void TestClipboardX11::keysWaitForThePaste()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, event);
    QFETCH(QString, value);
    QVERIFY(m_Owner->startOwner({QStringLiteral("--delay-ms"), QStringLiteral("300")}, "OWNERTEXT"));
    QVERIFY(XInput::keys(QStringList{QStringLiteral("ctrl+v")} + typed));
    QTRY_COMPARE(edit(3)->text(), value);
    const QString sent = event.contains(QLatin1String("idRef \"9\"")) ? eventsUpToAction() : eventsUntil(event);
    const qsizetype valueAt = sent.indexOf(valueItem(value));
    QVERIFY2(valueAt >= 0 && valueAt < sent.indexOf(event), qPrintable(sent));
}

void TestClipboardX11::olderFormats_data()
{
    QTest::addColumn<QStringList>("owner");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QByteArray latin1("Gr\xfc\xdf"
                            "e");
    const QString greeting = QStringLiteral("Grüße");
    const auto offering = [](const char* format) {
        return QStringList{QStringLiteral("--targets"), QLatin1String(format)};
    };
    QTest::newRow("STRING alone") << offering("STRING") << latin1 << greeting;
    QTest::newRow("STRING, by xclip") << QStringList{QStringLiteral("xclip"), QStringLiteral("STRING")} << latin1
                                      << greeting;
    QTest::newRow("TEXT alone") << offering("TEXT") << latin1 << greeting;
    QTest::newRow("COMPOUND_TEXT alone") << offering("COMPOUND_TEXT")
                                         << QByteArray("Gr\xfc\xdf"
                                                       "e \x1b-F\xe1\xe2\x1b-A\xe4")
                                         << QStringLiteral("Grüße αβä");
    QTest::newRow("text/plain alone") << offering("text/plain;charset=utf-8") << greeting.toUtf8() << greeting;
}

// Older and remote programs offer STRING, TEXT or COMPOUND_TEXT, not UTF8_STRING: their text is pasted and
// given to cbget all the same.
void TestClipboardX11::olderFormats()
{
    QFETCH(QStringList, owner);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    if (owner.first() == QLatin1String("xclip"))
        QVERIFY(m_Owner->startXclip(bytes, QStringLiteral("clipboard"), owner.last()));
    else
        QVERIFY(m_Owner->startOwner(owner, bytes));
    QVERIFY(XInput::keys({QStringLiteral("ctrl+v")}));
    QTRY_COMPARE(edit(3)->text(), text);
    FrontCaller asking(*m_Client);
    QVERIFY(asking.start());
    asking.call(QStringLiteral("cbget"));
    const QString answer = asking.answer(ClipboardReader::timeoutMs + FakeZre::defaultTimeout);
    QVERIFY2(answer.contains(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(answer));
}

// cbadd whose read of the clipboard gets no answer in time fails, and the clipboard keeps its owner's text.
void TestClipboardX11::cbaddWithoutAnswerKeepsTheText()
{
    QVERIFY(m_Owner->startXclip("held"));
    m_Owner->hang();
    FrontCaller asking(*m_Client);
    QVERIFY(asking.start());
    asking.call(QStringLiteral("cbadd"), QStringLiteral("more"));
    const QString answer = asking.answer(ClipboardReader::timeoutMs + FakeZre::defaultTimeout);
    QVERIFY2(answer.contains(QLatin1String("\"INTEGER\" } { isNull \"0\" } { value \"0\"")), qPrintable(answer));
    // The other program still holds the clipboard: the client did not put the added text alone there.
    QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
}

QTEST_MAIN(TestClipboardX11)
#include "tst_clipboard_x11.moc"
