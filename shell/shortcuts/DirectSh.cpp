#include "shell/shortcuts/DirectSh.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QXmlStreamWriter>
#include <optional>

#include "core/monitor/MonitorViewBase.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/CommandExpansion.h"
#include "shell/shortcuts/Term.h"
#include "shell/shortcuts/TermGate.h"
#include "shell/shortcuts/TermPrompts.h"

namespace {
const QString hostParameter = QStringLiteral("host");
const QString userParameter = QStringLiteral("user");
const QString commandParameter = QStringLiteral("command");
const QString typeParameterName = QStringLiteral("type");
const QString portParameter = QStringLiteral("port");
const QString passNeededParameter = QStringLiteral("passNeeded");
const QString keepPasswordParameter = QStringLiteral("keepPassword");
const QString portForwardParameter = QStringLiteral("portfwd");
const QString portForwardCommandParameter = QStringLiteral("portfwdcmd");
const QString termTypeParameter = QStringLiteral("termType");
const QString isVisibleParameter = QStringLiteral("isVisible");
const QString yes = QStringLiteral("1");
const QString rlogin = QStringLiteral("RLOGIN");
const QString productCaption = QStringLiteral("Tarvel Front End");
const QString connectCaption = QStringLiteral("Error while connecting");
constexpr int highestPort = 65535;

QString g_ProgramDirectory;
int g_ProbeTimeout = DirectSh::defaultProbeTimeout;
int g_LookupTimeout = DirectSh::defaultLookupTimeout;
DirectSh::HostLookup g_HostLookup;

// The port a terminal protocol listens on by default; 0 for a type not known.
int defaultPort(const QString& type)
{
    if (type == rlogin)
        return 513;
    if (type == QLatin1String("SSH") || type == QLatin1String("SSH2"))
        return 22;
    if (type == QLatin1String("TELNET"))
        return 23;
    return 0;
}

// The port the shortcut names; none when it names none (empty, not a number, or 0).
std::optional<int> givenPort(const QString& portText)
{
    bool ok = false;
    const int port = portText.toInt(&ok);
    return ok && port != 0 ? std::optional<int>(port) : std::nullopt;
}

// Where a start tried to go, said after the error as the boxes say it.
QString destination(const QString& host, int port)
{
    return QLatin1Char('\n') + DirectSh::tr("Host: %1, port %2").arg(host, QString::number(port));
}

// The host is an address when its text before the first "." is a decimal number.
bool isAddress(const QString& host)
{
    const QString first = host.section(u'.', 0, 0);
    if (first.isEmpty())
        return false;
    for (const QChar c : first)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// An SSH server speaks first, at once: its greeting. A host that takes the
// connection and says nothing is wedged, or another service holds the port.
bool greetsFirst(const QString& type)
{
    return type == QLatin1String("SSH") || type == QLatin1String("SSH2");
}

// Whole seconds of a time, rounded up, as the boxes say it.
QString seconds(int milliseconds)
{
    return QString::number((milliseconds + 999) / 1000);
}

// The probe's errors as the boxes tell them.
enum ProbeError { Refused = 0, HostNotFound = 1, SocketError = 2 };

ProbeError probeError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return Refused;
    case QAbstractSocket::HostNotFoundError:
        return HostNotFound;
    default:
        return SocketError;
    }
}
} // namespace

QString DirectSh::programDirectory()
{
    return g_ProgramDirectory.isEmpty() ? MonitorViewBase::getAppPath() : g_ProgramDirectory;
}

void DirectSh::setProgramDirectory(const QString& directory)
{
    g_ProgramDirectory = directory;
}

void DirectSh::setProbeTimeout(int milliseconds)
{
    g_ProbeTimeout = milliseconds;
}

int DirectSh::probeTimeout()
{
    return g_ProbeTimeout;
}

void DirectSh::setLookupTimeout(int milliseconds)
{
    g_LookupTimeout = milliseconds;
}

void DirectSh::setHostLookup(HostLookup lookup)
{
    g_HostLookup = std::move(lookup);
}

QString DirectSh::noAnswerText(const QString& host, const QString& type, const QString& portText)
{
    return QStringLiteral("The host did not answer within %1 seconds").arg(seconds(g_ProbeTimeout))
           + destination(host, givenPort(portText).value_or(defaultPort(type)));
}

DirectSh::DirectSh()
{
    // Each step may open a box: it waits while another terminal box is open.
    // The probe's time ends with its answer, not when the box may open.
    connect(&m_Probe, &QTcpSocket::connected, this, &DirectSh::reached);
    connect(&m_Probe, &QTcpSocket::readyRead, this, [this] {
        if (!std::exchange(m_AwaitingGreeting, false))
            return;
        m_ProbeTimer.stop();
        TermGate::whenFree(this, [this] { connected(); });
    });
    connect(&m_Probe, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError code) {
        // Only while the probe waits: a host that closes once it answered, or
        // after the probe gave up, is no error of this start.
        if (!m_ProbeTimer.isActive())
            return;
        m_ProbeTimer.stop();
        m_AwaitingGreeting = false;
        TermGate::whenFree(this, [this, code] { error(probeError(code)); });
    });
    // A host whose network drops the probe would leave the start waiting
    // for the system's own time-out, minutes of nothing on screen.
    m_ProbeTimer.setSingleShot(true);
    connect(&m_ProbeTimer, &QTimer::timeout, this, [this] {
        m_AwaitingGreeting = false;
        m_Probe.abort();
        TermGate::whenFree(this, [this] { noAnswer(); });
    });
    // A resolver that does not answer would leave the start waiting for
    // the system's own time-outs, which can add up to minutes.
    m_LookupTimer.setSingleShot(true);
    connect(&m_LookupTimer, &QTimer::timeout, this, [this] {
        ++m_LookupNumber;
        TermGate::whenFree(this, [this] { lookupTimedOut(); });
    });
}

void DirectSh::start(MonitorView* view, const QString& user, const QString& host, const QString& password,
                     const QString& command, const QString& type)
{
    setView(view);
    TermGate::whenFree(this,
                       [this, user, host, password, command, type] { startNow(user, host, password, command, type); });
}

void DirectSh::startNow(const QString& user, const QString& host, const QString& password, const QString& command,
                        const QString& type)
{
    // An empty host is no host given, as for the other values: a start handed
    // over by another process always carries a host line, empty when none was named.
    const QString expandedHost = expandEnvironment(!host.isEmpty() ? host : parameter(hostParameter));
    m_User = !user.isEmpty() ? user : parameter(userParameter);
    m_Password = password;
    if (password.isEmpty() && !parameters().contains(passNeededParameter))
        setParameter(passNeededParameter, QStringLiteral("0"));
    m_Command = !command.isEmpty() ? command : parameter(commandParameter);
    m_User = expandEnvironment(m_User);
    if (expandedHost.trimmed().isEmpty()) {
        termPrompts::inform(nullptr, Prompter::Warning, tr("Start an application"),
                            tr("Some information needed are missing. Please check %1's settings.").arg(name()));
        return;
    }
    if (m_User.trimmed().isEmpty()) {
        m_User = termPrompts::askText(view(), tr("Start an application"), tr("Please enter your user name:"),
                                      m_LastTypedUser, false)
                     .value_or(QString());
        m_LastTypedUser = m_User;
        if (m_User.trimmed().isEmpty())
            return;
    }
    m_Host = expandedHost;
    if (!type.isEmpty())
        setParameter(typeParameterName, type);
    m_Type = parameter(typeParameterName);
    // A lookup of an earlier start is not waited for any more.
    m_LookupTimer.stop();
    ++m_LookupNumber;
    if (isAddress(m_Host)) {
        m_PortText = parameter(portParameter);
        probe(m_Host, m_PortText);
        return;
    }
    lookUp();
}

void DirectSh::lookUp()
{
    // An answer to an earlier start, or one given up, is not taken.
    const quint64 number = ++m_LookupNumber;
    const auto answered = [this, number](const QHostInfo& info) {
        if (number != m_LookupNumber)
            return;
        m_LookupTimer.stop();
        TermGate::whenFree(this, [this, info] { resultsReady(info); });
    };
    m_LookupTimer.start(g_LookupTimeout);
    if (g_HostLookup)
        g_HostLookup(m_Host, this, answered);
    else
        QHostInfo::lookupHost(m_Host, this, answered);
}

void DirectSh::lookupTimedOut()
{
    termPrompts::inform(
        nullptr, Prompter::Warning, connectCaption,
        QStringLiteral("The name %1 could not be looked up within %2 seconds").arg(m_Host, seconds(g_LookupTimeout))
            + destination(m_Host, configuredPort()));
}

void DirectSh::resultsReady(const QHostInfo& info)
{
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        termPrompts::inform(nullptr, Prompter::Warning, connectCaption,
                            QStringLiteral("Error #%1 : %2").arg(int(info.error())).arg(info.errorString())
                                + destination(m_Host, configuredPort()));
        return;
    }
    probe(info.addresses().constFirst().toString(), parameter(portParameter));
}

int DirectSh::configuredPort() const
{
    return givenPort(parameter(portParameter)).value_or(defaultPort(m_Type));
}

void DirectSh::probe(const QString& address, const QString& portText)
{
    const std::optional<int> given = givenPort(portText);
    const int port = given.value_or(defaultPort(m_Type));
    if (!given)
        m_PortText = QString::number(port);
    m_ProbedPort = port;
    m_ProbeTimer.stop();
    m_AwaitingGreeting = false;
    m_Probe.abort();
    if (port < 0 || port > highestPort) {
        error(SocketError);
        return;
    }
    m_ProbeTimer.start(g_ProbeTimeout);
    m_Probe.connectToHost(address, quint16(port));
}

void DirectSh::reached()
{
    // The probe's time goes on until the greeting has come.
    if (greetsFirst(m_Type) && m_Probe.bytesAvailable() == 0) {
        m_AwaitingGreeting = true;
        return;
    }
    m_ProbeTimer.stop();
    TermGate::whenFree(this, [this] { connected(); });
}

void DirectSh::noAnswer()
{
    termPrompts::inform(nullptr, Prompter::Warning, connectCaption,
                        noAnswerText(m_Host, m_Type, QString::number(m_ProbedPort)));
}

void DirectSh::error(int code)
{
    m_Probe.abort();
    QString text;
    if (code == Refused)
        text = QStringLiteral("Connection refused");
    else if (code == HostNotFound)
        text = QStringLiteral("Host Not Found");
    else if (code == SocketError)
        text = QStringLiteral("Socket Error");
    termPrompts::inform(nullptr, Prompter::Warning, connectCaption, text + destination(m_Host, m_ProbedPort));
}

void DirectSh::connected()
{
    m_PortText = parameter(portParameter);
    const bool forwarded =
        !parameter(portForwardParameter).isEmpty() || !parameter(portForwardCommandParameter).isEmpty();
    m_ClientAddress = forwarded ? QStringLiteral("127.0.0.1") : m_Probe.localAddress().toString();
    m_HostAddress = m_Probe.peerAddress().toString();
    m_Probe.abort();
    const QString program = programDirectory() + QLatin1Char('/') + programName();
    if (!QFileInfo::exists(program)) {
        termPrompts::inform(nullptr, Prompter::Critical, productCaption,
                            QStringLiteral("The terminal emulation software was not found,expected %1").arg(program));
        return;
    }
    if (!view() || !askPassword())
        return;
    if (parameter(keepPasswordParameter) == yes)
        setParameter(passwordParameter(), m_Password);
    runTerminal();
}

bool DirectSh::askPassword()
{
    if (m_Password.isEmpty()) {
        if (parameter(keepPasswordParameter) == yes) {
            m_Password = parameter(passwordParameter());
        } else {
            m_Password.clear();
            setParameter(passwordParameter(), QString());
        }
    }
    // A missing entry asks too.
    if (parameter(passNeededParameter) == QLatin1String("0"))
        return true;
    for (;;) {
        const std::optional<QString> answer =
            termPrompts::askText(view(), tr("Connection on ") + m_Host + tr(" using ") + m_Type,
                                 tr("Enter your password"), m_Password, true);
        if (!answer)
            return false;
        m_Password = *answer;
        if (!m_Password.isEmpty() || m_Type == rlogin)
            return true;
        termPrompts::inform(view(), Prompter::Warning, productCaption, tr("Please enter your password to connect"));
    }
}

void DirectSh::runTerminal()
{
    const QString program = programDirectory() + QLatin1Char('/') + programName();
    // Not owned here: the monitor window removes it when it ends, or it ends by itself.
    auto* term = new Term(this, m_HostAddress, m_ClientAddress, view(), name(), parameter(iconParameter()), program,
                          parameter(isVisibleParameter) == yes, parameter(termTypeParameter));
    term->start(m_Type, m_PortText, m_User, m_Password, m_Command, parameter(portForwardCommandParameter),
                parameter(portForwardParameter));
}
