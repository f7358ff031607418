// The event queue end to end: what the user did reaches the fake runtime
// system as event texts, in order, once, and never while it is busy.

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "core/net/ControllerVM.h"
#include "core/protocol/Names.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/TestNodes.h"

namespace {
// The command that builds the tree: the root's status is "interactive" with focus on 3, Box 3
// holds the value "abc", and the tree also holds Box 4 and Action 20. Tests compare unchanged and
// reverted values against that "abc".
const QString tree = QStringLiteral(
    "om 0 {{an 0 UserInterface 0 {{runtimeStatus \"interactive\"} {focus \"3\"}} {{Box 3 {{value \"abc\"}} {}} "
    "{Box 4 {} {}} {Action 20 {} {}}}}}\n");

// Types into a field as the field widgets do: the queue sees the key first,
// and a key it does not consume is sent as a key event of the field.
class TypingFilter : public QObject
{
public:
    explicit TypingFilter(ControllerUI& queue)
        : m_Queue(queue)
    {}

protected:
    // Every key press is swallowed so the field itself never handles it. A key the queue does not
    // consume is sent named by its upper-cased text, so typing 'a' sends "A".
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!m_Queue.handleKeyPress(key))
            m_Queue.queueKeyEvent(key->text().toUpper());
        return true;
    }

private:
    ControllerUI& m_Queue;
};
} // namespace

class TestEventQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void oneTextConfigureFirst();
    void unchangedValueNotSent();
    void lastValueWins();
    void revertedValueNotSent();
    void doubledActionOnce();
    void forcedChangeSendsAllPending();
    void typeAheadReplayedOnePerAnswer();
    void autoRepeatWhileBusyIsLost();
    void actionWaitsBehindTypedKeys();
    void typeAheadGoesOnAfterEmptyFlush();
    void frontCallResultsGoAloneInOrder();
    void executeBusyKeepsInput();
    void deletedNodeTakesItsEvents();
    void actionDroppedWhenNotInteractive();
    void cursorIsForced();
    void keypadSeparator();
    void insertTogglesMode();
    void keyNames_data();
    void keyNames();
    void escaping_data();
    void escaping();

private:
    ControllerUI& queue() { return m_Controller->view().eventQueue(); }
    Node* node(int id) { return m_Controller->view().nodeById(id); }
    // Sends an empty om command numbered one above the last one. The client's next event text
    // carries that number, so after the first answer the events are numbered 1.
    void answer() { m_Zre->sendCommand(QStringLiteral("om %1 {}\n").arg(++m_Answers)); }
    QString event(int number, const QString& events)
    {
        // Builds the exact line the fake runtime system is expected to read, wrapping the given
        // event texts.
        return QStringLiteral("event _om %1{}{%2}\n").arg(number).arg(events);
    }

    ClientHarness* m_Client = nullptr;
    FakeZre* m_Zre = nullptr;
    ControllerVM* m_Controller = nullptr;
    // Counts the om answers sent since the tree, which was om 0.
    int m_Answers = 0;
};

void TestEventQueue::initTestCase()
{
    TestNode::registerTag(QStringLiteral("Box"), 0, true);
}

void TestEventQueue::init()
{
    m_Client = new ClientHarness;
    m_Zre = new FakeZre;
    // A failed handshake returns null, and the QVERIFY below stops the test.
    m_Controller = m_Client->connectWithHandshake(*m_Zre, FakeZre::Meta());
    QVERIFY(m_Controller);
    m_Zre->sendCommand(tree);
    // Every test starts only after hasToken has turned false once the tree was sent.
    QTRY_VERIFY(!m_Controller->hasToken());
    // The next answer is om 1, matching the tree's number 0.
    m_Answers = 0;
}

void TestEventQueue::cleanup()
{
    delete m_Zre;
    delete m_Client;
}

void TestEventQueue::oneTextConfigureFirst()
{
    // The queue is idle, so the key goes out at once as event 0. Until the next answer, further
    // items wait.
    queue().queueKeyEvent(QStringLiteral("F1"));
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ KeyEvent 0 { { keyName \"F1\"} } } ")));
    queue().queueActionEvent(node(20));
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("abc\n{x}"), false);
    queue().queueAttributeChange(node(4), QStringLiteral("text"), QStringLiteral("t"), false);
    queue().queueAttributeChange(node(4), QStringLiteral("cursor"), QStringLiteral("2"), false);
    // After the answer, all waiting items go out in one text. Configure events come first, in node
    // order, with node 4's attributes sorted (cursor before text), and the action comes last
    // although it was queued first. The value's newline and braces are escaped.
    answer();
    QCOMPARE(m_Zre->readEvent(),
             event(1, QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { value \"abc\\n\\{x\\}\" } } }"
                                     "{ ConfigureEvent 0 { { idRef \"4\" } { cursor \"2\" } { text \"t\" } } }"
                                     "{ ActionEvent 0 { { idRef \"20\"} } } ")));
}

void TestEventQueue::unchangedValueNotSent()
{
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("abc"), false);
    // A value equal to the node's current "abc" produces nothing within the wait.
    QVERIFY(m_Zre->readAvailable(100).isEmpty());
}

void TestEventQueue::lastValueWins()
{
    // Both changes are queued before the flush, so only the later value "b" is sent.
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("a"), false);
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("b"), false);
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { value \"b\" } } }")));
}

void TestEventQueue::revertedValueNotSent()
{
    // Edited, then back to the runtime system's value before the flush.
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("x"), false);
    // Returning to the node's value cancels the pending change, so only the key goes out.
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("abc"), false);
    queue().queueKeyEvent(QStringLiteral("F2"));
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ KeyEvent 0 { { keyName \"F2\"} } } ")));
}

void TestEventQueue::doubledActionOnce()
{
    // A repeated action, or a repeated key for the same node, is sent once. A key aimed at a node
    // carries that node's idRef.
    queue().queueActionEvent(node(20));
    queue().queueActionEvent(node(20));
    queue().queueKeyEvent(QStringLiteral("F3"), 3);
    queue().queueKeyEvent(QStringLiteral("F3"), 3);
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ ActionEvent 0 { { idRef \"20\"} } } "
                                                         "{ KeyEvent 0 { { keyName \"F3\"}  { idRef \"3\"} } } ")));
}

void TestEventQueue::forcedChangeSendsAllPending()
{
    // Forced changes are sent even when they equal the node's values, as "abc" does here.
    queue().queueAttributeChange(node(3), QStringLiteral("cursor"), QStringLiteral("0"), true);
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("abc"), true);
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { cursor \"0\" } "
                                                         "{ value \"abc\" } } }")));
}

void TestEventQueue::typeAheadReplayedOnePerAnswer()
{
    QWidget* field = node(3)->widget();
    QVERIFY(field);
    TypingFilter typing(queue());
    field->installEventFilter(&typing);
    queue().queueKeyEvent(QStringLiteral("X"));
    // From here the runtime system is busy until answer() is called.
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ KeyEvent 0 { { keyName \"X\"} } } ")));
    // The runtime system is busy: these keys wait.
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_B);
    QTest::keyClick(field, Qt::Key_C);
    QCOMPARE(queue().typeAheadCount(), 3);
    QVERIFY(m_Zre->readAvailable(50).isEmpty());
    // Each answer releases exactly one waiting key, numbered by that answer, and the short wait
    // after it shows no second key follows.
    for (int i = 0; i < 3; ++i) {
        answer();
        const QString key = QString(QChar('A' + i));
        QCOMPARE(m_Zre->readEvent(), event(i + 1, QStringLiteral("{ KeyEvent 0 { { keyName \"%1\"} } } ").arg(key)));
        QVERIFY(m_Zre->readAvailable(30).isEmpty());
    }
    QCOMPARE(queue().typeAheadCount(), 0);
}

void TestEventQueue::actionWaitsBehindTypedKeys()
{
    QWidget* field = node(3)->widget();
    TypingFilter typing(queue());
    field->installEventFilter(&typing);
    queue().queueKeyEvent(QStringLiteral("X"));
    m_Zre->readEvent();
    // Typed while the runtime system works, then a click on an action.
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_B);
    // The action is queued behind the typed keys, and its duplicate merges into it.
    queue().queueActionEvent(node(20));
    queue().queueActionEvent(node(20));
    QVERIFY(m_Zre->readAvailable(50).isEmpty());
    const QStringList expected = {QStringLiteral("{ KeyEvent 0 { { keyName \"A\"} } } "),
                                  QStringLiteral("{ KeyEvent 0 { { keyName \"B\"} } } "),
                                  QStringLiteral("{ ActionEvent 0 { { idRef \"20\"} } } ")};
    for (int i = 0; i < expected.size(); ++i) {
        answer();
        QCOMPARE(m_Zre->readEvent(), event(i + 1, expected.at(i)));
    }
    // After the last item, a further answer produces nothing.
    answer();
    QVERIFY(m_Zre->readAvailable(50).isEmpty());
    QCOMPARE(queue().typeAheadCount(), 0);
}

void TestEventQueue::typeAheadGoesOnAfterEmptyFlush()
{
    QWidget* field = node(3)->widget();
    TypingFilter typing(queue());
    field->installEventFilter(&typing);
    queue().queueKeyEvent(QStringLiteral("X"));
    m_Zre->readEvent();
    // Changed and changed back while the runtime system works: nothing of it goes out.
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("x"), false);
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("abc"), false);
    QTest::keyClick(field, Qt::Key_A);
    answer();
    QCOMPARE(m_Zre->readEvent(), event(1, QStringLiteral("{ KeyEvent 0 { { keyName \"A\"} } } ")));
}

void TestEventQueue::autoRepeatWhileBusyIsLost()
{
    QWidget* field = node(3)->widget();
    TypingFilter typing(queue());
    field->installEventFilter(&typing);
    queue().queueKeyEvent(QStringLiteral("X"));
    m_Zre->readEvent();
    // The last argument marks the press as auto-repeated. The queue consumes it while busy and
    // does not keep it as type-ahead.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QVERIFY(queue().handleKeyPress(&repeated));
    QCOMPARE(queue().typeAheadCount(), 0);
}

void TestEventQueue::frontCallResultsGoAloneInOrder()
{
    queue().queueKeyEvent(QStringLiteral("F4"));
    // Function call results jump ahead of the queued key and go one per text, in the order added:
    // result 0, then -1, then F4.
    queue().addFunctionCallEvent(QStringLiteral("{ FunctionCallEvent 0 { { result \"0\"} } }"));
    queue().addFunctionCallEvent(QStringLiteral("{ FunctionCallEvent 0 { { result \"-1\"} } }"));
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ FunctionCallEvent 0 { { result \"0\"} } }")));
    answer();
    QCOMPARE(m_Zre->readEvent(), event(1, QStringLiteral("{ FunctionCallEvent 0 { { result \"-1\"} } }")));
    answer();
    QCOMPARE(m_Zre->readEvent(), event(2, QStringLiteral("{ KeyEvent 0 { { keyName \"F4\"} } } ")));
}

void TestEventQueue::executeBusyKeepsInput()
{
    // While execution is busy nothing is sent. Clearing the flag releases the function call result
    // first and the key after the next answer.
    m_Controller->setExecuteBusy(true);
    queue().queueKeyEvent(QStringLiteral("F5"));
    queue().addFunctionCallEvent(QStringLiteral("{ FunctionCallEvent 0 { { result \"0\"} } }"));
    QVERIFY(m_Zre->readAvailable(100).isEmpty());
    m_Controller->setExecuteBusy(false);
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ FunctionCallEvent 0 { { result \"0\"} } }")));
    answer();
    QCOMPARE(m_Zre->readEvent(), event(1, QStringLiteral("{ KeyEvent 0 { { keyName \"F5\"} } } ")));
}

void TestEventQueue::deletedNodeTakesItsEvents()
{
    queue().queueKeyEvent(QStringLiteral("X"));
    m_Zre->readEvent();
    // The text change and the key aimed at node 4 are dropped when node 4 is removed, and only
    // node 3's change is sent with the om 1 that removed it.
    queue().queueAttributeChange(node(4), QStringLiteral("text"), QStringLiteral("gone"), false);
    queue().queueKeyEvent(QStringLiteral("F6"), 4);
    queue().queueAttributeChange(node(3), QStringLiteral("value"), QStringLiteral("kept"), false);
    m_Zre->sendCommand(QStringLiteral("om 1 {{rn 4}}\n"));
    QCOMPARE(m_Zre->readEvent(),
             event(1, QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { value \"kept\" } } }")));
}

void TestEventQueue::actionDroppedWhenNotInteractive()
{
    queue().queueKeyEvent(QStringLiteral("X"));
    m_Zre->readEvent();
    // Switching the status to "processing" holds all output, and the action queued meanwhile is
    // dropped: back in "interactive", only the key F7 goes out.
    m_Zre->sendCommand(QStringLiteral("om 1 {{un 0 {{runtimeStatus \"processing\"}}}}\n"));
    QTRY_VERIFY(!m_Controller->hasToken());
    queue().queueActionEvent(node(20));
    queue().queueKeyEvent(QStringLiteral("F7"));
    QVERIFY(m_Zre->readAvailable(100).isEmpty());
    m_Zre->sendCommand(QStringLiteral("om 2 {{un 0 {{runtimeStatus \"interactive\"}}}}\n"));
    QCOMPARE(m_Zre->readEvent(), event(1, QStringLiteral("{ KeyEvent 0 { { keyName \"F7\"} } } ")));
}

void TestEventQueue::cursorIsForced()
{
    // The cursor stands where the runtime system put it: only the force sends it.
    m_Zre->sendCommand(QStringLiteral("om %1 {{un 3 {{cursor \"4\"}}}}\n").arg(++m_Answers));
    // The runtime system has set the cursor to 4.
    QTRY_COMPARE(node(3)->attribute(QStringLiteral("cursor")), QStringLiteral("4"));
    // With -100 the cursor stays at 4, and the call still sends it, which for an unchanged value
    // only a forced change does.
    m_Controller->view().setCursorPosition(node(3), -100);
    QCOMPARE(m_Zre->readEvent(), event(0, QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { cursor \"4\" } } }")));
}

void TestEventQueue::keypadSeparator()
{
    QWidget* field = node(3)->widget();
    // Focus tracking is turned on, and the tree gives node 3 the focus, so the replacement key
    // goes to this field.
    m_Controller->view().trackFocusWidget();
    queue().setKeypadSeparator(QStringLiteral(","));
    QKeyEvent period(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
    QString typed;
    class Recorder : public QObject
    {
    public:
        QString* text = nullptr;
        // Records the text of each key press and returns false, so the field still handles the
        // key.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress)
                *text += static_cast<QKeyEvent*>(event)->text();
            return false;
        }
    } recorder;
    recorder.text = &typed;
    field->installEventFilter(&recorder);
    // The keypad period is consumed, and the field receives a key press with the separator "," in
    // its place.
    QVERIFY(queue().handleKeyPress(&period));
    // In its place among the keys: delivered before the call returns.
    QCOMPARE(typed, QStringLiteral(","));
}

void TestEventQueue::insertTogglesMode()
{
    // Insert mode starts on. The Insert key is consumed and switches it off.
    QVERIFY(m_Controller->view().insertMode());
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QVERIFY(queue().handleKeyPress(&insert));
    QVERIFY(!m_Controller->view().insertMode());
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    // A plain letter is not consumed, so a field filter such as TypingFilter would send it as a
    // key event.
    QVERIFY(!queue().handleKeyPress(&plain));
}

void TestEventQueue::keyNames_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("name");
    // The parts of a name are sorted and each is followed by '-', so Ctrl+Shift+Alt+A becomes
    // "A-Alt-Control-Shift-". Special keys have their own names: Backtab becomes TAB, PageUp PRIOR
    // and PageDown NEXT. With no key, only the modifiers appear.
    QTest::newRow("Control F1") << int(Qt::Key_F1) << int(Qt::ControlModifier) << QStringLiteral("Control-F1-");
    QTest::newRow("Shift Backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << QStringLiteral("Shift-TAB-");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << QStringLiteral("ESCAPE-");
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << QStringLiteral("PRIOR-");
    QTest::newRow("Page Down with Alt") << int(Qt::Key_PageDown) << int(Qt::AltModifier) << QStringLiteral("Alt-NEXT-");
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << QStringLiteral("MINUS-");
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << QStringLiteral("RETURN-");
    QTest::newRow("letter with all") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)
                                     << QStringLiteral("A-Alt-Control-Shift-");
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << QStringLiteral("DELETE-");
    QTest::newRow("no key") << 0 << int(Qt::ShiftModifier) << QStringLiteral("Shift-");
}

void TestEventQueue::keyNames()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, name);
    QCOMPARE(keyName(key, Qt::KeyboardModifiers(modifiers)), name);
}

void TestEventQueue::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
    // Braces, the double quote, the dollar sign and the backslash get a backslash in front, and a
    // newline becomes backslash-n. A single quote stays as it is.
    QTest::newRow("specials") << QStringLiteral("{\"$\\\n}") << QStringLiteral("\\{\\\"\\$\\\\\\n\\}");
    QTest::newRow("single quote stays") << QStringLiteral("it's") << QStringLiteral("it's");
}

void TestEventQueue::escaping()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(escapeEventValue(text), escaped);
}

// A full application object is created because these tests use widgets and key events.
QTEST_MAIN(TestEventQueue)
#include "tst_eventqueue.moc"
