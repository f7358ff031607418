/*
 * Runs a MonitorView, the client's main window, against a FakeZre acting as the runtime system on
 * a local port, and against its own hand-over messages, widgets and tray icon. A ScriptedPrompter
 * records the boxes and dialogs the window shows and answers them as scripted: answer sets the
 * next button, onDialog gives a function that fills the next dialog. init gives every case a fresh
 * prompter, a temporary etc directory, a free port and cleared settings. makeView builds the
 * window on that port, and the helpers read its lists by object name. Cases that end the client
 * trigger endMonitor or close inside runUntilEnd, because only a running loop can return the exit
 * status.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/monitor/PromptQueue.h"
#include "core/net/Controller.h"
#include "core/net/ControllerVM.h"
#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/settings/EtcFiles.h"
#include "core/tree/View.h"
#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "shell/shortcuts/Term.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FakeZre.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/ShortcutWizardDriver.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/TerminalStandIn.h"
#include "tests/support/TestNodes.h"

namespace {
// One om command that adds a UserInterface node named orders in interactive status. Sent after the
// handshake, it renames the application's row in lvConnections from "application" to "orders".
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"orders\"} {runtimeStatus \"interactive\"}} {}}}\n");

// Runs the application's event loop, as the program does, until the window
// ends it; -1 when it does not.
int runUntilEnd()
{
    // Without the guard, a window that never ends the loop would hang the run. After
    // FakeZre::defaultTimeout the loop exits with -1, which matches no expected status (0 or 3).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(FakeZre::defaultTimeout);
    return QCoreApplication::exec();
}

// Gives the first four column texts of a top-level row, or an empty list when the list or the row
// is missing. qWaitFor predicates can therefore call it before the row exists.
QStringList row(const MonitorView& view, int index, const QString& listName = QStringLiteral("lvConnections"))
{
    const auto* list = view.findChild<QTreeWidget*>(listName);
    const QTreeWidgetItem* item = list ? list->topLevelItem(index) : nullptr;
    if (!item)
        return {};
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
}

// Collects column 0 of each top-level row. Unlike row, it needs the list to exist.
QStringList column(const MonitorView& view, const QString& listName)
{
    const auto* list = view.findChild<QTreeWidget*>(listName);
    QStringList texts;
    for (int index = 0; index < list->topLevelItemCount(); ++index)
        texts.append(list->topLevelItem(index)->text(0));
    return texts;
}

QStringList entries(QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Makes the row of that name current and selected.
void select(MonitorView& view, const QString& listName, const QString& name)
{
    auto* list = view.findChild<QTreeWidget*>(listName);
    const QList<QTreeWidgetItem*> rows = list->findItems(name, Qt::MatchExactly, 0);
    QVERIFY(!rows.isEmpty());
    list->setCurrentItem(rows.first());
    rows.first()->setSelected(true);
}

void click(const MonitorView& view, const QString& buttonName)
{
    // Precondition: a button of that object name exists in the window.
    view.findChild<QPushButton*>(buttonName)->click();
}

Shortcut* addShortcut(MonitorView& view, Shortcut* shortcut, const QString& name)
{
    // The name and connecType are set from the shortcut's own type before the registry gets it, so
    // the lists and tray menus see them from the start. Callers pass objects made with new.
    shortcut->setParameter(QStringLiteral("name"), name);
    shortcut->setParameter(QStringLiteral("connecType"), shortcut->type());
    view.registry()->addShortcut(shortcut);
    return shortcut;
}

// A terminal of the stand-in terminal program, listed in the window.
Term* startTerminal(MonitorView& view, const QString& name)
{
    // The program run is the one in DirectSh::programDirectory(); the TerminalStandIn the caller
    // holds decides how it behaves.
    auto* term = new Term(nullptr, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), &view, name, QString(),
                          DirectSh::programDirectory() + QStringLiteral("/rezivi"), false, QString());
    // Starts it as an SSH session for user. The window then lists it in lvTerminals with its name,
    // process id and start time.
    term->start(QStringLiteral("SSH"), QString(), QStringLiteral("user"), QString(), QString(), QString(), QString());
    return term;
}

// Fills the wizard as a user would and finishes it.
std::function<int(QDialog*)> fillWizard(const QString& name, const QString& kind)
{
    // Given to onDialog, which calls it with the wizard when the window opens one; its int is the
    // dialog's result code.
    return [name, kind](QDialog* wizard) { return ShortcutWizardDriver::finish(wizard, name, kind); };
}
} // namespace

// Each slot runs on the fresh state that init builds and cleanup drops.
class TestMonitorWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sharedTexts();
    void formObjectNames_data();
    void formObjectNames();
    void closeWithoutApplications();
    void endClosesEveryApplication();
    void endRemovesTerminals();
    void endedTerminalRemoved();
    void handOversTogether();
    void shortcutList();
    void addShortcutTwiceNamed();
    void duplicateTwice_data();
    void duplicateTwice();
    void duplicateFromReadOnlyConfig();
    void editTypeChangeKeepsRulesAndName();
    void removeShortcut();
    void startFromHandOver();
    void trayMenus();
    void trayEntryOfRemovedShortcut();
    void aboutBoxText();
    void settingsToggle();
    void optionFieldsSaveOnlyChanges();
    void applicationList();
    void endAsks_data();
    void endAsks();
    void endRefused();
    void closeOnLast();
    void stoppedPeerIsFreedAtOnce();
    void instanceMessages_data();
    void instanceMessages();
    void handOverBoxesOneAtATime();
    void exitStatusEndsWhileApplicationsListed();
    void endWaitsForApplications();
    void endAsksOnce();
    void trayToolTipCut();
    void trayDoubleClickToggles();
    void startFocusOnShortcuts();
    void valueFieldsLookReadOnly();
    void connectionColumnsInView_data();
    void connectionColumnsInView();
    void adminSwitchHinted_data();
    void adminSwitchHinted();
    void unreadableConfigExplained();
    void sharedReadOnlyConfig_data();
    void sharedReadOnlyConfig();
    void sharedReadOnlyConfigForOrdinaryUser();
    void fontChoiceOutlivesItsWindow();

private:
    // admin defaults to true so the shortcut buttons are enabled; closeOnLast ends the client when
    // its last application or terminal goes.
    std::unique_ptr<MonitorView> makeView(bool closeOnLast = false, bool admin = true);
    // A connected runtime system whose application has built its window, so
    // that a close request waits for its answer.
    void connectWithWindow(FakeZre& zre, const MonitorView& view);
    void addThroughWizard(MonitorView& view, const QString& name, const QString& kind = QStringLiteral("rbZRE"));

    // Replaced in init so asked() and dialogs() start empty; fontChoiceOutlivesItsWindow drops it
    // to let real dialogs show.
    std::unique_ptr<ScriptedPrompter> m_Prompter;
    // Temporary directory that holds config.xml; reset and remade where a case needs a fresh one.
    std::unique_ptr<TemporaryEtc> m_Etc;
    // One directory for the whole run, under which the settings store lives.
    QTemporaryDir m_Home;
    quint16 m_Port = 0;
};

void TestMonitorWindow::initTestCase()
{
    // Settings go to a store of the test's own, never into the real home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestMonitorWindow::init()
{
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Etc = std::make_unique<TemporaryEtc>();
    // One port found free, on which the view listens and FakeZre connects.
    m_Port = freePorts(1);
    // Clearing settings and turning ignoring off undoes what earlier cases wrote, settingsToggle
    // included.
    AppSettings::instance()->clear();
    AppSettings::instance()->setIgnoreSettings(false);
}

void TestMonitorWindow::cleanup()
{
    m_Etc.reset();
    m_Prompter.reset();
}

std::unique_ptr<MonitorView> TestMonitorWindow::makeView(bool closeOnLast, bool admin)
{
    // The connection tab's txtPort shows this port, as sharedTexts checks.
    MonitorArgs args;
    args.port = m_Port;
    args.close = closeOnLast;
    args.admin = admin;
    return std::make_unique<MonitorView>(nullptr, QString(), args);
}

void TestMonitorWindow::sharedTexts()
{
    const auto view = makeView();
    QCOMPARE(view->objectName(), QStringLiteral("ViewTemplate"));
    QCOMPARE(view->windowTitle(), QStringLiteral("Corvane Desktop Client"));
    QCOMPARE(menuTexts::copyField, QStringLiteral("Copy Field"));
    QCOMPARE(menuTexts::copyVisibleTable, QStringLiteral("Copy Visible Table"));
    QCOMPARE(menuTexts::resetSortOrder, QStringLiteral("Reset Sort Order"));
    QCOMPARE(menuTexts::enableText, QStringLiteral("Enable Text"));
    QCOMPARE(menuTexts::networkErrorText, QStringLiteral("Network Error: the connection has been closed unexpectedly"));
    // The port field shows the port given through MonitorArgs.
    QCOMPARE(view->findChild<QLineEdit*>(QStringLiteral("txtPort"))->text(), QString::number(m_Port));
}

void TestMonitorWindow::applicationList()
{
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    // The handshake alone adds a row: name "application", id 1, type VM, and the connect time as
    // hh:mm.
    QCOMPARE(view->getApplicationCount(), 1);
    const QStringList added = row(*view, 0);
    QCOMPARE(added.mid(0, 3), QStringList({"application", "1", "VM"}));
    QVERIFY(QTime::fromString(added.at(3), QStringLiteral("hh:mm")).isValid());

    // The UserInterface name replaces the placeholder name in the same row.
    zre.sendCommand(tree);
    QVERIFY(QTest::qWaitFor([&view] { return row(*view, 0).value(0) == QLatin1String("orders"); }));

    zre.socket().disconnectFromHost();
    // A dropped socket removes the application from the list.
    QVERIFY(QTest::qWaitFor([&view] { return view->getApplicationCount() == 0; }));
}

void TestMonitorWindow::endAsks_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::newRow("applications closed first") << 0;
    QTest::newRow("exit status set") << 3;
}

void TestMonitorWindow::endAsks()
{
    QFETCH(int, exitStatus);
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    // endMonitor hands this status to the event loop as exec's return value; with 0 the loop ends
    // only after the applications are closed.
    view->setExitStatus(exitStatus);
    m_Prompter->answer(QStringLiteral("&Yes"));
    // Run at once, the window's exit would come before exec started, and QCoreApplication::exit
    // does nothing without a running loop. singleShot(0) defers it into the loop that runUntilEnd
    // starts.
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    QCOMPARE(runUntilEnd(), exitStatus);
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().text,
             QStringLiteral("There are still applications running.\nAre you sure you want to exit ?"));
    QCOMPARE(m_Prompter->asked().first().buttons, QStringList({"&Yes", "&No"}));
    // After Yes, the application's connection is closed from the window's side.
    QVERIFY(zre.waitForDisconnected());
}

void TestMonitorWindow::endRefused()
{
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    m_Prompter->answer(QStringLiteral("&No"));
    // Called directly, since with No the loop is never meant to end.
    view->endMonitor();
    QCOMPARE(m_Prompter->asked().size(), 1);
    // Nothing was closed and no shut-down poll runs.
    zre.sendCommand(tree);
    QVERIFY(QTest::qWaitFor([&view] { return row(*view, 0).value(0) == QLatin1String("orders"); }));
    QVERIFY(zre.isConnected());
}

void TestMonitorWindow::closeOnLast()
{
    const auto view = makeView(true);
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    // The disconnect is deferred into the loop. Close-on-last must then end it with 0 and ask
    // nothing.
    QTimer::singleShot(0, &zre.socket(), [&zre] { zre.socket().disconnectFromHost(); });
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(m_Prompter->asked().isEmpty());
}

// A peer owed a large answer that it never takes is stopped: its socket and what waits for it go at
// once, while the box that says so is still open (and the application, removed from the list, waits to
// be deleted until the box's loop has ended).
void TestMonitorWindow::stoppedPeerIsFreedAtOnce()
{
    const auto view = makeView();
    // After 1000 ms of a peer reading nothing, the monitor stops it.
    view->getMonitor().setStallTimeout(1000);
    LoopingPrompter prompter;
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    zre.sendCommand(tree);
    QVERIFY(QTest::qWaitFor([&view] { return row(*view, 0).value(0) == QLatin1String("orders"); }));
    // A QPointer turns null when the controller is deleted, which the poll below uses.
    const QPointer<ControllerVM> controller = static_cast<ControllerVM*>(view->getMonitor().connections().value(0));
    QVERIFY(controller);
    // It asks for a clipboard of ten megabytes and reads nothing.
    QGuiApplication::clipboard()->setText(QString(10 * 1000 * 1000, QLatin1Char('c')));
    // FakeZre stops reading, so the answer piles up in the controller's write buffer.
    zre.setReading(false);
    zre.sendCommand(QStringLiteral("om 1 {{an 0 FunctionCall 50 {{moduleName \"standard\"} {name \"cbget\"} "
                                   "{paramCount \"0\"} {returnCount \"1\"}} {}}}\n"));
    // More than 1 MiB queued shows the answer is stuck before the stall timer runs.
    QVERIFY(QTest::qWaitFor([&] { return controller->bytesToWrite() > 1024 * 1024; }, 20000));
    bool freedWhileOpen = false;
    // Runs while the stall box is open. It polls every 10 ms, for at most 5 s, until the
    // controller is deleted or its socket is unconnected with nothing left to write.
    prompter.whileOpen = [&] {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            freedWhileOpen = !controller
                             || (controller->socket()->socket().state() == QAbstractSocket::UnconnectedState
                                 && controller->bytesToWrite() == 0);
            if (freedWhileOpen)
                loop.quit();
        });
        poll.start(10);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    QVERIFY(QTest::qWaitFor([&] { return !prompter.asked().isEmpty(); }, 20000));
    QVERIFY(prompter.asked().constFirst().text.startsWith(QLatin1String("The Runtime system took none")));
    // The resources went while the box was still up, not after the user closed it.
    QVERIFY(freedWhileOpen);
    QCOMPARE(view->getApplicationCount(), 0);
}

void TestMonitorWindow::instanceMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("show") << "show" << QString() << QString();
    QTest::newRow("help") << "help"
                          << "AboutBox" << QString();
    // With no shortcut Main registered, the lines after "shortcut" lead to a "No Shortcut" box
    // naming it.
    QTest::newRow("shortcut") << "shortcut\nMain\nanna\n\n\n"
                              << "No Shortcut"
                              << "shortcut \"Main\" not found";
    // A message of one line still gets a box, with an empty name.
    QTest::newRow("short shortcut") << "shortcut"
                                    << "No Shortcut"
                                    << "shortcut \"\" not found";
    QTest::newRow("direct") << "direct\nanna\nsrv\n\n\nSSH" << QString() << QString();
    // An extra line makes the message unlike "show": no box, and the window stays minimized.
    QTest::newRow("unknown") << "show\nmore" << QString() << QString();
}

void TestMonitorWindow::instanceMessages()
{
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    const auto view = makeView();
    view->showMinimized();
    view->instanceMessage(message);
    QCOMPARE(view->instanceText(), message);
    // Show and help must bring up the minimized window; every other message must leave it
    // minimized, hence isMinimized() != brought.
    const int boxes = caption.isEmpty() ? 0 : 1;
    const bool brought = message == QLatin1String("show") || message == QLatin1String("help");
    QVERIFY(QTest::qWaitFor([&] {
        return m_Prompter->asked().size() + m_Prompter->dialogs().size() == boxes && view->isMinimized() != brought;
    }));
    // The about box comes as a dialog, while the shortcut errors come as message boxes.
    if (!m_Prompter->dialogs().isEmpty()) {
        QCOMPARE(m_Prompter->dialogs(), QStringList{caption});
    } else if (boxes) {
        QCOMPARE(m_Prompter->asked().first().caption, caption);
        QVERIFY2(m_Prompter->asked().first().text.contains(text), qPrintable(m_Prompter->asked().first().text));
    }
}

void TestMonitorWindow::handOverBoxesOneAtATime()
{
    const auto view = makeView();
    LoopingPrompter prompter;
    // A hand-over for shortcut "missing" with its other fields empty; no such shortcut exists.
    const QString missing = QStringLiteral("shortcut\nmissing\n\n\n\n");
    bool first = true;
    // While the first box is open, later starts hand the same unknown
    // shortcut over a thousand times, ask for help three times, and name
    // more unknown shortcuts than boxes may wait.
    prompter.whileOpen = [&] {
        // Only the first box runs the flood. Boxes opened later return at once, so their loops add
        // nothing.
        if (!std::exchange(first, false))
            return;
        for (int i = 0; i < 1000; ++i)
            view->instanceMessage(missing);
        for (int i = 0; i < 3; ++i)
            view->instanceMessage(QStringLiteral("help"));
        for (int i = 0; i < PromptQueue::capacity + 2; ++i)
            view->instanceMessage(QStringLiteral("shortcut\nother%1\n\n\n\n").arg(i));
        // Three refusals are expected. The queue takes PromptQueue::capacity boxes, and the one
        // about box plus capacity + 2 shortcut boxes are three more; the warning text gives 16 as
        // that capacity.
        QTest::ignoreMessage(QtWarningMsg, "16 boxes of one owner are waiting already: one more is refused");
        QTest::ignoreMessage(QtWarningMsg, "16 boxes of one owner are waiting already: one more is refused");
        QTest::ignoreMessage(QtWarningMsg, "16 boxes of one owner are waiting already: one more is refused");
        // Lets the window work through the messages while the first box's loop is still running.
        QTest::qWait(100);
    };
    // This message opens the first box, whose loop runs the flood.
    view->instanceMessage(missing);
    QTRY_VERIFY(!first);
    QTRY_COMPARE(PromptQueue::instance().pending(), 0);
    // The first box plus a full queue. The repeats of "missing" and two of the three help requests
    // add none.
    QTRY_COMPARE(prompter.asked().size() + prompter.dialogs().size(), 1 + PromptQueue::capacity);
    // No box was opened inside another.
    QCOMPARE(prompter.deepest, 1);
    // The repeats joined the open box; the about box waited its turn, once.
    QCOMPARE(prompter.asked().first().text, QStringLiteral("shortcut \"missing\" not found"));
    QCOMPARE(prompter.dialogs(), QStringList{QStringLiteral("AboutBox")});
    QCOMPARE(std::count_if(prompter.asked().cbegin(), prompter.asked().cend(),
                           [](const AskedBox& box) { return box.text.contains(QLatin1String("missing")); }),
             1);
}

void TestMonitorWindow::addThroughWizard(MonitorView& view, const QString& name, const QString& kind)
{
    // The handler is set before the click, because the click opens the wizard and returns only
    // once it is closed.
    m_Prompter->onDialog(fillWizard(name, kind));
    click(view, QStringLiteral("btnAddShortcut"));
}

void TestMonitorWindow::formObjectNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Object names and texts of the window's widgets. An empty text means only that the widget
    // exists is checked.
    const QList<QPair<const char*, const char*>> widgets = {{"grp_Information", ""},
                                                            {"lblVersion", "Version:"},
                                                            {"lblPort", "Port:"},
                                                            {"lblBuild", "Build:"},
                                                            {"txtVersion", ""},
                                                            {"txtBuild", ""},
                                                            {"btnExit", "E&xit"},
                                                            {"btnAbout", "&About"},
                                                            {"tab", ""},
                                                            {"tab_shortcuts", ""},
                                                            {"lvShortcuts", ""},
                                                            {"grpShortcuts", ""},
                                                            {"btnRemoveShortcut", "&Remove"},
                                                            {"btnAddShortcut", "&Add New"},
                                                            {"btnStart", "&Start It !"},
                                                            {"btnDupShortcut", "&Duplicate"},
                                                            {"btnEditShortcut", "&Edit"},
                                                            {"tab_options", ""},
                                                            {"grpLog", ""},
                                                            {"txtLogFile", ""},
                                                            {"btnLoadLog", "&Load..."},
                                                            {"btnLogStop", ""},
                                                            {"btnLogPause", ""},
                                                            {"btnLogRecord", ""},
                                                            {"btnLogStart", ""},
                                                            {"pbLog", ""},
                                                            {"lblLog", "Log File:"},
                                                            {"btnSaveLog", "&Save..."},
                                                            {"grpDirectories", ""},
                                                            {"lblPathImages", "Images:"},
                                                            {"txtPathImages", ""},
                                                            {"btnPathImageBrowse", "&Browse..."},
                                                            {"lblPathIcon", "Icon:"},
                                                            {"txtPathIcon", ""},
                                                            {"btnPathIconBrowse", "B&rowse..."},
                                                            {"grpFont", ""},
                                                            {"lblFont", "Font:"},
                                                            {"txtFont", ""},
                                                            {"btnFontChoice", "&Choose"},
                                                            {"btnFontReset", "&Reset"},
                                                            {"tab_connections", ""},
                                                            {"lvConnections", ""},
                                                            {"gbDebug", ""},
                                                            {"btnConsole", "&Console"},
                                                            {"check_ignoreSettings", "ignore Settings"},
                                                            {"btnRemove", "Remove Settings"},
                                                            {"grpConnection", ""},
                                                            {"btnTerminateConnec", "&Terminate"},
                                                            {"btnSwitchConnec", "&Switch To"},
                                                            {"tab_terminals", ""},
                                                            {"grpTerminals", ""},
                                                            {"btnShowHide", "&Show / Hide"},
                                                            {"btnTerminateTerminal", "&Terminate"},
                                                            {"lvTerminals", ""}};
    for (const auto& [name, text] : widgets)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
}

void TestMonitorWindow::formObjectNames()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    const auto view = makeView();
    const QWidget* widget = view->findChild<QWidget*>(name);
    QVERIFY(widget);
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);
    // The tab titles and their order are checked in every row.
    const auto* tabs = view->findChild<QTabWidget*>(QStringLiteral("tab"));
    QStringList titles;
    for (int index = 0; index < tabs->count(); ++index)
        titles.append(tabs->tabText(index));
    QCOMPARE(titles, QStringList({"Shortcuts", "Options", "Connections", "Terminals"}));
}

void TestMonitorWindow::closeWithoutApplications()
{
    const auto view = makeView();
    view->show();
    QTimer::singleShot(0, view.get(), &QWidget::close);
    // With no applications the close ends the loop with 0 and asks nothing.
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(m_Prompter->asked().isEmpty());
    // The window is still shown after the loop ended, so close did not hide it.
    QVERIFY(view->isVisible());
}

void TestMonitorWindow::endClosesEveryApplication()
{
    const auto view = makeView();
    FakeZre first;
    FakeZre second;
    for (FakeZre* zre : {&first, &second}) {
        QVERIFY(zre->connectTo(m_Port));
        QVERIFY(!zre->handshake({}).isEmpty());
    }
    // Both connections are listed before the end.
    QCOMPARE(column(*view, QStringLiteral("lvConnections")), QStringList({"application", "application"}));
    m_Prompter->answer(QStringLiteral("&Yes"));
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    QCOMPARE(runUntilEnd(), 0);
    // One confirm box covers both applications, and both sockets are closed.
    QCOMPARE(m_Prompter->asked().size(), 1);
    QVERIFY(first.waitForDisconnected());
    QVERIFY(second.waitForDisconnected());
    QCOMPARE(view->getApplicationCount(), 0);
}

void TestMonitorWindow::endRemovesTerminals()
{
    const auto view = makeView();
    // TerminalStandIn is the default one, so the terminal keeps running until the end closes it.
    const TerminalStandIn standIn;
    Term* term = startTerminal(*view, QStringLiteral("shell on srv"));
    const QPointer<Term> guard(term);
    const QStringList listed = row(*view, 0, QStringLiteral("lvTerminals"));
    QCOMPARE(listed.value(0), QStringLiteral("shell on srv"));
    // The second column holds the terminal's process id and the third its start time.
    QCOMPARE(listed.value(1), QString::number(term->processId()));
    QVERIFY(QDateTime::fromString(listed.value(2), QStringLiteral("yyyy/MM/dd hh:mm:ss")).isValid());

    m_Prompter->answer(QStringLiteral("&Yes"));
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    QCOMPARE(runUntilEnd(), 0);
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().text,
             QStringLiteral("There are still terminals running.\nAre you sure you want to exit ?"));
    // The terminal object is deleted, not just taken off the list.
    QVERIFY(guard.isNull());
    QCOMPARE(view->terminalCount(), 0);
}

void TestMonitorWindow::endedTerminalRemoved()
{
    // With close-on-last, the end of the last terminal ends the client,
    // once its one box said that it ended before its application connected.
    const auto view = makeView(true);
    TerminalStandIn standIn;
    // This script has the terminal end at once, before any application connects.
    standIn.setScript({QStringLiteral("handle"), QStringLiteral("exit 0")});
    const QPointer<Term> guard(startTerminal(*view, QStringLiteral("short")));
    // Close-on-last ends the loop on its own with 0 once the terminal is gone.
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(guard.isNull());
    QCOMPARE(view->terminalCount(), 0);
    QCOMPARE(m_Prompter->asked().size(), 1);
    // The single box's caption is "Terminal of " followed by the terminal's name.
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("Terminal of short"));
}

void TestMonitorWindow::handOversTogether()
{
    const auto view = makeView();
    view->instanceMessage(QStringLiteral("shortcut\nfirst\n\n\n\n"));
    view->instanceMessage(QStringLiteral("shortcut\nsecond\n\n\n\n"));
    view->instanceMessage(QStringLiteral("help"));
    // Boxes appear in arrival order, and the help request shows the about dialog after them.
    QVERIFY(QTest::qWaitFor([this] { return m_Prompter->asked().size() == 2 && m_Prompter->dialogs().size() == 1; }));
    QCOMPARE(m_Prompter->asked().at(0).text, QStringLiteral("shortcut \"first\" not found"));
    QCOMPARE(m_Prompter->asked().at(1).text, QStringLiteral("shortcut \"second\" not found"));
    // instanceText holds the latest message.
    QCOMPARE(view->instanceText(), QStringLiteral("help"));
}

void TestMonitorWindow::shortcutList()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    // rbZRE, the default kind, gives type direct; rbHTTP gives http, shown in column 1.
    addThroughWizard(*view, QStringLiteral("Web"), QStringLiteral("rbHTTP"));
    QCOMPARE(m_Prompter->dialogs(), QStringList({"ShortcutTemplate", "ShortcutTemplate"}));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Main", "Web"}));
    QCOMPARE(row(*view, 1, QStringLiteral("lvShortcuts")).value(1), QStringLiteral("http"));
    const Shortcut* main = view->registry()->findShortcut(QStringLiteral("Main"));
    QCOMPARE(main->type(), QStringLiteral("direct"));
    ConnectionStrings defaults;
    // A shortcut made through the wizard starts with the default connection strings.
    addDefaultConnectionStrings(defaults);
    QCOMPARE(main->connectionStrings(), defaults);
    // Adding writes the shortcut to config.xml in the etc directory.
    QFile file(m_Etc->filePath(QStringLiteral("config.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("name=\"Web\""));
}

void TestMonitorWindow::addShortcutTwiceNamed()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    // Both handlers are queued before one click. The name clash brings a warning box and a second
    // wizard, which the second handler fills as Other.
    m_Prompter->onDialog(fillWizard(QStringLiteral("Main"), QStringLiteral("rbLocal")));
    m_Prompter->onDialog(fillWizard(QStringLiteral("Other"), QStringLiteral("rbLocal")));
    click(*view, QStringLiteral("btnAddShortcut"));
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().caption, QStringLiteral("Shortcuts"));
    QCOMPARE(m_Prompter->asked().first().text, QStringLiteral("Warning, a Shortcut has already the same name !"));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Main", "Other"}));
    QCOMPARE(view->registry()->findShortcut(QStringLiteral("Other"))->type(), QStringLiteral("local"));
}

void TestMonitorWindow::duplicateTwice_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Main");
    // A placeholder in the name must not take the copy's number: the copies are "Main %1 (1)" and
    // "Main %1 (2)".
    QTest::newRow("place marker in the name") << QStringLiteral("Main %1");
}

void TestMonitorWindow::duplicateTwice()
{
    QFETCH(QString, name);
    const auto view = makeView();
    addThroughWizard(*view, name);
    for (int copy = 0; copy < 2; ++copy) {
        // Selection is set again before each click, since the list is refilled after each copy.
        select(*view, QStringLiteral("lvShortcuts"), name);
        click(*view, QStringLiteral("btnDupShortcut"));
    }
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")),
             QStringList({name, name + QStringLiteral(" (1)"), name + QStringLiteral(" (2)")}));
    QCOMPARE(view->registry()->findShortcut(name + QStringLiteral(" (2)"))->connectionStrings().size(), 3);
    // Duplicating a writable shortcut asks nothing.
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestMonitorWindow::duplicateFromReadOnlyConfig()
{
    QFile file(m_Etc->filePath(QStringLiteral("config.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Unclosed XML, so config.xml cannot be read and the directories group is disabled.
    file.write("<tvl><Applications>");
    file.close();
    const auto view = makeView();
    QVERIFY(!view->findChild<QGroupBox*>(QStringLiteral("grpDirectories"))->isEnabled());
    auto* shared = new LocalSh;
    // local "0" marks the shortcut as belonging to the shared file, not to the user.
    shared->setParameter(QStringLiteral("local"), QStringLiteral("0"));
    addShortcut(*view, shared, QStringLiteral("Shared"));
    // The wizard offers only a per-user shortcut; adding one refills the list.
    m_Prompter->onDialog([](QDialog* wizard) {
        const auto* local = wizard->findChild<QCheckBox*>(QStringLiteral("cbLocal"));
        return local->isChecked() && !local->isEnabled() ? fillWizard(QStringLiteral("Mine"), "rbLocal")(wizard)
                                                         : int(QDialog::Rejected);
    });
    click(*view, QStringLiteral("btnAddShortcut"));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Shared", "Mine"}));
    // The shared shortcut could not go into the file that could not be read: said once the list changed.
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().caption, QStringLiteral("Shortcuts"));
    QVERIFY2(m_Prompter->asked().first().text.contains(QStringLiteral("config.xml was not saved")),
             qPrintable(m_Prompter->asked().first().text));
    m_Prompter->clear();

    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Shared"));
    // With No the copy is refused and the list stays as it was.
    m_Prompter->answer(QStringLiteral("&No"));
    click(*view, QStringLiteral("btnDupShortcut"));
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().caption, QStringLiteral("Duplicate Shortcut"));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Shared", "Mine"}));

    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Shared"));
    m_Prompter->answer(QStringLiteral("&Yes"));
    click(*view, QStringLiteral("btnDupShortcut"));
    // With Yes the copy "Shared (1)" is per-user and stored in the settings store beside Mine.
    QVERIFY(view->registry()->findShortcut(QStringLiteral("Shared (1)"))->isPerUser());
    QCOMPARE(AppSettings::instance()->subkeyList(QStringLiteral("/Shortcuts")), QStringList({"Mine", "Shared (1)"}));
}

void TestMonitorWindow::editTypeChangeKeepsRulesAndName()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    // One rule, answering "login:" with the login, set after the wizard to see that an edit keeps
    // it.
    const ConnectionStrings rules = {{QStringLiteral("login:"), ConnectionString::SendLogin, {}, true}};
    view->registry()->findShortcut(QStringLiteral("Main"))->setConnectionStrings(rules);
    view->registry()->findShortcut(QStringLiteral("Main"))->setParameter(QStringLiteral("exec"), QStringLiteral("u"));

    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Main"));
    m_Prompter->onDialog(fillWizard(QStringLiteral("Renamed"), QStringLiteral("rbHTTP")));
    // The edit renames the shortcut and changes its type, keeping exec and the rules; the old name
    // is gone.
    click(*view, QStringLiteral("btnEditShortcut"));
    QVERIFY(!view->registry()->findShortcut(QStringLiteral("Main")));
    const Shortcut* edited = view->registry()->findShortcut(QStringLiteral("Renamed"));
    QVERIFY(edited);
    QCOMPARE(edited->type(), QStringLiteral("http"));
    QCOMPARE(edited->parameter(QStringLiteral("exec")), QStringLiteral("u"));
    QCOMPARE(edited->connectionStrings(), rules);
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList{QStringLiteral("Renamed")});

    // A cancelled edit leaves nothing of what it tried.
    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Renamed"));
    // The handler fills every field and then cancels; the same object keeps its name and
    // connecType.
    m_Prompter->onDialog([](QDialog* wizard) {
        fillWizard(QStringLiteral("Tried"), QStringLiteral("rbLocal"))(wizard);
        return int(QDialog::Rejected);
    });
    click(*view, QStringLiteral("btnEditShortcut"));
    QCOMPARE(view->registry()->findShortcut(QStringLiteral("Renamed")), edited);
    QCOMPARE(edited->parameter(QStringLiteral("connecType")), QStringLiteral("http"));
}

void TestMonitorWindow::removeShortcut()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    addThroughWizard(*view, QStringLiteral("Kept"));
    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Main"));
    // With No the shortcut stays; with Yes it goes from the list and from config.xml.
    m_Prompter->answer(QStringLiteral("&No"));
    click(*view, QStringLiteral("btnRemoveShortcut"));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Main", "Kept"}));
    m_Prompter->answer(QStringLiteral("&Yes"));
    click(*view, QStringLiteral("btnRemoveShortcut"));
    QCOMPARE(m_Prompter->asked().last().text, QStringLiteral("This will delete your shortcut. Continue ?"));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList{QStringLiteral("Kept")});
    QFile file(m_Etc->filePath(QStringLiteral("config.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Main"));
}

void TestMonitorWindow::startFromHandOver()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"), QStringLiteral("rbLocal"));
    const Shortcut* main = view->registry()->findShortcut(QStringLiteral("Main"));
    QVERIFY(!main->view());
    // Hand-over lines: shortcut name Main, then the fields the wizard left empty. Starting it sets
    // main->view() to this window and asks nothing.
    view->instanceMessage(QStringLiteral("shortcut\nMain\nanna\nsrv\n\nrun"));
    QVERIFY(QTest::qWaitFor([&] { return main->view() == view.get(); }));
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestMonitorWindow::trayMenus()
{
    const auto view = makeView();
    auto* upper = new DirectSh;
    // connecType in capitals puts "upper" in none of the menus, as the Direct entries below show.
    addShortcut(*view, upper, QStringLiteral("upper"))->setParameter(QStringLiteral("connecType"), "DIRECT");
    for (const char* name : {"beta", "Alpha", "gamma"})
        addThroughWizard(*view, QString::fromLatin1(name));
    addThroughWizard(*view, QStringLiteral("web"), QStringLiteral("rbHTTP"));
    TrayIcon* tray = view->trayIcon();
    QVERIFY(tray);
    QStringList menus;
    for (const QAction* action : tray->menu()->actions())
        menus.append(action->text());
    // Three kind menus, then separators around Show/Hide and Exit.
    QCOMPARE(menus, QStringList({"Direct", "HTTP", "Local", "", "Show/Hide", "", "Exit"}));
    auto* direct = tray->menu()->findChild<QMenu*>(QStringLiteral("directMenu"));
    auto* http = tray->menu()->findChild<QMenu*>(QStringLiteral("httpMenu"));
    auto* local = tray->menu()->findChild<QMenu*>(QStringLiteral("localMenu"));
    // Entries are sorted regardless of case: beta, Alpha, gamma were added in that order.
    QCOMPARE(entries(direct), QStringList({"Alpha", "beta", "gamma"}));
    QCOMPARE(entries(http), QStringList{QStringLiteral("web")});
    QVERIFY(direct->isEnabled());
    QVERIFY(http->isEnabled());
    QVERIFY(entries(local).isEmpty());
    // A kind with no shortcut gets an empty, disabled menu.
    QVERIFY(!local->isEnabled());
    QVERIFY(tray->toolTip().startsWith(QStringLiteral("Corvane Desktop Client ")));
    QVERIFY(tray->toolTip().endsWith(QStringLiteral(":%1").arg(m_Port - 6400)));
}

void TestMonitorWindow::trayEntryOfRemovedShortcut()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"), QStringLiteral("rbLocal"));
    auto* local = view->trayIcon()->menu()->findChild<QMenu*>(QStringLiteral("localMenu"));
    QAction* entry = local->actions().value(0);
    QVERIFY(entry);
    // The shortcut goes while its entry still stands.
    view->registry()->removeShortcut(view->registry()->findShortcut(QStringLiteral("Main")));
    // Deletes any shortcut removed with deleteLater, so the entry points to nothing left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Triggering an entry whose shortcut is gone must do nothing harmful.
    entry->trigger();
    auto* again = new LocalSh;
    addShortcut(*view, again, QStringLiteral("Main"));
    // The old entry reaches a new shortcut of the same name.
    entry->trigger();
    QCOMPARE(again->view(), view.get());
}

void TestMonitorWindow::aboutBoxText()
{
    const auto view = makeView();
    QString caption;
    QString version;
    m_Prompter->onDialog([&](QDialog* box) {
        caption = box->windowTitle();
        version = box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text();
        // The copy button puts the caption, a line feed and the version text on the clipboard.
        box->findChild<QPushButton*>(QStringLiteral("btnCopy"))->click();
        return int(QDialog::Accepted);
    });
    click(*view, QStringLiteral("btnAbout"));
    QCOMPARE(caption, QStringLiteral("Corvane Desktop Client"));
    const QRegularExpression form(QStringLiteral("^Version (\\S+) \\(Interface:107\\)\\nBuild (\\S+) - "
                                                 "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\n.+$"));
    const QRegularExpressionMatch match = form.match(version);
    QVERIFY2(match.hasMatch(), qPrintable(version));
    // The first captured word must be Monitor::versionText() and the second Monitor::buildText().
    QCOMPARE(match.captured(1), Monitor::versionText());
    QCOMPARE(match.captured(2), Monitor::buildText());
    QCOMPARE(QGuiApplication::clipboard()->text(), caption + QLatin1Char('\n') + version);
}

void TestMonitorWindow::settingsToggle()
{
    AppSettings* store = AppSettings::instance();
    // Stored as true before the view exists, so the view starts with the box checked and settings
    // ignored.
    store->writeValue(settingsKeys::ignoreSettings, true);
    {
        const auto view = makeView();
        auto* check = view->findChild<QCheckBox*>(QStringLiteral("check_ignoreSettings"));
        QVERIFY(check->isChecked());
        QVERIFY(store->ignoreSettings());
        // Each click flips the store's ignore state and writes the new value.
        check->click();
        QVERIFY(!store->ignoreSettings());
        QCOMPARE(store->readValue(settingsKeys::ignoreSettings, true).toBool(), false);
        check->click();
        QVERIFY(store->ignoreSettings());
        QCOMPARE(store->readValue(settingsKeys::ignoreSettings, false, nullptr, true).toBool(), true);
    }
    // Restored so later cases read and write settings.
    store->setIgnoreSettings(false);
}

void TestMonitorWindow::optionFieldsSaveOnlyChanges()
{
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    const auto view = makeView();
    QCOMPARE(view->getPathToImages(), QStringLiteral("../pics/"));
    // Building the view writes no config.xml while nothing has changed.
    QVERIFY(!QFile::exists(path));
    // Setting the text alone writes the userImagePath parameter.
    view->findChild<QLineEdit*>(QStringLiteral("txtPathImages"))->setText(QStringLiteral("/srv/pics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<Parameter name=\"userImagePath\" value=\"/srv/pics\"/>"));
}

void TestMonitorWindow::fontChoiceOutlivesItsWindow()
{
    // The real dialogs, and a window the application removes while its font choice is open: the
    // choice goes with the window, and nothing changes.
    m_Prompter.reset();
    wireLayersOnce();
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    // An application whose window 1 holds form 2, current window 1, so the window is shown.
    zre.sendCommand(
        QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                       "{currentWindow \"1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {}}}}}}}\n"));
    QVERIFY(QTest::qWaitFor([&view] { return view->getApplicationCount() == 1; }));
    Controller* controller = view->registry()->findApplication(QStringLiteral("1"));
    QVERIFY(controller);
    QVERIFY(QTest::qWaitFor([controller] {
        const Node* window = controller->view().nodeById(1);
        return window && window->hasWidget() && window->widget()->isVisible();
    }));
    const QPointer<QWidget> window = controller->view().nodeById(1)->widget();
    const QFont before = QApplication::font();
    QPointer<QWidget> dialog;
    // On the first modal widget, records it and sends the command that removes window 1 while the
    // font dialog is open.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (dialog || !QApplication::activeModalWidget())
            return;
        dialog = QApplication::activeModalWidget();
        zre.sendCommand(QStringLiteral("om 1 {{rn 1}}\n"));
    });
    watch.start(20);
    // Chosen from the window's context menu.
    QTimer::singleShot(0, window, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* entry : menu->actions())
            if (entry->text() == QStringLiteral("&ChooseFont\tCtrl-Alt-F"))
                menu->setActiveAction(entry);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // sendEvent returns only after the menu and dialog loops have ended.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window, &request);
    // The dialog went with its window, the application font is unchanged, and the application
    // stays connected.
    QVERIFY(dialog.isNull() && !window);
    QCOMPARE(QApplication::font(), before);
    QVERIFY(view->getApplicationCount() == 1 && zre.isConnected());
}

void TestMonitorWindow::connectWithWindow(FakeZre& zre, const MonitorView& view)
{
    // Registers a node tag whose root has a widget, so the application builds a window.
    TestNode::registerTag(QStringLiteral("ShownRoot"), 0, true);
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    zre.sendCommand(QStringLiteral("om 0 {{an 0 ShownRoot 0 {{runtimeStatus \"interactive\"}} {}}}\n"));
    QVERIFY(QTest::qWaitFor([&view] { return view.getApplicationCount() == 1; }));
    Controller* controller = view.registry()->findApplication(QStringLiteral("1"));
    QVERIFY(controller);
    // Once the root widget exists, a close request waits for the application's answer.
    QVERIFY(QTest::qWaitFor([controller] { return controller->view().hasRootWidget(); }));
}

void TestMonitorWindow::exitStatusEndsWhileApplicationsListed()
{
    // An exit status ends the client at once, though the application has
    // not answered its close request yet.
    const auto view = makeView();
    FakeZre zre;
    connectWithWindow(zre, *view);
    view->setExitStatus(3);
    m_Prompter->answer(QStringLiteral("&Yes"));
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    // The loop ends with 3 while the application is still listed.
    QCOMPARE(runUntilEnd(), 3);
    QCOMPARE(view->getApplicationCount(), 1);
    // Asked once: neither "not responding" nor again when the loop ended.
    QCOMPARE(m_Prompter->asked().size(), 1);
}

void TestMonitorWindow::endWaitsForApplications()
{
    // Without an exit status the end waits until the last application is gone.
    const auto view = makeView();
    FakeZre zre;
    connectWithWindow(zre, *view);
    m_Prompter->answer(QStringLiteral("&Yes"));
    bool applicationLeft = false;
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    // Several polls later the runtime system answers the close request by leaving.
    QTimer::singleShot(5 * MonitorView::endPollInterval, &zre, [&] {
        applicationLeft = true;
        zre.socket().disconnectFromHost();
    });
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(applicationLeft);
    QCOMPARE(view->getApplicationCount(), 0);
}

void TestMonitorWindow::endAsksOnce()
{
    // Once the end runs, Exit clicked again asks nothing more.
    const auto view = makeView();
    FakeZre zre;
    connectWithWindow(zre, *view);
    m_Prompter->answer(QStringLiteral("&Yes"));
    view->endMonitor();
    // A second Exit while the end is running asks nothing more.
    view->findChild<QPushButton*>(QStringLiteral("btnExit"))->click();
    QCOMPARE(m_Prompter->asked().size(), 1);
    // The application leaves inside the loop, letting the end finish with 0.
    QTimer::singleShot(0, &zre, [&zre] { zre.socket().disconnectFromHost(); });
    QCOMPARE(runUntilEnd(), 0);
    QCOMPARE(m_Prompter->asked().size(), 1);
}

void TestMonitorWindow::trayToolTipCut()
{
    const auto view = makeView();
    TrayIcon* tray = view->trayIcon();
    const auto* system = tray->findChild<QSystemTrayIcon*>();
    QVERIFY(system);
    QVERIFY(system->toolTip().startsWith(QStringLiteral("Corvane Desktop Client ")));
    // Seventy characters.
    const QString longText = QStringLiteral("0123456789").repeated(7);
    tray->setToolTip(longText);
    // The tray icon keeps the whole text but passes only the first 63 characters to the system
    // icon.
    QCOMPARE(tray->toolTip(), longText);
    QCOMPARE(system->toolTip(), longText.left(63));
    // Exactly 63 characters pass unchanged.
    tray->setToolTip(longText.left(63));
    QCOMPARE(system->toolTip(), longText.left(63));
}

void TestMonitorWindow::trayDoubleClickToggles()
{
    const auto view = makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    auto* system = view->trayIcon()->findChild<QSystemTrayIcon*>();
    QVERIFY(system);
    Q_EMIT system->activated(QSystemTrayIcon::DoubleClick);
    // A double click hides or minimizes the window; a second one brings it back.
    QTRY_VERIFY(view->isMinimized() || !view->isVisible());
    Q_EMIT system->activated(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(view->isVisible() && !view->isMinimized());
    // A single click only brings it forward.
    Q_EMIT system->activated(QSystemTrayIcon::Trigger);
    QVERIFY(view->isVisible() && !view->isMinimized());
}

void TestMonitorWindow::startFocusOnShortcuts()
{
    const auto view = makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    const auto* shortcuts = view->findChild<QTreeWidget*>(QStringLiteral("lvShortcuts"));
    // The shortcut list has focus when the window starts.
    QTRY_COMPARE(QApplication::focusWidget(), shortcuts);
    // Tab never stops on a field that only shows a value.
    for (const char* name : {"txtVersion", "txtPort", "txtBuild", "txtFont"})
        QVERIFY2(!(view->findChild<QLineEdit*>(QString::fromLatin1(name))->focusPolicy() & Qt::TabFocus), name);
}

void TestMonitorWindow::valueFieldsLookReadOnly()
{
    const auto view = makeView();
    for (const char* name : {"txtVersion", "txtPort", "txtBuild", "txtFont"}) {
        const auto* field = view->findChild<QLineEdit*>(QString::fromLatin1(name));
        QVERIFY2(field->isReadOnly(), name);
        // Text on the window: no frame, no field background.
        QVERIFY2(!field->hasFrame(), name);
        // The field's base colour equals the window colour, so the field blends with the window.
        QCOMPARE(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window));
    }
    // The fields one types in keep their look.
    const auto* logFile = view->findChild<QLineEdit*>(QStringLiteral("txtLogFile"));
    QVERIFY(logFile->hasFrame());
}

void TestMonitorWindow::connectionColumnsInView_data()
{
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("longName");
    QTest::newRow("empty connections") << "lvConnections"
                                       << "tab_connections" << QString();
    QTest::newRow("long application name") << "lvConnections"
                                           << "tab_connections" << QStringLiteral("orders ").repeated(20);
    QTest::newRow("terminals") << "lvTerminals"
                               << "tab_terminals" << QString();
    QTest::newRow("shortcuts") << "lvShortcuts"
                               << "tab_shortcuts" << QString();
}

void TestMonitorWindow::connectionColumnsInView()
{
    QFETCH(QString, listName);
    QFETCH(QString, pageName);
    QFETCH(QString, longName);
    const auto view = makeView();
    // A name of 140 characters in the application column tests that columns still fit.
    if (!longName.isEmpty())
        view->addApplication(longName, QStringLiteral("1"), QStringLiteral("VM"));
    view->findChild<QTabWidget*>(QStringLiteral("tab"))->setCurrentWidget(view->findChild<QWidget*>(pageName));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const auto* list = view->findChild<QTreeWidget*>(listName);
    const QHeaderView* header = list->header();
    QTRY_VERIFY(header->length() > 0);
    // Every column, with its whole title, lies within the list.
    for (int column = 0; column < header->count(); ++column) {
        const int left = header->sectionViewportPosition(column);
        const QString where = QStringLiteral("column %1 at %2 + %3 of %4")
                                  .arg(column)
                                  .arg(left)
                                  .arg(header->sectionSize(column))
                                  .arg(header->viewport()->width());
        // Each column lies within the header's viewport and is no narrower than its title's size
        // hint.
        QVERIFY2(left >= 0 && left + header->sectionSize(column) <= header->viewport()->width(), qPrintable(where));
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(where));
    }
}

void TestMonitorWindow::adminSwitchHinted_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("user") << false;
}

void TestMonitorWindow::adminSwitchHinted()
{
    QFETCH(bool, admin);
    const auto view = makeView(false, admin);
    for (const char* name : {"btnAddShortcut", "btnEditShortcut", "btnDupShortcut", "btnRemoveShortcut"}) {
        const auto* button = view->findChild<QPushButton*>(QString::fromLatin1(name));
        // The shortcut buttons are enabled only for an administrator. Disabled, they name the -a
        // (--admin) option in their tool tip.
        QCOMPARE(button->isEnabled(), admin);
        // Greyed out, a button says how to have it.
        QCOMPARE(button->toolTip().contains(QStringLiteral("-a (--admin)")), !admin);
    }
    // The start button is everyone's.
    QVERIFY(view->findChild<QPushButton*>(QStringLiteral("btnStart"))->toolTip().isEmpty());
    const auto* tabs = view->findChild<QTabWidget*>(QStringLiteral("tab"));
    const int options = tabs->indexOf(view->findChild<QWidget*>(QStringLiteral("tab_options")));
    // The options tab hints at the same option when not admin.
    QCOMPARE(tabs->tabToolTip(options).contains(QStringLiteral("-a (--admin)")), !admin);
}

void TestMonitorWindow::unreadableConfigExplained()
{
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    // The Application element is never closed, so the XML fails to parse.
    writeAll(path,
             "<tvl>\n <Applications>\n  <Application name=\"a\" connecType=\"local\">\n </Applications>\n</tvl>\n");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
    const auto view = makeView();
    const auto* status = view->findChild<QLabel*>(QStringLiteral("lblShortcutStatus"));
    QVERIFY(status);
    QVERIFY(!status->isHidden());
    QVERIFY2(status->text().contains(QDir::toNativeSeparators(path)), qPrintable(status->text()));
    // The status label shows the file's native path and where the parse failed.
    QVERIFY2(status->text().contains(QStringLiteral("line 4, column 16")), qPrintable(status->text()));
    // A readable file leaves the line away.
    m_Etc.reset();
    m_Etc = std::make_unique<TemporaryEtc>();
    const auto readable = makeView();
    QVERIFY(readable->findChild<QLabel*>(QStringLiteral("lblShortcutStatus"))->isHidden());
}

void TestMonitorWindow::sharedReadOnlyConfig_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Prompter::Icon>("icon");
    QTest::newRow("duplicate") << "btnDupShortcut"
                               << "Duplicate Shortcut" << Prompter::Question;
    QTest::newRow("edit") << "btnEditShortcut"
                          << "Edit Shortcut" << Prompter::Warning;
}

void TestMonitorWindow::sharedReadOnlyConfig()
{
    // An ordinary user's start: the administrator's file cannot be written
    // (its write permission is removed; the check is made on the file).
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(Prompter::Icon, icon);
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    const QByteArray shared = "<tvl>\n <Applications>\n  <Application name=\"Shared\" connecType=\"local\" "
                              "exec=\"/bin/zre\"/>\n </Applications>\n</tvl>\n";
    writeAll(path, shared);
    // Only read bits remain; a superuser could still write it, which
    // sharedReadOnlyConfigForOrdinaryUser covers.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        const auto view = makeView();
        QVERIFY(!view->findChild<QGroupBox*>(QStringLiteral("grpDirectories"))->isEnabled());
        QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList{QStringLiteral("Shared")});
        const QString question =
            QStringLiteral("The config file where this shortcut will be saved can't be modified\nCreate a local copy "
                           "of this shortcut ?");

        select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Shared"));
        // With No the box is shown, no wizard opens and the list is unchanged.
        m_Prompter->answer(QStringLiteral("&No"));
        click(*view, button);
        QCOMPARE(m_Prompter->asked().size(), 1);
        QCOMPARE(m_Prompter->asked().first().caption, caption);
        QCOMPARE(m_Prompter->asked().first().icon, icon);
        QCOMPARE(m_Prompter->asked().first().text, question);
        QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList{QStringLiteral("Shared")});
        QVERIFY(m_Prompter->dialogs().isEmpty());

        select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Shared"));
        // With Yes, duplicate makes "Shared (1)". Edit opens the wizard on that copy, which is
        // per-user only, and the handler renames it to Mine.
        m_Prompter->answer(QStringLiteral("&Yes"));
        // An edit goes on with the copy, which can only be the user's own.
        m_Prompter->onDialog([](QDialog* wizard) {
            const auto* local = wizard->findChild<QCheckBox*>(QStringLiteral("cbLocal"));
            const auto* name = wizard->findChild<QLineEdit*>(QStringLiteral("txtName"));
            const bool copyEdited = local->isChecked() && !local->isEnabled() && name->text() == "Shared (1)";
            return copyEdited ? fillWizard(QStringLiteral("Mine"), "rbLocal")(wizard) : int(QDialog::Rejected);
        });
        click(*view, button);
        QCOMPARE(m_Prompter->asked().size(), 2);
        const QString copy =
            button == QLatin1String("btnEditShortcut") ? QStringLiteral("Mine") : QStringLiteral("Shared (1)");
        QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Shared", copy}));
        QVERIFY(view->registry()->findShortcut(copy)->isPerUser());
        QCOMPARE(view->registry()->findShortcut(copy)->parameter(QStringLiteral("exec")), QStringLiteral("/bin/zre"));
        // The copy is stored only in the user's settings.
        QCOMPARE(AppSettings::instance()->subkeyList(QStringLiteral("/Shortcuts")), QStringList{copy});
    }
    // The shared file is as it was, and no private copy of it hides what the
    // administrator adds later.
    QCOMPARE(readAll(path), shared);
    QVERIFY(!QFile::exists(EtcFiles::userDirectory() + QStringLiteral("config.xml")));
    // Made writable only to add Added, then read-only again.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QByteArray added = shared;
    added.replace("</Applications>", " <Application name=\"Added\" connecType=\"http\"/>\n </Applications>");
    writeAll(path, added);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto later = makeView();
    // The later view lists Shared, Added and the user's copy.
    QCOMPARE(column(*later, QStringLiteral("lvShortcuts")).size(), 3);
    QVERIFY(later->registry()->findShortcut(QStringLiteral("Added")));
}

void TestMonitorWindow::sharedReadOnlyConfigForOrdinaryUser()
{
    // An ordinary user's run of sharedReadOnlyConfig, beside this one, is the case itself: nothing is left to run.
    if (!OrdinaryUser::isSuperuser())
        return;
    QString output;
    // On failure the child run's output is printed.
    QVERIFY2(OrdinaryUser::runTestFunction(QStringLiteral("sharedReadOnlyConfig"), output), qPrintable(output));
}

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(TestMonitorWindow)
#include "tst_monitorview.moc"
