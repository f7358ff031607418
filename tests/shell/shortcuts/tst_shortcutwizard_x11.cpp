// A terminal shortcut made as a new user would, with real keys and clicks on
// a real X server: from the Shortcuts tab through the wizard, with a
// connection string added in the editor, then started against the stand-in
// terminal program.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWizard>

#include "core/settings/AppSettings.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/AddShortCutDlg.h"
#include "shell/shortcuts/Shortcut.h"
#include "shell/shortcuts/ShortcutConfig.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "shell/shortcuts/Term.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/TerminalPort.h"
#include "tests/support/TerminalStandIn.h"
#include "tests/support/WindowChild.h"
#include "tests/support/XInput.h"

namespace {
constexpr int patience = 60000;
// The server's address: the start probes its SSH port (22), which the test
// takes there, apart from every other test's.
const QString server = QStringLiteral("127.0.0.5");

QPoint middle(const QWidget* widget)
{
    return widget->rect().center();
}

bool clickOn(QWidget* widget)
{
    return widget && widget->isVisible() && XInput::click(widget, middle(widget));
}

// A click that opens a modal dialog: xdotool runs on its own, so the dialog's
// loop runs inside the wait for its step, not inside the wait for xdotool.
bool clickOpening(QWidget* button)
{
    const QPoint global = button->mapToGlobal(middle(button));
    return button->isVisible()
           && QProcess::startDetached(QStringLiteral("xdotool"),
                                      {QStringLiteral("mousemove"), QString::number(global.x()),
                                       QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool typeInto(QWidget* field, const QString& text)
{
    return clickOn(field) && XInput::type(text);
}
} // namespace

class TestShortcutWizardX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void terminalShortcutWithRule();
    void connectionTypeByArrowKeys_data();
    void connectionTypeByArrowKeys();

private:
    // Runs the step once the modal dialog of that object or class name is
    // open and shown (its modal loop runs inside the click that opens it);
    // the step's outcome lands in m_Steps under the name.
    void whenOpen(const QString& name, std::function<bool(QWidget*)> step);
    bool fillWizard(QWidget* wizard);
    bool addRule(QWidget* list);
    bool fillRule(QWidget* edit);
    // The monitor window, shown and active; none when it could not be.
    static std::unique_ptr<MonitorView> showMonitor();

    QTemporaryDir m_Home;
    QHash<QString, bool> m_Steps;
};

void TestShortcutWizardX11::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestShortcutWizardX11::whenOpen(const QString& name, std::function<bool(QWidget*)> step)
{
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, name, step] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || (dialog->objectName() != name && !dialog->inherits(qPrintable(name))) || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        const bool done = QTest::qWaitForWindowExposed(dialog) && XInput::activate(dialog) && step(dialog);
        m_Steps[name] = done;
        // A step that could not be made closes its dialog, so the test ends instead of waiting.
        if (!done) {
            qWarning("%s: a step failed", qPrintable(name));
            qobject_cast<QDialog*>(dialog)->reject();
        }
    });
    poll->start(50);
}

bool TestShortcutWizardX11::fillWizard(QWidget* wizard)
{
    auto* next = windowChild<QPushButton>(wizard, "btnNext");
    if (!typeInto(windowChild<QLineEdit>(wizard, "txtName"), QStringLiteral("Sales"))
        || !windowChild<QRadioButton>(wizard, "rbZRE")->isChecked() || !clickOn(next))
        return false;
    // The terminal's mode: SSH, then the rules.
    auto* ssh = windowChild<QRadioButton>(wizard, "rbSSH");
    if (!XInput::click(ssh, QPoint(8, ssh->height() / 2)) || !ssh->isChecked())
        return false;
    whenOpen(QStringLiteral("CSmanagement"), [this](QWidget* list) { return addRule(list); });
    if (!clickOpening(windowChild<QPushButton>(wizard, "btnCS"))
        || !QTest::qWaitFor([this] { return m_Steps.contains("CSmanagement"); }, 60000))
        return false;
    if (!XInput::activate(wizard) || !clickOn(next))
        return false;
    if (!typeInto(windowChild<QLineEdit>(wizard, "txtDirectHost"), server)
        || !typeInto(windowChild<QLineEdit>(wizard, "txtDirectName"), QStringLiteral("anna"))
        || !typeInto(windowChild<QLineEdit>(wizard, "txtDirectCommand"), QStringLiteral("run orders"))
        || !clickOn(next))
        return false;
    return clickOn(windowChild<QPushButton>(wizard, "btnFinish"));
}

bool TestShortcutWizardX11::addRule(QWidget* list)
{
    whenOpen(QStringLiteral("CSMgtEditTemplate"), [this](QWidget* edit) { return fillRule(edit); });
    if (!clickOpening(windowChild<QPushButton>(list, "btnAdd"))
        || !QTest::qWaitFor([this] { return m_Steps.contains("CSMgtEditTemplate"); }, 60000))
        return false;
    return XInput::activate(list) && clickOn(windowChild<QPushButton>(list, "btnOk"));
}

bool TestShortcutWizardX11::fillRule(QWidget* edit)
{
    // From the expected text, Tab goes to the action; five steps down is "Return a defined string".
    auto* action = windowChild<QComboBox>(edit, "cbAction");
    auto* field = windowChild<QLineEdit>(edit, "editField1");
    return typeInto(windowChild<QLineEdit>(edit, "editString"), QStringLiteral("Menu:")) && XInput::keys({"Tab"})
           && action->hasFocus() && XInput::keys({"Down", "Down", "Down", "Down", "Down"})
           && action->currentIndex() == 5 && field->isVisible() && typeInto(field, QStringLiteral("3"))
           && clickOn(windowChild<QPushButton>(edit, "btnOk"));
}

std::unique_ptr<MonitorView> TestShortcutWizardX11::showMonitor()
{
    AppSettings::instance()->clear();
    MonitorArgs args;
    args.port = freePorts(1);
    args.admin = true;
    auto view = std::make_unique<MonitorView>(nullptr, QString(), args);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()) || !XInput::activate(view.get()))
        return nullptr;
    return view;
}

void TestShortcutWizardX11::terminalShortcutWithRule()
{
    KESTREL_NEEDS_ROOT("to take port 22, which the terminal probes for SSH");
    const TemporaryEtc etc;
    const std::unique_ptr<MonitorView> monitor = showMonitor();
    QVERIFY(monitor);
    MonitorView& view = *monitor;

    whenOpen(QStringLiteral("ShortcutTemplate"), [this](QWidget* wizard) { return fillWizard(wizard); });
    QVERIFY(clickOpening(windowChild<QPushButton>(&view, "btnAddShortcut")));
    QVERIFY(QTest::qWaitFor([this] { return m_Steps.contains("ShortcutTemplate"); }, 60000));
    QVERIFY(m_Steps.value("CSMgtEditTemplate"));
    QVERIFY(m_Steps.value("CSmanagement"));
    QVERIFY(m_Steps.value("ShortcutTemplate"));

    auto* list = windowChild<QTreeWidget>(&view, "lvShortcuts");
    QTRY_COMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Sales"));

    // Stored exactly: read back from config.xml as the next start reads it.
    const QString path = etc.filePath(QStringLiteral("config.xml"));
    const QByteArray saved = readAll(path);
    const ShortcutConfig reread;
    const Shortcut* sales = reread.find(QStringLiteral("Sales"));
    QVERIFY(sales);
    const Shortcut::Parameters expected = {
        {"command", "run orders"},
        {"connecType", "direct"},
        {"host", server}, // as typed, the test's address
        {"icon", ""},
        {"isVisible", "0"},
        {"keepPassword", "1"},
        {"local", "0"},
        {"name", "Sales"},
        {"passNeeded", "1"},
        {"port", ""},
        {"portfwd", ""},
        {"portfwdcmd", ""},
        {"termType", "2"},
        {"type", "SSH"},
        {"user", "anna"},
    };
    QCOMPARE(sales->parameters(), expected);
    ConnectionStrings rules;
    addDefaultConnectionStrings(rules);
    rules.append({QStringLiteral("Menu:"), ConnectionString::ReturnString, {"3", "", ""}, false});
    QCOMPARE(sales->connectionStrings(), rules);
    QVERIFY(!saved.contains("password=\""));
    QVERIFY(AppSettings::instance()->subkeyList(QStringLiteral("/Shortcuts")).isEmpty());

    // Saved again, the file is the same to the byte.
    QVERIFY(view.registry()->saveShortcuts());
    QCOMPARE(readAll(path), saved);

    // Started from the list, the terminal program is handed what the shortcut
    // says, and the rules answer what it prints: the password typed into the
    // prompt, the command after the login, and the rule added in the editor.
    TerminalPort sshPort;
    if (!sshPort.listenOn(QHostAddress(server), 22))
        QSKIP("port 22 of the test's address cannot be taken here");
    TerminalStandIn standIn;
    standIn.setScript({QStringLiteral("handle"), TerminalStandIn::print(QStringLiteral("Password:")),
                       TerminalStandIn::print(QStringLiteral("Last login: today\n")),
                       TerminalStandIn::print(QStringLiteral("Menu:"))});
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    QVERIFY(XInput::activate(&view));
    whenOpen(QStringLiteral("QInputDialog"), [](QWidget* prompt) {
        return prompt->windowTitle() == QStringLiteral("Connection on %1 using SSH").arg(server)
               && XInput::type(QStringLiteral("pw")) && XInput::keys({"Return"});
    });
    QVERIFY(clickOpening(windowChild<QPushButton>(&view, "btnStart")));
    QVERIFY(QTest::qWaitFor([this] { return m_Steps.contains("QInputDialog"); }, patience));
    QVERIFY(m_Steps.value("QInputDialog"));
    QTRY_COMPARE_WITH_TIMEOUT(standIn.runs(), 1, patience);
    QTRY_VERIFY_WITH_TIMEOUT(!standIn.arguments(1).isEmpty(), patience);
    QCOMPARE(standIn.arguments(1),
             QStringList({"-P", "SSH", "-H", server, "-u", "anna", "-t", "2", "-c", "run orders", "-m"}));
    QTRY_COMPARE_WITH_TIMEOUT(standIn.texts(1), QStringList({"pw\r", "run orders\r", "3\r"}), patience);
    QCOMPARE(view.terminalCount(), 1);
    QCOMPARE(view.terminals().constFirst()->processId(), standIn.pid(1));
}

void TestShortcutWizardX11::connectionTypeByArrowKeys_data()
{
    // How the wizard is opened, the choice an earlier run of it left with
    // the focus (none: the first run), the arrow keys pressed once Tab has
    // entered "Connection Type", the choice made, and the page Next shows.
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("page");
    QTest::newRow("new") << "btnAddShortcut"
                         << "" << QStringList{"Down"} << "rbHTTP" << int(AddShortCutDlg::HttpModePage);
    QTest::newRow("new after a run that left another choice")
        << "btnAddShortcut"
        << "rbLocal" << QStringList{"Down"} << "rbHTTP" << int(AddShortCutDlg::HttpModePage);
    QTest::newRow("editing an HTTP shortcut")
        << "btnEditShortcut"
        << "" << QStringList{"Up"} << "rbZRE" << int(AddShortCutDlg::DirectModePage);
    QTest::newRow("editing after a run that left another choice")
        << "btnEditShortcut"
        << "rbZRE" << QStringList{"Down"} << "rbLocal" << int(AddShortCutDlg::LocalPage);
}

void TestShortcutWizardX11::connectionTypeByArrowKeys()
{
    // With keys only: Tab enters the group on the choice the wizard shows,
    // and the arrow keys change the choice, which Next follows.
    QFETCH(QString, opening);
    QFETCH(QString, earlier);
    QFETCH(QStringList, keys);
    QFETCH(QString, chosen);
    QFETCH(int, page);
    const TemporaryEtc etc;
    const std::unique_ptr<MonitorView> monitor = showMonitor();
    QVERIFY(monitor);
    MonitorView& view = *monitor;
    Shortcut* web = Shortcut::create(QStringLiteral("http"));
    web->setParameters({{"name", "web"}, {"connecType", "http"}, {"host", "h"}, {"port", "80"}, {"application", "a"}});
    view.registry()->addShortcut(web);
    auto* list = windowChild<QTreeWidget>(&view, "lvShortcuts");
    view.registry()->fillShortcutList(list, nullptr);
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    // A name typed into the field that has the focus, then Tab into the
    // group: the button it stops on.
    const auto tabIntoGroup = [](QWidget* wizard) -> QAbstractButton* {
        auto* group = windowChild<QWidget>(wizard, "bgType");
        if (!windowChild<QLineEdit>(wizard, "txtName")->hasFocus() || !XInput::type(QStringLiteral("Keys")))
            return nullptr;
        for (int tab = 0; tab < 6; ++tab) {
            if (QApplication::focusWidget() && group->isAncestorOf(QApplication::focusWidget()))
                return qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            XInput::keys({"Tab"});
        }
        return nullptr;
    };
    const auto runWizard = [&](const QString& button, std::function<bool(QWidget*)> step) {
        m_Steps.clear();
        whenOpen(QStringLiteral("ShortcutTemplate"), step);
        return XInput::activate(&view) && clickOpening(windowChild<QPushButton>(&view, qPrintable(button)))
               && QTest::qWaitFor([this] { return m_Steps.contains("ShortcutTemplate"); }, patience)
               && m_Steps.value("ShortcutTemplate");
    };
    if (!earlier.isEmpty()) {
        QVERIFY(runWizard(QStringLiteral("btnAddShortcut"), [&](QWidget* wizard) {
            QAbstractButton* focused = tabIntoGroup(wizard);
            for (const char* key : {"Down", "Down", "Up", "Up"}) {
                if (!focused || focused->objectName() == earlier)
                    break;
                XInput::keys({QString::fromLatin1(key)});
                focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            }
            return focused && focused->objectName() == earlier && XInput::keys({"Escape"});
        }));
    }
    QString stop;
    bool keptChoice = false;
    int shown = -1;
    const bool ran = runWizard(opening, [&](QWidget* wizard) {
        QAbstractButton* focused = tabIntoGroup(wizard);
        stop = focused ? focused->objectName() : QString();
        keptChoice = focused && focused->isChecked();
        auto* button = windowChild<QRadioButton>(wizard, qPrintable(chosen));
        if (!XInput::keys(keys) || !button->isChecked() || !button->hasFocus() || !XInput::keys({"Return"}))
            return false;
        shown = qobject_cast<QWizard*>(wizard)->currentId();
        return XInput::keys({"Escape"});
    });
    QVERIFY2(keptChoice, qPrintable(QStringLiteral("Tab stopped on %1, which is not the choice").arg(stop)));
    QVERIFY(ran);
    QCOMPARE(shown, page);
}

QTEST_MAIN(TestShortcutWizardX11)
#include "tst_shortcutwizard_x11.moc"
