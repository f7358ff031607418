#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "shell/shortcuts/Term.h"
#include "tests/support/FakeZre.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"

namespace {
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"orders\"} {runtimeStatus \"interactive\"}} {}}}\n");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// Runs the application's event loop, as the program does, until the window
// ends it; -1 when it does not.
int runUntilEnd()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(FakeZre::defaultTimeout);
    return QCoreApplication::exec();
}

QStringList row(const MonitorView& view, int index, const QString& listName = QStringLiteral("lvConnections"))
{
    const auto* list = view.findChild<QTreeWidget*>(listName);
    const QTreeWidgetItem* item = list ? list->topLevelItem(index) : nullptr;
    if (!item)
        return {};
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
}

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
    view.findChild<QPushButton*>(buttonName)->click();
}

Shortcut* addShortcut(MonitorView& view, Shortcut* shortcut, const QString& name)
{
    shortcut->setParameter(QStringLiteral("name"), name);
    shortcut->setParameter(QStringLiteral("connecType"), shortcut->type());
    view.registry()->addShortcut(shortcut);
    return shortcut;
}

// Fills the wizard as a user would and finishes it.
std::function<int(QDialog*)> fillWizard(const QString& name, const QString& kind)
{
    return [name, kind](QDialog* wizard) {
        wizard->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(name);
        wizard->findChild<QRadioButton*>(kind)->setChecked(true);
        wizard->accept();
        return wizard->result();
    };
}
} // namespace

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
    void instanceMessages_data();
    void instanceMessages();

private:
    std::unique_ptr<MonitorView> makeView(bool closeOnLast = false);
    void addThroughWizard(MonitorView& view, const QString& name, const QString& kind = QStringLiteral("rbZRE"));

    std::unique_ptr<ScriptedPrompter> m_Prompter;
    std::unique_ptr<TemporaryEtc> m_Etc;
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
    m_Port = freePort();
    AppSettings::instance()->clear();
    AppSettings::instance()->setIgnoreSettings(false);
}

void TestMonitorWindow::cleanup()
{
    m_Etc.reset();
    m_Prompter.reset();
}

std::unique_ptr<MonitorView> TestMonitorWindow::makeView(bool closeOnLast)
{
    MonitorArgs args;
    args.port = m_Port;
    args.close = closeOnLast;
    args.admin = true;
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
    QCOMPARE(view->findChild<QLineEdit*>(QStringLiteral("txtPort"))->text(), QString::number(m_Port));
}

void TestMonitorWindow::applicationList()
{
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    QCOMPARE(view->getApplicationCount(), 1);
    const QStringList added = row(*view, 0);
    QCOMPARE(added.mid(0, 3), QStringList({"application", "1", "VM"}));
    QVERIFY(QTime::fromString(added.at(3), QStringLiteral("hh:mm")).isValid());

    zre.sendCommand(tree);
    QVERIFY(QTest::qWaitFor([&view] { return row(*view, 0).value(0) == QLatin1String("orders"); }));

    zre.socket().disconnectFromHost();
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
    view->setExitStatus(exitStatus);
    m_Prompter->answer(QStringLiteral("&Yes"));
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    QCOMPARE(runUntilEnd(), exitStatus);
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().text,
             QStringLiteral("There are still applications running.\nAre you sure you want to exit ?"));
    QCOMPARE(m_Prompter->asked().first().buttons, QStringList({"&Yes", "&No"}));
    QVERIFY(zre.waitForDisconnected());
}

void TestMonitorWindow::endRefused()
{
    const auto view = makeView();
    FakeZre zre;
    QVERIFY(zre.connectTo(m_Port));
    QVERIFY(!zre.handshake({}).isEmpty());
    m_Prompter->answer(QStringLiteral("&No"));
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
    QTimer::singleShot(0, &zre.socket(), [&zre] { zre.socket().disconnectFromHost(); });
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestMonitorWindow::instanceMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("show") << "show" << QString() << QString();
    QTest::newRow("help") << "help"
                          << "AboutBox" << QString();
    QTest::newRow("shortcut") << "shortcut\nMain\nanna\n\n\n"
                              << "No Shortcut"
                              << "shortcut \"Main\" not found";
    QTest::newRow("short shortcut") << "shortcut"
                                    << "No Shortcut"
                                    << "shortcut \"\" not found";
    QTest::newRow("direct") << "direct\nanna\nsrv\n\n\nSSH" << QString() << QString();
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
    const int boxes = caption.isEmpty() ? 0 : 1;
    const bool brought = message == QLatin1String("show") || message == QLatin1String("help");
    QVERIFY(QTest::qWaitFor([&] {
        return m_Prompter->asked().size() + m_Prompter->dialogs().size() == boxes && view->isMinimized() != brought;
    }));
    if (!m_Prompter->dialogs().isEmpty()) {
        QCOMPARE(m_Prompter->dialogs(), QStringList{caption});
    } else if (boxes) {
        QCOMPARE(m_Prompter->asked().first().caption, caption);
        QVERIFY2(m_Prompter->asked().first().text.contains(text), qPrintable(m_Prompter->asked().first().text));
    }
}

void TestMonitorWindow::addThroughWizard(MonitorView& view, const QString& name, const QString& kind)
{
    m_Prompter->onDialog(fillWizard(name, kind));
    click(view, QStringLiteral("btnAddShortcut"));
}

void TestMonitorWindow::formObjectNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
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
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(m_Prompter->asked().isEmpty());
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
    QCOMPARE(column(*view, QStringLiteral("lvConnections")), QStringList({"application", "application"}));
    m_Prompter->answer(QStringLiteral("&Yes"));
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    QCOMPARE(runUntilEnd(), 0);
    QCOMPARE(m_Prompter->asked().size(), 1);
    QVERIFY(first.waitForDisconnected());
    QVERIFY(second.waitForDisconnected());
    QCOMPARE(view->getApplicationCount(), 0);
}

void TestMonitorWindow::endRemovesTerminals()
{
    const auto view = makeView();
    auto* term = new Term(QStringLiteral("shell on srv"), QString());
    term->start(QStringLiteral("sleep"), {QStringLiteral("30")});
    view->addTerminal(term);
    const QPointer<Term> guard(term);
    const QStringList listed = row(*view, 0, QStringLiteral("lvTerminals"));
    QCOMPARE(listed.value(0), QStringLiteral("shell on srv"));
    QCOMPARE(listed.value(1), QString::number(term->processId()));
    QVERIFY(QDateTime::fromString(listed.value(2), QStringLiteral("yyyy/MM/dd hh:mm:ss")).isValid());

    m_Prompter->answer(QStringLiteral("&Yes"));
    QTimer::singleShot(0, view.get(), &MonitorView::endMonitor);
    QCOMPARE(runUntilEnd(), 0);
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().text,
             QStringLiteral("There are still terminals running.\nAre you sure you want to exit ?"));
    QVERIFY(guard.isNull());
    QCOMPARE(view->terminalCount(), 0);
}

void TestMonitorWindow::endedTerminalRemoved()
{
    // With close-on-last, the end of the last terminal ends the client.
    const auto view = makeView(true);
    auto* term = new Term(QStringLiteral("short"), QString());
    term->start(QStringLiteral("true"), {});
    view->addTerminal(term);
    const QPointer<Term> guard(term);
    QCOMPARE(runUntilEnd(), 0);
    QVERIFY(guard.isNull());
    QCOMPARE(view->terminalCount(), 0);
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestMonitorWindow::handOversTogether()
{
    const auto view = makeView();
    view->instanceMessage(QStringLiteral("shortcut\nfirst\n\n\n\n"));
    view->instanceMessage(QStringLiteral("shortcut\nsecond\n\n\n\n"));
    view->instanceMessage(QStringLiteral("help"));
    QVERIFY(QTest::qWaitFor([this] { return m_Prompter->asked().size() == 2 && m_Prompter->dialogs().size() == 1; }));
    QCOMPARE(m_Prompter->asked().at(0).text, QStringLiteral("shortcut \"first\" not found"));
    QCOMPARE(m_Prompter->asked().at(1).text, QStringLiteral("shortcut \"second\" not found"));
    QCOMPARE(view->instanceText(), QStringLiteral("help"));
}

void TestMonitorWindow::shortcutList()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    addThroughWizard(*view, QStringLiteral("Web"), QStringLiteral("rbHTTP"));
    QCOMPARE(m_Prompter->dialogs(), QStringList({"ShortcutTemplate", "ShortcutTemplate"}));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Main", "Web"}));
    QCOMPARE(row(*view, 1, QStringLiteral("lvShortcuts")).value(1), QStringLiteral("http"));
    const Shortcut* main = view->registry()->findShortcut(QStringLiteral("Main"));
    QCOMPARE(main->type(), QStringLiteral("direct"));
    ConnectionStrings defaults;
    addDefaultConnectionStrings(defaults);
    QCOMPARE(main->connectionStrings(), defaults);
    QFile file(m_Etc->filePath(QStringLiteral("config.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("name=\"Web\""));
}

void TestMonitorWindow::addShortcutTwiceNamed()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    m_Prompter->onDialog(fillWizard(QStringLiteral("Main"), QStringLiteral("rbLocal")));
    m_Prompter->onDialog(fillWizard(QStringLiteral("Other"), QStringLiteral("rbLocal")));
    click(*view, QStringLiteral("btnAddShortcut"));
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().caption, QStringLiteral("Shortcuts"));
    QCOMPARE(m_Prompter->asked().first().text, QStringLiteral("Warning, a Shortcut has already the same name !"));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Main", "Other"}));
    QCOMPARE(view->registry()->findShortcut(QStringLiteral("Other"))->type(), QStringLiteral("local"));
}

void TestMonitorWindow::duplicateTwice()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    for (int copy = 0; copy < 2; ++copy) {
        select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Main"));
        click(*view, QStringLiteral("btnDupShortcut"));
    }
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Main", "Main (1)", "Main (2)"}));
    QCOMPARE(view->registry()->findShortcut(QStringLiteral("Main (2)"))->connectionStrings().size(), 3);
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestMonitorWindow::duplicateFromReadOnlyConfig()
{
    QFile file(m_Etc->filePath(QStringLiteral("config.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<tvl><Applications>");
    file.close();
    const auto view = makeView();
    QVERIFY(!view->findChild<QGroupBox*>(QStringLiteral("grpDirectories"))->isEnabled());
    auto* shared = new LocalSh;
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
    m_Prompter->answer(QStringLiteral("&No"));
    click(*view, QStringLiteral("btnDupShortcut"));
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().first().caption, QStringLiteral("Duplicate Shortcut"));
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList({"Shared", "Mine"}));

    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Shared"));
    m_Prompter->answer(QStringLiteral("&Yes"));
    click(*view, QStringLiteral("btnDupShortcut"));
    QVERIFY(view->registry()->findShortcut(QStringLiteral("Shared (1)"))->isPerUser());
    QCOMPARE(AppSettings::instance()->subkeyList(QStringLiteral("/Shortcuts")), QStringList({"Mine", "Shared (1)"}));
}

void TestMonitorWindow::editTypeChangeKeepsRulesAndName()
{
    const auto view = makeView();
    addThroughWizard(*view, QStringLiteral("Main"));
    const ConnectionStrings rules = {{QStringLiteral("login:"), ConnectionString::SendLogin, {}, true}};
    view->registry()->findShortcut(QStringLiteral("Main"))->setConnectionStrings(rules);
    view->registry()->findShortcut(QStringLiteral("Main"))->setParameter(QStringLiteral("url"), QStringLiteral("u"));

    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Main"));
    m_Prompter->onDialog(fillWizard(QStringLiteral("Renamed"), QStringLiteral("rbHTTP")));
    click(*view, QStringLiteral("btnEditShortcut"));
    QVERIFY(!view->registry()->findShortcut(QStringLiteral("Main")));
    const Shortcut* edited = view->registry()->findShortcut(QStringLiteral("Renamed"));
    QVERIFY(edited);
    QCOMPARE(edited->type(), QStringLiteral("http"));
    QCOMPARE(edited->parameter(QStringLiteral("url")), QStringLiteral("u"));
    QCOMPARE(edited->connectionStrings(), rules);
    QCOMPARE(column(*view, QStringLiteral("lvShortcuts")), QStringList{QStringLiteral("Renamed")});

    // A cancelled edit leaves nothing of what it tried.
    select(*view, QStringLiteral("lvShortcuts"), QStringLiteral("Renamed"));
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
    view->instanceMessage(QStringLiteral("shortcut\nMain\nanna\nsrv\n\nrun"));
    QVERIFY(QTest::qWaitFor([&] { return main->view() == view.get(); }));
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestMonitorWindow::trayMenus()
{
    const auto view = makeView();
    auto* upper = new DirectSh;
    addShortcut(*view, upper, QStringLiteral("upper"))->setParameter(QStringLiteral("connecType"), "DIRECT");
    for (const char* name : {"beta", "Alpha", "gamma"})
        addThroughWizard(*view, QString::fromLatin1(name));
    addThroughWizard(*view, QStringLiteral("web"), QStringLiteral("rbHTTP"));
    TrayIcon* tray = view->trayIcon();
    QVERIFY(tray);
    QStringList menus;
    for (const QAction* action : tray->menu()->actions())
        menus.append(action->text());
    QCOMPARE(menus, QStringList({"Direct", "HTTP", "Local", "", "Show/Hide", "", "Exit"}));
    auto* direct = tray->menu()->findChild<QMenu*>(QStringLiteral("directMenu"));
    auto* http = tray->menu()->findChild<QMenu*>(QStringLiteral("httpMenu"));
    auto* local = tray->menu()->findChild<QMenu*>(QStringLiteral("localMenu"));
    QCOMPARE(entries(direct), QStringList({"Alpha", "beta", "gamma"}));
    QCOMPARE(entries(http), QStringList{QStringLiteral("web")});
    QVERIFY(direct->isEnabled());
    QVERIFY(http->isEnabled());
    QVERIFY(entries(local).isEmpty());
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    entry->trigger();
    auto* again = new LocalSh;
    addShortcut(*view, again, QStringLiteral("Main"));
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
        box->findChild<QPushButton*>(QStringLiteral("btnCopy"))->click();
        return int(QDialog::Accepted);
    });
    click(*view, QStringLiteral("btnAbout"));
    QCOMPARE(caption, QStringLiteral("Corvane Desktop Client"));
    const QRegularExpression form(QStringLiteral("^Version (\\S+) \\(Interface:107\\)\\nBuild (\\S+) - "
                                                 "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\n.+$"));
    const QRegularExpressionMatch match = form.match(version);
    QVERIFY2(match.hasMatch(), qPrintable(version));
    QCOMPARE(match.captured(1), Monitor::versionText());
    QCOMPARE(match.captured(2), Monitor::buildText());
    QCOMPARE(QGuiApplication::clipboard()->text(), caption + QLatin1Char('\n') + version);
}

void TestMonitorWindow::settingsToggle()
{
    AppSettings* store = AppSettings::instance();
    store->writeValue(settingsKeys::ignoreSettings, true);
    {
        const auto view = makeView();
        auto* check = view->findChild<QCheckBox*>(QStringLiteral("check_ignoreSettings"));
        QVERIFY(check->isChecked());
        QVERIFY(store->ignoreSettings());
        check->click();
        QVERIFY(!store->ignoreSettings());
        QCOMPARE(store->readValue(settingsKeys::ignoreSettings, true).toBool(), false);
        check->click();
        QVERIFY(store->ignoreSettings());
        QCOMPARE(store->readValue(settingsKeys::ignoreSettings, false, nullptr, true).toBool(), true);
    }
    store->setIgnoreSettings(false);
}

void TestMonitorWindow::optionFieldsSaveOnlyChanges()
{
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    const auto view = makeView();
    QCOMPARE(view->getPathToImages(), QStringLiteral("../pics/"));
    QVERIFY(!QFile::exists(path));
    view->findChild<QLineEdit*>(QStringLiteral("txtPathImages"))->setText(QStringLiteral("/srv/pics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<Parameter name=\"userImagePath\" value=\"/srv/pics\"/>"));
}

QTEST_MAIN(TestMonitorWindow)
#include "tst_monitorview.moc"
