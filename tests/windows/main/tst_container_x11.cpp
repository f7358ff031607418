// On a real X server: child applications in a container's workspace. Whatever the roots of either side
// change afterwards and whichever side ends first, the keys that cycle the workspace's windows and the
// end of the other side leave the client running and serving the other applications. A container or a
// child that ends while a menu is open on its window gives its name and its place up at once: it may
// start again, and be accepted, while the menu is still open. Under a window manager, a child's window
// opens in the container's workspace at its form's size, where its runtime places it or, placed
// nowhere, clear of the windows already there.

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "core/look/FieldSizes.h"
#include "tests/support/OutsidePrograms.h"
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

// A root with the given attributes whose current Window, with the given attributes, holds a Form with a
// label and two edits.
QString fieldsTree(const QString& rootAttributes, const QString& windowAttributes)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {%1 {currentWindow \"1\"} {focus \"5\"}} {{Window 1 {{name "
                          "\"w\"} %2} {{Form 2 {{name \"f\"}} {{Grid 3 {} {{Label 4 {{text \"Customer\"} {posX "
                          "\"0\"} {posY \"0\"}} {}} {FormField 5 {{colName \"a\"} {active \"1\"}} {{Edit 6 {{posX "
                          "\"10\"} {posY \"0\"} {width \"20\"}} {}}}} {FormField 7 {{colName \"b\"} {active "
                          "\"1\"}} {{Edit 8 {{posX \"10\"} {posY \"1\"} {width \"20\"}} {}}}}}}}}}}}}}\n")
        .arg(rootAttributes, windowAttributes);
}

FMainWindow* mainWindowOf(const TestApplication& app)
{
    const Node* window = app.node(1);
    return window && window->hasWidget() ? qobject_cast<FMainWindow*>(window->widget()) : nullptr;
}

QMdiSubWindow* frameOf(const TestApplication& app)
{
    const FMainWindow* window = mainWindowOf(app);
    return window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

FScrollView* formOf(const TestApplication& app)
{
    const auto* form = static_cast<FormNode*>(app.node(2));
    return form ? form->scrollView() : nullptr;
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
    void childOpensAtItsFormsSize_data();
    void childOpensAtItsFormsSize();

private:
    // Cycles the container's windows with the keys, forwards and backwards; false when a key went unseen.
    bool cycleWindows(TestApplication& container, bool childThere);

    TemporarySettings m_Settings;
    // Started by the first test that needs one, for the rest of the run.
    std::unique_ptr<WindowManager> m_WindowManager;
    int m_Applications = 0;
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

void TestContainerX11::childOpensAtItsFormsSize_data()
{
    // The attributes of each child's Window.
    QTest::addColumn<QStringList>("windows");
    // Each child's place, from its posX and posY, or none.
    QTest::addColumn<QList<QPoint>>("places");
    // Whether the children come right after the container, without waiting for its window.
    QTest::addColumn<bool>("withContainer");
    const QString first = QStringLiteral("{posX \"2\"} {posY \"1\"} {width \"60\"} {height \"20\"}");
    const QString second = QStringLiteral("{posX \"14\"} {posY \"4\"} {width \"60\"} {height \"20\"}");
    const QPoint none(-1, -1);
    for (const bool withContainer : {false, true}) {
        const char* when = withContainer ? ", with the container" : "";
        QTest::addRow("one child%s", when) << QStringList{QString()} << QList<QPoint>{none} << withContainer;
        QTest::addRow("one child, placed%s", when)
            << QStringList{first} << QList<QPoint>{QPoint(2, 1)} << withContainer;
        QTest::addRow("two children%s", when)
            << QStringList{QString(), QString()} << QList<QPoint>{none, none} << withContainer;
        QTest::addRow("two children, placed%s", when)
            << QStringList{first, second} << QList<QPoint>{QPoint(2, 1), QPoint(14, 4)} << withContainer;
    }
}

// What the user sees: each child's frame holds its whole form, its fields shown, at the size the same
// window takes as a top-level window. A child placed nowhere opens clear of the title bars already there.
void TestContainerX11::childOpensAtItsFormsSize()
{
    QFETCH(QStringList, windows);
    QFETCH(QList<QPoint>, places);
    QFETCH(bool, withContainer);
    if (!m_WindowManager) {
        auto windowManager = std::make_unique<WindowManager>();
        QVERIFY2(windowManager->start(), qPrintable(windowManager->error()));
        m_WindowManager = std::move(windowManager);
    }
    ClientHarness client;
    // The same windows as top-level windows of an application of their own.
    QList<QSize> topLevelSizes;
    for (const QString& window : std::as_const(windows)) {
        TestApplication normal(client);
        QVERIFY(normal.isConnected());
        QVERIFY(normal.build(fieldsTree(QStringLiteral("{name \"top%1\"}").arg(++m_Applications), window), 8));
        QTRY_VERIFY(mainWindowOf(normal)->isVisible() && formOf(normal)->isSettled());
        topLevelSizes.append(mainWindowOf(normal)->size());
        // Gone from the screen before the container comes.
        QVERIFY(ends(normal));
    }
    TestApplication container(client);
    QVERIFY(container.isConnected());
    QVERIFY(container.build(containerTree(), 2));
    QMdiArea* workspace = rootOf(container)->workspace();
    const auto containerShown = [&] {
        const QWindow* shown = workspace->window()->windowHandle();
        return shown && shown->isExposed() && frameOf(container) && frameOf(container)->isVisible();
    };
    if (!withContainer)
        QTRY_VERIFY(containerShown());
    std::vector<std::unique_ptr<TestApplication>> children;
    for (const QString& window : std::as_const(windows)) {
        children.push_back(std::make_unique<TestApplication>(client));
        TestApplication& child = *children.back();
        QVERIFY(child.isConnected());
        // A name of its own: no place stored by an earlier run counts.
        const QString root =
            QStringLiteral("{type \"child\"} {container \"box\"} {name \"kid%1\"}").arg(++m_Applications);
        QVERIFY(child.build(fieldsTree(root, window), 8));
    }
    QTRY_VERIFY(containerShown());
    for (const auto& child : children)
        QTRY_VERIFY(frameOf(*child) && frameOf(*child)->isVisible() && formOf(*child)->isSettled());
    XInput::settle();
    QList<QPoint> corners{frameOf(container)->pos()};
    for (int index = 0; index < windows.size(); ++index) {
        TestApplication& child = *children.at(index);
        const QMdiSubWindow* frame = frameOf(child);
        const FScrollView* form = formOf(child);
        const QSize size = mainWindowOf(child)->size();
        const QSize hint = form->child()->sizeHint();
        const QSize topLevel = topLevelSizes.at(index);
        const QString where = QString::asprintf(
            "child %d: frame %d,%d %dx%d, window %dx%d (top-level %dx%d), form %dx%d (its hint %dx%d), workspace %dx%d",
            index, frame->x(), frame->y(), frame->width(), frame->height(), size.width(), size.height(),
            topLevel.width(), topLevel.height(), form->width(), form->height(), hint.width(), hint.height(),
            workspace->viewport()->width(), workspace->viewport()->height());
        // The window at the size it takes as a top-level window, its whole form in it, and all of it in
        // the workspace.
        QVERIFY2(qAbs(size.width() - topLevel.width()) <= 16 && qAbs(size.height() - topLevel.height()) <= 16,
                 qPrintable(where));
        QVERIFY2(form->width() >= hint.width() && form->height() >= hint.height(), qPrintable(where));
        QVERIFY2(!form->horizontalScrollBar()->isVisible() && !form->verticalScrollBar()->isVisible(),
                 qPrintable(where));
        QVERIFY2(workspace->viewport()->rect().contains(frame->geometry()), qPrintable(where));
        for (const int field : {4, 5, 7}) {
            const QWidget* widget = child.node(field)->widget();
            const QRect shown(widget->mapTo(form->viewport(), QPoint()), widget->size());
            QVERIFY2(widget->isVisible() && form->viewport()->rect().contains(shown), qPrintable(where));
        }
        // Where its runtime placed it, or clear of the title bars of the windows already there.
        const QPoint place = places.at(index);
        if (place.x() >= 0) {
            QCOMPARE(frame->pos(), QPoint(charsToPixels(place.x(), 0, child.node(1)), linesToPixels(place.y()) + 1));
        } else {
            const int titleBar = frame->widget()->y();
            for (const QPoint corner : std::as_const(corners)) {
                QVERIFY2(qAbs(frame->x() - corner.x()) >= titleBar || qAbs(frame->y() - corner.y()) >= titleBar,
                         qPrintable(where));
            }
        }
        corners.append(frame->pos());
    }
    // On the screen, every edit that no window above its own covers shows its own white, not the
    // workspace behind it; the top window's all do.
    const QList<QMdiSubWindow*> stack = workspace->subWindowList(QMdiArea::StackingOrder);
    int shownEdits = 0;
    for (const auto& child : children) {
        const QMdiSubWindow* frame = frameOf(*child);
        for (const int field : {5, 7}) {
            QWidget* edit = child->node(field)->widget();
            const QPoint centre = edit->mapTo(workspace->viewport(), edit->rect().center());
            const auto above = stack.mid(stack.indexOf(frame) + 1);
            if (std::any_of(above.cbegin(), above.cend(), [centre](const QMdiSubWindow* other) {
                    return other->isVisible() && other->geometry().contains(centre);
                }))
                continue;
            QTRY_COMPARE(XInput::grab(edit).pixelColor(edit->rect().center()), edit->palette().color(QPalette::Base));
            ++shownEdits;
        }
    }
    QVERIFY(shownEdits >= 2);
    QVERIFY(client.prompter().asked().isEmpty());
}

QTEST_MAIN(TestContainerX11)
#include "tst_container_x11.moc"
