/*
 * A wizard that creates a shortcut or edits one. run loads a shortcut's parameters into the form,
 * or defaults for a new one, and then shows the wizard. nextId routes the pages by connection type
 * and HTTP mode. validateCurrentPage checks each page through pageFault and records the chosen
 * kind, and accept writes the form into the shortcut through the writer for that kind. The rules
 * of a direct connection are held in m_Rules: they are filled when the form opens and replaced by
 * the connection-string dialog.
 */
#include "shell/shortcuts/AddShortCutDlg.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>

#include "core/monitor/Prompter.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"

namespace {
// The protocols of a terminal login by their button's id.
enum Protocol { Telnet, Rlogin, Ssh2, Ssh };
// The names follow the Protocol order, so a button id indexes its name and indexOf turns a stored
// name back into the id; "SSH2" is 2.
const QStringList& protocolNames()
{
    static const QStringList names = {QStringLiteral("TELNET"), QStringLiteral("RLOGIN"), QStringLiteral("SSH2"),
                                      QStringLiteral("SSH")};
    return names;
}

// The proxy of an HTTP connection by its button's id, as stored in "proxyType".
enum Proxy { NoProxy, AutomaticProxy, FixedProxy };

// The index of "XTerm R6", the terminal type of a new shortcut.
constexpr int defaultTerminalType = 2;

// A checked box is stored as "1" and any other as "0"; isSet reads back only "1" as set.
QString flag(const QAbstractButton* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A missing parameter, or any value but "1", counts as unset.
bool isSet(const Shortcut& shortcut, const char* name)
{
    return shortcut.parameter(QString::fromLatin1(name)) == QLatin1String("1");
}

// A field the user may fill only while its option is on: then it takes the
// focus with its text selected; off, it is emptied.
void offerField(QLineEdit* field, bool on)
{
    field->setEnabled(on);
    if (on) {
        field->setFocus();
        field->selectAll();
    } else {
        field->clear();
    }
}

// A port as typed: a decimal number of 16 bits, else 0 (valid false).
quint16 portNumber(const QString& text, bool* valid = nullptr)
{
    bool ok = false;
    const quint16 port = text.toUShort(&ok, 10);
    if (valid)
        *valid = ok;
    return ok ? port : 0;
}
} // namespace

// The ids given to the buttons here are what checkedId returns; for the proxy group they are also
// what is stored as "proxyType".
AddShortCutDlg::AddShortCutDlg(MonitorView* view)
    : QWizard(view)
    , m_View(view)
    , m_CsDialog(this)
{
    setupUi(this);
    setOption(QWizard::HaveHelpButton, false);
    button(QWizard::BackButton)->setObjectName(QStringLiteral("btnBack"));
    button(QWizard::NextButton)->setObjectName(QStringLiteral("btnNext"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("btnFinish"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("btnCancel"));
    m_ProxyGroup = buttonGroup({{rbProxyNone, NoProxy}, {rbProxyAuto, AutomaticProxy}, {rbPrxyFixed, FixedProxy}});
    m_ProtocolGroup = buttonGroup({{rbTELNET, Telnet}, {rbRLOGIN, Rlogin}, {rbSSH2, Ssh2}, {rbSSH, Ssh}});
    // These ids are never stored; the form reads and sets these buttons directly.
    m_PortForwardGroup = buttonGroup({{rbPFFixed, 0}, {rbPFAutomatic, 1}, {rbPFDisabled, 2}});
    connectForm();
}

// Each group is owned by the wizard, and each button joins its group under the given id.
QButtonGroup* AddShortCutDlg::buttonGroup(std::initializer_list<std::pair<QAbstractButton*, int>> buttons)
{
    auto* group = new QButtonGroup(this);
    for (const auto& [button, id] : buttons)
        group->addButton(button, id);
    return group;
}

// idClicked hands the proxy id straight to bgProxyConfigClicked; the other slots read the buttons
// themselves.
void AddShortCutDlg::connectForm()
{
    connect(btnBrowse, &QPushButton::clicked, this, &AddShortCutDlg::btnBrowseImgClicked);
    connect(btnBrowseExec, &QPushButton::clicked, this, &AddShortCutDlg::btnBrowseExecClicked);
    connect(btnBrowseWDirectory, &QPushButton::clicked, this, &AddShortCutDlg::btnBrowseWDClicked);
    connect(cbDirectNeedPassword, &QCheckBox::stateChanged, this, &AddShortCutDlg::passNeededChanged);
    connect(cbSpecific, &QCheckBox::stateChanged, this, &AddShortCutDlg::specPortChanged);
    connect(m_ProtocolGroup, &QButtonGroup::buttonClicked, this, &AddShortCutDlg::radioProtClicked);
    connect(btnCS, &QPushButton::clicked, this, &AddShortCutDlg::manageCStrings);
    connect(m_PortForwardGroup, &QButtonGroup::buttonClicked, this, &AddShortCutDlg::portFwdChanged);
    connect(m_ProxyGroup, &QButtonGroup::idClicked, this, &AddShortCutDlg::bgProxyConfigClicked);
}

// A null shortcut means a new one, which is created only on accept. A read-only shortcut that the
// user declines to copy returns Rejected without showing the wizard.
int AddShortCutDlg::run(Shortcut* shortcut)
{
    m_Shortcut = shortcut ? editableShortcut(shortcut) : nullptr;
    if (shortcut && !m_Shortcut)
        return QDialog::Rejected;
    raise();
    // Every run starts on the first page with a new history.
    restart();
    if (m_Shortcut)
        openExisting(*m_Shortcut);
    else
        openNew();
    // The buttonClicked handlers do not run when setChecked is called from code, and the port box
    // may not change state at all, so these handlers are called by hand to match the loaded
    // choices.
    radioProtClicked();
    specPortChanged(cbSpecific->checkState());
    portFwdChanged();
    tabToCheckedChoices();
    txtName->setFocus();
    return Prompter::instance()->exec(this);
}

// Returns the shortcut itself when it is per-user or the config file can be written. Otherwise,
// after a Yes, it returns a registry duplicate under a free copy name. No gives null.
Shortcut* AddShortCutDlg::editableShortcut(Shortcut* shortcut)
{
    ShortcutRegistry* registry = m_View->registry();
    if (shortcut->isPerUser() || !registry->config().isReadOnly())
        return shortcut;
    enum { Yes, No };
    if (Prompter::instance()->ask(this, Prompter::Warning, tr("Edit Shortcut"),
                                  tr("The config file where this shortcut will be saved can't be modified\nCreate "
                                     "a local copy of this shortcut ?"),
                                  {tr("&Yes"), tr("&No")}, Yes, No)
        != Yes)
        return nullptr;
    return registry->duplicateShortcut(shortcut, registry->freeCopyName(shortcut->name()), true);
}

void AddShortCutDlg::openNew()
{
    // Defaults for a new shortcut: direct connection, application server, RLOGIN, no port
    // forwarding, no proxy, and passwords needed and kept.
    addDefaultConnectionStrings(m_Rules);
    cbTermType->setCurrentIndex(defaultTerminalType);
    // Shown before Finish, so it says what Finish does.
    lblDone->setText(tr("<font size=\"+1\">Press Finish to create your shortcut.</font>"));
    emptyFields();
    rbZRE->setChecked(true);
    rbAS->setChecked(true);
    rbRLOGIN->setChecked(true);
    rbPFDisabled->setChecked(true);
    m_ProxyGroup->button(NoProxy)->setChecked(true);
    for (QCheckBox* box : {cbDirectNeedPassword, cbDirectKeepPassword, cbPYXKeepPassword, cbHTTPKeepPassword})
        box->setChecked(true);
    cbDirectShowTerminal->setChecked(false);
    cbSecure->setChecked(false);
    // A config.xml that cannot be written takes no shortcut: it can only be the user's own.
    const bool readOnly = m_View->registry()->config().isReadOnly();
    cbLocal->setChecked(readOnly);
    cbLocal->setEnabled(!readOnly);
}

// The specific port stays disabled until its box is checked.
void AddShortCutDlg::emptyFields()
{
    for (QLineEdit* field : {txtName, txtIcon, txtExec, txtParam, txtWDirectory, txtUrl, txtASHost, txtASPort,
                             txtASApplication, txtSpecificPort, txtDirectHost, txtDirectName, txtDirectCommand,
                             txtPFFixed, txtPFAutomatic, txtProxyFixedUrl})
        field->clear();
    txtSpecificPort->setEnabled(false);
}

// Every text field is loaded whatever the shortcut's type. "host" fills both the server host and
// the direct host, and "port" fills both the server port and the specific port.
void AddShortCutDlg::openExisting(const Shortcut& shortcut)
{
    const auto parameter = [&shortcut](const char* name) { return shortcut.parameter(QString::fromLatin1(name)); };
    const bool readOnly = m_View->registry()->config().isReadOnly();
    cbLocal->setChecked(readOnly || shortcut.isPerUser());
    cbLocal->setEnabled(!readOnly);
    lblDone->setText(tr("<font size=\"+1\">Press Finish to save your changes to the shortcut.</font>"));

    txtName->setText(shortcut.name());
    txtIcon->setText(parameter("icon"));
    txtExec->setText(parameter("exec"));
    txtWDirectory->setText(parameter("workingDir"));
    txtParam->setText(parameter("param"));
    txtUrl->setText(parameter("url"));
    txtASHost->setText(parameter("host"));
    txtASPort->setText(parameter("port"));
    txtASApplication->setText(parameter("application"));
    txtSpecificPort->setText(parameter("port"));
    txtPFFixed->setText(parameter("portfwd"));
    txtPFAutomatic->setText(parameter("portfwdcmd"));
    txtDirectHost->setText(parameter("host"));
    txtDirectName->setText(parameter("user"));
    txtDirectCommand->setText(parameter("command"));
    cbSecure->setChecked(parameter("secure").toInt() != 0);
    // An unknown or missing proxyType falls back to no proxy. The handler is called by hand
    // because setChecked emits no idClicked.
    QAbstractButton* proxy = m_ProxyGroup->button(parameter("proxyType").toInt());
    (proxy ? proxy : m_ProxyGroup->button(NoProxy))->setChecked(true);
    bgProxyConfigClicked(m_ProxyGroup->checkedId());
    // Set after the proxy handler, which empties this field unless the proxy is fixed.
    txtProxyFixedUrl->setText(parameter("proxyUrl"));

    const QString type = shortcut.parameter(Shortcut::typeParameter());
    if (type == DirectSh::typeName()) {
        rbZRE->setChecked(true);
        m_Rules = shortcut.connectionStrings();
        bool known = false;
        // A termType that is not a number, or lies outside the list, leaves the combo box as it
        // is.
        const int terminalType = parameter("termType").toInt(&known);
        if (known && terminalType >= 0 && terminalType < cbTermType->count())
            cbTermType->setCurrentIndex(terminalType);
    } else {
        (type == HttpSh::typeName() ? rbHTTP : rbLocal)->setChecked(true);
        // Made a terminal shortcut in this run, it starts from the rules a
        // new one gets, never from those an earlier run left.
        addDefaultConnectionStrings(m_Rules);
    }
    (isSet(shortcut, "isCGI") ? rbWebServ : rbAS)->setChecked(true);
    // Any stored port counts as a specific port. A change of the box's state runs specPortChanged,
    // which enables the field.
    cbSpecific->setChecked(!parameter("port").isEmpty());
    const qsizetype protocol = protocolNames().indexOf(parameter("type"));
    // An unknown protocol name is shown as RLOGIN; "SSH" selects id 3.
    m_ProtocolGroup->button(protocol < 0 ? Rlogin : int(protocol))->setChecked(true);
    cbDirectShowTerminal->setChecked(isSet(shortcut, "isVisible"));
    for (QCheckBox* box : {cbDirectKeepPassword, cbPYXKeepPassword, cbHTTPKeepPassword})
        box->setChecked(isSet(shortcut, "keepPassword"));
    cbDirectNeedPassword->setChecked(isSet(shortcut, "passNeeded"));
    // Fixed forwarding takes precedence when both forwarding values are stored.
    if (!parameter("portfwd").isEmpty())
        rbPFFixed->setChecked(true);
    else if (!parameter("portfwdcmd").isEmpty())
        rbPFAutomatic->setChecked(true);
    else
        rbPFDisabled->setChecked(true);
}

// Direct goes through its mode and info pages, HTTP through its mode page to the
// application-server or web-server page, and Local to its single page. -1 makes DonePage the last
// page.
int AddShortCutDlg::nextId() const
{
    switch (currentId()) {
    case ConnectionTypePage:
        if (rbZRE->isChecked())
            return DirectModePage;
        return rbHTTP->isChecked() ? HttpModePage : LocalPage;
    case HttpModePage:
        return rbAS->isChecked() ? ApplicationServerPage : WebServerPage;
    case DirectModePage:
        return DirectInfoPage;
    case LocalPage:
    case WebServerPage:
    case ApplicationServerPage:
    case DirectInfoPage:
        return DonePage;
    default:
        return -1;
    }
}

// A page with a fault keeps the wizard on it. m_Kind and m_WebServer are taken only when the page
// that decides them is left, so writeParameters uses the last choice confirmed by Next.
bool AddShortCutDlg::validateCurrentPage()
{
    QLineEdit* field = nullptr;
    const QString fault = pageFault(currentId(), &field);
    if (!fault.isEmpty()) {
        showFault(fault, field);
        return false;
    }
    if (currentId() == ConnectionTypePage) {
        if (rbZRE->isChecked())
            m_Kind = DirectSh::typeName();
        else
            m_Kind = rbHTTP->isChecked() ? HttpSh::typeName() : LocalSh::typeName();
    } else if (currentId() == HttpModePage) {
        m_WebServer = !rbAS->isChecked();
    }
    return true;
}

// Returns the page's first fault and sets *field to the edit to focus; an empty result leaves
// *field untouched. The checks run in order, so an application server page with no host reports
// the host even when the port is bad too.
QString AddShortCutDlg::pageFault(int page, QLineEdit** field) const
{
    const auto lacks = [field](QLineEdit* edit, bool missing) {
        if (missing)
            *field = edit;
        return missing;
    };
    switch (page) {
    case ConnectionTypePage:
        if (lacks(txtName, txtName->text().isEmpty()))
            return tr("Please enter a name for the shortcut.");
        break;
    case LocalPage:
        if (lacks(txtExec, txtExec->text().isEmpty()))
            return tr("Please select the executable you want to use.");
        break;
    case WebServerPage:
        if (lacks(txtUrl, txtUrl->text().isEmpty()))
            return tr("Please enter the url.");
        break;
    case ApplicationServerPage:
        if (lacks(txtASHost, txtASHost->text().isEmpty()))
            return tr("Please enter the host name.");
        if (lacks(txtASPort, portNumber(txtASPort->text()) == 0))
            return tr("Please enter the port.");
        if (lacks(txtASApplication, txtASApplication->text().isEmpty()))
            return tr("Please enter the application name on the server.");
        break;
    case DirectModePage: {
        bool valid = false;
        // A specific port skips the port-forwarding checks altogether.
        if (cbSpecific->isChecked()) {
            if (lacks(txtSpecificPort, portNumber(txtSpecificPort->text()) == 0))
                return tr("Please enter the wanted port.");
        } else if (rbPFFixed->isChecked()) {
            portNumber(txtPFFixed->text(), &valid);
            if (lacks(txtPFFixed, !valid))
                return tr("Please enter the wanted forwarded port.");
        } else if (rbPFAutomatic->isChecked()) {
            if (lacks(txtPFAutomatic, txtPFAutomatic->text().isEmpty()))
                return tr("Please enter the command line for port forwarding.");
        }
        break;
    }
    default:
        break;
    }
    return QString();
}

// Port and command fields get their text selected, so a retyped value replaces it.
void AddShortCutDlg::showFault(const QString& message, QLineEdit* field)
{
    Prompter::instance()->ask(this, Prompter::Warning, tr("Add New Shortcut"), message, {tr("Ok")}, 0, 0);
    field->setFocus();
    if (field == txtASPort || field == txtSpecificPort || field == txtPFFixed || field == txtPFAutomatic)
        field->selectAll();
}

void AddShortCutDlg::accept()
{
    // Finish is on the last page only.
    if (currentId() != DonePage)
        return;
    // The shortcut is created only here, from the kind confirmed on the first page, so a cancelled
    // wizard creates nothing.
    if (!m_Shortcut)
        m_Shortcut = Shortcut::create(m_Kind);
    writeParameters(*m_Shortcut);
    QWizard::accept();
}

// The kind's own values are written first, then the icon, name and local flag that every kind
// shares.
void AddShortCutDlg::writeParameters(Shortcut& shortcut) const
{
    if (m_Kind == DirectSh::typeName())
        writeDirect(shortcut);
    else if (m_Kind == HttpSh::typeName())
        writeHttp(shortcut);
    else
        writeLocal(shortcut);
    shortcut.setParameter(Shortcut::iconParameter(), txtIcon->text());
    shortcut.setParameter(Shortcut::nameParameter(), txtName->text());
    shortcut.setParameter(Shortcut::localParameter(), flag(cbLocal));
}

void AddShortCutDlg::writeDirect(Shortcut& shortcut) const
{
    shortcut.setConnectionStrings(m_Rules);
    shortcut.setParameter(QStringLiteral("port"), cbSpecific->isChecked() ? txtSpecificPort->text() : QString());
    shortcut.setParameter(QStringLiteral("isVisible"), flag(cbDirectShowTerminal));
    shortcut.setParameter(QStringLiteral("keepPassword"), flag(cbDirectKeepPassword));
    shortcut.setParameter(QStringLiteral("passNeeded"), flag(cbDirectNeedPassword));
    shortcut.setParameter(QStringLiteral("host"), txtDirectHost->text());
    shortcut.setParameter(QStringLiteral("user"), txtDirectName->text());
    shortcut.setParameter(QStringLiteral("type"), protocolNames().value(m_ProtocolGroup->checkedId()));
    // Automatic forwarding stores the command and clears the fixed port. Fixed or disabled
    // forwarding stores the fixed field, which offerField has emptied when forwarding is disabled,
    // and clears the command.
    const bool command = rbPFAutomatic->isChecked() && !rbPFFixed->isChecked();
    shortcut.setParameter(QStringLiteral("portfwdcmd"), command ? txtPFAutomatic->text() : QString());
    shortcut.setParameter(QStringLiteral("portfwd"), command ? QString() : txtPFFixed->text());
    // The combo box's index is stored, and openExisting reads it back as an index.
    shortcut.setParameter(QStringLiteral("termType"), QString::number(cbTermType->currentIndex()));
    shortcut.setParameter(Shortcut::typeParameter(), DirectSh::typeName());
    shortcut.setParameter(QStringLiteral("command"), txtDirectCommand->text());
}

void AddShortCutDlg::writeHttp(Shortcut& shortcut) const
{
    shortcut.setParameter(Shortcut::typeParameter(), HttpSh::typeName());
    // Each mode blanks the other mode's fields, so the shortcut holds the values of one mode only;
    // the proxy is written only for a web server.
    if (m_WebServer) {
        shortcut.setParameter(QStringLiteral("keepPassword"), flag(cbHTTPKeepPassword));
        shortcut.setParameter(QStringLiteral("isCGI"), QStringLiteral("1"));
        shortcut.setParameter(QStringLiteral("url"), txtUrl->text());
        for (const char* name : {"host", "port", "application"})
            shortcut.setParameter(QString::fromLatin1(name), QStringLiteral(""));
        shortcut.setParameter(QStringLiteral("proxyType"), QString::number(m_ProxyGroup->checkedId()));
        shortcut.setParameter(QStringLiteral("proxyUrl"), txtProxyFixedUrl->text());
    } else {
        shortcut.setParameter(QStringLiteral("keepPassword"), flag(cbPYXKeepPassword));
        shortcut.setParameter(QStringLiteral("isCGI"), QStringLiteral("0"));
        shortcut.setParameter(QStringLiteral("url"), QStringLiteral(""));
        shortcut.setParameter(QStringLiteral("host"), txtASHost->text());
        shortcut.setParameter(QStringLiteral("port"), txtASPort->text());
        shortcut.setParameter(QStringLiteral("application"), txtASApplication->text());
        shortcut.setParameter(QStringLiteral("secure"), flag(cbSecure));
    }
}

void AddShortCutDlg::writeLocal(Shortcut& shortcut) const
{
    shortcut.setParameter(Shortcut::typeParameter(), LocalSh::typeName());
    shortcut.setParameter(QStringLiteral("exec"), txtExec->text());
    shortcut.setParameter(QStringLiteral("workingDir"), txtWDirectory->text());
    shortcut.setParameter(QStringLiteral("param"), txtParam->text());
}

// Trailing slashes are dropped. A relative or missing directory is tried under the application
// path, so "pics/" becomes the application path plus "/pics". If that is missing too, "../pics"
// beside the application is used.
QString AddShortCutDlg::imageDirectory() const
{
    QString directory = m_View->getPathToImages();
    while (directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    const QString application = MonitorView::getAppPath();
    if (QDir::isRelativePath(directory) || !QDir(directory).exists())
        directory = application + QLatin1Char('/') + directory;
    if (!QDir(directory).exists())
        directory = application + QStringLiteral("/../pics");
    return directory;
}

// Returns the chosen file in Windows form, or an empty string when the dialog is cancelled.
QString AddShortCutDlg::chooseFile(const QString& start, const QString& filter)
{
    QFileDialog dialog(this, tr("Choose a file"), start, filter);
    dialog.setObjectName(QStringLiteral("open file dialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (Prompter::instance()->exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return MonitorView::convertPathToWindows(dialog.selectedFiles().constFirst());
}

void AddShortCutDlg::btnBrowseImgClicked()
{
    const QString file = chooseFile(imageDirectory(), tr("Images (*.gif *.jpg *.bmp *.png *.xpm *.ico)"));
    if (!file.isEmpty())
        txtIcon->setText(file);
}

void AddShortCutDlg::btnBrowseExecClicked()
{
    // Programs carry no extension here.
    const QString file = chooseFile(MonitorView::getAppPath(), tr("Executables (*)"));
    if (!file.isEmpty())
        txtExec->setText(file);
}

void AddShortCutDlg::btnBrowseWDClicked()
{
    const QString current = txtWDirectory->text();
    // Starts in the directory already typed, or in the application path when the field is empty.
    QFileDialog dialog(this, tr("Choose a directory"), current.isEmpty() ? MonitorView::getAppPath() : current);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (Prompter::instance()->exec(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        txtWDirectory->setText(MonitorView::convertPathToWindows(dialog.selectedFiles().constFirst()));
}

void AddShortCutDlg::specPortChanged(int state)
{
    offerField(txtSpecificPort, state == Qt::Checked);
}

void AddShortCutDlg::passNeededChanged(int state)
{
    // Keep Password is offered only while a password is needed; disabling the box keeps its check.
    cbDirectKeepPassword->setEnabled(state == Qt::Checked);
}

void AddShortCutDlg::portFwdChanged()
{
    offerField(txtPFFixed, rbPFFixed->isChecked());
    offerField(txtPFAutomatic, rbPFAutomatic->isChecked());
}

// Port forwarding is offered only for SSH and SSH2. Any other protocol resets forwarding to
// disabled, empties both forwarding fields, disables the group and gives the focus to the checked
// protocol button.
void AddShortCutDlg::radioProtClicked()
{
    if (rbSSH->isChecked() || rbSSH2->isChecked()) {
        bgPortForward->setEnabled(true);
        return;
    }
    rbPFDisabled->setChecked(true);
    portFwdChanged();
    tabToCheckedChoices();
    bgPortForward->setEnabled(false);
    if (QAbstractButton* protocol = m_ProtocolGroup->checkedButton())
        protocol->setFocus();
}

void AddShortCutDlg::tabToCheckedChoices()
{
    // Tab enters a group of choices on one button, and the arrow keys change
    // the choice from there only when that button is the checked one. Qt
    // moves that stop only when a button gets the focus, not when a choice
    // is set from the shortcut: the stop would stay on the button of an
    // earlier run, where the arrows move the focus and choose nothing.
    for (QRadioButton* button : findChildren<QRadioButton*>()) {
        const Qt::FocusPolicy policy = button->focusPolicy();
        // Only the TabFocus bit is added or removed, so click focus stays as it was.
        button->setFocusPolicy(button->isChecked() ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                   : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

// Only a fixed proxy takes a URL. Any other choice empties the URL field, so writeHttp stores an
// empty proxyUrl.
void AddShortCutDlg::bgProxyConfigClicked(int id)
{
    const bool fixed = id == FixedProxy;
    txtProxyFixedUrl->setEnabled(fixed);
    if (fixed)
        txtProxyFixedUrl->setFocus();
    else
        txtProxyFixedUrl->clear();
}

// m_Rules takes the dialog's working list only when the dialog is accepted; a cancel keeps the
// rules as they were.
void AddShortCutDlg::manageCStrings()
{
    if (m_CsDialog.run(m_Rules) == QDialog::Accepted)
        m_Rules = m_CsDialog.workingList();
}
