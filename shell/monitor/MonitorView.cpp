/*
 * Runs the monitor window. It owns the Monitor that serves connections, the log player, the about
 * box and the shortcut dialog, and ties the form's lists and buttons to them. Each application and
 * each terminal gets a row in its list. Terminal rows map back to their Term objects, and
 * application rows are found by the id in their id column. Texts handed over by later starts,
 * shortcut starts and direct connections are queued, and zero-delay timers run them one at a time
 * from the event loop. Shut-down goes through endMonitor: it asks for confirmation while anything
 * runs, removes the terminals, closes the applications and polls until none remain.
 */
#include "shell/monitor/MonitorView.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <climits>

#include "core/look/NodeLook.h"
#include "core/monitor/Chooser.h"
#include "core/monitor/Module.h"
#include "core/monitor/PromptQueue.h"
#include "core/monitor/Prompter.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/settings/LocalPaths.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "shell/app/Startup.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/shortcuts/AddShortCutDlg.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "shell/shortcuts/Term.h"

namespace {
// The column order of the application list, matching what addApplication fills in: name, id, kind
// and start time.
enum ApplicationColumn { NameColumn, IdColumn, TypeColumn, DateColumn };
// The column order of the terminal list: name, process id and start date.
enum TerminalColumn { TerminalNameColumn, TerminalIdColumn, TerminalDateColumn };
constexpr int listIconSize = 16;
// The display number a launched ZRE is given is the port minus this.
constexpr int displayBase = 6400;

// The config parameter that holds the image directory typed in the options.
const QString userImagePathParameter = QStringLiteral("userImagePath");
// The settings key under which the destructor stores whether the layout ran right to left.
const QString reverseKey = QStringLiteral("/reverse");

// The application font before any choice of the user: what the reset restores.
QFont& initialFont()
{
    // A function-local static takes the application font the first time this runs. The constructor
    // calls it before applyMainFont can replace that font with a stored choice.
    static QFont font = QApplication::font();
    return font;
}

QTreeWidgetItem* selectedRow(const QTreeWidget* list)
{
    // The current item alone is not enough, because a list can have a current row that is not
    // selected. Actions apply only to a row that is also selected.
    QTreeWidgetItem* row = list->currentItem();
    return row && row->isSelected() ? row : nullptr;
}

// The generic family names of styles, mapped to families that exist.
void substituteFontFamilies()
{
    QFont::insertSubstitution(QStringLiteral("serif"), QStringLiteral("times"));
    QFont::insertSubstitution(QStringLiteral("sans-serif"), QStringLiteral("arial"));
    QFont::insertSubstitution(QStringLiteral("cursive"), QStringLiteral("comic sans ms"));
    QFont::insertSubstitution(QStringLiteral("fantasy"), QStringLiteral("Algerian"));
    QFont::insertSubstitution(QStringLiteral("monospace"), QStringLiteral("Courier New"));
}

void applyFont(QWidget* parent, const QFont& font)
{
    // With a null parent, only the application font changes.
    QApplication::setFont(font);
    if (parent)
        parent->setFont(font);
}
} // namespace

// The Monitor is built first in member order, and it makes the registry through createRegistry
// while this window is still incomplete. strictPort chooses between the StrictPort and NextFree
// port search, and help makes the Monitor usage-only.
MonitorView::MonitorView(QWidget* parent, const QString& name, const MonitorArgs& args)
    : ViewTemplate(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_Monitor(args.port, this, args.strictPort ? PortSearch::StrictPort : PortSearch::NextFree,
                args.help ? MonitorUse::UsageOnly : MonitorUse::Serve)
    , m_Player(m_Monitor)
    , m_LogTimeout(args.logTimeout)
    , m_AboutBox(this)
    , m_ShortcutDialog(new AddShortCutDlg(this))
    , m_Debug(args.debug)
    , m_Admin(args.admin)
    , m_CloseOnLast(args.close)
{
    if (!name.isEmpty())
        setObjectName(name);
    // The registry the Monitor holds is the one createRegistry made, a ShortcutRegistry, so this
    // cast holds. The destructor deletes it.
    m_Registry = static_cast<ShortcutRegistry*>(m_Monitor.registry());
    // Before any application connects: colour names and font families of its styles.
    initLookTables();
    m_EndTimer.setSingleShot(true);
    connect(&m_EndTimer, &QTimer::timeout, this, &MonitorView::endTimeOut);
    translateMenuTexts();
    substituteFontFamilies();
    // This is called before applyMainFont so that the static captures the font before any stored
    // choice replaces it.
    initialFont();
    applyMainFont();
    setWindowTitle(productText());
    setWindowIcon(m_Monitor.icon());
    txtVersion->setText(Monitor::versionText());
    txtBuild->setText(Monitor::buildText());
    txtPort->setText(QString::number(m_Monitor.port()));
    connectForm();
    displayFontString();
    // The window opens on the shortcuts, not on a field that only shows a value.
    lvShortcuts->setFocus();
    // With help, the usage box runs and endMonitor follows when it closes. Authentication, admin
    // mode and rshlink are then never set up.
    if (args.help) {
        about(true);
    } else {
        // In force before the about box runs the event loop and accepts connections.
        m_Monitor.setAuthenticationMode(args.authentication);
        if (args.version)
            about(false);
        setAdmin(args.admin);
        if (args.rshlink)
            startRSHd();
    }
    // The tray must exist before updateIcon, which sets the tray's icon through m_TrayIcon without
    // checking it.
    setUpTray();
    updateIcon();
    // Filled before they are connected, so that filling them saves nothing.
    txtPathImages->setText(m_Registry->config().getParameter(userImagePathParameter));
    txtPathIcon->setText(m_Registry->config().getParameter(Shortcut::iconParameter()));
    connect(txtPathImages, &QLineEdit::textChanged, this, &MonitorView::pathToImageChanged);
    connect(txtPathIcon, &QLineEdit::textChanged, this, &MonitorView::iconChanged);
    connect(btnRemove, &QPushButton::clicked, this, &MonitorView::removeSettings);
    if (!args.logDir.isEmpty())
        replayLogDirectory(args.logDir);
    if (!args.logPlay.isEmpty())
        logReplayClicked(args.logPlay);
    setDebug(args.debug);
    // The options are saved in config.xml: where it cannot be written they could not be kept.
    if (m_Registry->config().isReadOnly())
        grpDirectories->setEnabled(false);
    // At first only the config's load error can show. The status line is hidden when there is
    // none.
    showShortcutStatus(QString());
    // The tooltip ends with the display number, which is the port minus displayBase. For example,
    // port 6401 shows 1.
    if (m_TrayIcon)
        m_TrayIcon->setToolTip(QStringLiteral("%1 %2-%3:%4")
                                   .arg(windowTitle(), Monitor::versionText(), Monitor::buildText(),
                                        QString::number(m_Monitor.port() - displayBase)));
    setUpSettingsSwitch();
    // The end of the event loop also runs endMonitor. Its m_Closing check keeps the sequence from
    // running a second time.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MonitorView::endMonitor);
}

MonitorView::~MonitorView()
{
    // Removing the terminals must not start the shut-down sequence.
    m_Closing = true;
    // The loop walks a copy of the keys, because removeTerminal takes each entry out of the map
    // while the loop runs.
    const QList<Term*> terms = m_TerminalRows.keys();
    for (Term* term : terms)
        removeTerminal(term);
    delete m_TrayIcon;
    lvConnections->clear();
    // Unless settings are ignored, the layout direction is stored under reverseKey.
    if (!AppSettings::instance()->ignoreSettings())
        AppSettings::instance()->writeValue(reverseKey, QGuiApplication::isRightToLeft());
    // The window owns the direct shortcuts it made for hand-overs and the registry that
    // createRegistry made.
    qDeleteAll(m_DirectShortcuts);
    delete m_Registry;
}

void MonitorView::connectForm()
{
    // A lambda is used because about takes a flag, and the button asks for the box without usage
    // mode.
    connect(btnAbout, &QPushButton::clicked, this, [this] { about(false); });
    connect(btnExit, &QPushButton::clicked, this, &MonitorView::endMonitor);
    connect(btnShowHide, &QPushButton::clicked, this, &MonitorView::hideShowTerminal);
    connect(btnTerminateTerminal, &QPushButton::clicked, this, &MonitorView::killTerminal);
    connectLogControls();
    connect(btnConsole, &QPushButton::clicked, this, &MonitorView::openConsole);
    connect(lvShortcuts, &QTreeWidget::itemActivated, this, &MonitorView::startShortcut);
    // The filter lets Space start the current shortcut (see eventFilter).
    lvShortcuts->installEventFilter(this);
    connect(btnStart, &QPushButton::clicked, this, &MonitorView::startShortcutClk);
    connect(btnAddShortcut, &QPushButton::clicked, this, &MonitorView::addShortcut);
    connect(btnEditShortcut, &QPushButton::clicked, this, &MonitorView::editShortcutClk);
    connect(btnRemoveShortcut, &QPushButton::clicked, this, &MonitorView::remShortcutClk);
    connect(btnDupShortcut, &QPushButton::clicked, this, &MonitorView::dupShortcutClk);
    connect(btnTerminateConnec, &QPushButton::clicked, this, &MonitorView::killLApplication);
    connect(btnSwitchConnec, &QPushButton::clicked, this, &MonitorView::switchToApp);
    connect(btnPathImageBrowse, &QPushButton::clicked, this, &MonitorView::imageBrowseClicked);
    connect(btnPathIconBrowse, &QPushButton::clicked, this, &MonitorView::iconBrowseClicked);
    connect(btnFontChoice, &QPushButton::clicked, this, &MonitorView::fontChoiceClicked);
    connect(btnFontReset, &QPushButton::clicked, this, &MonitorView::fontResetClicked);
}

// These are stored in the core's menuTexts from the constructor, before the event loop runs, so
// the menus and network error boxes the core builds use the translated texts.
void MonitorView::translateMenuTexts()
{
    menuTexts::copyField = tr("Copy Field");
    menuTexts::copyCell = tr("Copy Cell");
    menuTexts::copyVisibleColumn = tr("Copy Visible Column");
    menuTexts::copyRow = tr("Copy Row");
    menuTexts::copyVisibleTable = tr("Copy Visible Table");
    menuTexts::resetToDefaults = tr("Reset to Defaults");
    menuTexts::resetSortOrder = tr("Reset Sort Order");
    menuTexts::enableText = tr("Enable Text");
    menuTexts::networkError = tr("Network Error");
    menuTexts::networkErrorText = tr("Network Error: the connection has been closed unexpectedly");
}

void MonitorView::setUpTray()
{
    // The tray object is always created here, because other methods use m_TrayIcon. It is shown
    // only where the platform offers a tray.
    m_TrayIcon = new TrayIcon(m_Monitor.icon(), this);
    connect(m_TrayIcon, &TrayIcon::doubleClicked, this, &MonitorView::dblClickTray);
    connect(m_TrayIcon, &TrayIcon::clicked, this, &MonitorView::clickTray);
    if (TrayIcon::isAvailable())
        m_TrayIcon->show();
}

void MonitorView::setUpSettingsSwitch()
{
    AppSettings* store = AppSettings::instance();
    // Ignoring is switched off for the read and then set to the stored flag. The check box shows
    // the same flag before its signal is connected.
    store->setIgnoreSettings(false);
    const bool ignore = store->readValue(settingsKeys::ignoreSettings, false).toBool();
    check_ignoreSettings->setChecked(ignore);
    store->setIgnoreSettings(ignore);
    connect(check_ignoreSettings, &QCheckBox::clicked, this, &MonitorView::toggleSettings);
}

// What the core asks of the window

ApplicationRegistry* MonitorView::createRegistry(Monitor*)
{
    // Called while the Monitor is built: the registry must not use this
    // window's members before the window is complete.
    return new ShortcutRegistry(this);
}

// QDir::toNativeSeparators gives backslashes only on Windows. Elsewhere the path comes back
// unchanged.
QString MonitorView::convertPathToWindows(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A file that cannot be read as an image falls back to the given pixmap. Either way the result
// fits 16 by 16 with its aspect ratio kept, so a 32 by 64 image becomes 8 by 16.
QIcon MonitorView::listIcon(const QString& file, const QPixmap& fallback)
{
    QPixmap image(file);
    if (image.isNull())
        image = fallback;
    return image.scaled(listIconSize, listIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString MonitorView::getPathToImages() const
{
    return txtPathImages->text();
}

QString MonitorView::getIconFileName() const
{
    return txtPathIcon->text();
}

// The application list

QTreeWidgetItem* MonitorView::applicationRow(const QString& id) const
{
    // This is a linear search on the id column. With duplicate ids the first row wins, and it
    // returns null when no row matches.
    for (int row = 0; row < lvConnections->topLevelItemCount(); ++row)
        if (QTreeWidgetItem* item = lvConnections->topLevelItem(row); item->text(IdColumn) == id)
            return item;
    return nullptr;
}

void MonitorView::addApplication(const QString& name, const QString& id, const QString& kind)
{
    // The list owns the new row. Its date column holds only hours and minutes.
    new QTreeWidgetItem(lvConnections, {name, id, kind, QTime::currentTime().toString(QStringLiteral("hh:mm"))});
}

void MonitorView::remApplication(Controller* controller)
{
    // The player drops the connection from the ones the log left open. Then the row goes; deleting
    // a null row, when no row matched, does nothing.
    m_Player.forget(controller);
    delete applicationRow(controller->id());
}

void MonitorView::setApplicationName(const QString& id, const QString& name)
{
    if (QTreeWidgetItem* item = applicationRow(id))
        item->setText(NameColumn, name);
}

int MonitorView::getApplicationCount() const
{
    return lvConnections->topLevelItemCount();
}

void MonitorView::killLApplication()
{
    const QTreeWidgetItem* row = selectedRow(lvConnections);
    // Nothing happens without a selected row or when the user answers no. A row whose id the
    // registry no longer knows is ignored.
    if (!row || !confirm(tr("Are you sure you want to kill this application ?")))
        return;
    if (Controller* controller = m_Registry->findApplication(row->text(IdColumn)))
        controller->closeApplication();
}

void MonitorView::switchToApp()
{
    const QTreeWidgetItem* row = selectedRow(lvConnections);
    Controller* controller = row ? m_Registry->findApplication(row->text(IdColumn)) : nullptr;
    // Only an application that has built a root widget has a window to switch to.
    if (!controller || !controller->view().hasRootWidget())
        return;
    View& view = controller->view();
    // A normal user interface shows its current window; a container or
    // child application its root's window.
    const Node* node = view.uiType() == UiType::Normal ? view.currentWindow() : view.rootNode();
    QWidget* window = node ? node->widget() : nullptr;
    if (!window)
        return;
    // A hidden or minimised window is first shown normally, so that raising and activating it
    // brings it into view.
    if (window->isHidden() || window->isMinimized())
        window->showNormal();
    window->activateWindow();
    window->raise();
}

// The terminal list

void MonitorView::addTerminal(Term* term)
{
    // Terminal rows carry a full date and time. The icon falls back to the monitor's icon when the
    // terminal's icon file cannot be read.
    auto* row = new QTreeWidgetItem(lvTerminals,
                                    {term->name(), QString::number(term->processId()),
                                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))});
    row->setIcon(TerminalNameColumn, listIcon(term->iconFile(), m_Monitor.icon()));
    // This map is the only link from a row back to its terminal. terminalOf, removeTerminal and
    // the destructor all rely on it.
    m_TerminalRows.insert(term, row);
    // With close-on-last asked for, the first terminal arms the monitor to end when the last
    // application or terminal goes.
    setToCloseOk();
}

Term* MonitorView::terminalOf(const QTreeWidgetItem* row) const
{
    // key() searches the values and gives a null Term for a row that is not in the map, as it does
    // for a null row.
    return row ? m_TerminalRows.key(const_cast<QTreeWidgetItem*>(row)) : nullptr;
}

void MonitorView::removeTerminal()
{
    removeTerminal(terminalOf(lvTerminals->currentItem()));
}

void MonitorView::removeTerminal(Term* term)
{
    // An unknown terminal, or one already removed, is ignored, so a second removal of the same
    // terminal does nothing.
    if (!term || !m_TerminalRows.contains(term))
        return;
    // The row is deleted as it leaves the map.
    delete m_TerminalRows.take(term);
    // Its program ends now; the object goes from the event loop, never
    // inside its own signal or box.
    term->dispose();
    // Removing the last terminal can end the monitor, but only if closing on the last one was
    // armed.
    checkClose();
}

void MonitorView::killTerminal()
{
    Term* term = terminalOf(selectedRow(lvTerminals));
    if (!term || !confirm(tr("Are you sure you want to kill this terminal ?")))
        return;
    // The terminal may end by itself meanwhile: it is looked up again then.
    QTimer::singleShot(terminalKillDelay, this, [this, term] { removeTerminal(term); });
}

void MonitorView::hideShowTerminal()
{
    if (Term* term = terminalOf(selectedRow(lvTerminals)))
        term->toggleVisible();
}

void MonitorView::setToCloseOk()
{
    // Closing is armed only once something has started with close-on-last set. Before that, empty
    // lists do not end the monitor.
    if (m_CloseOnLast)
        m_CloseArmed = true;
}

void MonitorView::checkClose()
{
    // The monitor ends only when both lists are empty, closing has been armed and no shut-down is
    // already running.
    if (!m_Closing && getApplicationCount() == 0 && terminalCount() == 0 && m_CloseArmed)
        endMonitor();
}

// Shortcuts

void MonitorView::updateShortcuts(const QString& current)
{
    // The list is refilled from the registry, which loses the selection. The row named by current,
    // matched exactly in the first column, is made current again.
    m_Registry->fillShortcutList(lvShortcuts, m_TrayIcon);
    if (current.isEmpty())
        return;
    const QList<QTreeWidgetItem*> rows = lvShortcuts->findItems(current, Qt::MatchExactly, 0);
    if (!rows.isEmpty())
        lvShortcuts->setCurrentItem(rows.first());
}

Shortcut* MonitorView::selectedShortcut() const
{
    const QTreeWidgetItem* row = selectedRow(lvShortcuts);
    return row ? m_Registry->findShortcut(row->text(0)) : nullptr;
}

bool MonitorView::runWizard(Shortcut* shortcut)
{
    // Returns true once the dialog is accepted with a name no other shortcut has. A cancel on the
    // first run or any later run returns false.
    if (m_ShortcutDialog->run(shortcut) != QDialog::Accepted)
        return false;
    // Each name clash warns the user and reopens the dialog on the same shortcut, until the name
    // is unique or the dialog is cancelled.
    for (;;) {
        Shortcut* edited = m_ShortcutDialog->shortcut();
        // Any other shortcut of that name, also one listed before the edited one.
        const QList<Shortcut*>& all = m_Registry->config().shortcuts();
        // The check compares both pointer and name, so the edited shortcut never clashes with
        // itself. A new shortcut named like an existing one does clash.
        if (std::none_of(all.cbegin(), all.cend(), [edited](const Shortcut* other) {
                return other != edited && other->name() == edited->name();
            }))
            return true;
        Prompter::instance()->ask(this, Prompter::Warning, tr("Shortcuts"),
                                  tr("Warning, a Shortcut has already the same name !"), {tr("Ok")}, 0, 0);
        if (m_ShortcutDialog->run(edited) != QDialog::Accepted)
            return false;
    }
}

void MonitorView::addShortcut()
{
    // When the wizard is cancelled, the shortcut it made is deleted here.
    if (!runWizard(nullptr)) {
        // A shortcut made by a run that was then cancelled belongs to no one.
        delete m_ShortcutDialog->shortcut();
        return;
    }
    Shortcut* shortcut = m_ShortcutDialog->shortcut();
    // The registry takes the new shortcut. shortcutsChanged then selects it by name and shows any
    // error the config recorded.
    m_Registry->addShortcut(shortcut);
    shortcutsChanged(shortcut->name());
}

void MonitorView::editShortcutClk()
{
    Shortcut* shortcut = selectedShortcut();
    if (!shortcut)
        return;
    // A shared shortcut that cannot be saved is edited as a copy of the user's own.
    Shortcut* editable = m_ShortcutDialog->editableShortcut(shortcut);
    if (!editable)
        return;
    if (editable != shortcut) {
        shortcut = editable;
        shortcutsChanged(shortcut->name());
    }
    // These copies are taken before the dialog runs, and the cancel branch below writes them back.
    const Shortcut::Parameters saved = shortcut->parameters();
    const ConnectionStrings savedRules = shortcut->connectionStrings();
    if (!runWizard(shortcut)) {
        // Nothing of a cancelled edit stays, not even a name or rules a run
        // that was finished before it tried.
        shortcut->setParameters(saved);
        shortcut->setConnectionStrings(savedRules);
        return;
    }
    const QString type = shortcut->parameter(Shortcut::typeParameter());
    // The new type is compared with the type saved before the edit. The same type saves in place,
    // and a different type needs a new object.
    if (type == saved.value(Shortcut::typeParameter())) {
        m_Registry->saveShortcuts();
    } else {
        // Another kind is another object: it takes everything the edit gave,
        // the new name and the rules included.
        Shortcut* replacement = Shortcut::createCopy(*shortcut, type);
        // From here on only the replacement is used, and the list selects it.
        m_Registry->replaceShortcut(shortcut, replacement);
        shortcut = replacement;
    }
    shortcutsChanged(shortcut->name());
}

bool MonitorView::needsLocalCopy(const Shortcut* shortcut) const
{
    // A local copy is needed only for a shared shortcut whose config file cannot be written.
    return !shortcut->isPerUser() && m_Registry->config().isReadOnly();
}

bool MonitorView::askLocalCopy(Prompter::Icon icon, const QString& caption)
{
    // Yes and No are the indices of the two button texts, and the answer is compared with Yes.
    enum { Yes, No };
    return Prompter::instance()->ask(this, icon, caption,
                                     tr("The config file where this shortcut will be saved can't be modified\nCreate "
                                        "a local copy of this shortcut ?"),
                                     {tr("&Yes"), tr("&No")}, Yes, No)
           == Yes;
}

void MonitorView::dupShortcutClk()
{
    const Shortcut* shortcut = selectedShortcut();
    if (!shortcut)
        return;
    // The user is asked only when a local copy is needed, and answering no cancels the duplicate.
    // Otherwise the copy is made where the original is kept.
    const bool perUser = needsLocalCopy(shortcut);
    if (perUser && !askLocalCopy(Prompter::Question, tr("Duplicate Shortcut")))
        return;
    const Shortcut* copy = m_Registry->duplicateShortcut(shortcut, m_Registry->freeCopyName(shortcut->name()), perUser);
    shortcutsChanged(copy->name());
}

void MonitorView::shortcutsChanged(const QString& current)
{
    updateShortcuts(current);
    // After the list is refreshed, any error the config recorded is shown in a box.
    const QString error = m_Registry->config().errorString();
    if (!error.isEmpty())
        Prompter::instance()->ask(this, Prompter::Warning, tr("Shortcuts"), error, {tr("Ok")}, 0, 0);
}

void MonitorView::remShortcutClk()
{
    Shortcut* shortcut = selectedShortcut();
    if (!shortcut)
        return;
    enum { Yes, No };
    if (Prompter::instance()->ask(this, Prompter::Question, productText(),
                                  tr("This will delete your shortcut. Continue ?"), {tr("&Yes"), tr("&No")}, Yes, No)
        != Yes)
        return;
    m_Registry->removeShortcut(shortcut);
    // No name is given, so no row is made current after the refill.
    shortcutsChanged();
}

void MonitorView::startShortcut(QTreeWidgetItem* item)
{
    if (item)
        startShortcutNamed(item->text(0));
}

void MonitorView::startShortcutNamed(const QString& name)
{
    if (Shortcut* shortcut = m_Registry->findShortcut(name))
        shortcut->start(this, QString(), QString(), QString(), QString(), QString());
}

void MonitorView::startShortcutClk()
{
    startShortcut(selectedRow(lvShortcuts));
}

bool MonitorView::eventFilter(QObject* watched, QEvent* event)
{
    // Return starts the current shortcut through the list's activation; Space does too.
    if (watched == lvShortcuts && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        startShortcut(lvShortcuts->currentItem());
        // Returning true keeps the list from handling the Space key itself.
        return true;
    }
    return ViewTemplate::eventFilter(watched, event);
}

// Texts handed over by later starts

void MonitorView::instanceMessage(const QString& text)
{
    // m_InstanceText keeps only the latest text, while the queue keeps every text in arrival
    // order. Each zero-delay shot takes one, so two texts received in one turn run in that order.
    m_InstanceText = text;
    m_InstanceMessages.append(text);
    QTimer::singleShot(0, this, &MonitorView::doInstanceMessage);
}

void MonitorView::doInstanceMessage()
{
    if (m_InstanceMessages.isEmpty())
        return;
    const QString text = m_InstanceMessages.takeFirst();
    // A text is split into lines. The first line names the action and the rest are its arguments,
    // and a missing line reads as empty. For example, "shortcut\nA\nu" starts shortcut A as user u
    // with an empty host, password and command.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto line = [&lines](int index) { return lines.value(index); };
    if (line(0) == QLatin1String("shortcut")) {
        // For a shortcut the lines are: name, user, host, password and command.
        invokeShortcut(line(1), line(2), line(3), line(4), line(5));
    } else if (line(0) == QLatin1String("direct")) {
        // For a direct start the lines are: user, host, password, command and type.
        startDirectConnection(line(1), line(2), line(3), line(4), line(5));
    } else if (text == QLatin1String("show")) {
        showNormalRaised();
    } else if (text == QLatin1String("help")) {
        showNormalRaised();
        // Handed over: the about box opens in its turn, once however often it is asked for.
        PromptQueue::instance().runDialog(QStringLiteral("about"), this, [this] { about(false); });
    }
}

void MonitorView::showNormalRaised()
{
    showNormal();
    raise();
    activateWindow();
}

void MonitorView::invokeShortcut(const QString& name, const QString& user, const QString& host, const QString& password,
                                 const QString& command)
{
    // The start is queued and taken one per timer shot, so it runs later from the event loop and
    // not inside the code that received it.
    m_PendingShortcuts.append({name, user, host, password, command, QString()});
    QTimer::singleShot(0, this, &MonitorView::slotInvokeShortcut);
}

void MonitorView::slotInvokeShortcut()
{
    if (!m_PendingShortcuts.isEmpty())
        invokeShortcutDirect(m_PendingShortcuts.takeFirst());
}

void MonitorView::invokeShortcutDirect(const PendingStart& start)
{
    raise();
    activateWindow();
    // An unknown name leads to the warning below instead of a start.
    if (Shortcut* shortcut = m_Registry->findShortcut(start.shortcutName)) {
        shortcut->start(this, start.user, start.host, start.password, start.command, QString());
        return;
    }
    // Handed over by another start: the box waits its turn, and a repeat joins it. Like the about box
    // a start asks for, it counts against the window that takes the hand-overs: all of them share one
    // budget of waiting boxes.
    PromptQueue::instance().ask({this,
                                 Prompter::Warning,
                                 tr("No Shortcut"),
                                 tr("shortcut ") + QStringLiteral("\"%1\"").arg(start.shortcutName) + tr(" not found"),
                                 {tr("OK")},
                                 0,
                                 0},
                                this, nullptr);
}

void MonitorView::startDirectConnection(const QString& user, const QString& host, const QString& password,
                                        const QString& command, const QString& type)
{
    // The shortcut name stays empty, because a direct start carries only the connection data.
    m_PendingDirect.append({QString(), user, host, password, command, type});
    QTimer::singleShot(0, this, &MonitorView::slotStartDirectConnection);
}

void MonitorView::slotStartDirectConnection()
{
    if (m_PendingDirect.isEmpty())
        return;
    const PendingStart start = m_PendingDirect.takeFirst();
    // Each direct start gets a new DirectSh with the default connection rules. The window keeps it
    // until it is destroyed.
    auto* shortcut = new DirectSh;
    m_DirectShortcuts.append(shortcut);
    ConnectionStrings rules;
    addDefaultConnectionStrings(rules);
    shortcut->setConnectionStrings(rules);
    shortcut->setParameter(QStringLiteral("passNeeded"), QStringLiteral("1"));
    shortcut->start(this, start.user, start.host, start.password, start.command, start.type);
}

// The about box

void MonitorView::about(bool usage)
{
    // The box runs modally. In usage mode the monitor ends once the box closes.
    m_AboutBox.run();
    if (usage)
        endMonitor();
}

void MonitorView::startRSHd()
{
    // If the module cannot be loaded, rshlink is simply not started, with no message.
    Module* module = m_Monitor.loadModule(QStringLiteral("rshlink"));
    if (!module)
        return;
    using InternalStart = int (*)(const char*, short);
    // The module entry is called as a function that takes the directory's local bytes and their
    // length as a short.
    const auto internalStart = reinterpret_cast<InternalStart>(module->entry(Module::internalStartEntry));
    const QByteArray directory = toLocalBytes(QCoreApplication::applicationDirPath(), true);
    // It is skipped when the entry is null, or when the directory is longer than SHRT_MAX bytes,
    // whose length a short cannot carry.
    if (internalStart && directory.size() <= SHRT_MAX)
        internalStart(directory.constData(), short(directory.size()));
}

// Options

void MonitorView::setAdmin(bool on)
{
    // Admin mode enables the four shortcut editing buttons and the options tab. When it is off,
    // each of them gets a tooltip saying how to turn it on.
    m_Admin = on;
    // Greyed out, they say how to have them.
    const QString shortcutsHint =
        on ? QString() : tr("Start the client with -a (--admin) to add, edit, duplicate or remove shortcuts");
    for (QPushButton* button : {btnAddShortcut, btnRemoveShortcut, btnEditShortcut, btnDupShortcut}) {
        button->setEnabled(on);
        button->setToolTip(shortcutsHint);
    }
    tab_options->setEnabled(on);
    tab->setTabToolTip(tab->indexOf(tab_options),
                       on ? QString() : tr("Start the client with -a (--admin) to change the options"));
}

void MonitorView::setDebug(bool on)
{
    // The console button follows the debug mode.
    m_Debug = on;
    btnConsole->setEnabled(on);
    if (on)
        btnConsole->setToolTip(tr("The console is only available in debug mode"));
}

void MonitorView::imageBrowseClicked()
{
    const QString current = getPathToImages();
    // The dialog opens on the current image directory, or on the application's path when none is
    // set.
    QFileDialog dialog(this, tr("Choose a directory"), current.isEmpty() ? getAppPath() : current);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The chosen directory is written with native separators. Setting the text also saves it,
    // through pathToImageChanged.
    if (Prompter::instance()->exec(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        txtPathImages->setText(convertPathToWindows(dialog.selectedFiles().constFirst()));
}

void MonitorView::iconBrowseClicked()
{
    // The dialog opens in the current icon's directory. With no icon set, it opens in the image
    // directory, or else in the application's path.
    QString start = QFileInfo(getIconFileName()).path();
    if (getIconFileName().isEmpty())
        start = getPathToImages().isEmpty() ? getAppPath() : getPathToImages();
    QFileDialog dialog(this, tr("Choose a file"), start, tr("Images (*.png *.xpm *.jpg *.bmp *.gif *.ico)"));
    dialog.setObjectName(QStringLiteral("KESTREL Icon"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (Prompter::instance()->exec(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        txtPathIcon->setText(convertPathToWindows(dialog.selectedFiles().constFirst()));
}

void MonitorView::pathToImageChanged(const QString& path)
{
    setConfigParameter(userImagePathParameter, path);
}

void MonitorView::iconChanged(const QString& path)
{
    setConfigParameter(Shortcut::iconParameter(), path);
    // The new icon takes effect at once in the window, the tray, the shortcut dialog and the
    // shortcut list.
    updateIcon();
}

void MonitorView::setConfigParameter(const QString& name, const QString& value)
{
    // Typed a character at a time: a failure shows in the status line, not in a box each time.
    const bool saved = m_Registry->config().setParameter(name, value);
    // A successful save clears an earlier save error from the status line.
    showShortcutStatus(saved ? QString() : m_Registry->config().errorString());
}

void MonitorView::showShortcutStatus(const QString& saveError)
{
    // The load error comes first, then the save error. Empty ones drop out, and the label hides
    // when neither is left.
    QStringList lines{m_Registry->config().loadError(), saveError};
    lines.removeAll(QString());
    lblShortcutStatus->setText(lines.join(QLatin1Char('\n')));
    lblShortcutStatus->setVisible(!lines.isEmpty());
}

void MonitorView::updateIcon()
{
    m_Monitor.setIcon(QPixmap(m_Registry->config().getParameter(Shortcut::iconParameter())));
    m_ShortcutDialog->setWindowIcon(m_Monitor.icon());
    setWindowIcon(m_Monitor.icon());
    // This line relies on setUpTray having run first, as the constructor ensures.
    m_TrayIcon->setIcon(m_Monitor.icon());
    updateShortcuts();
}

void MonitorView::applyMainFont()
{
    // A stored description is applied if it parses. With none stored, an application font that
    // differs from the initial one goes back to it.
    const QString description = AppSettings::instance()->readEntry(Monitor::mainFontKey());
    QFont font;
    if (!description.isEmpty()) {
        // A description that does not read back leaves the initial font.
        if (font.fromString(description))
            applyFont(this, font);
    } else if (QApplication::font().toString() != initialFont().toString()) {
        applyFont(this, initialFont());
    }
}

void MonitorView::displayFontString()
{
    const QFont font = QApplication::font();
    // Fonts are compared by their string form, and the initial font shows as "Default".
    if (font.toString() == initialFont().toString()) {
        txtFont->setText(tr("Default"));
        return;
    }
    QString text = font.family() + QLatin1Char(',');
    // Weights above Medium count as bold, so a DemiBold, italic, 10-point font of family F shows
    // "F,Bold,Italic,10".
    if (font.weight() > QFont::Medium)
        text += QStringLiteral("Bold,");
    if (font.italic())
        text += QStringLiteral("Italic,");
    txtFont->setText(text + QString::number(font.pointSize()));
}

void MonitorView::fontChoice(QWidget* parent, bool reset)
{
    if (reset) {
        applyFont(parent, initialFont());
    } else {
        // The window the choice is for may go while the dialog is open: its application removes it.
        const QPointer<QWidget> target(parent);
        QFont chosen = QApplication::font();
        // A cancelled choice changes and stores nothing. The dialog belongs to the target's
        // window, or to this one when there is no target.
        if (!Chooser::instance()->chooseFont(parent ? parent->window() : this, &chosen))
            return;
        // target is null if its window went while the dialog was open. applyFont then changes only
        // the application font.
        applyFont(target, chosen);
    }
    displayFontString();
    // Storage follows the display. For the default font the stored entry is removed rather than
    // written, so a later start follows the initial font.
    if (txtFont->text() != tr("Default"))
        AppSettings::instance()->writeEntry(Monitor::mainFontKey(), QApplication::font().toString());
    else
        AppSettings::instance()->removeEntry(Monitor::mainFontKey());
}

void MonitorView::fontChoiceClicked()
{
    fontChoice(this, false);
}

void MonitorView::fontResetClicked()
{
    fontChoice(this, true);
}

void MonitorView::toggleSettings()
{
    // The stored flag always matches the running state, so a later start
    // comes up the same way.
    AppSettings* store = AppSettings::instance();
    // On checking, the flag is written before ignoring starts. On unchecking, ignoring stops
    // before false is written.
    if (check_ignoreSettings->isChecked()) {
        store->writeValue(settingsKeys::ignoreSettings, true, true);
        store->setIgnoreSettings(true);
    } else {
        store->setIgnoreSettings(false);
        store->writeValue(settingsKeys::ignoreSettings, false, true);
    }
}

void MonitorView::removeSettings()
{
    if (confirm(tr("This will erase all stored settings...\n Continue ?")))
        AppSettings::instance()->removeAll();
}

// Tray and window events

void MonitorView::clickTray()
{
    activateWindow();
    raise();
}

void MonitorView::dblClickTray()
{
    // A double-click toggles the window. A visible, normal window is minimised, which sends it to
    // the tray through changeEvent; otherwise it comes back raised.
    if (isVisible() && !isMinimized())
        showMinimized();
    else
        showNormalRaised();
}

// Hiding into the tray is deferred by a zero-delay timer rather than done inside the state-change
// event.
void MonitorView::changeEvent(QEvent* event)
{
    ViewTemplate::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(productText());
    // Minimised with a tray to live in, the window goes there.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_TrayIcon && TrayIcon::isAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

// Shut-down

bool MonitorView::confirm(const QString& text)
{
    enum { Yes, No };
    return Prompter::instance()->ask(this, Prompter::Warning, productText(), text, {tr("&Yes"), tr("&No")}, Yes, No)
           == Yes;
}

bool MonitorView::confirmEnd()
{
    // Only one question is asked. Applications are checked before terminals, so with both running
    // the user sees only the question about applications.
    if (getApplicationCount() > 0)
        return confirm(tr("There are still applications running.\nAre you sure you want to exit ?"));
    if (terminalCount() > 0)
        return confirm(tr("There are still terminals running.\nAre you sure you want to exit ?"));
    return true;
}

void MonitorView::endMonitor()
{
    // Once the sequence runs there is nothing left to ask; the loop's end
    // announces itself too (aboutToQuit).
    if (m_Closing || !confirmEnd())
        return;
    // This is set before the terminals are removed, so checkClose inside removeTerminal cannot
    // start endMonitor again.
    m_Closing = true;
    const QList<Term*> terms = m_TerminalRows.keys();
    for (Term* term : terms)
        removeTerminal(term);
    // The ids are collected first, because closing an application can delete its row and shift the
    // list being walked.
    QStringList ids;
    for (int row = 0; row < getApplicationCount(); ++row)
        ids.append(lvConnections->topLevelItem(row)->text(IdColumn));
    for (const QString& id : std::as_const(ids))
        if (Controller* controller = m_Registry->findApplication(id))
            controller->closeApplication();
    // The exit waits for the applications to go. endTimeOut checks again every endPollInterval.
    m_EndTimer.start(endPollInterval);
}

void MonitorView::endTimeOut()
{
    // A nonzero exit status ends the loop at once, even with applications left. Otherwise the
    // polling repeats, without limit, until the list is empty.
    if (m_ExitStatus != 0 || getApplicationCount() == 0) {
        QCoreApplication::exit(m_ExitStatus);
    } else
        m_EndTimer.start(endPollInterval);
}

void MonitorView::closeEvent(QCloseEvent* event)
{
    // The close is always refused, so the window stays. endMonitor, run one poll interval later,
    // decides whether the process ends.
    event->ignore();
    QTimer::singleShot(endPollInterval, this, &MonitorView::endMonitor);
}
