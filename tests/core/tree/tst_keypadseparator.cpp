// The keypad separator typed on a real keyboard, through the window system:
// the replacement key keeps its place among the keys typed after it.

#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "core/net/ControllerVM.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/XInput.h"

namespace {
// The client's key handling before the edit sees a key, as the field widgets do it.
class KeyHandling : public QObject
{
public:
    // Goes with the widget it filters.
    KeyHandling(ControllerUI& queue, QObject* widget)
        : QObject(widget)
        , m_Queue(queue)
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::KeyPress && m_Queue.handleKeyPress(static_cast<QKeyEvent*>(event));
    }

private:
    ControllerUI& m_Queue;
};

// A field whose widget is a line edit of its own window.
class EditNode : public Node
{
public:
    using Node::Node;
    void createWidget() override
    {
        auto* edit = new QLineEdit;
        edit->installEventFilter(new KeyHandling(view()->eventQueue(), edit));
        edit->resize(200, 30);
        setWidget(edit);
    }
};
} // namespace

class TestKeypadSeparator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void separatorKeepsItsPlace();
};

void TestKeypadSeparator::separatorKeepsItsPlace()
{
    // The test's own edit stands in for the field layer's: wire the layers first so it is not replaced.
    wireLayersOnce();
    NodeFactory::registerClass(QStringLiteral("Edit"), &NodeFactory::construct<EditNode>);
    ClientHarness client;
    ControllerVM* controller = client.replayApplication(QStringLiteral(
        "om 0 {{an 0 UserInterface 0 {{runtimeStatus \"interactive\"} {focus \"1\"}} {{Edit 1 {} {}}}}}\n"));
    QVERIFY(controller);
    auto* edit = qobject_cast<QLineEdit*>(controller->view().nodeById(1)->widget());
    QVERIFY(edit);
    QCOMPARE(controller->view().focusWidget(), edit);
    controller->view().eventQueue().setKeypadSeparator(QStringLiteral(","));
    edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QVERIFY(XInput::activate(edit));
    // A fast typist: the keys all wait in the window system's queue before
    // the client reads the first of them.
    QCOMPARE(
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("1"),
                           QStringLiteral("KP_Decimal"), QStringLiteral("5"), QStringLiteral("0")}),
        0);
    XInput::settle();
    QCOMPARE(edit->text(), QStringLiteral("1,50"));
    client.remove(controller);
}

QTEST_MAIN(TestKeypadSeparator)
#include "tst_keypadseparator.moc"
