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
    return refusal(QStringLiteral("more than %1 widgets built by one command (a table or matrix counts as %2)")
                       .arg(WidgetBudget::maxCommandWeight)
                       .arg(WidgetBudget::recordListWeight));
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

private:
    // Starts the program, under the shell's limits when they are given, and connects an application.
    void startClient(const QString& limits = QString());
    FakeZre* connectApplication();
    // Sends the command and waits until the client has taken it all.
    void sendWhole(FakeZre& zre, const QString& command);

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

void TestBigFormsX11::sendWhole(FakeZre& zre, const QString& command)
{
    zre.sendCommand(command);
    QVERIFY(QTest::qWaitFor([&zre] { return zre.socket().bytesToWrite() == 0; }, bigCommandTimeout));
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
    FakeZre* other = connectApplication();
    QVERIFY(other);
    other->sendCommand(formOfLabels(10));
    QVERIFY(other->readEvent().contains(QLatin1String("FunctionCallEvent")));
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
    constexpr int tables = (WidgetBudget::maxCommandWeight - 16) / WidgetBudget::recordListWeight / 4;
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
    QVERIFY2(events.contains(refusal(QStringLiteral("more than %1 widgets in one application (a table or matrix "
                                                    "counts as %2)")
                                         .arg(WidgetBudget::maxApplicationWeight)
                                         .arg(WidgetBudget::recordListWeight))
                                 .toLatin1()),
             events.right(300).constData());
    QVERIFY(legitimate->waitForDisconnected(bigCommandTimeout));
    QCOMPARE(m_Kestrel.state(), QProcess::Running);
}

QTEST_MAIN(TestBigFormsX11)
#include "tst_bigforms_x11.moc"
