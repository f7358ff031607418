// The program itself on a real X server with forms of many labels that lie
// over one another: the X server paints them all at once. A container shows
// a bounded number of children, as many as still paint, a window as many as the
// stack paints and a command builds no more than keeps the others waiting a
// moment; an application that sends more is ended with the reason, and the
// client serves the others.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "core/tree/Node.h"
#include "core/tree/WidgetBudget.h"
#include "tests/support/FakeZre.h"
#include "tests/support/FreePorts.h"

namespace {
// Building and painting thousands of labels on a busy machine.
constexpr int bigCommandTimeout = 120000;
constexpr int startTimeout = 30000;
// How long another application may wait for a heavy command: a few seconds, with room for a busy
// machine. Unbounded, one command of tables held it for minutes.
constexpr int othersWait = 15000;

// The widgets of one window of a program that raised its soft stack limit within the hard limit
// this process leaves it.
int raisedWindowBound()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0)
        return 0;
    const rlim_t wanted = WidgetBudget::wantedStack;
    return WidgetBudget::windowWidgetsFor(
        qsizetype(limit.rlim_max == RLIM_INFINITY ? wanted : qMin(limit.rlim_max, wanted)));
}

QString refusal(const QString& reason)
{
    return QStringLiteral("{  DestroyEvent  0 { { status \"-3\" } { message \"Invalid AUI Tree: %1\"} } }").arg(reason);
}

QString windowRefusal(int widgets)
{
    return refusal(QStringLiteral("more than %1 widgets in one window").arg(widgets));
}

QString commandRefusal()
{
    return refusal(QStringLiteral("more than %1 widgets, menu entries and actions built by one command (a table, "
                                  "matrix or window counts as %2)")
                       .arg(WidgetBudget::maxCommandWeight)
                       .arg(WidgetBudget::heavyWidgetWeight));
}

// Nodes of the tag, numbered from the first id, all in one cell.
QString stacked(const QString& tag, int firstId, int count)
{
    QString children;
    for (int id = firstId; id < firstId + count; ++id)
        children += QStringLiteral("{%1 %2 {{posX \"1\"} {posY \"1\"}} {}} ").arg(tag).arg(id);
    return children;
}

// Nodes of the tag added to the form by a later command.
QString addedToForm(const QString& tag, int firstId, int count)
{
    QString orders;
    for (int id = firstId; id < firstId + count; ++id)
        orders += QStringLiteral("{an 2 %1 %2 {{posX \"1\"} {posY \"1\"}} {}} ").arg(tag).arg(id);
    return orders;
}

// Grids each holding that many nodes of the tag.
QString gridsOf(const QString& tag, int grids, int each)
{
    QString children;
    for (int grid = 0; grid < grids; ++grid) {
        const int id = 10 + grid * (each + 1);
        children += QStringLiteral("{Grid %1 {} {%2}} ").arg(id).arg(stacked(tag, id + 1, each));
    }
    return children;
}

// Grids nested in one another, each holding the next and that many labels at one place.
QString nestedGrids(int levels, int labels)
{
    QString inner;
    for (int level = 0; level < levels; ++level) {
        const int id = 10 + level * (labels + 1);
        inner = QStringLiteral("{Grid %1 {{posX \"1\"} {posY \"1\"}} {%2%3}}")
                    .arg(id)
                    .arg(inner, stacked(QStringLiteral("Label"), id + 1, labels));
    }
    return inner;
}

// A window whose form holds the children, and a front call behind them.
QString formOf(const QString& children)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"big\"} {runtimeStatus \"interactive\"} {currentWindow "
                          "\"1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {%1}}}}}} %2}\n")
        .arg(children, QStringLiteral("{an 0 FunctionCall 5 {{moduleName \"standard\"} {name \"feinfo\"} "
                                      "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter 6 "
                                      "{{dataType \"STRING\"} {value \"fename\"}} {}}}}"));
}

// A window whose form holds that many labels, all in one cell, and a front call behind them.
QString formOfLabels(int labels)
{
    return formOf(stacked(QStringLiteral("Label"), 10, labels));
}

// Takes the last front call away and makes another, numbered from the id.
QString nextCallChanges(int id, int previous)
{
    return QStringLiteral("{rn %2} {an 0 FunctionCall %1 {{moduleName \"standard\"} {name \"feinfo\"} "
                          "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter %3 {{dataType \"STRING\"} "
                          "{value \"fename\"}} {}}}}")
        .arg(id)
        .arg(previous)
        .arg(id + 1);
}

QString nextCall(int id, int previous)
{
    return QStringLiteral("om 1 {%1}\n").arg(nextCallChanges(id, previous));
}

QString anotherCall()
{
    return nextCall(7, 5);
}

// How long a runaway command of actions, tool-bar items or menu entries may hold the other
// applications, and how long until it is refused: a second or so, with room for a busy machine.
// Unbounded, 100,000 of them held every application for 20 s to 8 min.
constexpr int runawayWait = 8000;
constexpr int runaway = 100000;
// Past the command's bound, for the other kinds.
constexpr int pastTheBound = 20000;

// Nodes of the tag with a name and a text each, numbered from the first id.
QString named(const QString& tag, int firstId, int count)
{
    QString nodes;
    nodes.reserve(qsizetype(count) * 72);
    for (int id = firstId; id < firstId + count; ++id)
        nodes += QStringLiteral("{%1 %2 {{name \"a%2\"} {text \"A%2\"} {active \"1\"}} {}} ").arg(tag).arg(id);
    return nodes;
}

// Nodes of the tag, each an order of its own under the parent.
QString appended(const QString& tag, int parent, int firstId, int count)
{
    QString orders;
    orders.reserve(qsizetype(count) * 80);
    for (int id = firstId; id < firstId + count; ++id)
        orders += QStringLiteral("{an %1 %2 %3 {{name \"a%3\"} {text \"A%3\"}} {}} ").arg(parent).arg(tag).arg(id);
    return orders;
}

// An application whose window "w" holds a form and the decorations, with a front call behind them.
QString windowWith(const QString& decorations, const QString& rootChildren = QString())
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"runaway\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"}} {%2 {Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Label 5 {} {}}}} %1}}}} {an 0 FunctionCall 6 {{moduleName \"standard\"} {name "
                          "\"feinfo\"} {paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter 7 "
                          "{{dataType \"STRING\"} {value \"fename\"}} {}}}}}\n")
        .arg(decorations, rootChildren);
}

// Windows numbered from the first id, each with a form, a dialog of that many actions, a ring menu,
// a tool bar of its own and the label that has the focus.
QString bigWindows(int firstId, int windows, int actions)
{
    QString nodes;
    for (int window = firstId; window < firstId + windows * 1000; window += 1000) {
        nodes += QStringLiteral("{Window %1 {{name \"w%1\"} {text \"Window %1\"}} {"
                                "{Form %2 {{name \"f%1\"}} {{Grid %3 {} {%4}}}}"
                                "{Dialog %5 {{active \"1\"}} {%6}}"
                                "{Menu %7 {{text \"Choose\"} {active \"1\"}} {%8}}"
                                "{ToolBar %9 {} {%10}}}}")
                     .arg(window)
                     .arg(window + 1)
                     .arg(window + 2)
                     .arg(stacked(QStringLiteral("Label"), window + 3, 40))
                     .arg(window + 100)
                     .arg(named(QStringLiteral("Action"), window + 101, actions))
                     .arg(window + 400)
                     .arg(named(QStringLiteral("MenuAction"), window + 401, 12))
                     .arg(window + 500)
                     .arg(named(QStringLiteral("ToolBarItem"), window + 501, 20));
    }
    return nodes;
}

// A menu bar of that many groups of commands, the first group with a group of its own.
QString menuBar(int id, int groups, int commands)
{
    QString nodes;
    for (int group = 0; group < groups; ++group) {
        const int groupId = id + 1 + group * (commands + 10);
        const QString inner = group == 0 ? QStringLiteral("{TopMenuSeparator %1 {} {}} {TopMenuGroup %2 {{text "
                                                          "\"More\"}} {%3}}")
                                               .arg(groupId + commands + 1)
                                               .arg(groupId + commands + 2)
                                               .arg(named(QStringLiteral("TopMenuCommand"), groupId + commands + 3, 4))
                                         : QString();
        nodes += QStringLiteral("{TopMenuGroup %1 {{text \"Group %1\"}} {%2 %3}} ")
                     .arg(groupId)
                     .arg(named(QStringLiteral("TopMenuCommand"), groupId + 1, commands), inner);
    }
    return QStringLiteral("{TopMenu %1 {} {%2}}").arg(id).arg(nodes);
}

// A big legitimate application: a menu bar and a tool bar for every window, a start menu, and
// windows of forms, hundreds of dialog actions, ring menus and tool bars of their own; a front
// call behind them.
QString bigApplication()
{
    QString toolBar;
    for (int item = 0; item < 40; ++item)
        toolBar += item % 8 == 7 ? QStringLiteral("{ToolBarSeparator %1 {} {}} ").arg(200100 + item)
                                 : named(QStringLiteral("ToolBarItem"), 200100 + item, 1);
    QString startMenu;
    for (int group = 0; group < 10; ++group)
        startMenu += QStringLiteral("{StartMenuGroup %1 {{text \"Programs %1\"}} {%2}} ")
                         .arg(300100 + group * 100)
                         .arg(named(QStringLiteral("StartMenuCommand"), 300101 + group * 100, 12));
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"big\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1000\"} {focus \"1003\"}} {%1 {ToolBar 200000 {} {%2}} "
                          "{StartMenu 300000 {{text \"Programs\"}} {%3}} %4}} {an 0 FunctionCall 5 "
                          "{{moduleName \"standard\"} {name \"feinfo\"} {paramCount \"1\"} {returnCount "
                          "\"1\"}} {{FunctionCallParameter 6 {{dataType \"STRING\"} {value \"fename\"}} {}}}}}\n")
        .arg(menuBar(100000, 8, 30), toolBar, startMenu, bigWindows(1000, 6, 50));
}
} // namespace

class TestBigFormsX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void overfilledFormEndsOnlyItsApplication();
    void overflowIsItsOwnCommandsAnswer_data();
    void overflowIsItsOwnCommandsAnswer();
    void nestedContainersEndOnlyTheirApplication();
    void smallStackShowsFewerWidgets_data();
    void smallStackShowsFewerWidgets();
    void heavyCommandKeepsOthersWaitingAMoment();
    void runawayActionsAndMenusRefusedAtOnce_data();
    void runawayActionsAndMenusRefusedAtOnce();
    void bigApplicationGrowsBesideOthers();

private:
    // Starts the program, under the shell's limits when they are given, and connects an application.
    void startClient(const QString& limits = QString());
    FakeZre* connectApplication();
    // Connects an application of a few labels and has its front call answered.
    FakeZre* connectSmallApplication();
    // Sends the command and waits until the client has taken it all.
    void sendWhole(FakeZre& zre, const QString& command);
    // Sends the command and waits until it is all written.
    void sendAll(FakeZre& zre, const QString& command);

    quint16 m_Port = 0;
    std::vector<std::unique_ptr<FakeZre>> m_Applications;
    QTemporaryDir m_Root;
    QString m_Program;
    QProcess m_Kestrel;
};

void TestBigFormsX11::initTestCase()
{
    // A copy of the program of its own, so that its etc directory stays inside the temporary tree.
    const QDir root(m_Root.path());
    for (const char* directory : {"bin", "etc"})
        QVERIFY(root.mkpath(QString::fromLatin1(directory)));
    m_Program = root.filePath(QStringLiteral("bin/kestrel"));
    QVERIFY(QFile::copy(QStringLiteral(KESTREL_BINARY), m_Program));
}

void TestBigFormsX11::cleanup()
{
    m_Applications.clear();
    if (m_Kestrel.state() != QProcess::NotRunning) {
        m_Kestrel.kill();
        m_Kestrel.waitForFinished();
    }
}

void TestBigFormsX11::startClient(const QString& limits)
{
    m_Port = freePorts(1);
    m_Kestrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments{QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-p"),
                                QString::number(m_Port)};
    if (limits.isEmpty())
        m_Kestrel.start(m_Program, arguments);
    else
        m_Kestrel.start(QStringLiteral("/bin/sh"),
                        QStringList{QStringLiteral("-c"), limits + QStringLiteral(" && exec \"$0\" \"$@\""), m_Program}
                            + arguments);
    QVERIFY(QTest::qWaitFor([this] { return isListening(m_Port); }, startTimeout));
}

FakeZre* TestBigFormsX11::connectApplication()
{
    auto zre = std::make_unique<FakeZre>();
    if (!zre->connectTo(m_Port) || zre->handshake({}).isEmpty())
        return nullptr;
    m_Applications.push_back(std::move(zre));
    return m_Applications.back().get();
}

FakeZre* TestBigFormsX11::connectSmallApplication()
{
    FakeZre* small = connectApplication();
    if (!small)
        return nullptr;
    small->sendCommand(formOfLabels(10));
    return small->readEvent().contains(QLatin1String("FunctionCallEvent")) ? small : nullptr;
}

void TestBigFormsX11::sendAll(FakeZre& zre, const QString& command)
{
    zre.sendCommand(command);
    QVERIFY(QTest::qWaitFor([&zre] { return zre.socket().bytesToWrite() == 0; }, bigCommandTimeout));
}

void TestBigFormsX11::sendWhole(FakeZre& zre, const QString& command)
{
    sendAll(zre, command);
    // The client reads what arrived before it runs the command.
    QTest::qWait(300);
}

void TestBigFormsX11::overfilledFormEndsOnlyItsApplication()
{
    startClient();
    const quint16 port = m_Port;

    // Far more labels than a container shows, as many as ended the client while it painted them.
    FakeZre overfilled;
    QVERIFY(overfilled.connectTo(port));
    QVERIFY(!overfilled.handshake({}).isEmpty());
    overfilled.sendCommand(formOfLabels(32000));
    const QString refusal = overfilled.readEvent(bigCommandTimeout);
    QVERIFY2(refusal.contains(QStringLiteral("{  DestroyEvent  0 { { status \"-3\" } { message \"Invalid AUI Tree: "
                                             "more than %1 children in one container\"} } }")
                                  .arg(Node::maxChildWidgets)),
             qPrintable(refusal));
    QVERIFY(overfilled.waitForDisconnected(bigCommandTimeout));

    // As many as a container shows: built, shown and painted, and the client answers on.
    FakeZre full;
    QVERIFY(full.connectTo(port));
    QVERIFY(!full.handshake({}).isEmpty());
    full.sendCommand(formOfLabels(Node::maxChildWidgets));
    const QString answer = full.readEvent(bigCommandTimeout);
    QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer));
    // The window is shown from the event loop and painted as the X server exposes it.
    QTest::qWait(2000);
    full.sendCommand(anotherCall());
    const QString later = full.readEvent(bigCommandTimeout);
    QVERIFY2(later.contains(QLatin1String("FunctionCallEvent")), qPrintable(later));
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

void TestBigFormsX11::overflowIsItsOwnCommandsAnswer_data()
{
    const QString label = QStringLiteral("Label");
    const QString table = QStringLiteral("Table");
    const int bound = Node::maxChildWidgets;
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("refused");
    // A table is one child of its form, as a label is.
    QTest::newRow("tables at the bound") << stacked(label, 10, bound - 96) + stacked(table, 20000, 96) << QString()
                                         << false;
    QTest::newRow("tables past the bound")
        << stacked(label, 10, bound - 96) + stacked(table, 20000, 97) << QString() << true;
    QTest::newRow("a table last") << stacked(label, 10, bound) + stacked(table, 20000, 1) << QString() << true;
    QTest::newRow("tables first") << stacked(table, 20000, 97) + stacked(label, 10, bound - 96) << QString() << true;
    QTest::newRow("a table by a later command") << stacked(label, 10, bound) << addedToForm(table, 20000, 1) << true;
    QTest::newRow("a label after tables by a later command")
        << stacked(table, 20000, 100) + stacked(label, 10, bound - 100) << addedToForm(label, 30000, 1) << true;
}

// The command that puts more into a form than it shows is refused by its own answer: nothing of it is
// answered first.
void TestBigFormsX11::overflowIsItsOwnCommandsAnswer()
{
    QFETCH(QString, first);
    QFETCH(QString, later);
    QFETCH(bool, refused);
    startClient();
    FakeZre* application = connectApplication();
    QVERIFY(application);
    application->sendCommand(formOf(first));
    QString answer = application->readEvent(bigCommandTimeout);
    if (!later.isEmpty()) {
        QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer.left(300)));
        application->sendCommand(QStringLiteral("om 1 {%1 %2}\n").arg(later, nextCallChanges(1000000, 5)));
        answer = application->readEvent(bigCommandTimeout);
    }
    const QString expected =
        refused ? refusal(QStringLiteral("more than %1 children in one container").arg(Node::maxChildWidgets))
                : QStringLiteral("FunctionCallEvent");
    QVERIFY2(answer.contains(expected), qPrintable(answer.left(300)));
}

// Qt paints overlapping siblings by one nested call each along the whole nesting: containers each
// under their bound, nested in one another, hold the window's bound between them.
void TestBigFormsX11::nestedContainersEndOnlyTheirApplication()
{
    startClient();
    // All in one command: 32,000 labels, as many as ended the client as it painted them.
    FakeZre* atOnce = connectApplication();
    QVERIFY(atOnce);
    atOnce->sendCommand(formOf(nestedGrids(8, 4000)));
    const QString refused = atOnce->readEvent(bigCommandTimeout);
    QVERIFY2(refused.contains(commandRefusal()), qPrintable(refused));
    QVERIFY(atOnce->waitForDisconnected(bigCommandTimeout));

    // A level of the nesting per command: shown and painted up to the window's bound, then refused.
    const int bound = raisedWindowBound();
    constexpr int labels = 2000;
    FakeZre* levels = connectApplication();
    QVERIFY(levels);
    levels->sendCommand(formOf(QString()));
    QVERIFY(levels->readEvent(bigCommandTimeout).contains(QLatin1String("FunctionCallEvent")));
    int parent = 2;
    int call = 5;
    // The window and its form are widgets of the window too.
    for (int widgets = 2; widgets <= bound; widgets += labels + 1) {
        const int grid = parent == 2 ? 10 : parent + labels + 3;
        levels->sendCommand(
            QStringLiteral("om 1 {{an %1 Grid %2 {{posX \"1\"} {posY \"1\"}} {%3}} %4}\n")
                .arg(parent)
                .arg(grid)
                .arg(stacked(QStringLiteral("Label"), grid + 1, labels), nextCallChanges(grid + labels + 1, call)));
        call = grid + labels + 1;
        const QString answer = levels->readEvent(bigCommandTimeout);
        const bool past = widgets + labels + 1 > bound;
        QVERIFY2(answer.contains(past ? windowRefusal(bound) : QStringLiteral("FunctionCallEvent")),
                 qPrintable(QStringLiteral("%1 widgets: %2").arg(widgets + labels + 1).arg(answer.left(300))));
        if (!past)
            QTest::qWait(500);
        parent = grid;
    }
    QVERIFY(levels->waitForDisconnected(bigCommandTimeout));
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

void TestBigFormsX11::smallStackShowsFewerWidgets_data()
{
    QTest::addColumn<QString>("limits");
    QTest::addColumn<int>("bound");
    // What a window shows with 1 MiB of stack, the rest kept for the client.
    QTest::newRow("hard limit of 1 MiB") << QStringLiteral("ulimit -s 1024")
                                         << WidgetBudget::windowWidgetsFor(1024 * 1024);
    QTest::newRow("soft limit of 1 MiB, raised") << QStringLiteral("ulimit -S -s 1024") << raisedWindowBound();
}

// A stack that cannot be raised shows fewer widgets in a window; one that can is raised at start.
void TestBigFormsX11::smallStackShowsFewerWidgets()
{
    QFETCH(QString, limits);
    QFETCH(int, bound);
    startClient(limits);
    // The window and its form beside the labels.
    constexpr int ownWidgets = 2;
    FakeZre* container = connectApplication();
    QVERIFY(container);
    // A container's whole bound: it ended a client with 1 MiB of stack as it painted.
    container->sendCommand(formOfLabels(Node::maxChildWidgets));
    const QString answer = container->readEvent(bigCommandTimeout);
    const bool refused = Node::maxChildWidgets + ownWidgets > bound;
    QVERIFY2(answer.contains(refused ? windowRefusal(bound) : QStringLiteral("FunctionCallEvent")),
             qPrintable(answer.left(300)));
    if (refused)
        QVERIFY(container->waitForDisconnected(bigCommandTimeout));

    FakeZre* full = connectApplication();
    QVERIFY(full);
    full->sendCommand(formOfLabels(qMin(bound - ownWidgets, Node::maxChildWidgets)));
    QVERIFY(full->readEvent(bigCommandTimeout).contains(QLatin1String("FunctionCallEvent")));
    // Shown from the event loop and painted as the X server exposes it.
    QTest::qWait(2000);
    full->sendCommand(anotherCall());
    QVERIFY(full->readEvent(bigCommandTimeout).contains(QLatin1String("FunctionCallEvent")));
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

// Building widgets holds every application: a command of thousands of tables is refused within
// moments, and another application's front call is answered meanwhile; as many tables as a command
// may build are built beside it.
void TestBigFormsX11::heavyCommandKeepsOthersWaitingAMoment()
{
    startClient();
    FakeZre* other = connectSmallApplication();
    QVERIFY(other);
    // Ids past the labels'.
    int call = 5;
    const auto answersWithin = [other, &call](int timeout) {
        QElapsedTimer clock;
        clock.start();
        const int next = qMax(call + 2, 1000);
        other->sendCommand(nextCall(next, call));
        call = next;
        const QString answer = other->readEvent(timeout);
        qInfo("another application's front call waited %lld ms", clock.elapsed());
        return answer.contains(QLatin1String("FunctionCallEvent"));
    };

    FakeZre* heavy = connectApplication();
    QVERIFY(heavy);
    sendWhole(*heavy, formOf(gridsOf(QStringLiteral("Table"), 4, 4000)));
    QVERIFY(answersWithin(othersWait));
    const QString refused = heavy->readEvent(othersWait);
    QVERIFY2(refused.contains(commandRefusal()), qPrintable(refused));
    QVERIFY(heavy->waitForDisconnected(bigCommandTimeout));

    // Tables up to the command's bound, beside the window, form and grids.
    constexpr int tables = (WidgetBudget::maxCommandWeight - 48) / WidgetBudget::heavyWidgetWeight / 4;
    FakeZre* legitimate = connectApplication();
    QVERIFY(legitimate);
    QElapsedTimer built;
    built.start();
    sendWhole(*legitimate, formOf(gridsOf(QStringLiteral("Table"), 4, tables)));
    const QString answer = legitimate->readEvent(othersWait);
    QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer.left(300)));
    qInfo("%d tables built in %lld ms", 4 * tables, built.elapsed());
    QVERIFY(answersWithin(othersWait));

    // As many again in windows of their own, one command each, up to the application's bound: the
    // last one passes it. The tables tell their page sizes as they are laid out.
    const int windows = WidgetBudget::maxApplicationWeight / WidgetBudget::maxCommandWeight + 1;
    QByteArray events;
    for (int window = 2; window <= windows; ++window) {
        const int id = 100000 * window;
        sendWhole(*legitimate, QStringLiteral("om 1 {{an 0 Window %1 {{name \"w%1\"}} {{Form %2 {} {%3}}}}}\n")
                                   .arg(id)
                                   .arg(id + 1)
                                   .arg(stacked(QStringLiteral("Table"), id + 2, 4 * tables)));
        QVERIFY(answersWithin(othersWait));
        events += legitimate->readAvailable(1000);
        QVERIFY2(!events.contains("DestroyEvent") || window == windows, qPrintable(QString::number(window)));
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
            events += legitimate->readAvailable(100);
            return events.contains("DestroyEvent");
        },
        othersWait));
    QVERIFY2(events.contains(refusal(QStringLiteral("more than %1 widgets, menu entries and actions in one "
                                                    "application (a table, matrix or window counts as %2)")
                                         .arg(WidgetBudget::maxApplicationWeight)
                                         .arg(WidgetBudget::heavyWidgetWeight))
                                 .toLatin1()),
             events.right(300).constData());
    QVERIFY(legitimate->waitForDisconnected(bigCommandTimeout));
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

void TestBigFormsX11::runawayActionsAndMenusRefusedAtOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("reason");
    const QString none;
    const QString command = commandRefusal();
    // A tool bar is a container of its buttons.
    const QString container =
        refusal(QStringLiteral("more than %1 children in one container").arg(Node::maxChildWidgets));
    QTest::newRow("actions") << windowWith(
        QStringLiteral("{Dialog 3 {{active \"1\"}} {%1}}").arg(named(QStringLiteral("Action"), 10, runaway)))
                             << none << command;
    QTest::newRow("tool-bar items") << windowWith(
        QStringLiteral("{ToolBar 3 {} {%1}}").arg(named(QStringLiteral("ToolBarItem"), 10, runaway)))
                                    << none << container;
    QString toolBars;
    for (int bar = 0; bar < pastTheBound / 1000; ++bar) {
        const int id = 10 + bar * 1001;
        toolBars +=
            QStringLiteral("{ToolBar %1 {} {%2}} ").arg(id).arg(named(QStringLiteral("ToolBarItem"), id + 1, 1000));
    }
    QTest::newRow("tool bars") << windowWith(toolBars) << none << command;
    QTest::newRow("top-menu commands") << windowWith(
        QStringLiteral("{TopMenu 3 {} {{TopMenuGroup 4 {{text \"File\"}} {%1}}}}")
            .arg(named(QStringLiteral("TopMenuCommand"), 10, runaway)))
                                       << none << command;
    QTest::newRow("top-menu groups") << windowWith(
        QStringLiteral("{TopMenu 3 {} {%1}}").arg(named(QStringLiteral("TopMenuGroup"), 10, pastTheBound)))
                                     << none << command;
    QTest::newRow("ring-menu actions") << windowWith(
        QStringLiteral("{Menu 3 {{active \"1\"}} {%1}}").arg(named(QStringLiteral("MenuAction"), 10, pastTheBound)))
                                       << none << command;
    QString dialogs;
    for (int id = 10; id < 10 + pastTheBound / 10; ++id)
        dialogs += QStringLiteral("{Dialog %1 {} {}} ").arg(id);
    // Each dialog files the client's own actions for its keys.
    QTest::newRow("dialogs") << windowWith(dialogs) << none << command;
    QTest::newRow("start-menu commands") << windowWith(
        QString(), QStringLiteral("{StartMenu 3 {} {{StartMenuGroup 4 {{text \"Programs\"}} {%1}}}}")
                       .arg(named(QStringLiteral("StartMenuCommand"), 10, pastTheBound)))
                                         << none << command;
    // What is added to what shows already is made as it arrives.
    QTest::newRow("commands added to a shown menu")
        << windowWith(QStringLiteral("{TopMenu 3 {} {{TopMenuGroup 4 {{text \"File\"}} {}}}}"))
        << QStringLiteral("om 1 {%1}\n").arg(appended(QStringLiteral("TopMenuCommand"), 4, 10, pastTheBound))
        << command;
    QTest::newRow("items added to a shown tool bar")
        << windowWith(QStringLiteral("{ToolBar 3 {} {}}"))
        << QStringLiteral("om 1 {%1}\n").arg(appended(QStringLiteral("ToolBarItem"), 3, 10, pastTheBound)) << container;
    // An action panel at the top is a tool bar.
    QTest::newRow("actions added to a shown action bar")
        << windowWith(QStringLiteral("{Dialog 3 {{active \"1\"}} {}}"),
                      QStringLiteral("{Style 900000 {{name \"Window\"}} {{StyleAttribute 900001 {{name "
                                     "\"actionPanelPosition\"} {value \"top\"}} {}}}}"))
        << QStringLiteral("om 1 {%1}\n").arg(appended(QStringLiteral("Action"), 3, 10, pastTheBound)) << command;
    // A window builds frames, bars and a status bar, and a window of the window system.
    QString manyWindows;
    for (int id = 10; id < 10 + pastTheBound; ++id)
        manyWindows += QStringLiteral("{Window %1 {{name \"v%1\"}} {}} ").arg(id);
    QTest::newRow("windows") << windowWith(QString(), manyWindows) << none << command;
    // A menu bar for every window, shown in a hundred windows.
    QString windows;
    for (int id = 20000; id < 20100; ++id)
        windows += QStringLiteral("{Window %1 {{name \"v%1\"}} {}} ").arg(id);
    QTest::newRow("a menu bar in many windows")
        << windowWith(QString(), QStringLiteral("{TopMenu 3 {} {{TopMenuGroup 4 {{text \"File\"}} {%1}}}} %2")
                                     .arg(named(QStringLiteral("TopMenuCommand"), 10, 1000), windows))
        << none << command;
}

// Actions, tool-bar items and menu entries count as they are made: a runtime that sends 100,000 of
// them in one command is refused at a bound within moments, in the command's own answer, while a big
// legitimate application beside it is answered.
void TestBigFormsX11::runawayActionsAndMenusRefusedAtOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, later);
    QFETCH(QString, reason);
    startClient();
    FakeZre* big = connectApplication();
    QVERIFY(big);
    sendWhole(*big, bigApplication());
    const QString built = big->readEvent(bigCommandTimeout);
    QVERIFY2(built.contains(QLatin1String("FunctionCallEvent")), qPrintable(built.left(300)));

    FakeZre* runawayApplication = connectApplication();
    QVERIFY(runawayApplication);
    if (!later.isEmpty()) {
        runawayApplication->sendCommand(first);
        const QString answer = runawayApplication->readEvent(bigCommandTimeout);
        QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer.left(300)));
        // Its window shows.
        QTest::qWait(500);
    }
    sendAll(*runawayApplication, later.isEmpty() ? first : later);
    QElapsedTimer sent;
    sent.start();
    QElapsedTimer clock;
    qint64 refusedAfter = -1;
    qint64 othersWaited = -1;
    const auto noteArrivals = [&] {
        if (refusedAfter < 0 && runawayApplication->hasUnread())
            refusedAfter = sent.elapsed();
        if (othersWaited < 0 && clock.isValid() && big->hasUnread())
            othersWaited = clock.elapsed();
        return refusedAfter >= 0 && othersWaited >= 0;
    };
    // The client reads what arrived before it runs the command.
    while (sent.elapsed() < 300) {
        QTest::qWait(10);
        noteArrivals();
    }
    clock.start();
    big->sendCommand(nextCall(8, 5));
    const bool both = QTest::qWaitFor(noteArrivals, runawayWait);
    qInfo("answered %lld ms after its last byte was sent; the other application's front call waited %lld ms",
          refusedAfter, othersWaited);
    QVERIFY2(both, "no answer in time");
    const QString answer = big->readEvent(runawayWait);
    QVERIFY2(othersWaited >= 0 && answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer.left(300)));
    const QString refused = runawayApplication->readEvent(runawayWait);
    QVERIFY(refusedAfter >= 0);
    // Nothing of the command is answered before its refusal.
    QVERIFY2(refused.contains(reason) && !refused.contains(QLatin1String("FunctionCallEvent")),
             qPrintable(refused.left(300)));
    QVERIFY(runawayApplication->waitForDisconnected(runawayWait));
    // The big application goes on.
    big->sendCommand(nextCall(10, 8));
    QVERIFY(big->readEvent(runawayWait).contains(QLatin1String("FunctionCallEvent")));
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

// A big legitimate application grows what shows already: hundreds of actions in an action bar,
// commands in the menu bar and items in the tool bar that every window shows, windows that come and
// go. Each command is built promptly and another application is answered meanwhile.
void TestBigFormsX11::bigApplicationGrowsBesideOthers()
{
    startClient();
    FakeZre* other = connectSmallApplication();
    QVERIFY(other);
    FakeZre* big = connectApplication();
    QVERIFY(big);
    QElapsedTimer clock;
    clock.start();
    sendWhole(*big, bigApplication());
    const QString built = big->readEvent(bigCommandTimeout);
    QVERIFY2(built.contains(QLatin1String("FunctionCallEvent")), qPrintable(built.left(300)));
    qInfo("the big application was built in %lld ms", clock.elapsed());
    // The windows show.
    QTest::qWait(1000);

    QString windows;
    QString closed;
    for (int id = 40000; id < 46000; id += 1000) {
        windows += QStringLiteral("{an 0 Window %1 {{name \"n%1\"}} {{Form %2 {} {%3}}}} ")
                       .arg(id)
                       .arg(id + 1)
                       .arg(stacked(QStringLiteral("Label"), id + 2, 20));
        closed += QStringLiteral("{rn %1} ").arg(id);
    }
    const QList<std::pair<const char*, QString>> steps = {
        {"an action bar",
         QStringLiteral(
             "{an 0 Style 8000 {{name \"Window.top\"}} {{StyleAttribute 8001 {{name \"actionPanelPosition\"} "
             "{value \"top\"}} {}}}} {an 0 Window 9000 {{name \"bar\"} {style \"top\"}} {{Form 9001 "
             "{{name \"g\"}} {{Label 9002 {} {}}}} {Dialog 9003 {{active \"1\"}} {}}}}")},
        {"600 actions in the shown action bar", appended(QStringLiteral("Action"), 9003, 10000, 600)},
        {"300 commands in the menu bar of every window",
         appended(QStringLiteral("TopMenuCommand"), 100001, 20000, 300)},
        {"100 items in the tool bar of every window", appended(QStringLiteral("ToolBarItem"), 200000, 30000, 100)},
        {"six more windows", windows},
        {"six windows fewer", closed},
    };
    int call = 5;
    int otherCall = 5;
    for (const auto& [step, orders] : steps) {
        const int next = call + 2;
        clock.restart();
        sendWhole(*big, QStringLiteral("om 1 {%1 %2}\n").arg(orders, nextCallChanges(next, call)));
        call = next;
        const QString answer = big->readEvent(runawayWait);
        const qint64 builtIn = clock.elapsed();
        QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step), answer.left(300))));
        clock.restart();
        other->sendCommand(nextCall(otherCall + 1000, otherCall));
        otherCall += 1000;
        const QString otherAnswer = other->readEvent(runawayWait);
        qInfo("%s: built in %lld ms, then another application's front call waited %lld ms", step, builtIn,
              clock.elapsed());
        QVERIFY2(otherAnswer.contains(QLatin1String("FunctionCallEvent")), step);
    }
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

QTEST_MAIN(TestBigFormsX11)
#include "tst_bigforms_x11.moc"
