#include "shell/shortcuts/Term.h"

#include <QHostInfo>
#include <QProcess>

#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/CommandExpansion.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/TermGate.h"
#include "shell/shortcuts/TermPrompts.h"

namespace {
const QString termTypeParameter = QStringLiteral("termType");
const QString passNeededParameter = QStringLiteral("passNeeded");
// Ports a forwarded port may have.
constexpr int lowestPort = 1;
constexpr int highestPort = 65535;
// A terminal program asked to end gets this long before it is killed.
constexpr int endGrace = 1000;

QString field(const ConnectionString& rule, int index)
{
    return rule.fields.value(index);
}

// Only digits so far: the handle line is still arriving.
bool isPartialHandle(const QByteArray& bytes)
{
    for (const char byte : bytes)
        if (byte < '0' || byte > '9')
            return false;
    return true;
}
} // namespace

Term::Busy::Busy(Term* term)
    : m_Term(term)
{
    ++m_Term->m_Depth;
}

Term::Busy::~Busy()
{
    if (--m_Term->m_Depth == 0 && m_Term->m_Disposed)
        m_Term->deleteLater();
}

Term::Term(DirectSh* shortcut, const QString& hostAddress, const QString& clientAddress, MonitorView* view,
           const QString& name, const QString& icon, const QString& program, bool visible, const QString& terminalType)
    : m_Shortcut(shortcut)
    , m_Rules(shortcut ? shortcut->connectionStrings() : ConnectionStrings())
    , m_HostAddress(hostAddress)
    , m_ClientAddress(clientAddress)
    , m_Program(program)
    , m_View(view)
    , m_Name(name)
    , m_Icon(icon)
    , m_Visible(visible)
    , m_TerminalType(terminalType)
{
    m_WriteTimer.setSingleShot(true);
    connect(&m_WriteTimer, &QTimer::timeout, this, &Term::reallyWriteToREZIVI);
    // A terminal whose window is gone ends with it.
    if (view)
        connect(view, &QObject::destroyed, this, &Term::dispose);
}

Term::~Term()
{
    stopProcess();
}

qint64 Term::processId() const
{
    return m_Process && m_Process->state() != QProcess::NotRunning ? m_Process->processId() : -1;
}

void Term::start(const QString& type, const QString& portText, const QString& user, const QString& password,
                 const QString& command, const QString& portForwardingCommand, const QString& forwardedPort)
{
    m_Watch.reset(m_Rules);
    m_RetainedId = -1;
    m_Password = password;
    m_User = user;
    m_Type = type;
    m_PortText = portText;
    if (portForwardingCommand.isEmpty() && m_View)
        m_Command = expandCommand(m_View->getMonitor(), command, forwardedPort, user, QHostInfo::localHostName(),
                                  m_ClientAddress);
    else
        m_Command = command;

    // Every value is an argument of its own: nothing goes through a shell.
    QStringList arguments{QStringLiteral("-P"), type, QStringLiteral("-H"), m_HostAddress, QStringLiteral("-u"), user};
    if (m_Shortcut && m_Shortcut->parameters().contains(termTypeParameter))
        arguments << QStringLiteral("-t") << m_TerminalType;
    if (!portForwardingCommand.isEmpty())
        arguments << QStringLiteral("-c") << portForwardingCommand;
    else if (!m_Command.isEmpty())
        arguments << QStringLiteral("-c") << m_Command;
    if (!forwardedPort.isEmpty() && m_View)
        arguments << QStringLiteral("-L") << QString::number(m_View->getMonitor().port()) << QStringLiteral("-R")
                  << forwardedPort;
    if (!portText.isEmpty())
        arguments << QStringLiteral("-p") << portText;
    if (!m_Visible)
        arguments << QStringLiteral("-m");

    m_Process = std::make_unique<QProcess>();
    m_Process->setProgram(m_Program);
    m_Process->setArguments(arguments);
    m_Process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_Decoder.resetState();
    connect(m_Process.get(), &QProcess::finished, this, &Term::processExited);
    // A program that cannot start ends the terminal as one that ended.
    connect(m_Process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processExited();
    });
    connect(m_Process.get(), &QProcess::readyReadStandardOutput, this, &Term::handleStdout);
    m_PortCapture = false;
    m_Process->start();
    if (portForwardingCommand.isEmpty() && m_View && !m_Listed) {
        m_Listed = true;
        m_View->addTerminal(this);
    }
}

// The terminal window

void Term::show()
{
    m_Visible = true;
    m_Link.send(platform::TerminalLink::Show, {}, nullptr, {});
}

void Term::hide()
{
    m_Visible = false;
    m_Link.send(platform::TerminalLink::Hide, {}, nullptr, {});
}

void Term::toggleVisible()
{
    if (m_Visible)
        hide();
    else
        show();
}

// Output

bool Term::mayHandle()
{
    if (!m_Process || m_Disposed)
        return false;
    if (!TermGate::isHeld())
        return true;
    // Another terminal's output or box is being handled: this output is
    // read once it is done, since the process does not signal it again.
    if (!m_WaitingForGate) {
        m_WaitingForGate = true;
        TermGate::whenFree(this, [this] {
            m_WaitingForGate = false;
            handleStdout();
        });
    }
    return false;
}

void Term::handleStdout()
{
    // Once a forwarded port is awaited, the output is read for it alone.
    if (m_PortCapture) {
        handleStdoutForPortFwding();
        return;
    }
    if (!mayHandle())
        return;
    const Busy busy(this);
    const TermGate::Hold hold;
    // Read until nothing is left: bytes that come while a box is open are
    // signalled no second time.
    while (m_Process && !m_Disposed && !m_PortCapture) {
        if (m_Link.handle() == 0 && !readWindowHandle())
            break;
        const QByteArray bytes = m_Process->readAllStandardOutput();
        if (bytes.isEmpty())
            break;
        watch(m_Decoder.decode(bytes));
    }
}

bool Term::readWindowHandle()
{
    if (!m_Process->canReadLine() && isPartialHandle(m_Process->peek(m_Process->bytesAvailable())))
        return false;
    m_Link.setHandle(QString::fromLatin1(m_Process->readLine()).trimmed().toUInt());
    // Texts typed before the terminal was known go now, not at the next retry.
    if (m_Link.handle() != 0 && !m_Pending.isEmpty() && !m_Sending)
        m_WriteTimer.start(0);
    return true;
}

void Term::watch(const QString& text)
{
    for (qsizetype position = 0; position < text.size(); ++position) {
        const qsizetype index = m_Watch.feed(text.at(position));
        if (index < 0)
            continue;
        fire(index, text.sliced(position));
        if (m_Disposed)
            return;
    }
}

void Term::fire(qsizetype index, const QString& rest)
{
    const TermWatchList::Entry entry = m_Watch.at(index);
    if (m_RetainedId >= 0 && m_RetainedId != entry.id) {
        m_Watch.removeId(m_RetainedId);
        m_RetainedId = -1;
    }
    if (!act(entry, rest) || m_Disposed || !entry.rule.once)
        return;
    m_Watch.removeId(entry.id);
    if (m_RetainedId == entry.id)
        m_RetainedId = -1;
}

bool Term::act(const TermWatchList::Entry& entry, const QString& rest)
{
    const ConnectionString& rule = entry.rule;
    switch (rule.action) {
    case ConnectionString::AskValue:
        send(askMonitor(rule, false));
        break;
    case ConnectionString::DisplayMessage:
        if (QWidget* monitor = monitorWidget()) {
            monitor->raise();
            monitor->activateWindow();
        }
        termPrompts::inform(monitorWidget(), Prompter::Warning, field(rule, 1), field(rule, 0));
        break;
    case ConnectionString::AskPassword:
        m_Password = askMonitor(rule, true);
        send(m_Password);
        break;
    case ConnectionString::SendPassword:
        if (m_Shortcut && m_Shortcut->parameter(passNeededParameter) == QLatin1String("1"))
            send(m_Password);
        // An rlogin may ask twice: the first prompt can be the server's own.
        if (rule.once && m_Type == QLatin1String("RLOGIN") && m_RetainedId < 0) {
            m_RetainedId = entry.id;
            return false;
        }
        break;
    case ConnectionString::SendCommand:
        send(m_Command);
        break;
    case ConnectionString::ReturnString:
        send(field(rule, 0));
        break;
    case ConnectionString::SendLogin:
        send(m_User);
        break;
    case ConnectionString::ForwardedPort:
        startPortCapture(rest);
        break;
    case ConnectionString::ShowTerminal:
        show();
        break;
    case ConnectionString::HideTerminal:
        hide();
        break;
    case ConnectionString::TerminateTerminal:
        if (!field(rule, 0).isEmpty() || !field(rule, 1).isEmpty())
            termPrompts::inform(monitorWidget(), Prompter::Warning, field(rule, 1), field(rule, 0));
        hide();
        if (rule.once && m_Shortcut)
            m_Shortcut->start(m_View, QString(), QString(), QString(), QString(), QString());
        QTimer::singleShot(0, this, &Term::close);
        return false;
    default:
        // "Ignore the string", and codes no rule knows.
        break;
    }
    return true;
}

QString Term::askMonitor(const ConnectionString& rule, bool masked)
{
    if (QWidget* monitor = monitorWidget()) {
        monitor->raise();
        monitor->activateWindow();
    }
    return termPrompts::askText(monitorWidget(), field(rule, 1), field(rule, 0), field(rule, 2), masked)
        .value_or(QString());
}

QWidget* Term::monitorWidget() const
{
    return m_View ? static_cast<QWidget*>(m_View.data()) : nullptr;
}

// Port discovery

void Term::startPortCapture(const QString& rest)
{
    // The next program prints a handle of its own.
    m_Link.setHandle(0);
    if (m_PortCaptureStarted)
        return;
    m_PortCaptureStarted = true;
    m_PortCapture = true;
    m_ForwardedPortText = rest;
    QTimer::singleShot(0, this, &Term::handleStdoutForPortFwding);
}

void Term::handleStdoutForPortFwding()
{
    if (!m_PortCapture || !mayHandle())
        return;
    const Busy busy(this);
    QByteArray bytes = m_Process->readAllStandardOutput();
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    m_ForwardedPortText += QString::fromLocal8Bit(bytes);
    if (!m_ForwardedPortText.contains(u'\n'))
        return;
    qsizetype first = 0;
    while (first < m_ForwardedPortText.size() && !m_ForwardedPortText.at(first).isDigit())
        ++first;
    qsizetype end = first;
    while (end < m_ForwardedPortText.size() && m_ForwardedPortText.at(end).isDigit())
        ++end;
    restartWithPort(m_ForwardedPortText.mid(first, end - first));
}

void Term::restartWithPort(const QString& port)
{
    stopProcess();
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < lowestPort || number > highestPort) {
        // Nothing could reach the runtime through such a port: say so, start nothing.
        termPrompts::inform(nullptr, Prompter::Warning, tr("Error while connecting"),
                            tr("The server gave no port to forward (%1 is not a port from 1 to 65535).")
                                .arg(port.isEmpty() ? QStringLiteral("\"\"") : port));
        dispose();
        return;
    }
    start(m_Type, m_PortText, m_User, m_Password, m_Command, QString(), QString::number(number));
}

// Typing into the terminal

void Term::send(const QString& text)
{
    QByteArray bytes = text.toLocal8Bit() + '\r';
    if (quint32(bytes.size()) > platform::TerminalLink::maxPayload) {
        if (m_View)
            m_View->writeLog(nullptr, tr("A text of %1 bytes is too long for the terminal: not sent").arg(bytes.size()),
                             Comment);
        return;
    }
    m_Pending.append(bytes);
    if (!m_Sending)
        m_WriteTimer.start(0);
}

void Term::reallyWriteToREZIVI()
{
    if (m_Sending || m_Pending.isEmpty() || m_Disposed)
        return;
    m_Sending = true;
    // The link sends the text again itself, under its number, until the
    // terminal takes it, which it does once. Not delivered, it never
    // reached the program now known (none yet, or one that was replaced):
    // it goes again to the next one.
    m_Link.send(platform::TerminalLink::Text, m_Pending.constFirst(), this, [this](bool delivered) {
        m_Sending = false;
        if (delivered)
            m_Pending.removeFirst();
        if (!m_Pending.isEmpty())
            m_WriteTimer.start(retryInterval);
    });
}

// The end

void Term::processExited()
{
    if (m_Disposed)
        return;
    const Busy busy(this);
    if (m_Listed && m_View)
        m_View->removeTerminal(this);
    // Not listed (a port discovery), or no longer: it ends by itself.
    dispose();
}

void Term::close()
{
    if (!m_Process || m_Disposed)
        return;
    m_Process->disconnect(this);
    processExited();
}

void Term::dispose()
{
    if (m_Disposed)
        return;
    m_Disposed = true;
    m_WriteTimer.stop();
    endProcess();
    if (m_Depth == 0)
        deleteLater();
}

void Term::endProcess()
{
    if (!m_Process)
        return;
    m_Process->disconnect(this);
    m_Process->terminate();
}

void Term::stopProcess()
{
    if (!m_Process)
        return;
    endProcess();
    // Asked first, so that it can end its session and remove its link.
    m_Process->waitForFinished(endGrace);
    m_Process.reset();
}
