#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <unistd.h>

#include "core/monitor/Monitor.h"
#include "core/net/Controller.h"
#include "core/tree/Node.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"

namespace {
// Node ids in the demo log.
constexpr int formId = 11;
constexpr int findButtonId = 35;
constexpr int orderDateFieldId = 104;
constexpr int orderLinesId = 40;
// The labels, fields and the table of order lines.
constexpr int fieldIds[] = {30, 31, 32, 33, 34, 100, 102, 104, 106, 108, 110, 40};
// The ring menu's actions, each shown as a button of its own (defaultView "yes").
constexpr int ringActionIds[] = {51, 52, 53, 54};

QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The share of the area's pixels that have that colour; an empty area counts
// as all of one colour (nothing is drawn there).
double shareOf(const QImage& shot, const QRect& area, QColor colour)
{
    if (area.isEmpty())
        return 1.0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += shot.pixelColor(x, y) == colour;
    return double(count) / double(area.width() * area.height());
}

// The colours of the area's pixels.
QSet<QRgb> coloursIn(const QImage& shot, const QRect& area)
{
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(shot.pixel(x, y));
    return colours;
}

// Something is drawn in the area: it is not of one colour.
bool showsDrawing(const QImage& shot, const QRect& area)
{
    return !area.isEmpty() && shareOf(shot, area, shot.pixelColor(area.topLeft())) < 1.0;
}

// A file of /proc, empty when it cannot be read.
QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first child of the process, once it runs the program; 0 until then.
qint64 childRunning(qint64 pid, const QString& program)
{
    const qint64 child = procFile(pid, QByteArray("task/" + QByteArray::number(pid) + "/children").constData())
                             .trimmed()
                             .split(' ')
                             .value(0)
                             .toLongLong();
    return child > 0 && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(child)) == program ? child : 0;
}

// The network namespace of the process, as its link names it ("net:[number]").
QByteArray networkOf(qint64 pid)
{
    char target[64] = {};
    const QByteArray link = QByteArray("/proc/") + QByteArray::number(pid) + "/ns/net";
    const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
    return size > 0 ? QByteArray(target, size) : QByteArray();
}

// The names of the network interfaces the process sees.
QStringList interfaces(qint64 pid)
{
    QStringList names;
    // Two heading lines, then one line per interface: "name: counters".
    for (const QByteArray& line : procFile(pid, "net/dev").split('\n').mid(2))
        if (line.contains(':'))
            names.append(QString::fromLatin1(line.left(line.indexOf(':')).trimmed()));
    return names;
}

bool canIsolate()
{
    for (const QStringList& arguments :
         {QStringList{"--net", "true"}, QStringList{"--user", "--map-current-user", "--net", "true"}})
        if (QProcess::execute(QStringLiteral("unshare"), arguments) == 0)
            return true;
    return false;
}
} // namespace

// The demo's recorded session, replayed on a real X server: the screenshot
// shows its window, its form and what of it the client builds.
class TestDemoX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void replayedSessionIsDrawn();
    void demoClientCutOffFromNetwork();

private:
    QTemporaryDir m_Home;
};

void TestDemoX11::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
    wireLayersOnce();
}

void TestDemoX11::replayedSessionIsDrawn()
{
    ScriptedPrompter prompter;
    TemporaryEtc etc;
    MonitorArgs args;
    args.port = freePorts(1);
    args.logTimeout = 0;
    args.logPlay = QStringLiteral(KESTREL_DEMO_LOG);
    MonitorView monitor(nullptr, QString(), args);
    QVERIFY(QTest::qWaitFor([&monitor] { return monitor.logPlayer().state() == PlayerState::Idle; }));
    QVERIFY(prompter.asked().isEmpty());
    Controller* controller = monitor.registry()->findApplication(QStringLiteral("1"));
    QVERIFY(controller);
    const View& view = controller->view();
    const Node* window = view.currentWindow();
    QVERIFY(window && window->hasWidget());
    QWidget* top = window->widget()->window();
    QVERIFY(QTest::qWaitForWindowExposed(top));

    // The main window is drawn where it stands, in its own background (once
    // the event loop has painted it after its exposure); its fields and
    // order lines cover much of it, the background shows between them.
    const QRect windowArea = onScreen(top);
    const QColor background = top->palette().color(QPalette::Window);
    QImage shot;
    const bool windowDrawn = QTest::qWaitFor([&] {
        shot = top->screen()->grabWindow(0).toImage();
        return shot.rect().contains(windowArea) && shareOf(shot, windowArea, background) > 0.2;
    });
    QVERIFY2(windowDrawn, "the main window is not drawn");

    // The form lies inside it and is drawn with the same background.
    const Node* form = view.nodeById(formId);
    QVERIFY(form && form->hasWidget() && form->widget()->isVisible());
    const QRect formArea = onScreen(form->widget());
    QVERIFY(windowArea.contains(formArea));
    QVERIFY2(shareOf(shot, formArea, background) > 0.3, "the form is not drawn");

    // The button of the form shows its frame and text.
    const Node* button = view.nodeById(findButtonId);
    QVERIFY(button && button->hasWidget() && button->widget()->isVisible());
    QVERIFY(formArea.contains(onScreen(button->widget())));
    QVERIFY2(showsDrawing(shot, onScreen(button->widget())), "the button is not drawn");

    // The ring menu beside the form shows a drawn button for each of its actions; the frame
    // pages its buttons after it is laid out, so they may come after the window's first paint.
    for (int id : ringActionIds) {
        const Node* action = view.nodeById(id);
        QVERIFY(action && action->hasWidget());
        const QWidget* ringButton = action->widget();
        const bool ringButtonDrawn = QTest::qWaitFor([&] {
            return ringButton->isVisible()
                   && showsDrawing(top->screen()->grabWindow(0).toImage(), onScreen(ringButton));
        });
        QVERIFY2(ringButtonDrawn, qPrintable(QStringLiteral("ring-menu button %1 is not drawn").arg(id)));
    }

    // The last message of the session is written in the status bar.
    const auto* statusBar = top->findChild<QStatusBar*>();
    QVERIFY(statusBar && statusBar->isVisible());
    const QLabel* message = nullptr;
    for (const QLabel* label : statusBar->findChildren<QLabel*>())
        if (label->text() == QLatin1String("Page 2 of 3 of the order lines"))
            message = label;
    QVERIFY(message && message->isVisible());
    QVERIFY2(showsDrawing(shot, onScreen(message)), "the status-bar message is not drawn");

    // The date field's button shows its picture, a calendar sheet (greyed while
    // the field cannot be entered), not a blank square: its middle holds the
    // sheet's days on its paper.
    const Node* dateEdit = view.nodeById(orderDateFieldId);
    QVERIFY(dateEdit && dateEdit->hasWidget());
    const auto* dateButton = dateEdit->widget()->findChild<QToolButton*>();
    QVERIFY(dateButton && dateButton->isVisible());
    const QRect dateButtonArea = onScreen(dateButton);
    const QRect picture(dateButtonArea.center() - QPoint(3, 3), QSize(6, 6));
    QVERIFY2(coloursIn(shot, picture).size() >= 2, "the date field's button shows no picture");

    // The order lines' columns fill their table, without a scroll bar across.
    const Node* lines = view.nodeById(orderLinesId);
    QVERIFY(lines && lines->hasWidget());
    const auto* table = lines->widget()->findChild<QTableView*>();
    QVERIFY(table && table->isVisible());
    const int columns = table->horizontalHeader()->length();
    const int room = table->viewport()->width();
    QVERIFY2(columns >= room * 9 / 10 && columns <= room,
             qPrintable(QStringLiteral("the columns take %1 of %2 pixels").arg(columns).arg(room)));

    // Every field, label and the table of order lines that the client builds
    // is drawn inside the form.
    for (int id : fieldIds) {
        const Node* field = view.nodeById(id);
        QVERIFY(field);
        if (!field->hasWidget() || !field->widget() || !field->widget()->isVisible())
            continue;
        const QRect area = onScreen(field->widget());
        QVERIFY2(formArea.intersects(area), qPrintable(QStringLiteral("node %1 lies outside the form").arg(id)));
        QVERIFY2(showsDrawing(shot, area.intersected(formArea)),
                 qPrintable(QStringLiteral("node %1 is not drawn").arg(id)));
    }
}

// scripts/demo, as a newcomer runs it on a display: its client replays the
// session in a network namespace of its own, where it listens as every
// client does, and no other host or program can reach it.
void TestDemoX11::demoClientCutOffFromNetwork()
{
    if (!canIsolate())
        QSKIP("this system gives no program a network namespace of its own");
    // A build directory of the demo's own, so that its etc files and the screenshot stay in it.
    QTemporaryDir build;
    QVERIFY(QDir(build.path()).mkpath(QStringLiteral("bin")));
    const QString program = build.filePath(QStringLiteral("bin/kestrel"));
    QVERIFY(QFile::copy(QStringLiteral(KESTREL_BINARY), program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTREL_BUILD_DIR"), build.path());
    // Built and on a display already: the part of the demo that starts the client.
    environment.insert(QStringLiteral("KESTREL_DEMO_UNDER_XVFB"), QStringLiteral("1"));
    environment.insert(QStringLiteral("KESTREL_DEMO_SECONDS"), QStringLiteral("3"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_Home.path());
    QProcess demo;
    demo.setProcessEnvironment(environment);
    demo.start(QStringLiteral(KESTREL_DEMO_SCRIPT));
    QVERIFY(demo.waitForStarted());
    qint64 client = 0;
    // A client that starts takes seconds on a busy machine.
    constexpr int startTimeout = 30000;
    QVERIFY(QTest::qWaitFor([&] { return (client = childRunning(demo.processId(), program)) != 0; }, startTimeout));
    QVERIFY(QTest::qWaitFor([&] { return isListening(quint16(Monitor::defaultPort), client); }, startTimeout));
    QVERIFY(!networkOf(client).isEmpty());
    QVERIFY2(networkOf(client) != networkOf(QCoreApplication::applicationPid()),
             "the demo's client shares this machine's network");
    QCOMPARE(interfaces(client), QStringList{QStringLiteral("lo")});
    QVERIFY(demo.waitForFinished(30000));
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError());
    QVERIFY(QFile::exists(build.filePath(QStringLiteral("demo.png"))));
}

QTEST_MAIN(TestDemoX11)
#include "tst_demo_x11.moc"
