// On a real X server: child applications in a container's workspace. Whatever the roots of either side
// change afterwards and whichever side ends first, the keys that cycle the workspace's windows and the
// end of the other side leave the client running and serving the other applications. A container or a
// child that ends while a menu is open on its window gives its name and its place up at once: it may
// start again, and be accepted, while the menu is still open.

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/main/ContainerRegistry.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FScrollView.h"
#include "windows/main/FormNode.h"
#include "windows/main/UserInterface.h"

namespace {
const QString boxName = QStringLiteral("box");

// A root of the given type and attributes with its current Window 1 holding the Form 2.
QString rootTree(const QString& type, const QString& attributes)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"%1\"} %2 {currentWindow \"1\"}} {{Window 1 {{name "
                          "\"w\"} {text \"%1 window\"}} {{Form 2 {{name \"f\"}} {}}}}}}}\n")
        .arg(type, attributes);
}

QString containerTree()
{
    return rootTree(QStringLiteral("container"), QStringLiteral("{name \"box\"} {text \"Box\"}"));
}

QString childTree()
{
    return rootTree(QStringLiteral("child"), QStringLiteral("{container \"box\"} {name \"kid\"}"));
}

// Whether the client answers a front call of the application: it lives and serves it.
bool answersFrontCall(TestApplication& app)
{
    static int order = 100;
    ++order;
    const int id = 90000 + 2 * order;
    app.zre().sendCommand(QStringLiteral("om %1 {{an 0 FunctionCall %2 {{moduleName \"standard\"} {name \"feinfo\"} "
                                         "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter %3 "
                                         "{{dataType \"STRING\"} {value \"fename\"}} {}}}}}\n")
                              .arg(order)
                              .arg(id)
                              .arg(id + 1));
    // Events of the user's may come first.
    for (int events = 0; events < 8; ++events) {
        const QString text = app.nextEvents();
        if (text.isEmpty())
            return false;
        if (text.contains(QLatin1String("FunctionCallEvent")))
            return true;
    }
    return false;
}

// The runtime system ends the application: its connection closes, and its controller goes.
bool ends(TestApplication& app)
{
    const QPointer<ControllerVM> controller = app.controller();
    app.zre().socket().disconnectFromHost();
    return QTest::qWaitFor([&controller] { return !controller; }, FakeZre::defaultTimeout);
}

UserInterface* rootOf(const TestApplication& app)
{
    return static_cast<UserInterface*>(app.node(0));
}

// Runs the action once a menu is open, from inside the menu's own loop, then closes the menu.
class WhileMenuOpen : public QObject
{
public:
    explicit WhileMenuOpen(std::function<void()> action)
        : m_Action(std::move(action))
    {
        connect(&m_Watch, &QTimer::timeout, this, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            m_Watch.stop();
            m_Action();
            m_Ran = true;
            menu->close();
        });
        m_Watch.start(20);
    }
    bool ran() const { return m_Ran; }

private:
    std::function<void()> m_Action;
    QTimer m_Watch;
    bool m_Ran = false;
};
} // namespace

class TestContainerX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rootsChangeThenEachSideEnds_data();
    void rootsChangeThenEachSideEnds();
    void restartWhileMenuOpen_data();
    void restartWhileMenuOpen();

private:
    // Cycles the container's windows with the keys, forwards and backwards; false when a key went unseen.
    bool cycleWindows(TestApplication& container, bool childThere);

    TemporarySettings m_Settings;
};

void TestContainerX11::initTestCase()
{
    wireLayersOnce();
}

bool TestContainerX11::cycleWindows(TestApplication& container, bool childThere)
{
    FMainWindow* window = rootOf(container)->mainWindow();
    QMdiArea* workspace = rootOf(container)->workspace();
    if (!window || !workspace || !QTest::qWaitForWindowExposed(window) || !XInput::activate(window))
        return false;
    for (const QString& key : {QStringLiteral("ctrl+Tab"), QStringLiteral("ctrl+F6"), QStringLiteral("ctrl+shift+F6"),
                               QStringLiteral("ctrl+shift+Tab")}) {
        if (!QTest::qWaitFor([workspace] { return workspace->activeSubWindow(); }, FakeZre::defaultTimeout))
            return false;
        const QMdiSubWindow* before = workspace->activeSubWindow();
        if (!XInput::keys({key}))
            return false;
        // With a child there, each key moves to the other application's window.
        if (childThere
            && !QTest::qWaitFor([workspace, before] { return workspace->activeSubWindow() != before; },
                                FakeZre::defaultTimeout)) {
            qWarning() << key << "did not move to the other application's window";
            return false;
        }
    }
    return true;
}

void TestContainerX11::rootsChangeThenEachSideEnds_data()
{
    QTest::addColumn<bool>("containerChanges");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("childEndsFirst");
    const QList<std::pair<const char*, QString>> changes{
        {"container", QStringLiteral("{container \"elsewhere\"}")},
        {"name", QStringLiteral("{name \"other\"}")},
        {"type", QStringLiteral("{type \"normal\"}")},
    };
    for (const bool containerChanges : {false, true}) {
        for (const auto& [attribute, change] : changes) {
            for (const bool childEndsFirst : {true, false}) {
                QTest::addRow("%s changes %s, %s ends first", containerChanges ? "container" : "child", attribute,
                              childEndsFirst ? "child" : "container")
                    << containerChanges << change << childEndsFirst;
            }
        }
    }
}

// A child that joined a container and changed its root's "container" leaves the container it joined when
// it ends: a container that kept it would reach for the gone application when it cycles or ends.
void TestContainerX11::rootsChangeThenEachSideEnds()
{
    QFETCH(bool, containerChanges);
    QFETCH(QString, change);
    QFETCH(bool, childEndsFirst);
    ClientHarness client;
    TestApplication probe(client);
    TestApplication container(client);
    TestApplication child(client);
    QVERIFY(probe.isConnected() && container.isConnected() && child.isConnected());
    QVERIFY(probe.build(rootTree(QStringLiteral("normal"), QStringLiteral("{name \"probe\"}")), 2));
    QVERIFY(container.build(containerTree(), 2));
    QVERIFY(child.build(childTree(), 2));
    QCOMPARE(ContainerRegistry::instance().childCount(boxName), 1);
    QVERIFY(cycleWindows(container, true));

    TestApplication& changing = containerChanges ? container : child;
    changing.zre().sendCommand(QStringLiteral("om 50 {{un 0 {%1}}}\n").arg(change));
    QVERIFY(answersFrontCall(changing));
    QVERIFY(cycleWindows(container, true));
    QVERIFY(answersFrontCall(probe));

    if (childEndsFirst) {
        QVERIFY(ends(child));
        // Gone from the container, whatever its root said at the end.
        QCOMPARE(ContainerRegistry::instance().childCount(boxName), 0);
        QVERIFY(container.view().childApplications().isEmpty());
        QVERIFY(cycleWindows(container, false));
        QVERIFY(answersFrontCall(probe));
        QVERIFY(answersFrontCall(container));
        QVERIFY(ends(container));
    } else {
        QVERIFY(ends(container));
        QTRY_VERIFY(child.view().isTreeEmpty());
        QVERIFY(child.view().isContainerGone());
        QVERIFY(answersFrontCall(probe));
        QVERIFY(ends(child));
    }
    QVERIFY(!ContainerRegistry::instance().exists(boxName));
    QVERIFY(answersFrontCall(probe));
    // The name is free for the next container, and its child joins it.
    TestApplication next(client);
    TestApplication nextChild(client);
    QVERIFY(next.isConnected() && nextChild.isConnected());
    QVERIFY(next.build(containerTree(), 2));
    QVERIFY(nextChild.build(childTree(), 2));
    QCOMPARE(nextChild.view().containerView(), &next.view());
    QVERIFY(cycleWindows(next, true));
    QVERIFY(answersFrontCall(probe));
    QVERIFY(client.prompter().asked().isEmpty());
}

void TestContainerX11::restartWhileMenuOpen_data()
{
    QTest::addColumn<bool>("containerEnds");
    QTest::addColumn<bool>("containerFollows");
    QTest::newRow("container ends under its menu") << true << false;
    QTest::newRow("child ends under its menu") << false << false;
    QTest::newRow("child ends under its menu, then its container") << false << true;
}

// The tree of an application that ended while a menu is open on its window stays until the menu closes,
// but nothing that a new connection needs: the container's name, the child's place in its container.
void TestContainerX11::restartWhileMenuOpen()
{
    QFETCH(bool, containerEnds);
    QFETCH(bool, containerFollows);
    ClientHarness client;
    TestApplication probe(client);
    auto container = std::make_unique<TestApplication>(client);
    auto child = std::make_unique<TestApplication>(client);
    QVERIFY(probe.isConnected() && container->isConnected() && child->isConnected());
    QVERIFY(probe.build(rootTree(QStringLiteral("normal"), QStringLiteral("{name \"probe\"}")), 2));
    QVERIFY(container->build(containerTree(), 2));
    QVERIFY(child->build(childTree(), 2));
    FMainWindow* window = rootOf(*container)->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    TestApplication& ending = containerEnds ? *container : *child;
    FScrollView* form = static_cast<FormNode*>(ending.node(2))->scrollView();
    QTRY_VERIFY(form->isVisible());
    QTRY_VERIFY(form->isSettled());
    // The user gives the window of the empty form room, to click on the form.
    QMdiSubWindow* frame = nullptr;
    for (QWidget* widget = form; widget && !frame; widget = widget->parentWidget())
        frame = qobject_cast<QMdiSubWindow*>(widget);
    QVERIFY(frame);
    frame->resize(300, 200);
    QTRY_VERIFY(window->geometry().contains(form->viewport()->mapToGlobal(QPoint(4, 4))));

    std::unique_ptr<TestApplication> restarted;
    std::unique_ptr<TestApplication> joining;
    bool endedWhileOpen = false;
    bool restartedWhileOpen = false;
    bool childToldWhileOpen = false;
    bool joinedWhileOpen = false;
    bool containerGoneWhileOpen = false;
    const QPointer<ControllerVM> endingController = ending.controller();
    WhileMenuOpen whileOpen([&] {
        ending.zre().socket().disconnectFromHost();
        // The name and the place are given up at once, while the menu keeps the tree.
        endedWhileOpen = QTest::qWaitFor(
            [&] {
                return containerEnds ? !ContainerRegistry::instance().exists(boxName)
                                     : ContainerRegistry::instance().childCount(boxName) == 0;
            },
            FakeZre::defaultTimeout);
        if (containerEnds) {
            // The container's child was told at once.
            childToldWhileOpen =
                endedWhileOpen && QTest::qWaitFor([&] { return child->view().isTreeEmpty(); }, FakeZre::defaultTimeout);
            restarted = std::make_unique<TestApplication>(client);
            restarted->zre().sendCommand(containerTree());
            // Refused, it would be told that the container exists already.
            const bool built = QTest::qWaitFor([&] { return restarted->node(2) || restarted->view().isClosing(); },
                                               FakeZre::defaultTimeout);
            restartedWhileOpen =
                built && !restarted->view().isClosing() && ContainerRegistry::instance().exists(boxName);
        }
        if (containerFollows) {
            // The tree kept for the menu lies in the container's window: it goes with the container.
            const QPointer<ControllerVM> containerController = container->controller();
            container->zre().socket().disconnectFromHost();
            containerGoneWhileOpen = QTest::qWaitFor([&] { return !containerController; }, FakeZre::defaultTimeout)
                                     && ending.view().isTreeEmpty() && ending.view().isContainerGone();
            return;
        }
        TestApplication& newContainer = containerEnds ? *restarted : *container;
        joining = std::make_unique<TestApplication>(client);
        joinedWhileOpen = joining->isConnected() && joining->build(childTree(), 2)
                          && joining->view().containerView() == &newContainer.view()
                          && ContainerRegistry::instance().childCount(boxName) == 1;
    });
    QVERIFY(XInput::click(form->viewport(), QPoint(4, 4), 3));
    QTRY_VERIFY(whileOpen.ran());
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!containerEnds || restartedWhileOpen);
    QVERIFY(endedWhileOpen);
    QVERIFY(!containerEnds || childToldWhileOpen);
    if (containerFollows) {
        QVERIFY(containerGoneWhileOpen);
        QTRY_VERIFY(!endingController);
        QVERIFY(!ContainerRegistry::instance().exists(boxName));
        QVERIFY(answersFrontCall(probe));
        QCOMPARE(client.prompter().asked().size(), 0);
        return;
    }
    QVERIFY(joinedWhileOpen);
    // Once the menu closed the old tree goes, and takes nothing of the new applications with it.
    QTRY_VERIFY(!endingController);
    QVERIFY(ContainerRegistry::instance().exists(boxName));
    QCOMPARE(ContainerRegistry::instance().childCount(boxName), 1);
    TestApplication& newContainer = containerEnds ? *restarted : *container;
    QVERIFY(cycleWindows(newContainer, true));
    QVERIFY(answersFrontCall(probe));
    QVERIFY(answersFrontCall(*joining));
    QVERIFY(answersFrontCall(newContainer));
    QCOMPARE(client.prompter().asked().size(), 0);
}

QTEST_MAIN(TestContainerX11)
#include "tst_container_x11.moc"
