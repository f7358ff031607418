/*
 * Tests the shortcut wizard, AddShortCutDlg, as it runs inside a MonitorView. Most tests call
 * run(), which gives the ScriptedPrompter a callback and then runs the wizard. The callback works
 * the modal dialog through its widgets and returns the result code. Message boxes the wizard shows
 * are recorded by the prompter and read back with lastBox(). Each test gets a fresh prompter, a
 * fresh temporary etc directory and cleared AppSettings from init(), and cleanup() drops the view
 * first. The tests cover widget texts, page order, input checks, the parameters written,
 * connection-string rules, and what happens with read-only or unparsable config.xml files.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWizard>

#include "core/settings/AppSettings.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/AddShortCutDlg.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/ShortcutConfig.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/ShortcutWizardDriver.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/WindowChild.h"

namespace {
// qobject_cast yields null for anything that is not a QWizard, and the callers dereference the
// result at once, so they must only pass the wizard dialog itself.
QWizard* asWizard(QDialog* dialog)
{
    return qobject_cast<QWizard*>(dialog);
}

// Clicks the Next button as a user would rather than calling QWizard::next(), so whatever is wired
// to that click runs; when a page refuses its input, currentId() stays on that page.
void next(QDialog* wizard)
{
    asWizard(wizard)->button(QWizard::NextButton)->click();
}

// A shared terminal shortcut of config.xml with rules of its own.
const QByteArray sharedTerminal = "<tvl>\n <Applications>\n  <Application name=\"Shared\" connecType=\"direct\" "
                                  "host=\"srv\" user=\"anna\" type=\"SSH\" termType=\"4\">\n   <ConnectionStrings>\n"
                                  "    <ConnectionString expected=\"login:\" action=\"7\" once=\"1\" position=\"0\"/>\n"
                                  "    <ConnectionString expected=\"$\" action=\"4\" once=\"0\" position=\"1\"/>\n"
                                  "   </ConnectionStrings>\n  </Application>\n </Applications>\n</tvl>\n";
} // namespace

// A QtTest object: each private slot is one test, init() and cleanup() run around every test, and
// each *_data slot supplies the rows for the slot of the same name.
class TestShortcutWizard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any view exists, so every per-user settings file lands under the temporary
    // home.
    void initTestCase();
    void init();
    void cleanup();
    void form_data();
    void form();
    void pageTitles();
    void newTerminalDefaults();
    void backFollowsHistory();
    void telnetDisablesPortForwarding();
    void applicationServerPort_data();
    void applicationServerPort();
    void directModeChecks_data();
    void directModeChecks();
    void emptyNameRefused();
    void secureRoundTrips();
    void webServerParameters();
    void localParametersAndOtherKindsKept();
    void browseExecutable();
    void readOnlyConfigCopy();
    void readOnlyConfigCopyRefused();
    void unparsableConfigOnlyPerUser();
    void rulesEditorWorksOnACopy();
    void addedRuleFinished();
    void cancelledRerunKeepsRules();
    void otherKindMadeTerminalGetsDefaultRules_data();
    void otherKindMadeTerminalGetsDefaultRules();

private:
    // Builds the view on demand; tests that only inspect widgets call it directly, while run()
    // calls it when no view exists yet.
    void makeView();
    AddShortCutDlg* wizard() const { return m_View->findChild<AddShortCutDlg*>(); }
    // Runs the wizard on the shortcut (none: a new one) with the action while it is open.
    int run(Shortcut* shortcut, std::function<int(QDialog*)> whileOpen);
    // The box the wizard showed last: caption, text and buttons.
    QStringList lastBox() const;

    // Lives as long as the test object, so the XDG_CONFIG_HOME directory set once in
    // initTestCase() stays valid for every test.
    QTemporaryDir m_Home;
    // Replaced in init() so the scripted callbacks, queued answers and recorded boxes of one test
    // never reach the next.
    std::unique_ptr<ScriptedPrompter> m_Prompter;
    // Holds the config.xml files that the tests write, so each test starts with its own directory.
    std::unique_ptr<TemporaryEtc> m_Etc;
    // Created lazily, by makeView() or run(); the wizard is found as a child of this view.
    std::unique_ptr<MonitorView> m_View;
};

void TestShortcutWizard::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestShortcutWizard::init()
{
    // Set up before any view is made, so the view built later in the test uses this prompter's
    // scripts.
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Etc = std::make_unique<TemporaryEtc>();
    // Clearing the settings makes per-user shortcuts start empty; unparsableConfigOnlyPerUser
    // relies on this when it expects exactly one key under /Shortcuts.
    AppSettings::instance()->clear();
    AppSettings::instance()->setIgnoreSettings(false);
}

void TestShortcutWizard::cleanup()
{
    // The view goes first, while the temporary etc directory and the prompter built before it
    // still exist.
    m_View.reset();
    m_Etc.reset();
    m_Prompter.reset();
}

void TestShortcutWizard::makeView()
{
    MonitorArgs args;
    // A port reported free at this moment, so the view does not clash with another process
    // listening on it.
    args.port = freePorts(1);
    args.admin = true;
    m_View = std::make_unique<MonitorView>(nullptr, QString(), args);
}

int TestShortcutWizard::run(Shortcut* shortcut, std::function<int(QDialog*)> whileOpen)
{
    // Tests that prepare config.xml call makeView() themselves after writing the file; the others
    // get a view here.
    if (!m_View)
        makeView();
    // The callback fires when the wizard becomes modal. Its return value closes the wizard, and
    // wizard()->run() passes that value back to the test.
    m_Prompter->onDialog(std::move(whileOpen));
    // A null shortcut makes a new one. A shortcut from the registry is edited, or copied first
    // when its config file cannot be written.
    return wizard()->run(shortcut);
}

QStringList TestShortcutWizard::lastBox() const
{
    // Returns an empty list when no box was shown, so a QCOMPARE against an expected box fails
    // cleanly instead of reading last() of an empty list.
    if (m_Prompter->asked().isEmpty())
        return {};
    const AskedBox& box = m_Prompter->asked().last();
    // For example, a refused port gives {"Add New Shortcut", "Please enter the port.", "Ok"}.
    return QStringList({box.caption, box.text}) + box.buttons;
}

void TestShortcutWizard::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Each widget's object name paired with its expected title or text; the group boxes with empty
    // titles are expected to have none.
    const QList<QPair<const char*, const char*>> widgets = {
        {"gbShortcutInfo", ""},
        {"lblIcon", "Icon file name:"},
        {"btnBrowse", "Browse..."},
        {"lblName", "Shortcut name:"},
        {"cbLocal", "Local Shortcut"},
        {"bgType", "Connection Type"},
        {"rbZRE", "Directly to the ZRE"},
        {"rbHTTP", "By HTTP"},
        {"rbLocal", "Executing VM on local computer"},
        {"gbLocalInfo", ""},
        {"lblExec", "<u>Command Line:</u>"},
        {"btnBrowseExec", "Browse..."},
        {"lblWDirectory", "<u>Working Directory:</u>"},
        {"btnBrowseWDirectory", "Browse..."},
        {"lblParam", "<u>Parameters:</u>"},
        {"bgHttpMode", "Connection Mode"},
        {"rbAS", "Connects directly to Corvane Application Server"},
        {"rbWebServ", "Connects through a web server"},
        {"gbHttpDirect", "Connection to a web server"},
        {"lblUrl", "URL:"},
        {"cbHTTPKeepPassword", "Keep my password"},
        {"bgProxyConfig", "Proxy Configuration"},
        {"rbProxyAuto", "auto-detection"},
        {"rbProxyNone", "none"},
        {"rbPrxyFixed", "fixed URL address:"},
        {"buttonGroup5", "Connection to Corvane Application Server"},
        {"lblASHost", "Host:"},
        {"lblASPort", "Port:"},
        {"lblASApplication", "Application Name:"},
        {"cbSecure", "Secure connection (HTTPS)"},
        {"cbPYXKeepPassword", "Keep my password"},
        {"bgPortForward", "Port Forwarding"},
        {"rbPFFixed", "Fixed port"},
        {"rbPFAutomatic", "Automatic (specify the command)"},
        {"rbPFDisabled", "Disabled"},
        {"gbMoreInfo", "More Information"},
        {"btnCS", "Manage Connection Strings"},
        {"cbSpecific", "Specific port:"},
        {"groupBox6", "Protocol"},
        {"bgDirectMode", ""},
        {"rbTELNET", "TELNET"},
        {"rbRLOGIN", "RLOGIN"},
        {"rbSSH2", "SSH2"},
        {"rbSSH", "SSH"},
        {"textLabel1", "Terminal type:"},
        // The choice is kept, but the terminal does not pass it on.
        {"lblTermTypeNote", "Kept with the shortcut only: the terminal always tells the server \"dumb\"."},
        {"gbDirectInfos", "Direct Connections"},
        {"lblDirectHost", "Host:"},
        {"lblDirectName", "User Name:"},
        {"lblDirectCmdLine", "Command Line:"},
        {"cbDirectShowTerminal", "Show Terminal utility"},
        {"cbDirectNeedPassword", "This connection needs a password"},
        {"cbDirectKeepPassword", "Keep my password"},
    };
    // Each row is named after its widget, so a failure names the widget that is missing or has the
    // wrong text.
    for (const auto& [name, text] : widgets)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
}

void TestShortcutWizard::form()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    makeView();
    QCOMPARE(wizard()->objectName(), QStringLiteral("ShortcutTemplate"));
    QCOMPARE(wizard()->windowTitle(), QStringLiteral("Create Shortcut"));
    QWidget* found = windowChild<QWidget>(wizard(), name);
    QVERIFY(found);
    // Group boxes are compared by title, labels by text, and anything else is taken as a button
    // and compared by its text.
    if (auto* box = qobject_cast<QGroupBox*>(found))
        QCOMPARE(box->title(), text);
    else if (auto* label = qobject_cast<QLabel*>(found))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QAbstractButton*>(found)->text(), text);
    // Line edits have no text to compare, so here the test only checks that they exist. The field
    // name is the failure message.
    for (const char* field :
         {"txtIcon", "txtName", "txtExec", "txtWDirectory", "txtParam", "txtUrl", "txtProxyFixedUrl", "txtASHost",
          "txtASPort", "txtASApplication", "txtPFFixed", "txtPFAutomatic", "txtSpecificPort", "txtDirectHost",
          "txtDirectName", "txtDirectCommand"})
        QVERIFY2(wizard()->findChild<QLineEdit*>(QString::fromLatin1(field)), field);
    QStringList types;
    const auto* combo = windowChild<QComboBox>(wizard(), "cbTermType");
    for (int index = 0; index < combo->count(); ++index)
        types.append(combo->itemText(index));
    // The order matters because the stored termType is the item index. A new shortcut shows "XTerm
    // R6" (index 2) and stores "2", and a config value of 4 shows "VT100+".
    QCOMPARE(types, QStringList({"ESC[~n", "Linux", "XTerm R6", "VT400", "VT100+", "SCO"}));
}

void TestShortcutWizard::pageTitles()
{
    makeView();
    // One title per page id, from 0 to 7; the last page has no title.
    const QStringList titles = {"Connection Type",
                                "Local connection: Information",
                                "Connection by HTTP: Mode",
                                "Connection by HTTP - Direct : Information",
                                "Connection by HTTP - pyx: information",
                                "Direct connection: Mode",
                                "Direct connection: Information",
                                ""};
    // Page count equal to the titles, so an added or dropped page fails here before the loop
    // indexes past either list.
    QCOMPARE(wizard()->pageIds().size(), titles.size());
    for (int id = 0; id < titles.size(); ++id) {
        QWizardPage* page = wizard()->page(id);
        // Page ids start at 0 while object names start at page_1, so id 0 is page_1 with the
        // layout page_1Layout.
        QCOMPARE(page->objectName(), QStringLiteral("page_%1").arg(id + 1));
        QCOMPARE(page->title(), titles.at(id));
        QCOMPARE(page->layout()->objectName(), QStringLiteral("page_%1Layout").arg(id + 1));
    }
    QVERIFY(!wizard()->testOption(QWizard::HaveHelpButton));
}

// A new shortcut finished with only a name, on the rbZRE route, becomes a DirectSh with these
// defaults and the default rules.
void TestShortcutWizard::newTerminalDefaults()
{
    QString done;
    QString termType;
    bool finishEarly = true;
    const int result = run(nullptr, [&](QDialog* dialog) {
        auto* wizard = asWizard(dialog);
        // Read on the first page: Finish must be hidden and a next page must exist, or the wizard
        // would let the user finish before choosing anything.
        finishEarly = wizard->button(QWizard::FinishButton)->isVisible() || wizard->nextId() == -1;
        termType = windowChild<QComboBox>(dialog, "cbTermType")->currentText();
        done = windowChild<QLabel>(dialog, "lblDone")->text();
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("Terminal"), QStringLiteral("rbZRE"));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!finishEarly);
    QCOMPARE(termType, QStringLiteral("XTerm R6"));
    QCOMPARE(done, QStringLiteral("<font size=\"+1\">Press Finish to create your shortcut.</font>"));
    Shortcut* made = wizard()->shortcut();
    QVERIFY(dynamic_cast<DirectSh*>(made));
    const Shortcut::Parameters expected = {
        {"command", ""},       {"connecType", "direct"}, {"host", ""},         {"icon", ""},        {"isVisible", "0"},
        {"keepPassword", "1"}, {"local", "0"},           {"name", "Terminal"}, {"passNeeded", "1"}, {"port", ""},
        {"portfwd", ""},       {"portfwdcmd", ""},       {"termType", "2"},    {"type", "RLOGIN"},  {"user", ""},
    };
    QCOMPARE(made->parameters(), expected);
    // The test keeps "port" unset (null) apart from "portfwd", which is set but empty; both
    // compare equal to "" in the map above.
    QVERIFY(made->parameter(QStringLiteral("port")).isNull());
    QVERIFY(!made->parameter(QStringLiteral("portfwd")).isNull());
    ConnectionStrings defaults;
    addDefaultConnectionStrings(defaults);
    QCOMPARE(made->connectionStrings(), defaults);
    // Nothing here registers the new shortcut, so the test deletes it.
    delete made;
}

// Back retraces the pages actually visited, not the page ids in order. From DirectInfoPage it goes
// to DirectModePage and then to ConnectionTypePage. After switching to HTTP, back from
// HttpModePage returns to ConnectionTypePage as well.
void TestShortcutWizard::backFollowsHistory()
{
    QList<int> pages;
    run(nullptr, [&](QDialog* dialog) {
        auto* wizard = asWizard(dialog);
        windowChild<QLineEdit>(dialog, "txtName")->setText(QStringLiteral("T"));
        // With only a name set, Next leads to DirectModePage, so a new shortcut starts on the
        // direct route.
        next(dialog);
        pages.append(wizard->currentId());
        next(dialog);
        pages.append(wizard->currentId());
        wizard->back();
        pages.append(wizard->currentId());
        wizard->back();
        pages.append(wizard->currentId());
        // Another kind, another road.
        windowChild<QRadioButton>(dialog, "rbHTTP")->setChecked(true);
        next(dialog);
        pages.append(wizard->currentId());
        wizard->back();
        pages.append(wizard->currentId());
        return int(QDialog::Rejected);
    });
    QCOMPARE(pages, QList<int>({AddShortCutDlg::DirectModePage, AddShortCutDlg::DirectInfoPage,
                                AddShortCutDlg::DirectModePage, AddShortCutDlg::ConnectionTypePage,
                                AddShortCutDlg::HttpModePage, AddShortCutDlg::ConnectionTypePage}));
    // A rejected run leaves the wizard without a shortcut.
    QVERIFY(!wizard()->shortcut());
}

void TestShortcutWizard::telnetDisablesPortForwarding()
{
    bool offered = false;
    bool disabled = false;
    // Starts as a non-empty marker so an empty result proves the callback ran and the field was
    // actually cleared.
    QString fixed = QStringLiteral("unset");
    run(nullptr, [&](QDialog* dialog) {
        // SSH first, with a fixed forward port typed in, so the TELNET click below has an enabled
        // group and a value to undo.
        windowChild<QRadioButton>(dialog, "rbSSH")->click();
        windowChild<QRadioButton>(dialog, "rbPFFixed")->click();
        windowChild<QLineEdit>(dialog, "txtPFFixed")->setText(QStringLiteral("5022"));
        offered = windowChild<QGroupBox>(dialog, "bgPortForward")->isEnabled();
        windowChild<QRadioButton>(dialog, "rbTELNET")->click();
        // After TELNET, three things must hold together: the whole group is disabled, Disabled is
        // selected, and the fixed-port field is off.
        disabled = !windowChild<QGroupBox>(dialog, "bgPortForward")->isEnabled()
                   && windowChild<QRadioButton>(dialog, "rbPFDisabled")->isChecked()
                   && !windowChild<QLineEdit>(dialog, "txtPFFixed")->isEnabled();
        fixed = windowChild<QLineEdit>(dialog, "txtPFFixed")->text();
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("T"), QStringLiteral("rbZRE"));
    });
    QVERIFY(offered);
    QVERIFY(disabled);
    QCOMPARE(fixed, QString());
    QCOMPARE(wizard()->shortcut()->parameter(QStringLiteral("type")), QStringLiteral("TELNET"));
    // The cleared field reaches the shortcut as an empty portfwd, not as 5022.
    QCOMPARE(wizard()->shortcut()->parameter(QStringLiteral("portfwd")), QString());
    delete wizard()->shortcut();
}

void TestShortcutWizard::applicationServerPort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("passes");
    // 65535 is the highest port that passes; 70000, 0, text and an empty field are refused alike.
    QTest::newRow("40000") << "40000" << true;
    QTest::newRow("65535") << "65535" << true;
    QTest::newRow("70000") << "70000" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("empty") << "" << false;
}

void TestShortcutWizard::applicationServerPort()
{
    QFETCH(QString, port);
    QFETCH(bool, passes);
    int page = -1;
    QString selected;
    run(nullptr, [&](QDialog* dialog) {
        windowChild<QLineEdit>(dialog, "txtName")->setText(QStringLiteral("AS"));
        windowChild<QRadioButton>(dialog, "rbHTTP")->setChecked(true);
        // Two Nexts: ConnectionTypePage to HttpModePage, then on with the default mode to
        // ApplicationServerPage, the page the port fields are on.
        next(dialog);
        next(dialog);
        windowChild<QLineEdit>(dialog, "txtASHost")->setText(QStringLiteral("srv"));
        windowChild<QLineEdit>(dialog, "txtASPort")->setText(port);
        windowChild<QLineEdit>(dialog, "txtASApplication")->setText(QStringLiteral("orders"));
        next(dialog);
        page = asWizard(dialog)->currentId();
        // Read after the refused Next. The rejected port is left selected so the user can type
        // over it; for the empty row both sides are empty.
        selected = windowChild<QLineEdit>(dialog, "txtASPort")->selectedText();
        return int(QDialog::Rejected);
    });
    if (passes) {
        QCOMPARE(page, int(AddShortCutDlg::DonePage));
        QVERIFY(m_Prompter->asked().isEmpty());
    } else {
        // A refused port keeps the wizard on ApplicationServerPage and shows a warning box with a
        // single Ok.
        QCOMPARE(page, int(AddShortCutDlg::ApplicationServerPage));
        QCOMPARE(lastBox(), QStringList({"Add New Shortcut", "Please enter the port.", "Ok"}));
        QCOMPARE(m_Prompter->asked().last().icon, Prompter::Warning);
        QCOMPARE(selected, port);
    }
}

void TestShortcutWizard::directModeChecks_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Fixed forward ports 0 and 65535 pass while an empty field and 65536 are refused. A specific
    // port of 0 is refused, unlike the fixed forward port, and the automatic option only needs a
    // non-empty command.
    QTest::newRow("fixed 0") << "rbPFFixed"
                             << "txtPFFixed"
                             << "0" << QString();
    QTest::newRow("fixed 65535") << "rbPFFixed"
                                 << "txtPFFixed"
                                 << "65535" << QString();
    QTest::newRow("fixed empty") << "rbPFFixed"
                                 << "txtPFFixed"
                                 << ""
                                 << "Please enter the wanted forwarded port.";
    QTest::newRow("fixed 65536") << "rbPFFixed"
                                 << "txtPFFixed"
                                 << "65536"
                                 << "Please enter the wanted forwarded port.";
    QTest::newRow("automatic") << "rbPFAutomatic"
                               << "txtPFAutomatic"
                               << "echo 5000" << QString();
    QTest::newRow("automatic empty") << "rbPFAutomatic"
                                     << "txtPFAutomatic"
                                     << ""
                                     << "Please enter the command line for port forwarding.";
    QTest::newRow("specific") << "cbSpecific"
                              << "txtSpecificPort"
                              << "2222" << QString();
    QTest::newRow("specific 0") << "cbSpecific"
                                << "txtSpecificPort"
                                << "0"
                                << "Please enter the wanted port.";
}

void TestShortcutWizard::directModeChecks()
{
    QFETCH(QString, option);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    int page = -1;
    run(nullptr, [&](QDialog* dialog) {
        windowChild<QLineEdit>(dialog, "txtName")->setText(QStringLiteral("T"));
        next(dialog);
        windowChild<QRadioButton>(dialog, "rbSSH2")->click();
        // Looked up as QAbstractButton because the option is a radio button in some rows and the
        // cbSpecific check box in others.
        dialog->findChild<QAbstractButton*>(option)->click();
        dialog->findChild<QLineEdit*>(field)->setText(text);
        next(dialog);
        page = asWizard(dialog)->currentId();
        // Only accepted input gets past DirectModePage. One more Next reaches the last page, where
        // Finish saves the shortcut.
        if (page == AddShortCutDlg::DirectInfoPage) {
            next(dialog);
            return ShortcutWizardDriver::clickFinish(asWizard(dialog));
        }
        return int(QDialog::Rejected);
    });
    if (message.isEmpty()) {
        QCOMPARE(page, int(AddShortCutDlg::DirectInfoPage));
        // Each option stores its field under its own key: rbPFFixed under portfwd, rbPFAutomatic
        // under portfwdcmd, and cbSpecific under port. For example, the "specific" row expects
        // port "2222".
        const QString stored = option == QLatin1String("rbPFFixed")       ? QStringLiteral("portfwd")
                               : option == QLatin1String("rbPFAutomatic") ? QStringLiteral("portfwdcmd")
                                                                          : QStringLiteral("port");
        QCOMPARE(wizard()->shortcut()->parameter(stored), text);
        QCOMPARE(wizard()->shortcut()->parameter(QStringLiteral("type")), QStringLiteral("SSH2"));
        delete wizard()->shortcut();
    } else {
        // A refused value keeps the wizard on DirectModePage and shows the row's message.
        QCOMPARE(page, int(AddShortCutDlg::DirectModePage));
        QCOMPARE(lastBox(), QStringList({"Add New Shortcut", message, "Ok"}));
    }
}

void TestShortcutWizard::emptyNameRefused()
{
    int page = -1;
    run(nullptr, [&](QDialog* dialog) {
        // Next with the name field still empty: the wizard stays on the first page and asks for a
        // name.
        next(dialog);
        page = asWizard(dialog)->currentId();
        return int(QDialog::Rejected);
    });
    QCOMPARE(page, int(AddShortCutDlg::ConnectionTypePage));
    QCOMPARE(lastBox(), QStringList({"Add New Shortcut", "Please enter a name for the shortcut.", "Ok"}));
}

void TestShortcutWizard::secureRoundTrips()
{
    // The driver takes the rbHTTP route with the default application-server mode, so isCGI is "0".
    // Port "6394" is expected even though no port was typed.
    run(nullptr, [&](QDialog* dialog) {
        windowChild<QCheckBox>(dialog, "cbSecure")->setChecked(true);
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("Web"), QStringLiteral("rbHTTP"));
    });
    Shortcut* made = wizard()->shortcut();
    QVERIFY(dynamic_cast<HttpSh*>(made));
    QCOMPARE(made->parameter(QStringLiteral("secure")), QStringLiteral("1"));
    QCOMPARE(made->parameter(QStringLiteral("isCGI")), QStringLiteral("0"));
    QCOMPARE(made->parameter(QStringLiteral("port")), QStringLiteral("6394"));
    // Added to the registry, so the test does not delete it, and the second run edits an existing
    // shortcut.
    m_View->registry()->addShortcut(made);

    bool shown = false;
    QString done;
    // Reopening restores the secure box, the HTTP kind and the application-server mode. The last
    // page then speaks of saving changes instead of creating.
    run(made, [&](QDialog* dialog) {
        shown = windowChild<QCheckBox>(dialog, "cbSecure")->isChecked()
                && windowChild<QRadioButton>(dialog, "rbHTTP")->isChecked()
                && windowChild<QRadioButton>(dialog, "rbAS")->isChecked();
        done = windowChild<QLabel>(dialog, "lblDone")->text();
        return int(QDialog::Rejected);
    });
    QVERIFY(shown);
    QCOMPARE(done, QStringLiteral("<font size=\"+1\">Press Finish to save your changes to the shortcut.</font>"));
}

void TestShortcutWizard::webServerParameters()
{
    bool urlOffered = false;
    run(nullptr, [&](QDialog* dialog) {
        windowChild<QLineEdit>(dialog, "txtName")->setText(QStringLiteral("Web"));
        windowChild<QRadioButton>(dialog, "rbHTTP")->setChecked(true);
        next(dialog);
        // rbWebServ takes the web-server page instead of the application-server page, which is why
        // isCGI becomes "1" below.
        windowChild<QRadioButton>(dialog, "rbWebServ")->setChecked(true);
        next(dialog);
        windowChild<QLineEdit>(dialog, "txtUrl")->setText(QStringLiteral("https://apps.example/cgi"));
        windowChild<QRadioButton>(dialog, "rbPrxyFixed")->click();
        // The fixed proxy address is enabled only once rbPrxyFixed is chosen; it is read right
        // after the click.
        urlOffered = windowChild<QLineEdit>(dialog, "txtProxyFixedUrl")->isEnabled();
        windowChild<QLineEdit>(dialog, "txtProxyFixedUrl")->setText(QStringLiteral("proxy:3128"));
        windowChild<QCheckBox>(dialog, "cbHTTPKeepPassword")->setChecked(false);
        next(dialog);
        return ShortcutWizardDriver::clickFinish(asWizard(dialog));
    });
    QVERIFY(urlOffered);
    Shortcut* made = wizard()->shortcut();
    // The fixed proxy is stored as proxyType "2" together with its address. Unticking the
    // keep-password box gives keepPassword "0".
    const Shortcut::Parameters expected = {
        {"application", ""},
        {"connecType", "http"},
        {"host", ""},
        {"icon", ""},
        {"isCGI", "1"},
        {"keepPassword", "0"},
        {"local", "0"},
        {"name", "Web"},
        {"port", ""},
        {"proxyType", "2"},
        {"proxyUrl", "proxy:3128"},
        {"url", "https://apps.example/cgi"},
    };
    QCOMPARE(made->parameters(), expected);
    m_View->registry()->addShortcut(made);

    // Reopened, the proxy is as it was stored; another choice empties its address.
    QString proxyUrl;
    bool emptied = false;
    run(made, [&](QDialog* dialog) {
        proxyUrl = windowChild<QLineEdit>(dialog, "txtProxyFixedUrl")->text();
        // Choosing auto-detection both empties and disables the fixed address, so a later save
        // cannot keep a stale proxy.
        windowChild<QRadioButton>(dialog, "rbProxyAuto")->click();
        emptied = windowChild<QLineEdit>(dialog, "txtProxyFixedUrl")->text().isEmpty()
                  && !windowChild<QLineEdit>(dialog, "txtProxyFixedUrl")->isEnabled();
        return int(QDialog::Rejected);
    });
    QCOMPARE(proxyUrl, QStringLiteral("proxy:3128"));
    QVERIFY(emptied);
}

void TestShortcutWizard::localParametersAndOtherKindsKept()
{
    // A direct shortcut with a key the wizard has no field for ("custom"), used to show what
    // survives a change of kind.
    auto* shortcut = new DirectSh;
    shortcut->setParameters({{"name", "Old"}, {"connecType", "direct"}, {"host", "srv"}, {"custom", "kept"}});
    makeView();
    // Registered before the run, so the wizard edits this object in place.
    m_View->registry()->addShortcut(shortcut);
    run(shortcut, [&](QDialog* dialog) {
        windowChild<QLineEdit>(dialog, "txtName")->setText(QStringLiteral("Local"));
        windowChild<QRadioButton>(dialog, "rbLocal")->setChecked(true);
        next(dialog);
        windowChild<QLineEdit>(dialog, "txtExec")->setText(QStringLiteral("/opt/zre/bin/run"));
        windowChild<QLineEdit>(dialog, "txtWDirectory")->setText(QStringLiteral("/srv/app"));
        windowChild<QLineEdit>(dialog, "txtParam")->setText(QStringLiteral("orders -d"));
        next(dialog);
        return ShortcutWizardDriver::clickFinish(asWizard(dialog));
    });
    // The wizard returns the same object it was given instead of a new one.
    QCOMPARE(wizard()->shortcut(), shortcut);
    // The local kind's keys are written and connecType becomes "local". Keys the wizard does not
    // set for a local shortcut, such as host and custom, keep their old values, and no direct-only
    // keys are added.
    const Shortcut::Parameters expected = {
        {"connecType", "local"}, {"custom", "kept"},     {"exec", "/opt/zre/bin/run"},
        {"host", "srv"},         {"icon", ""},           {"local", "0"},
        {"name", "Local"},       {"param", "orders -d"}, {"workingDir", "/srv/app"},
    };
    QCOMPARE(shortcut->parameters(), expected);
}

void TestShortcutWizard::browseExecutable()
{
    QStringList asked;
    QString chosen;
    run(nullptr, [&](QDialog* dialog) {
        windowChild<QRadioButton>(dialog, "rbLocal")->setChecked(true);
        windowChild<QLineEdit>(dialog, "txtName")->setText(QStringLiteral("L"));
        next(dialog);
        // Replaces the callback while the wizard is still open, so the next modal dialog, the file
        // chooser, is handled by this one.
        m_Prompter->onDialog([&](QDialog* files) {
            auto* chooser = qobject_cast<QFileDialog*>(files);
            asked = QStringList({chooser->windowTitle(), chooser->nameFilters().join(QLatin1Char(';'))});
            // Selecting a file and accepting makes the wizard copy that path into txtExec.
            chooser->selectFile(QStringLiteral("/bin/sh"));
            return int(QDialog::Accepted);
        });
        windowChild<QPushButton>(dialog, "btnBrowseExec")->click();
        chosen = windowChild<QLineEdit>(dialog, "txtExec")->text();
        return int(QDialog::Rejected);
    });
    // The prompter records each modal dialog by name: first the wizard, then the file chooser.
    QCOMPARE(m_Prompter->dialogs(), QStringList({"ShortcutTemplate", "open file dialog"}));
    QCOMPARE(asked, QStringList({"Choose a file", "Executables (*)"}));
    QCOMPARE(chosen, QStringLiteral("/bin/sh"));
}

void TestShortcutWizard::readOnlyConfigCopy()
{
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    writeAll(path, sharedTerminal);
    // No write bit for anyone, so the view treats this config.xml as unwritable.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    makeView();
    Shortcut* shared = m_View->registry()->findShortcut(QStringLiteral("Shared"));
    QVERIFY(shared);
    const ConnectionStrings rules = shared->connectionStrings();
    QCOMPARE(rules.size(), 2);

    // Queued before the run, because the question comes before the wizard opens.
    m_Prompter->answer(QStringLiteral("&Yes"));
    QStringList shownRules;
    QString name;
    bool localForced = false;
    QString termType;
    const int result = run(shared, [&](QDialog* dialog) {
        name = windowChild<QLineEdit>(dialog, "txtName")->text();
        const auto* local = windowChild<QCheckBox>(dialog, "cbLocal");
        // A copy is forced per-user: the local box is checked and cannot be changed.
        localForced = local->isChecked() && !local->isEnabled();
        termType = windowChild<QComboBox>(dialog, "cbTermType")->currentText();
        // The rules editor opened from btnCS lists each rule with its expected text in column 1;
        // cancelling leaves the rules unchanged.
        m_Prompter->onDialog([&](QDialog* list) {
            const auto* view = windowChild<QTreeWidget>(list, "List");
            for (int index = 0; index < view->topLevelItemCount(); ++index)
                shownRules.append(view->topLevelItem(index)->text(1));
            return int(QDialog::Rejected);
        });
        windowChild<QPushButton>(dialog, "btnCS")->click();
        // Walks the remaining pages without changing anything, so the finished copy carries the
        // original's values.
        ShortcutWizardDriver::walkToEnd(asWizard(dialog));
        return ShortcutWizardDriver::clickFinish(asWizard(dialog));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(lastBox(), QStringList({"Edit Shortcut",
                                     "The config file where this shortcut will be saved can't be modified\nCreate "
                                     "a local copy of this shortcut ?",
                                     "&Yes", "&No"}));
    QCOMPARE(m_Prompter->asked().last().icon, Prompter::Warning);
    // The copy gets the next free numbered name: "Shared" becomes "Shared (1)".
    QCOMPARE(name, QStringLiteral("Shared (1)"));
    QVERIFY(localForced);
    QCOMPARE(termType, QStringLiteral("VT100+"));
    QCOMPARE(shownRules, QStringList({"login:", "$"}));
    Shortcut* copy = wizard()->shortcut();
    // A new object is registered under the new name, while the shared one keeps its name and its
    // file stays byte for byte as written.
    QVERIFY(copy != shared);
    QCOMPARE(m_View->registry()->findShortcut(QStringLiteral("Shared (1)")), copy);
    QVERIFY(copy->isPerUser());
    QCOMPARE(copy->connectionStrings(), rules);
    QCOMPARE(copy->parameter(QStringLiteral("host")), QStringLiteral("srv"));
    QCOMPARE(copy->parameter(QStringLiteral("type")), QStringLiteral("SSH"));
    QCOMPARE(shared->name(), QStringLiteral("Shared"));
    QCOMPARE(readAll(path), sharedTerminal);
}

void TestShortcutWizard::readOnlyConfigCopyRefused()
{
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    writeAll(path, sharedTerminal);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    makeView();
    Shortcut* shared = m_View->registry()->findShortcut(QStringLiteral("Shared"));
    m_Prompter->answer(QStringLiteral("&No"));
    // Answering "&No" rejects before the wizard shows, so no callback is needed and no dialog is
    // recorded.
    QCOMPARE(run(shared, nullptr), int(QDialog::Rejected));
    // The wizard did not run and nothing was copied.
    QVERIFY(m_Prompter->dialogs().isEmpty());
    QVERIFY(!m_View->registry()->findShortcut(QStringLiteral("Shared (1)")));
}

void TestShortcutWizard::unparsableConfigOnlyPerUser()
{
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    // Cut off in the middle of an attribute, so the file cannot be parsed.
    const QByteArray broken = "<tvl><Applications><Application name=\"Cut";
    writeAll(path, broken);
    makeView();
    bool localForced = false;
    run(nullptr, [&](QDialog* dialog) {
        const auto* local = windowChild<QCheckBox>(dialog, "cbLocal");
        // With no usable shared config, even a new shortcut is forced per-user.
        localForced = local->isChecked() && !local->isEnabled();
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("Mine"), QStringLiteral("rbZRE"));
    });
    QVERIFY(localForced);
    Shortcut* made = wizard()->shortcut();
    QVERIFY(made->isPerUser());
    // The shortcut lands under /Shortcuts in the settings, and the broken file is left exactly as
    // written.
    QVERIFY(m_View->registry()->addShortcut(made));
    QCOMPARE(readAll(path), broken);
    QCOMPARE(AppSettings::instance()->subkeyList(QStringLiteral("/Shortcuts")), QStringList{QStringLiteral("Mine")});
}

void TestShortcutWizard::rulesEditorWorksOnACopy()
{
    QStringList afterCancel;
    run(nullptr, [&](QDialog* dialog) {
        // Rules removed in the editor and then cancelled are all back.
        m_Prompter->onDialog([](QDialog* list) {
            auto* view = windowChild<QTreeWidget>(list, "List");
            for (int removed = 0; removed < 2; ++removed) {
                view->setCurrentItem(view->topLevelItem(0));
                windowChild<QPushButton>(list, "btnDelete")->click();
            }
            windowChild<QPushButton>(list, "btnCancel")->click();
            return list->result();
        });
        windowChild<QPushButton>(dialog, "btnCS")->click();
        // Second opening: lists what the editor starts with now, which shows whether the deletions
        // survived the cancel.
        m_Prompter->onDialog([&](QDialog* list) {
            const auto* view = windowChild<QTreeWidget>(list, "List");
            for (int index = 0; index < view->topLevelItemCount(); ++index)
                afterCancel.append(view->topLevelItem(index)->text(1));
            return int(QDialog::Rejected);
        });
        windowChild<QPushButton>(dialog, "btnCS")->click();
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("T"), QStringLiteral("rbZRE"));
    });
    // All three rules are back, and they are the same rules the new shortcut ends with.
    QCOMPARE(afterCancel, QStringList({"password:", "last login:", "incorrect"}));
    ConnectionStrings defaults;
    addDefaultConnectionStrings(defaults);
    QCOMPARE(wizard()->shortcut()->connectionStrings(), defaults);
    delete wizard()->shortcut();
}

void TestShortcutWizard::addedRuleFinished()
{
    run(nullptr, [&](QDialog* dialog) {
        // Three nested scripts: the wizard opens the rules list, the list opens the rule editor,
        // and each callback installs the next before clicking the button that opens it.
        m_Prompter->onDialog([this](QDialog* list) {
            auto* view = windowChild<QTreeWidget>(list, "List");
            view->setCurrentItem(view->topLevelItem(0));
            windowChild<QPushButton>(list, "btnDelete")->click();
            m_Prompter->onDialog([](QDialog* edit) {
                windowChild<QLineEdit>(edit, "editString")->setText(QStringLiteral("Menu:"));
                auto* combo = windowChild<QComboBox>(edit, "cbAction");
                combo->setCurrentIndex(ConnectionString::ReturnString);
                // setCurrentIndex() alone does not emit activated(), which Qt only sends for user
                // choices, so the signal is emitted by hand for the editor to react as it would to
                // a click.
                Q_EMIT combo->activated(ConnectionString::ReturnString);
                windowChild<QLineEdit>(edit, "editField1")->setText(QStringLiteral("3"));
                windowChild<QCheckBox>(edit, "chkOnce")->setChecked(true);
                // OK in the rule editor, and then OK in the list at the next step, both commit the
                // changes to the wizard's rules.
                windowChild<QPushButton>(edit, "btnOk")->click();
                return edit->result();
            });
            windowChild<QPushButton>(list, "btnAdd")->click();
            windowChild<QPushButton>(list, "btnOk")->click();
            return list->result();
        });
        windowChild<QPushButton>(dialog, "btnCS")->click();
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("T"), QStringLiteral("rbZRE"));
    });
    ConnectionStrings expected;
    addDefaultConnectionStrings(expected);
    expected.removeFirst();
    // The new rule goes last, with "3" in the first field, the two other fields empty, and once
    // set.
    expected.append({QStringLiteral("Menu:"), ConnectionString::ReturnString, {"3", "", ""}, true});
    QCOMPARE(wizard()->shortcut()->connectionStrings(), expected);
    delete wizard()->shortcut();
}

void TestShortcutWizard::cancelledRerunKeepsRules()
{
    // An edit finished under a name another shortcut has runs again; a
    // cancel then leaves the shortcut as it was, its rules included.
    writeAll(m_Etc->filePath(QStringLiteral("config.xml")),
             "<tvl><Applications><Application name=\"Other\" connecType=\"direct\"/>"
             "<Application name=\"Edited\" connecType=\"direct\"><ConnectionStrings>"
             "<ConnectionString expected=\"login:\" action=\"7\" once=\"1\" position=\"0\"/>"
             "</ConnectionStrings></Application></Applications></tvl>");
    makeView();
    Shortcut* edited = m_View->registry()->findShortcut(QStringLiteral("Edited"));
    // In the config, action 7 with once 1 is read as SendLogin with once true and no fields.
    const ConnectionStrings rules = {{QStringLiteral("login:"), ConnectionString::SendLogin, {}, true}};
    QCOMPARE(edited->connectionStrings(), rules);
    auto* list = windowChild<QTreeWidget>(m_View.get(), "lvShortcuts");
    // Both scripts are set before the click, because the wizard opens as a result of
    // btnEditShortcut.
    m_Prompter->onDialog([this](QDialog* dialog) {
        m_Prompter->onDialog([](QDialog* editor) {
            auto* view = windowChild<QTreeWidget>(editor, "List");
            view->setCurrentItem(view->topLevelItem(0));
            windowChild<QPushButton>(editor, "btnDelete")->click();
            // OK here commits the deletion to the wizard's working rules, so the only rule of
            // "Edited" is gone before Finish.
            windowChild<QPushButton>(editor, "btnOk")->click();
            return editor->result();
        });
        windowChild<QPushButton>(dialog, "btnCS")->click();
        // The run after the warning is cancelled.
        m_Prompter->onDialog([](QDialog*) { return int(QDialog::Rejected); });
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("Other"), QStringLiteral("rbZRE"));
    });
    // The row is made both current and selected before clicking btnEditShortcut.
    list->setCurrentItem(list->findItems(QStringLiteral("Edited"), Qt::MatchExactly, 0).first());
    list->currentItem()->setSelected(true);
    windowChild<QPushButton>(m_View.get(), "btnEditShortcut")->click();
    // The clash is reported by a box captioned "Shortcuts" with a single Ok.
    QCOMPARE(lastBox(), QStringList({"Shortcuts", "Warning, a Shortcut has already the same name !", "Ok"}));
    QCOMPARE(edited->name(), QStringLiteral("Edited"));
    // The cancelled rerun leaves the name and the single rule as they were, even though the first
    // run had deleted that rule.
    QCOMPARE(edited->connectionStrings(), rules);
    QCOMPARE(m_View->registry()->findShortcut(QStringLiteral("Edited")), edited);
}

void TestShortcutWizard::otherKindMadeTerminalGetsDefaultRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("HTTP") << "Web";
    QTest::newRow("local") << "Program";
}

void TestShortcutWizard::otherKindMadeTerminalGetsDefaultRules()
{
    // The wizard edits a terminal shortcut, then a shortcut of another kind,
    // which it makes a terminal shortcut: that one gets the rules a new
    // terminal shortcut gets, nothing of the first one's.
    QFETCH(QString, name);
    const QString path = m_Etc->filePath(QStringLiteral("config.xml"));
    writeAll(path, "<tvl><Applications>"
                   "<Application name=\"Term\" connecType=\"direct\" host=\"srv\" type=\"SSH\"><ConnectionStrings>"
                   "<ConnectionString expected=\"login:\" action=\"7\" once=\"1\" position=\"0\"/>"
                   "</ConnectionStrings></Application>"
                   "<Application name=\"Web\" connecType=\"http\" host=\"web\" port=\"80\" application=\"a\"/>"
                   "<Application name=\"Program\" connecType=\"local\" exec=\"/bin/true\"/>"
                   "</Applications></tvl>");
    makeView();
    auto* list = windowChild<QTreeWidget>(m_View.get(), "lvShortcuts");
    // Selects the named row in the view's list, installs the callback for the wizard it opens, and
    // clicks edit.
    const auto edit = [&](const QString& shortcut, std::function<int(QDialog*)> whileOpen) {
        list->setCurrentItem(list->findItems(shortcut, Qt::MatchExactly, 0).first());
        list->currentItem()->setSelected(true);
        m_Prompter->onDialog(std::move(whileOpen));
        windowChild<QPushButton>(m_View.get(), "btnEditShortcut")->click();
    };
    // Editing the terminal shortcut first leaves its rule in the wizard's state, which the second
    // edit must not inherit.
    edit(QStringLiteral("Term"), [](QDialog* dialog) {
        return ShortcutWizardDriver::finish(dialog, QStringLiteral("Term"), QStringLiteral("rbZRE"));
    });
    // Finishing on the rbZRE route turns the HTTP or local shortcut into a direct one.
    edit(name,
         [&name](QDialog* dialog) { return ShortcutWizardDriver::finish(dialog, name, QStringLiteral("rbZRE")); });
    ConnectionStrings defaults;
    addDefaultConnectionStrings(defaults);
    const Shortcut* made = m_View->registry()->findShortcut(name);
    QVERIFY(made);
    QCOMPARE(made->parameter(QStringLiteral("connecType")), QStringLiteral("direct"));
    QCOMPARE(made->connectionStrings(), defaults);
    // Stored so: read back as the next start reads it.
    const ShortcutConfig reread;
    QVERIFY(reread.find(name));
    QCOMPARE(reread.find(name)->connectionStrings(), defaults);
    QCOMPARE(reread.find(QStringLiteral("Term"))->connectionStrings(),
             ConnectionStrings({{QStringLiteral("login:"), ConnectionString::SendLogin, {}, true}}));
}

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestShortcutWizard)
#include "tst_shortcutwizard.moc"
