// Actions end to end: buttons, keys and the client's own actions reach the
// fake runtime system as the events it expects, and removed actions leave
// nothing behind in the registry.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "core/look/FieldSizes.h"
#include "core/look/SizeKeywords.h"
#include "core/net/ControllerVM.h"
#include "core/tree/ActionRegistry.h"
#include "fields/FieldNodes.h"
#include "fields/edit/Button.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/ImageTools.h"
#include "tests/windows/actions/ActionTestNodes.h"
#include "windows/WindowNodes.h"
#include "windows/actions/DialogNodes.h"
#include "windows/actions/FButton.h"
#include "windows/actions/IdleAction.h"
#include "windows/actions/LocalActions.h"

namespace {
// The tree every test starts from, sent as one om command: window 1 is current and field 5 has
// focus; Buttons 6, 7 and 8 go as actions 11 ("save", active, control-shift-f5), 12 ("off",
// inactive) and the local editcopy; action 13 has F7 and defaultView; DialogInfo 14 ties an
// OnChange to field 5; window 40 holds a second "save" Button outside the current window.
const QString tree = QStringLiteral(
    "om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} {currentWindow \"1\"} {focus "
    "\"5\"}} {"
    "{Window 1 {{name \"w\"}} {"
    " {Form 2 {{name \"f\"}} {{Grid 3 {} {"
    "  {FormField 5 {{value \"abc\"}} {}}"
    "  {Button 6 {{name \"save\"} {text \"Save\"}} {}}"
    "  {Button 7 {{name \"off\"} {text \"Off\"}} {}}"
    "  {Button 8 {{name \"editcopy\"} {text \"Copy\"}} {}}}}}}"
    " {Dialog 10 {{active \"1\"}} {"
    "  {Action 11 {{name \"save\"} {active \"1\"} {acceleratorName \"control-shift-f5\"} {text \"Save it\"}} {}}"
    "  {Action 12 {{name \"off\"} {active \"0\"} {text \"Off\"}} {}}"
    "  {Action 13 {{name \"report\"} {active \"1\"} {acceleratorName \"F7\"} {defaultView \"yes\"}} {}}"
    "  {DialogInfo 14 {} {{FieldInfo 15 {{nodeIdRef \"5\"}} {{DialogEvent 16 {{dialogEventType \"OnChange\"}} "
    "{}}}}}}}}}}"
    "{Window 40 {{name \"other\"}} {{Button 41 {{name \"save\"}} {}}}}}}}\n");

QString actionEvent(const QString& id)
{
    // The id is quoted and the text ends in a space, so several events of one event text compare
    // as these strings joined, as in focusedValueGoesFirst.
    return QStringLiteral("{ ActionEvent 0 { { idRef \"%1\"} } } ").arg(id);
}
} // namespace

// Each slot gets a fresh client, fake ZRE and tree from init, and cleanup deletes them, so no test
// sees another's nodes, events or answer counter.
class TestActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void buttonSendsActionOncePerClick();
    void inactiveButtonSendsNothing();
    void focusedValueGoesFirst();
    void typedAcceleratorSendsAction();
    void keyEventByNameFindsAction();
    void nextfieldSendsTab();
    void copyCutPasteOnTheClient();
    void localActionsAreNumberedFromMinus1000();
    void lastRegisteredWins();
    void removedActionLeavesEveryMap();
    void changedAcceleratorFollows();
    void defaultButtons();
    void userInOtherWindowIsDisabled();
    void onChangeFollowsTheTree();
    void popupListsActiveActionsWithText();
    void buttonValueAndSize();
    void fixedButtonShortensText();
    void interruptKeyFromDefaultsWhileBusy();
    void idleActionFiresOnce();
    void idleIgnoresOtherApplications();
    void idleTimeoutInMilliseconds_data();
    void idleTimeoutInMilliseconds();

private:
    View& view() { return m_Controller->view(); }
    Node* node(int id) { return view().nodeById(id); }
    QPushButton* button(int id) { return qobject_cast<QPushButton*>(node(id)->widget()); }
    // Node 5 is the tree's FormField; the static_cast takes the registered classes to have built
    // it as a TestField.
    TestField* field() { return static_cast<TestField*>(node(5)); }
    // Sends a command and waits until the client has run it: the root takes
    // a counter that the tree does not otherwise use.
    void answer(const QString& commands = QString())
    {
        // The counter also numbers the om command; init resets it, so each test's first answer is
        // om 1.
        ++m_Answers;
        // With m_Answers at 2 and commands "{rn 20}" this sends om 2 {{rn 20} {un 0 {{sequence
        // "2"}}}}, the mark following the other changes of the same command.
        m_Zre->sendCommand(QStringLiteral("om %1 {%2 {un 0 {{sequence \"%1\"}}}}\n").arg(m_Answers).arg(commands));
        // QTRY_COMPARE polls until the root's sequence equals the new count or its timeout ends,
        // so on return the command has run.
        QTRY_COMPARE(node(0)->attribute(QStringLiteral("sequence")), QString::number(m_Answers));
    }
    // Same as answer, named for calls whose point is the changes rather than answering an event.
    void command(const QString& commands) { answer(commands); }
    // What the next event text carries, without its header.
    QString nextEvents()
    {
        const QString text = m_Zre->readEvent();
        // For "event _om 0{}{{ ActionEvent 0 { { idRef "11"} } } }\n" the events start three
        // characters after "{}{" and the chop drops the closing "}\n", leaving "{ ActionEvent 0 {
        // { idRef "11"} } } ".
        const qsizetype start = text.indexOf(QLatin1String("{}{"));
        // Text without that header or ending comes back whole, so a failing compare shows
        // everything that arrived.
        return start < 0 || !text.endsWith(QLatin1String("}\n")) ? text : text.mid(start + 3).chopped(2);
    }
    // Fails if readAvailable returns any bytes within its wait of 100, as when an action that
    // should stay on the client reaches the ZRE.
    void expectNothing() { QVERIFY(m_Zre->readAvailable(100).isEmpty()); }

    // Created in init and deleted in cleanup; m_Controller comes from the harness and is not
    // deleted here.
    ClientHarness* m_Client = nullptr;
    FakeZre* m_Zre = nullptr;
    ControllerVM* m_Controller = nullptr;
    int m_Answers = 0;
};

void TestActions::initTestCase()
{
    // Registered once for the whole run, before init sends a tree that uses these node kinds.
    registerWindowNodeClasses();
    registerFieldNodeClasses();
    registerActionTestNodes();
}

void TestActions::init()
{
    m_Client = new ClientHarness;
    m_Zre = new FakeZre;
    m_Controller = m_Client->connectWithHandshake(*m_Zre, FakeZre::Meta());
    QVERIFY(m_Controller);
    m_Answers = 0;
    m_Zre->sendCommand(tree);
    // The tree is taken as run once the controller no longer holds the token.
    QTRY_VERIFY(!m_Controller->hasToken());
    // Tests call button() straight away, so the widget of Button 6 must exist before any test
    // starts.
    QVERIFY(node(6) && node(6)->hasWidget());
}

void TestActions::cleanup()
{
    delete m_Zre;
    delete m_Client;
}

void TestActions::buttonSendsActionOncePerClick()
{
    QVERIFY(button(6)->isEnabled());
    // Button 6 is named "save", so its click goes as action 11, the active action of that name.
    button(6)->click();
    QCOMPARE(nextEvents(), (actionEvent(QStringLiteral("11"))));
    // The first event is answered before the second click, so each click's event is read on its
    // own.
    answer();
    button(6)->click();
    QCOMPARE(nextEvents(), (actionEvent(QStringLiteral("11"))));
}

void TestActions::inactiveButtonSendsNothing()
{
    // Action 12 "off" is inactive, so Button 7 starts disabled and its click reaches nothing.
    QVERIFY(!button(7)->isEnabled());
    button(7)->click();
    // Even when asked directly, an inactive action queues nothing.
    static_cast<Button*>(node(7))->clicked();
    expectNothing();
}

void TestActions::focusedValueGoesFirst()
{
    // Typed but not yet sent: the value of focused field 5 goes in a ConfigureEvent ahead of the
    // action, in the same event text.
    field()->edit()->setText(QStringLiteral("xyz"));
    button(6)->click();
    QCOMPARE(nextEvents(), (QStringLiteral("{ ConfigureEvent 0 { { idRef \"5\" } { value \"xyz\" } } }")
                            + actionEvent(QStringLiteral("11"))));
}

void TestActions::typedAcceleratorSendsAction()
{
    // Matches action 11's "control-shift-f5", written in lower case in the tree.
    QTest::keyClick(field()->edit(), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(nextEvents(), (actionEvent(QStringLiteral("11"))));
}

void TestActions::keyEventByNameFindsAction()
{
    // A key queued by its name, as the widgets that send keys do, goes as
    // the action filed under that key, its id unquoted.
    view().eventQueue().queueKeyEvent(QStringLiteral("F7"));
    // The unquoted id keeps actionEvent from being used for this compare.
    QCOMPARE(nextEvents(), (QStringLiteral("{ ActionEvent 0 { { idRef 13} } } ")));
}

void TestActions::nextfieldSendsTab()
{
    // Tab goes to the ZRE as a key rather than moving focus on the client.
    QTest::keyClick(field()->edit(), Qt::Key_Tab);
    QCOMPARE(nextEvents(), (QStringLiteral("{ KeyEvent 0 { { keyName \"Tab\"} } } ")));
    answer();
    // prevfield is a local action; triggering it sends Shift-Tab, read only after the Tab's event
    // was answered.
    view().actionRegistry().triggerAction(keyWords::prevfield, nullptr);
    QCOMPARE(nextEvents(), (QStringLiteral("{ KeyEvent 0 { { keyName \"Shift-Tab\"} } } ")));
}

void TestActions::copyCutPasteOnTheClient()
{
    LocalActions* local = LocalActions::of(&view());
    QVERIFY(local);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QLineEdit* edit = field()->edit();

    // Without a selection copying is off, and so is its button.
    edit->deselect();
    // Each change of selection or clipboard below is followed by updateEditActions before anything
    // is checked.
    local->updateEditActions(field(), false);
    // -1000 is the local editcopy action, by the list in localActionsAreNumberedFromMinus1000;
    // Button 8 "editcopy" follows its state.
    QCOMPARE(node(-1000)->attribute(attrs::active), values::zero);
    QVERIFY(!button(8)->isEnabled());
    // With copy off, triggering it leaves "before" on the clipboard.
    view().actionRegistry().triggerAction(keyWords::editcopy, nullptr);
    QCOMPARE(clipboard->text(), QStringLiteral("before"));

    edit->selectAll();
    local->updateEditActions(field(), true);
    QVERIFY(button(8)->isEnabled());
    view().actionRegistry().triggerAction(keyWords::editcopy, nullptr);
    QCOMPARE(clipboard->text(), QStringLiteral("abc"));

    // Start 1, length 1 selects the "b" of "abc", so cut leaves "ac".
    edit->setSelection(1, 1);
    local->updateEditActions(field(), true);
    view().actionRegistry().triggerAction(keyWords::editcut, nullptr);
    QCOMPARE(clipboard->text(), QStringLiteral("b"));
    QCOMPARE(edit->text(), QStringLiteral("ac"));

    clipboard->clear();
    local->updateEditActions(field(), false);
    // -1002 is editpaste: off with an empty clipboard, on once text is there.
    QCOMPARE(node(-1002)->attribute(attrs::active), values::zero);
    clipboard->setText(QStringLiteral("ZZ"));
    local->updateEditActions(field(), false);
    QCOMPARE(node(-1002)->attribute(attrs::active), values::one);
    // Cursor after the "a" of "ac", so pasting "ZZ" gives "aZZc".
    edit->setCursorPosition(1);
    view().actionRegistry().triggerAction(keyWords::editpaste, nullptr);
    QCOMPARE(edit->text(), QStringLiteral("aZZc"));
    // All of it happened on the client.
    expectNothing();
}

void TestActions::localActionsAreNumberedFromMinus1000()
{
    const QStringList names = {keyWords::editcopy,  keyWords::editcut,  keyWords::editpaste, keyWords::nextfield,
                               keyWords::prevfield, keyWords::firstrow, keyWords::prevpage,  keyWords::prevrow,
                               keyWords::nextrow,   keyWords::nextpage, keyWords::lastrow};
    // The action for names[i] has id -1000 - i, e.g. nextfield at index 3 is -1003, each a child
    // of dialog 10.
    for (int i = 0; i < names.size(); ++i) {
        Node* action = node(-1000 - i);
        QVERIFY(action);
        QCOMPARE(action->kind(), int(NodeKind::LocalAction));
        QCOMPARE(action->attribute(attrs::name), names.at(i));
        QCOMPARE(action->parent(), node(10));
    }
    // Outside an array the row actions are off; in a field the field moves are on.
    QCOMPARE(node(-1005)->attribute(attrs::active), values::zero);
    QCOMPARE(node(-1003)->attribute(attrs::active), values::one);
}

void TestActions::lastRegisteredWins()
{
    // Dialog 20 is added under window 1 after dialog 10, with its own action named "save".
    command(QStringLiteral("{an 1 Dialog 20 {{active \"1\"}} {{Action 21 {{name \"save\"} {active \"1\"}} {}}}}"));
    QCOMPARE(view().actionRegistry().findAction(QStringLiteral("save")), node(21));
    button(6)->click();
    // Button 6 finds its action by name when clicked, so it now sends 21.
    QCOMPARE(nextEvents(), (actionEvent(QStringLiteral("21"))));
    command(QStringLiteral("{rn 20}"));
    // Removing the dialog puts the earlier "save" back.
    QCOMPARE(view().actionRegistry().findAction(QStringLiteral("save")), node(11));
    // The inner dialog's local actions went with it; the outer ones are live again.
    QCOMPARE(LocalActions::of(&view())->latest(keyWords::editcopy), node(-1000));
}

void TestActions::removedActionLeavesEveryMap()
{
    // Given as lower case "q", found below with "Q".
    command(QStringLiteral("{an 10 Action 30 {{name \"quit\"} {active \"1\"} {acceleratorChar \"q\"}} {}}"));
    ActionRegistry& registry = view().actionRegistry();
    QCOMPARE(registry.findByAcceleratorChar(QStringLiteral("Q")), node(30));
    // The character changes without the registry being told, then the action goes.
    command(QStringLiteral("{un 30 {{acceleratorChar \"w\"}}} {rn 30}"));
    QVERIFY(!node(30));
    // Neither the old nor the new character still leads to the removed action.
    QCOMPARE(registry.findByAcceleratorChar(QStringLiteral("Q")), nullptr);
    QCOMPARE(registry.findByAcceleratorChar(QStringLiteral("W")), nullptr);
}

void TestActions::changedAcceleratorFollows()
{
    // An updated acceleratorName is filed anew: F9 finds action 13 and F7 no longer does.
    command(QStringLiteral("{un 13 {{acceleratorName \"F9\"}}}"));
    ActionRegistry& registry = view().actionRegistry();
    QCOMPARE(registry.findByAccelerator(keyName(Qt::Key_F9, Qt::NoModifier)), node(13));
    QCOMPARE(registry.findByAccelerator(keyName(Qt::Key_F7, Qt::NoModifier)), nullptr);
}

void TestActions::defaultButtons()
{
    TestPanel* panel = static_cast<TestWindow*>(node(1))->panel();
    // The panel of window 1 belongs to dialog 10.
    QCOMPARE(panel->owner(), node(10));
    // "save" has its Button in the window, "off" has none, "report" always shows.
    QVERIFY(!panel->buttons.contains(node(11)));
    QVERIFY(!panel->buttons.contains(node(12)));
    QVERIFY(!node(12)->hasWidget());
    QVERIFY(panel->buttons.contains(node(13)));
    auto* report = qobject_cast<FButton*>(node(13)->widget());
    QVERIFY(report);
    // Named from the window "w", the kind and the action name; without a text attribute the button
    // shows the name.
    QCOMPARE(report->objectName(), QStringLiteral("w_Action_report"));
    QCOMPARE(report->text(), QStringLiteral("report"));
    // hidden "1" takes the button off the panel and removes its widget; hidden "0" puts it back.
    command(QStringLiteral("{un 13 {{hidden \"1\"}}}"));
    QVERIFY(!panel->buttons.contains(node(13)));
    QVERIFY(!node(13)->hasWidget());
    command(QStringLiteral("{un 13 {{hidden \"0\"}}}"));
    QVERIFY(panel->buttons.contains(node(13)));
}

void TestActions::userInOtherWindowIsDisabled()
{
    // Button 41 is also named "save" but sits in window 40, which is not the current window.
    QVERIFY(button(6)->isEnabled());
    QVERIFY(!button(41)->isEnabled());
    // Switching currentWindow to 40 reverses both.
    command(QStringLiteral("{un 0 {{currentWindow \"40\"}}}"));
    QVERIFY(button(41)->isEnabled());
    QVERIFY(!button(6)->isEnabled());
}

void TestActions::onChangeFollowsTheTree()
{
    auto* dialog = static_cast<DialogNode*>(node(10));
    // DialogEvent 16 under FieldInfo 15, which refers to node 5, gives field 5 an OnChange; Button
    // 6 has none.
    QVERIFY(dialog->hasOnChange(5));
    QVERIFY(!dialog->hasOnChange(6));
    // Removing the event, then its FieldInfo, then DialogInfo 14 each clears what hung on it;
    // adding event 17 restores it.
    command(QStringLiteral("{rn 16}"));
    QVERIFY(!dialog->hasOnChange(5));
    command(QStringLiteral("{an 15 DialogEvent 17 {{dialogEventType \"OnChange\"}} {}}"));
    QVERIFY(dialog->hasOnChange(5));
    command(QStringLiteral("{rn 15}"));
    QVERIFY(!dialog->hasOnChange(5));
    command(QStringLiteral("{rn 14}"));
    QCOMPARE(dialog->dialogInfo(), nullptr);
}

void TestActions::popupListsActiveActionsWithText()
{
    // An action's picture is found among the local files, also without its extension.
    QTemporaryDir pictures;
    // A 12 by 12 image of one colour, compared pixel by pixel with the menu icon below.
    QImage logo(12, 12, QImage::Format_ARGB32);
    logo.fill(QColor(48, 112, 176));
    QVERIFY(logo.save(pictures.filePath(QStringLiteral("logo.png"))));
    command(QStringLiteral("{un 11 {{image \"%1\"}}}").arg(pictures.filePath(QStringLiteral("logo"))));
    QMenu menu;
    menu.addAction(QStringLiteral("own"));
    // Entries already in the menu stay first, followed by a separator and the registry's actions.
    view().actionRegistry().buildActionPopup(&menu);
    QCOMPARE(menu.objectName(), QStringLiteral("corvane_popup"));
    QStringList texts;
    for (const QAction* item : menu.actions())
        texts << (item->isSeparator() ? QStringLiteral("|") : item->text());
    const QString shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5).toString(QKeySequence::NativeText);
    // Only action 11 shows: 12 is inactive and 13 has no text; its accelerator follows a tab in
    // the native shortcut form.
    QCOMPARE(texts, QStringList({QStringLiteral("own"), QStringLiteral("|"), QStringLiteral("Save it\t") + shortcut}));
    // No real shortcut: only the registry handles keys.
    QVERIFY(menu.actions().last()->shortcut().isEmpty());
    QString difference;
    QVERIFY2(samePixels(menu.actions().last()->icon().pixmap(logo.size()).toImage(), logo, &difference),
             qPrintable(difference));
    // Triggering the menu entry sends action 11 as its button does.
    menu.actions().last()->trigger();
    QCOMPARE(nextEvents(), (actionEvent(QStringLiteral("11"))));
}

void TestActions::buttonValueAndSize()
{
    QPushButton* save = button(6);
    QCOMPARE(save->objectName(), QStringLiteral("w_Button_save"));
    // After each command the action's state wins again; in between "value" rules.
    node(6)->attributeChanged(attrs::value, values::star);
    QVERIFY(!save->isEnabled());
    node(6)->attributeChanged(attrs::value, values::bang);
    QVERIFY(save->isEnabled());
    // An empty value shows as a single space.
    command(QStringLiteral("{un 6 {{value \"\"}}}"));
    QCOMPARE(save->text(), QStringLiteral(" "));

    // Button 50 has a fixed policy: 10 characters wide and 1 line high whatever its text.
    command(QStringLiteral("{an 3 Button 50 {{name \"save\"} {sizePolicy \"fixed\"} {width \"10\"} {height \"1\"} "
                           "{text \"a much longer text than ten characters\"}} {}}"));
    auto* fixed = qobject_cast<FPushButton*>(node(50)->widget());
    const QSize expected(charsToPixelsWithMetrics(node(50), 10, fixed->fontMetrics(), 0), linesToPixels(1));
    // Size hint and minimum size hint are both the fixed size, so the long text does not widen the
    // button.
    QCOMPARE(fixed->sizeHint(), expected);
    QCOMPARE(fixed->minimumSizeHint(), expected);

    // The default policy takes its size once, after the first show.
    auto* initial = qobject_cast<FPushButton*>(save);
    // Waits for the first show of Button 6 to freeze its size.
    QTRY_VERIFY(initial->isFrozen());
    const QSize frozen = initial->sizeHint();
    command(QStringLiteral("{un 6 {{text \"a text that is very much longer than before\"}}}"));
    // A longer text after freezing keeps the frozen size hint.
    QCOMPARE(initial->sizeHint(), frozen);
}

void TestActions::fixedButtonShortensText()
{
    auto* action = static_cast<ActionNode*>(node(13));
    // The width in pixels that the keyword small stands for.
    const int width = buttonSizeFromKeyword(values::small);
    FButton shortened(values::small, action, QStringLiteral("A &text far too long to fit the small button"), nullptr,
                      QStringLiteral("b"), &view());
    // Shown at that width, the text must shorten to fit.
    shortened.resize(width, 30);
    shortened.show();
    QVERIFY(shortened.text().endsWith(QStringLiteral("...")));
    QVERIFY(shortened.text().size() > 3);
    // What stays before "..." is a prefix of the start of the original text.
    QVERIFY(QStringLiteral("A &text far too long").startsWith(shortened.text().chopped(3)));
    // The size hint stays at the keyword's width, not that of the full text.
    QCOMPARE(shortened.sizeHint().width(), width);

    FButton tiny(values::small, action, QStringLiteral("W"), nullptr, QStringLiteral("t"), &view());
    // At 2 pixels no character fits, so only "..." remains while fullText keeps "W".
    tiny.resize(2, 30);
    tiny.show();
    QCOMPARE(tiny.text(), QStringLiteral("..."));
    QCOMPARE(tiny.fullText(), QStringLiteral("W"));
}

void TestActions::interruptKeyFromDefaultsWhileBusy()
{
    // The root makes its "interrupt" when it is built and keeps it active while the ZRE works.
    LocalActions* local = LocalActions::of(&view());
    local->createInterruptAction(node(0));
    LocalActionNode* interrupt = local->latest(keyWords::interrupt);
    QVERIFY(interrupt);
    interrupt->createWidgets();
    // Before any ActionDefault, the interrupt has no accelerator.
    QVERIFY(interrupt->attribute(attrs::acceleratorName).isNull());
    // The ActionDefault named "interrupt" gives it CONTROL-F11; the root is made active in the
    // same command.
    command(QStringLiteral("{un 0 {{active \"1\"}}} {an 0 ActionDefaultList 70 {} {{ActionDefault 71 {{name "
                           "\"interrupt\"} {acceleratorName \"CONTROL-F11\"}} {}}}}"));
    interrupt->updateAttribute(attrs::active, values::one);
    // Busy: an event waits for its answer.
    button(6)->click();
    QCOMPARE(nextEvents(), actionEvent(QStringLiteral("11")));
    QTest::keyClick(field()->edit(), Qt::Key_F11, Qt::ControlModifier);
    // While busy, Control-F11 reaches the ZRE as an urgent byte, compared as 0, and is not queued
    // as type-ahead.
    QCOMPARE(m_Zre->readUrgentByte(), 0);
    QCOMPARE(view().eventQueue().typeAheadCount(), 0);
}

void TestActions::idleActionFiresOnce()
{
    // timeout is in seconds: intervalFromSeconds turns "5" into 5000, so "1" fires after a second.
    command(QStringLiteral("{an 10 IdleAction 60 {{timeout \"1\"}} {}}"));
    auto* idle = static_cast<IdleAction*>(node(60));
    // The internal name ends in the node id 60.
    QCOMPARE(idle->attribute(attrs::internalActionName), QStringLiteral("__TARVEL_IDLE_ACTION__60"));
    QVERIFY(idle->isTimerRunning());
    // nextEvents waits for the timer's event.
    QCOMPARE(nextEvents(), (actionEvent(QStringLiteral("60"))));
    // Once: the timer waits until the action is applied again by the next command.
    QVERIFY(!idle->isTimerRunning());
    answer();
    QVERIFY(idle->isTimerRunning());
}

void TestActions::idleIgnoresOtherApplications()
{
    FakeZre otherZre;
    // A second application on the same client, with its own fake ZRE and one window.
    ControllerVM* other = m_Client->connectWithHandshake(otherZre, FakeZre::Meta());
    QVERIFY(other);
    otherZre.sendCommand(QStringLiteral("om 0 {{an 0 UserInterface 0 {{runtimeStatus \"interactive\"}} "
                                        "{{Window 1 {{name \"o\"}} {}}}}}\n"));
    QTRY_VERIFY(other->view().nodeById(1) && other->view().nodeById(1)->hasWidget());
    QWidget* otherWindow = other->view().nodeById(1)->widget();
    QWidget* ownWindow = node(1)->widget();

    command(QStringLiteral("{an 10 IdleAction 60 {{timeout \"1\"}} {}}"));
    // Input in the own window keeps postponing the action...
    QElapsedTimer busy;
    busy.start();
    // 1500 ms of moves every 50 ms outlast the 1 second timeout, so an action fired despite the
    // input would show up below.
    while (busy.elapsed() < 1500) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ownWindow, &move);
        QTest::qWait(50);
    }
    QVERIFY(m_Zre->readAvailable(0).isEmpty());
    // ...input in another application does not.
    busy.restart();
    QString received;
    // Up to 3000 ms of moves in the other window; the loop ends as soon as any bytes come.
    while (busy.elapsed() < 3000 && received.isEmpty()) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(otherWindow, &move);
        received = QString::fromLatin1(m_Zre->readAvailable(50));
    }
    // readAvailable gives the raw text with its header, hence the closing "}\n" after the event.
    QVERIFY(received.endsWith(actionEvent(QStringLiteral("60")) + QStringLiteral("}\n")));
}

void TestActions::idleTimeoutInMilliseconds_data()
{
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<int>("interval");
    QTest::newRow("seconds") << QStringLiteral("5") << 5000;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("negative") << QStringLiteral("-3") << 0;
    QTest::newRow("not a number") << QStringLiteral("soon") << 0;
    // 2147484 seconds are 2147484000 ms, above the 32-bit limit 2147483647, so the interval is
    // capped at maxInterval; zero, negative and non-numeric timeouts give 0.
    QTest::newRow("overflows 32 bits") << QStringLiteral("2147484") << IdleAction::maxInterval;
    QTest::newRow("overflows 64 bits") << QStringLiteral("9223372036854775807") << IdleAction::maxInterval;
}

void TestActions::idleTimeoutInMilliseconds()
{
    QFETCH(QString, timeout);
    QFETCH(int, interval);
    // Parses the text as seconds and returns milliseconds, capped as in the rows above.
    QCOMPARE(IdleAction::intervalFromSeconds(timeout), interval);
}

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
