#include "shell/monitor/MonitorView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

#include "core/look/NodeLook.h"
#include "core/monitor/Prompter.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/settings/LocalPaths.h"
#include "shell/app/CommandLine.h"
#include "shell/shortcuts/ShortcutRegistry.h"

namespace {
enum ApplicationColumn { NameColumn, IdColumn, TypeColumn, DateColumn };

QString formText(const char* text)
{
    return QCoreApplication::translate("ViewTemplate", text);
}

QLineEdit* valueField(const QString& objectName, const QString& text)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    return field;
}

QPushButton* button(const QString& objectName, const char* text)
{
    auto* made = new QPushButton(formText(text));
    made->setObjectName(objectName);
    return made;
}

void addInformationRow(QGridLayout* grid, int row, const QString& labelName, const char* text, QLineEdit* field)
{
    auto* label = new QLabel(formText(text));
    label->setObjectName(labelName);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}
} // namespace

MonitorView::MonitorView(QWidget* parent, const QString& name, const MonitorArgs& args)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_Monitor(args.port, this, args.strictPort ? PortSearch::StrictPort : PortSearch::NextFree,
                args.help ? MonitorUse::UsageOnly : MonitorUse::Serve)
    , m_Debug(args.debug)
    , m_Admin(args.admin)
    , m_CloseOnLast(args.close)
{
    setObjectName(name.isEmpty() ? QStringLiteral("ViewTemplate") : name);
    // Before any application connects: colour names and font families of its styles.
    initLookTables();
    m_EndTimer.setSingleShot(true);
    connect(&m_EndTimer, &QTimer::timeout, this, &MonitorView::endTimeOut);
    buildForm();
    translateMenuTexts();
    setWindowTitle(tr("Corvane Desktop Client"));
    setWindowIcon(m_Monitor.icon());
    m_Registry = static_cast<ShortcutRegistry*>(m_Monitor.registry());
    if (args.help) {
        about(true);
    } else {
        if (args.version)
            about(false);
        m_Monitor.setAuthenticationMode(args.authentication);
        if (args.rshlink)
            startRSHd();
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MonitorView::endMonitor);
}

MonitorView::~MonitorView()
{
    delete m_Registry;
}

void MonitorView::buildForm()
{
    auto* information = new QGroupBox(formText("Information"));
    information->setObjectName(QStringLiteral("grp_Information"));
    auto* grid = new QGridLayout(information);
    m_TxtPort = valueField(QStringLiteral("txtPort"), QString::number(m_Monitor.port()));
    addInformationRow(grid, 0, QStringLiteral("lblVersion"),
                      "Version:", valueField(QStringLiteral("txtVersion"), Monitor::versionText()));
    addInformationRow(grid, 1, QStringLiteral("lblPort"), "Port:", m_TxtPort);
    addInformationRow(grid, 2, QStringLiteral("lblBuild"),
                      "Build:", valueField(QStringLiteral("txtBuild"), Monitor::buildText()));

    m_Connections = new QTreeWidget;
    m_Connections->setObjectName(QStringLiteral("lvConnections"));
    m_Connections->setRootIsDecorated(false);
    m_Connections->setHeaderLabels({formText("Name"), formText("Id"), formText("Type"), formText("Date")});
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tab_connections"));
    (new QVBoxLayout(page))->addWidget(m_Connections);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tab"));
    tabs->addTab(page, formText("Connections"));

    QPushButton* exitButton = button(QStringLiteral("btnExit"), "E&xit");
    QPushButton* aboutButton = button(QStringLiteral("btnAbout"), "&About");
    connect(exitButton, &QPushButton::clicked, this, &MonitorView::endMonitor);
    connect(aboutButton, &QPushButton::clicked, this, [this] { about(false); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(aboutButton);
    buttons->addWidget(exitButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(information);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
}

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

// What the core asks of the window

void MonitorView::writeLog(const Controller*, const QString&, TvlMessageType)
{
    // The console and the protocol log file take these lines once they exist.
}

void MonitorView::fontChoice(QWidget*, bool)
{
    // The font choice comes with the options page.
}

ApplicationRegistry* MonitorView::createRegistry(Monitor*)
{
    // Called while the Monitor is built: the registry must not use this
    // window's members before the window is complete.
    return new ShortcutRegistry(this);
}

// The application list

QTreeWidgetItem* MonitorView::applicationRow(const QString& id) const
{
    for (int row = 0; row < m_Connections->topLevelItemCount(); ++row)
        if (QTreeWidgetItem* item = m_Connections->topLevelItem(row); item->text(IdColumn) == id)
            return item;
    return nullptr;
}

void MonitorView::addApplication(const QString& name, const QString& id, const QString& kind)
{
    new QTreeWidgetItem(m_Connections, {name, id, kind, QTime::currentTime().toString(QStringLiteral("hh:mm"))});
}

void MonitorView::remApplication(Controller* controller)
{
    delete applicationRow(controller->id());
}

void MonitorView::setApplicationName(const QString& id, const QString& name)
{
    if (QTreeWidgetItem* item = applicationRow(id))
        item->setText(NameColumn, name);
}

int MonitorView::getApplicationCount() const
{
    return m_Connections->topLevelItemCount();
}

void MonitorView::setToCloseOk()
{
    if (m_CloseOnLast)
        m_CloseArmed = true;
}

void MonitorView::checkClose()
{
    if (getApplicationCount() == 0 && m_CloseArmed)
        endMonitor();
}

// Texts handed over by later starts

void MonitorView::instanceMessage(const QString& text)
{
    m_InstanceText = text;
    QTimer::singleShot(0, this, &MonitorView::doInstanceMessage);
}

void MonitorView::doInstanceMessage()
{
    const QStringList lines = m_InstanceText.split(QLatin1Char('\n'));
    const auto line = [&lines](int index) { return lines.value(index); };
    if (line(0) == QLatin1String("shortcut")) {
        invokeShortcut(line(1), line(2), line(3), line(4), line(5));
    } else if (line(0) == QLatin1String("direct")) {
        startDirectConnection(line(1), line(2), line(3), line(4), line(5));
    } else if (m_InstanceText == QLatin1String("show")) {
        showNormalRaised();
    } else if (m_InstanceText == QLatin1String("help")) {
        showNormalRaised();
        about(false);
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
    m_Pending = {name, user, host, password, command, QString()};
    QTimer::singleShot(0, this, &MonitorView::slotInvokeShortcut);
}

void MonitorView::slotInvokeShortcut()
{
    invokeShortcutDirect(m_Pending);
}

void MonitorView::invokeShortcutDirect(const PendingStart& start)
{
    raise();
    activateWindow();
    // No shortcut is stored yet, so every name is unknown.
    Prompter::instance()->inform(this, Prompter::Warning, tr("No Shortcut"),
                                 tr("shortcut ") + QStringLiteral("\"%1\"").arg(start.shortcutName) + tr(" not found"));
}

void MonitorView::startDirectConnection(const QString& user, const QString& host, const QString& password,
                                        const QString& command, const QString& type)
{
    // Kept for the terminal launcher, which makes the connection.
    m_Pending = {QString(), user, host, password, command, type};
}

void MonitorView::about(bool usage)
{
    const QString text = QCoreApplication::translate("AboutBox", "Version %1 (Interface:%2)\nBuild %3")
                             .arg(Monitor::versionText(), QStringLiteral("107"), Monitor::buildText())
                         + QStringLiteral("\n\n") + usageText();
    Prompter::instance()->inform(this, Prompter::Information, tr("Corvane Desktop Client"), text);
    if (usage)
        endMonitor();
}

void MonitorView::startRSHd()
{
    QLibrary* library = m_Monitor.loadModule(QStringLiteral("rshlink"));
    if (!library)
        return;
    using InternalStart = int (*)(const char*, short);
    const auto internalStart = reinterpret_cast<InternalStart>(library->resolve("internalStart"));
    const QByteArray directory = toLocalBytes(QCoreApplication::applicationDirPath(), true);
    if (internalStart && directory.size() <= SHRT_MAX)
        internalStart(directory.constData(), short(directory.size()));
}

// Shut-down

bool MonitorView::confirmEnd()
{
    if (getApplicationCount() == 0)
        return true;
    enum { Yes, No };
    return Prompter::instance()->ask(this, Prompter::Warning, tr("Corvane Desktop Client"),
                                     tr("There are still applications running.\nAre you sure you want to exit ?"),
                                     {tr("&Yes"), tr("&No")}, Yes, No)
           == Yes;
}

void MonitorView::endMonitor()
{
    // The loop's end announces itself (aboutToQuit): once the window ended
    // it, there is nothing left to ask.
    if (m_Ended || !confirmEnd())
        return;
    QStringList ids;
    for (int row = 0; row < getApplicationCount(); ++row)
        ids.append(m_Connections->topLevelItem(row)->text(IdColumn));
    for (const QString& id : std::as_const(ids))
        if (Controller* controller = m_Registry->findApplication(id))
            controller->closeApplication();
    m_EndTimer.start(endPollInterval);
}

void MonitorView::endTimeOut()
{
    if (m_ExitStatus != 0 || getApplicationCount() == 0) {
        m_Ended = true;
        QCoreApplication::exit(m_ExitStatus);
    } else
        m_EndTimer.start(endPollInterval);
}

void MonitorView::closeEvent(QCloseEvent* event)
{
    event->ignore();
    QTimer::singleShot(endPollInterval, this, &MonitorView::endMonitor);
}
