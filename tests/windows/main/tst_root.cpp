// The application root and MDI containers through the fake runtime system:
// container names across connections, their error events, stored geometry,
// the close request and the busy cursor.

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include "core/monitor/PromptQueue.h"
#include "core/protocol/CommandProcessor.h"
#include "core/settings/AppSettings.h"
#include "core/tree/ActionNode.h"
#include "core/tree/ControllerUI.h"
#include "tests/support/TemporarySettings.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/main/BusyCursor.h"
#include "windows/main/ContainerRegistry.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FWorkspace.h"
#include "windows/main/UserInterface.h"

namespace {
QString containerTree(const QString& name, const QString& more = QString())
{
    // The container root has no child nodes. %2 adds attributes; for example name "box" gives the
    // title "Title box".
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"container\"} {name \"%1\"} {text \"Title %1\"} %2} "
                          "{}}}\n")
        .arg(name, more);
}

QString childTree(const QString& container, const QString& name = QStringLiteral("kid"))
{
    // A child root that names its container; it has a single Window 1, and its name defaults to
    // "kid".
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"child\"} {container \"%1\"} {name \"%2\"} "
                          "{currentWindow \"1\"}} {{Window 1 {{name \"w\"}} {}}}}}\n")
        .arg(container, name);
}

QString destroyEvent(const QString& status, const QString& message)
{
    // Events are matched with contains, so the spacing of this text must match the sent event
    // exactly.
    return QStringLiteral("{  DestroyEvent  0 { { status \"%1\" } { message \"%2\"} } } ").arg(status, message);
}

// Waits for the event text and tells whether it carries the destroy event.
bool receivedDestroyEvent(FakeZre& zre, const QString& status, const QString& message)
{
    // On a mismatch the received text is printed, which makes a failure readable.
    const QString event = zre.readEvent();
    if (!event.contains(destroyEvent(status, message))) {
        qWarning() << "received" << event;
        return false;
    }
    return true;
}
} // namespace

class TestRoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void secondContainerOfSameName();
    void containerNamesEscapedInDestroyEvents_data();
    void containerNamesEscapedInDestroyEvents();
    void thousandRefusedContainersRaiseOneBox();
    void differentRefusalsWaitTheirTurn();
    void childOfUnknownContainer_data();
    void childOfUnknownContainer();
    void childShowsInContainer();
    void destroyedContainerEndsChildren();
    void containerGeometryRoundTrips();
    void forcedDefaultsNeitherReadNorWritten();
    void closingRootAsksAndKeepsWindow();
    void busyCursorStaysBalanced();
    void interruptFollowsTheRuntime();
    void cyclingWalksTheApplications();

private:
    // All applications share m_Client. Null is returned when the connection fails, so each caller
    // checks the result.
    std::unique_ptr<TestApplication> connect()
    {
        auto app = std::make_unique<TestApplication>(*m_Client);
        return app->isConnected() ? std::move(app) : nullptr;
    }
    // Node 0 is the UserInterface root in every tree built here.
    static UserInterface* rootOf(const TestApplication& app) { return static_cast<UserInterface*>(app.node(0)); }

    // Declared first, so it is constructed before the client and destroyed after it.
    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
};

void TestRoot::initTestCase()
{
    wireLayersOnce();
}

void TestRoot::init()
{
    // Only the client is made per test; each test connects as many applications as it needs.
    m_Client = std::make_unique<ClientHarness>();
}

void TestRoot::cleanup()
{
    m_Client.reset();
    // Checked after the client is gone: every test that uses "box" must leave no container of that
    // name behind.
    QVERIFY(!ContainerRegistry::instance().exists(QStringLiteral("box")));
}

void TestRoot::secondContainerOfSameName()
{
    auto first = connect();
    auto child = connect();
    auto second = connect();
    QVERIFY(first && child && second);
    // The container must exist before the child that names it.
    QVERIFY(first->build(containerTree(QStringLiteral("box")), 0));
    QVERIFY(child->build(childTree(QStringLiteral("box")), 1));
    QCOMPARE(ContainerRegistry::instance().childCount(QStringLiteral("box")), 1);

    // The command is not held up by the box: the destroy event goes first, the box follows from the event loop.
    QVERIFY(!second->controller()->commandProcessor().process(containerTree(QStringLiteral("box"))));
    QVERIFY(m_Client->prompter().asked().isEmpty());
    const QString text = QStringLiteral("The container 'box' already exists");
    // Status -100 marks a name that is already taken.
    QVERIFY(receivedDestroyEvent(second->zre(), QStringLiteral("-100"), text));
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().caption, QStringLiteral("Error"));
    QCOMPARE(m_Client->prompter().asked().first().text, text);
    // The refused application's tree stays empty.
    QVERIFY(second->view().isTreeEmpty());
    // The first container keeps its name and its child.
    QCOMPARE(ContainerRegistry::instance().childCount(QStringLiteral("box")), 1);
    // Children are counted by name: one "kid", and none for a name never used.
    QCOMPARE(ContainerRegistry::instance().childInstances(QStringLiteral("box"), QStringLiteral("kid")), 1);
    QCOMPARE(ContainerRegistry::instance().childInstances(QStringLiteral("box"), QStringLiteral("other")), 0);
    QVERIFY(first->node(0)->hasWidget());
    // Removing the refused application must not unregister the first container's name.
    m_Client->remove(second->controller());
    QVERIFY(ContainerRegistry::instance().exists(QStringLiteral("box")));
}

void TestRoot::containerNamesEscapedInDestroyEvents_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("-100 name taken") << QStringLiteral("-100");
    QTest::newRow("-101 container destroyed") << QStringLiteral("-101");
    QTest::newRow("-102 no such container") << QStringLiteral("-102");
}

void TestRoot::containerNamesEscapedInDestroyEvents()
{
    // A name that, pasted raw, would close the message and add an action of node 7.
    QFETCH(QString, status);
    // The name mixes quotes, braces, a dollar sign, a backslash and a newline.
    const QString name = QStringLiteral("X\"} } } { ActionEvent 0 { { idRef \"7\"} } } { Y 0 { { z \"$\\\n");
    // The escaped form goes inside om commands, while the box and the expected message use the raw
    // name.
    const QString escaped = escapeEventValue(name);
    auto container = connect();
    auto peer = connect();
    QVERIFY(container && peer);
    // Status -102 needs a container that does not exist, so none is built.
    if (status != QLatin1String("-102"))
        QVERIFY(container->build(containerTree(escaped), 0));
    QString message;
    if (status == QLatin1String("-100")) {
        peer->zre().sendCommand(containerTree(escaped));
        message = QStringLiteral("The container '%1' already exists").arg(name);
    } else if (status == QLatin1String("-101")) {
        QVERIFY(peer->build(childTree(escaped), 1));
        // Removing the root of the container ends it while the peer's child is inside.
        container->zre().sendCommand(QStringLiteral("om 1 {{rn 0}}\n"));
        message = QStringLiteral("The container '%1' was destroyed").arg(name);
    } else {
        peer->zre().sendCommand(childTree(escaped));
        message = QStringLiteral("The container '%1' doesn't exist").arg(name);
    }
    const QString event = peer->zre().readEvent();
    // Exactly one "ActionEvent": the one that is part of the escaped name. The event carries no
    // second action event.
    QCOMPARE(event.count(QStringLiteral("ActionEvent")), 1);
    QVERIFY2(event.contains(destroyEvent(status, escapeEventValue(message))), qPrintable(event));
    // The box shows the name as it is.
    QTRY_COMPARE(m_Client->prompter().asked().size(), status == QLatin1String("-101") ? 0 : 1);
    if (status != QLatin1String("-101"))
        QCOMPARE(m_Client->prompter().asked().first().text, message);
}

void TestRoot::thousandRefusedContainersRaiseOneBox()
{
    auto first = connect();
    QVERIFY(first && first->build(containerTree(QStringLiteral("box")), 0));
    // A prompter whose whileOpen runs while each box is open. It counts how deeply boxes are
    // nested.
    LoopingPrompter prompter;
    constexpr int peers = 1000;
    QList<QPointer<Controller>> refused;
    // Each replayed connection asks for "box" and is refused at once. QPointer lets removed peers
    // read as null later, and the wait lets queued work run.
    const auto refuse = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ControllerVM* peer = m_Client->replayConnection();
            QVERIFY(!peer->commandProcessor().process(containerTree(QStringLiteral("box"))));
            refused.append(peer);
        }
        QTest::qWait(20);
    };
    // Peers take the name while another box is open, so that their box waits, and while their own box
    // is open; half of them leave again before it is answered. Their box opens once, after the other.
    int boxes = 0;
    // The first box (the orphan's -102) sees 500 refusals, which must wait. The second box (the
    // "already exists" one) sees 500 more, then removes peers 0, 2, …, 998 before it is answered.
    prompter.whileOpen = [&] {
        switch (boxes++) {
        case 0:
            refuse(peers / 2);
            break;
        case 1:
            refuse(peers / 2);
            for (int i = 0; i < peers; i += 2)
                m_Client->remove(refused.at(i));
            break;
        }
    };
    auto orphan = connect();
    QVERIFY(orphan);
    // The orphan's child of "nowhere" raises the first box, which starts the sequence.
    orphan->zre().sendCommand(childTree(QStringLiteral("nowhere")));
    QTRY_COMPARE(refused.size(), peers);
    // Done once nothing is queued and no box is open.
    QTRY_VERIFY(PromptQueue::instance().pending() == 0 && prompter.depth == 0);
    QCOMPARE(prompter.deepest, 1);
    // Two boxes in all: the orphan's, and a single one for all 1000 refusals of the same text.
    QCOMPARE(prompter.asked().size(), 2);
    QCOMPARE(prompter.asked().at(1).text, QStringLiteral("The container 'box' already exists"));
    // Only peers still alive are removed; the ones removed inside whileOpen read as null.
    for (const QPointer<Controller>& peer : std::as_const(refused))
        if (peer)
            m_Client->remove(peer);
}

void TestRoot::differentRefusalsWaitTheirTurn()
{
    // Children of containers that do not exist, each another name, refused while the first one's box is
    // open: their boxes wait, and open one after the other, never one inside the other.
    LoopingPrompter prompter;
    constexpr int children = 5;
    std::vector<std::unique_ptr<TestApplication>> apps;
    bool othersWaited = false;
    prompter.whileOpen = [&] {
        // Later boxes see more than one application and add nothing, so only the first box starts
        // the others.
        if (apps.size() > 1)
            return;
        for (int i = 1; i < children; ++i) {
            apps.push_back(connect());
            apps.back()->zre().sendCommand(childTree(QStringLiteral("nowhere%1").arg(i)));
        }
        // The four other refusals must all be queued while the first box is still open.
        othersWaited =
            QTest::qWaitFor([&] { return PromptQueue::instance().pending() == children - 1; }, FakeZre::defaultTimeout);
    };
    apps.push_back(connect());
    QVERIFY(apps.back());
    apps.back()->zre().sendCommand(childTree(QStringLiteral("nowhere0")));
    // Five boxes, one per container name, and never more than one open at a time.
    QTRY_COMPARE(prompter.asked().size(), children);
    QCOMPARE(prompter.deepest, 1);
    QVERIFY(othersWaited);
}

void TestRoot::childOfUnknownContainer_data()
{
    QTest::addColumn<QString>("container");
    QTest::newRow("unknown") << QStringLiteral("nowhere");
    // An empty container name is refused the same way, with '' in the message.
    QTest::newRow("empty") << QString();
}

void TestRoot::childOfUnknownContainer()
{
    QFETCH(QString, container);
    auto child = connect();
    QVERIFY(child);
    child->zre().sendCommand(childTree(container));
    // Status -102 means the named container does not exist.
    QVERIFY(receivedDestroyEvent(child->zre(), QStringLiteral("-102"),
                                 QStringLiteral("The container '%1' doesn't exist").arg(container)));
    QVERIFY(child->view().isTreeEmpty());
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    // The refused child is not counted under the container name.
    QCOMPARE(ContainerRegistry::instance().childCount(container), 0);
}

void TestRoot::childShowsInContainer()
{
    auto container = connect();
    auto child = connect();
    QVERIFY(container && child);
    QVERIFY(container->build(containerTree(QStringLiteral("box")), 0));
    QVERIFY(child->build(childTree(QStringLiteral("box")), 1));
    FMainWindow* window = rootOf(*container)->mainWindow();
    // The child root shares the container's main window as its widget, and its view points to the
    // container's view.
    QCOMPARE(child->node(0)->widget(), window);
    QCOMPARE(child->view().containerView(), &container->view());
    // The child's window is an MDI child of the container's workspace.
    QWidget* childWindow = child->node(1)->widget();
    // Its top-level window is the container's window, since it lives in the container's workspace.
    QCOMPARE(childWindow->window(), window);
    QTRY_VERIFY(childWindow->isVisible());
    // The child's actions appear in the container's action panel and ring menu.
    const UserInterface* childRoot = rootOf(*child);
    QVERIFY(rootOf(*container)->actionPanel());
    // The child reuses the container's action panel and ring menu rather than its own.
    QCOMPARE(childRoot->actionPanel(), rootOf(*container)->actionPanel());
    QCOMPARE(childRoot->ringMenu(), rootOf(*container)->ringMenu());
    // A child that ends leaves the container's window alone.
    m_Client->remove(child->controller());
    QVERIFY(rootOf(*container)->mainWindow());
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(ContainerRegistry::instance().childCount(QStringLiteral("box")), 0);
}

void TestRoot::destroyedContainerEndsChildren()
{
    auto container = connect();
    auto first = connect();
    auto second = connect();
    QVERIFY(container && first && second);
    QVERIFY(container->build(containerTree(QStringLiteral("box")), 0));
    QVERIFY(first->build(childTree(QStringLiteral("box")), 1));
    QVERIFY(second->build(childTree(QStringLiteral("box")), 1));
    QCOMPARE(ContainerRegistry::instance().childCount(QStringLiteral("box")), 2);
    // Removing the container's root ends both children.
    container->zre().sendCommand(QStringLiteral("om 1 {{rn 0}}\n"));
    const QString text = QStringLiteral("The container 'box' was destroyed");
    for (TestApplication* child : {first.get(), second.get()}) {
        // Each child gets status -101; its tree is emptied and it is marked as having lost its
        // container.
        QVERIFY(receivedDestroyEvent(child->zre(), QStringLiteral("-101"), text));
        QVERIFY(child->view().isTreeEmpty());
        QVERIFY(child->view().isContainerGone());
    }
    // The name is free again afterwards.
    QVERIFY(!ContainerRegistry::instance().exists(QStringLiteral("box")));
}

void TestRoot::containerGeometryRoundTrips()
{
    const QRect stored(40, 50, 640, 480);
    {
        auto container = connect();
        QVERIFY(container);
        QVERIFY(container->build(containerTree(QStringLiteral("box")), 0));
        FMainWindow* window = rootOf(*container)->mainWindow();
        QTRY_VERIFY(window->isVisible());
        window->move(stored.topLeft());
        window->resize(stored.size());
        // Geometry is stored when the container's connection is removed.
        m_Client->remove(container->controller());
    }
    // Stored under the path /Application/<name>/MDIContainer/<name>/; here the window state is
    // "normal" and the width 640.
    QCOMPARE(AppSettings::instance()->readEntry(QStringLiteral("/Application/box/MDIContainer/box/state")),
             QStringLiteral("normal"));
    QCOMPARE(AppSettings::instance()->readEntry(QStringLiteral("/Application/box/MDIContainer/box/width")),
             QStringLiteral("640"));
    auto again = connect();
    QVERIFY(again);
    QVERIFY(again->build(containerTree(QStringLiteral("box")), 0));
    FMainWindow* window = rootOf(*again)->mainWindow();
    // A new container of the same name takes the stored position and size, and is not maximized.
    QCOMPARE(window->pos(), stored.topLeft());
    QCOMPARE(window->size(), stored.size());
    QVERIFY(!window->mustMaximize());
}

void TestRoot::forcedDefaultsNeitherReadNorWritten()
{
    // Starts from empty settings with only a stored "maximized" state.
    AppSettings::instance()->removeTree(QStringLiteral("/Application"));
    AppSettings::instance()->writeEntry(QStringLiteral("/Application/box/MDIContainer/box/state"),
                                        QStringLiteral("maximized"));
    // forceDefaultSettings set to "1" in the Window.main style makes the root ignore stored
    // settings and write none.
    const QString forced = QStringLiteral(
        "{Style 10 {{name \"Window.main\"}} {{StyleAttribute 11 {{name \"forceDefaultSettings\"} {value \"1\"}} "
        "{}}}}");
    auto container = connect();
    QVERIFY(container);
    container->zre().sendCommand(QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"container\"} {name \"box\"}} "
                                                "{%1}}}\n")
                                     .arg(forced));
    // The tree is sent raw, so the test waits itself for the root's widget.
    QTRY_VERIFY(container->node(0) && container->node(0)->hasWidget());
    FMainWindow* window = rootOf(*container)->mainWindow();
    QVERIFY(!window->mustMaximize());
    window->resize(300, 200);
    m_Client->remove(container->controller());
    // No width is written when the connection ends.
    QVERIFY(!AppSettings::instance()->contains(QStringLiteral("/Application/box/MDIContainer/box/width")));
    // With stored "maximized", the window state style is not consulted.
    auto second = connect();
    QVERIFY(second);
    // This tree has no forced style, so the stored "maximized" state applies again.
    QVERIFY(second->build(containerTree(QStringLiteral("box")), 0));
    QVERIFY(rootOf(*second)->mainWindow()->mustMaximize());
}

void TestRoot::closingRootAsksAndKeepsWindow()
{
    auto container = connect();
    QVERIFY(container);
    // The runtime system answers the root's close through its action "close".
    QVERIFY(
        container->build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"container\"} {name \"box\"} {text "
                                        "\"Title box\"} {currentWindow \"1\"}} {{Window 1 {{name \"w\"}} {{Dialog 2 "
                                        "{{active \"1\"}} {{Action 3 {{name \"close\"} {active \"1\"}} {}}}}}}}}}\n"),
                         3));
    FMainWindow* window = rootOf(*container)->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Title box"));
    // close() is refused; the runtime system is sent an action event for Action 3, the one named
    // "close".
    QVERIFY(!window->close());
    QVERIFY(container->zre().readEvent().contains(QStringLiteral("{ ActionEvent 0 { { idRef \"3\"} } } ")));
    // The window and the root node both remain.
    QVERIFY(window->isVisible());
    QVERIFY(container->node(0));
}

void TestRoot::busyCursorStaysBalanced()
{
    auto container = connect();
    QVERIFY(container);
    // A root built with runtimeStatus "running" is busy from the start.
    QVERIFY(container->build(containerTree(QStringLiteral("box"), QStringLiteral("{runtimeStatus \"running\"}")), 0));
    QVERIFY(container->view().isBusy());
    FMainWindow* window = rootOf(*container)->mainWindow();
    // The pointer enters twice while busy; one leave is enough to give the cursor back.
    QEvent enter(QEvent::Enter);
    // Two enters set a single override cursor, so the one leave below restores it completely.
    QApplication::sendEvent(window, &enter);
    QApplication::sendEvent(window, &enter);
    QVERIFY(QApplication::overrideCursor());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window, &leave);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!BusyCursor::isSet());
    // A root that goes away while busy leaves no wait cursor behind.
    QApplication::sendEvent(window, &enter);
    m_Client->remove(container->controller());
    QVERIFY(!QApplication::overrideCursor());
}

void TestRoot::interruptFollowsTheRuntime()
{
    // The ZRE never sends "interrupt": the root owns it, active exactly while the ZRE works.
    auto app = connect();
    QVERIFY(app);
    QVERIFY(app->build(containerTree(QStringLiteral("box"), QStringLiteral("{runtimeStatus \"running\"}")), 0));
    // The root owns the action "interrupt" in the view's action registry.
    ActionNode* interrupt = app->view().actionRegistry().findAction(QStringLiteral("interrupt"));
    QVERIFY(interrupt);
    QCOMPARE(interrupt->parent(), app->node(0));
    QCOMPARE(interrupt->attribute(QStringLiteral("active")), QStringLiteral("1"));
    // Once the runtime reports "interactive", the action becomes inactive.
    app->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{runtimeStatus \"interactive\"}}}}\n"));
    QTRY_COMPARE(interrupt->attribute(QStringLiteral("active")), QStringLiteral("0"));
}

void TestRoot::cyclingWalksTheApplications()
{
    auto container = connect();
    auto first = connect();
    auto second = connect();
    QVERIFY(container && first && second);
    // The container has a window of its own, so the workspace holds three subwindows, one per
    // application.
    QVERIFY(container->build(
        QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"container\"} {name \"box\"} "
                       "{currentWindow \"1\"}} {{Window 1 {{name \"c\"}} {{Form 2 {{name \"f\"}} {}}}}}}}\n"),
        1));
    QVERIFY(first->build(childTree(QStringLiteral("box"), QStringLiteral("one")), 1));
    QVERIFY(second->build(childTree(QStringLiteral("box"), QStringLiteral("two")), 1));
    FWorkspace* workspace = rootOf(*container)->workspace();
    QTRY_COMPARE(workspace->subWindowList().size(), 3);
    for (QMdiSubWindow* sub : workspace->subWindowList())
        QTRY_VERIFY(sub->isVisible());
    // Each window's widget sits inside a QMdiSubWindow, its parent widget.
    workspace->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(container->node(1)->widget()->parentWidget()));
    const auto activeView = [workspace] {
        // Maps the active subwindow back to the view that owns it, or null when none is active.
        return workspace->activeSubWindow() ? viewOfMainWindow(workspace->activeSubWindow()->widget()) : nullptr;
    };
    QCOMPARE(activeView(), &container->view());
    // Stepping forward from the container reaches first, then second, then wraps to the container.
    for (TestApplication* next : {first.get(), second.get(), container.get()}) {
        workspace->goToNextWindow();
        QCOMPARE(activeView(), &next->view());
    }
    // Stepping back from the container reaches second.
    workspace->goToPreviousWindow();
    QCOMPARE(activeView(), &second->view());
}

QTEST_MAIN(TestRoot)
#include "tst_root.moc"
