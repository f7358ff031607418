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
// Digits of the largest handle, 4294967295.
constexpr qsizetype handleDigits = 10;
// Digits of a forwarded port kept while its line is still coming: more make no port anyway.
constexpr qsizetype portDigits = 32;

QString field(const ConnectionString& rule, int index)
{
    return rule.fields.value(index);
}

// Whether the rule's action opens a box.
bool opensBox(const ConnectionString& rule)
{
    switch (rule.action) {
    case ConnectionString::AskValue:
    case ConnectionString::DisplayMessage:
    case ConnectionString::AskPassword:
        return true;
    case ConnectionString::TerminateTerminal:
        return !field(rule, 0).isEmpty() || !field(rule, 1).isEmpty();
    default:
        return false;
    }
}

// Only digits so far, no more than a handle has: the handle line is still arriving.
bool isPartialHandle(const QByteArray& bytes)
{
    if (bytes.size() > handleDigits)
        return false;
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
    connect(&m_Unanswered, &UnansweredPrompt::waiting, this, &Term::showUnanswered);
    connect(&m_HostSilence, &HostSilence::silent, this, &Term::hostSilent);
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
    m_Tail.addSecret(password);
    m_User = user;
    m_Type = type;
    m_PortText = portText;
    // A start from the command line has no shortcut name: the terminal is named by its login.
    if (m_Name.isEmpty())
        m_Name = QStringLiteral("%1@%2 (%3)").arg(user, m_HostAddress, type);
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
    // Its standard output goes to a pipe of its own (m_Output); its standard
    // error, its complaints, is read here.
    m_Process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(m_Process.get(), &QProcess::readyReadStandardError, this, &Term::readComplaints);
    m_Output = std::make_unique<TermOutput>();
    m_Decoder.resetState();
    m_AwaitingHandle = true;
    m_HandleLine.clear();
    if (m_View)
        m_ConnectionsAtStart = m_View->getMonitor().connectionCount();
    // From the event loop, once the process has signalled it: the handler
    // may replace the process (a port found in its last output).
    connect(
        m_Process.get(), &QProcess::finished, this,
        [this, ended = QPointer<QProcess>(m_Process.get())] {
            if (ended && ended == m_Process.get())
                processExited();
        },
        Qt::QueuedConnection);
    // A program that cannot start ends the terminal as one that ended.
    connect(m_Process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processExited();
    });
    connect(m_Output.get(), &TermOutput::readyRead, this, &Term::handleStdout);
    m_PortCapture = false;
    if (m_Output->attachTo(m_Process.get())) {
        m_Process->start();
        m_Output->processStarted();
        m_HostSilence.start(type, DirectSh::probeTimeout());
    } else {
        QTimer::singleShot(0, this, &Term::processExited);
    }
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
    if (!m_Output)
        return false;
    if (!m_Process || m_Disposed) {
        // Nothing more is handled: the output is not signalled again either.
        m_Output->setPaused(true);
        return false;
    }
    if (!m_Handling && !m_Held)
        return true;
    // This terminal's box is open, or waits for its turn: its output waits
    // in its pipe, holding the program back, until the box is done (its
    // rules see the output in order).
    m_Output->setPaused(true);
    return false;
}

void Term::handleStdout()
{
    // Once a forwarded port is awaited, what came before may already hold it.
    if (m_PortCapture)
        handleStdoutForPortFwding();
    else
        handleSlice();
}

bool Term::handleSlice()
{
    if (!mayHandle())
        return false;
    const Busy busy(this);
    // A slice at a time: a program that prints without pause does not keep
    // the event loop, and with it the link and the window, from running.
    QByteArray bytes = m_Output->read();
    if (bytes.isEmpty())
        return false;
    m_Handling = true;
    if (m_PortCapture)
        capturePort(std::move(bytes));
    else
        handleOutput(std::move(bytes));
    m_Handling = false;
    outputHandled();
    return true;
}

void Term::outputHandled()
{
    if (m_Disposed || m_Held || !m_Output)
        return;
    if (std::exchange(m_Exited, false)) {
        processExited();
        return;
    }
    m_Output->setPaused(false);
}

void Term::handleOutput(QByteArray bytes)
{
    if (m_AwaitingHandle && !takeWindowHandle(bytes))
        return;
    if (bytes.isEmpty())
        return;
    m_Tail.add(bytes);
    const QString text = m_Decoder.decode(bytes);
    m_HostSilence.feed(text);
    watch(text);
}

bool Term::takeWindowHandle(QByteArray& bytes)
{
    m_HandleLine += bytes;
    bytes.clear();
    const qsizetype newline = m_HandleLine.indexOf('\n');
    if (newline < 0 && isPartialHandle(m_HandleLine))
        return false;
    // A first line that is no number is taken whole, as far as it came.
    const qsizetype end = newline < 0 ? m_HandleLine.size() : newline + 1;
    bytes = m_HandleLine.sliced(end);
    const QByteArray line = m_HandleLine.first(end);
    m_HandleLine.clear();
    m_AwaitingHandle = false;
    m_Link.setHandle(QString::fromLatin1(line).trimmed().toUInt());
    // Texts typed before the terminal was known go now, not at the next retry.
    if (m_Link.handle() != 0 && !m_Pending.isEmpty() && !m_Sending)
        m_WriteTimer.start(0);
    return true;
}

void Term::watch(const QString& text)
{
    for (qsizetype position = 0; position < text.size(); ++position) {
        m_Unanswered.feed(text.at(position));
        const qsizetype index = m_Watch.feed(text.at(position));
        if (index < 0)
            continue;
        if (opensBox(m_Watch.at(index).rule) && !TermGate::isFree()) {
            // Another box is open: this one waits for its turn, and the
            // output after it with it (a rule answers it: the terminal is
            // not shown meanwhile as one that waits for an answer).
            m_Held = HeldRule{index, text.sliced(position)};
            TermGate::whenFree(this, [this] { resumeHeld(); });
            return;
        }
        fire(index, text.sliced(position));
        if (m_Disposed)
            return;
    }
    m_Unanswered.settle();
}

void Term::resumeHeld()
{
    if (!m_Held || m_Disposed)
        return;
    const Busy busy(this);
    const HeldRule held = *std::exchange(m_Held, std::nullopt);
    m_Handling = true;
    fire(held.index, held.rest);
    if (!m_Disposed)
        watch(held.rest.sliced(1));
    m_Handling = false;
    outputHandled();
}

void Term::fire(qsizetype index, const QString& rest)
{
    // What the shortcut waits for came: the host is not silent.
    m_HostSilence.stop();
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
        m_Tail.addSecret(m_Password);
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

void Term::showUnanswered()
{
    if (m_Visible || m_Disposed)
        return;
    if (m_View)
        m_View->writeLog(
            nullptr, tr("The terminal of %1 waits for an answer that no rule gives: it is shown").arg(m_Name), Comment);
    show();
}

void Term::hostSilent()
{
    // Output is being handled, or waits behind this terminal's box: it is not the host's silence.
    if (m_Disposed || m_Handling || m_Held)
        return;
    const QString text = DirectSh::noAnswerText(m_HostAddress, m_Type, m_PortText);
    if (m_View)
        m_View->writeLog(nullptr, tr("The terminal of %1 is ended: %2").arg(m_Name, text), Comment);
    termPrompts::informInTurn(monitorWidget(), Prompter::Warning, tr("Error while connecting"), text);
    // Its own end says nothing more.
    end();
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
    m_AwaitingHandle = true;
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
    // What came with the rule may hold the whole line already.
    m_Handling = true;
    capturePort(m_Output->read());
    m_Handling = false;
    outputHandled();
}

void Term::capturePort(QByteArray bytes)
{
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    m_ForwardedPortText += QString::fromLocal8Bit(bytes);
    // Only the leading digits make the port.
    qsizetype first = 0;
    while (first < m_ForwardedPortText.size() && !m_ForwardedPortText.at(first).isDigit())
        ++first;
    qsizetype end = first;
    while (end < m_ForwardedPortText.size() && m_ForwardedPortText.at(end).isDigit())
        ++end;
    if (m_ForwardedPortText.contains(u'\n')) {
        restartWithPort(m_ForwardedPortText.mid(first, end - first));
        return;
    }
    // While the line goes on, only what can still make the port is kept:
    // its digits so far (up to a bound) and a character after them when one came.
    const qsizetype kept = qMin(end - first, portDigits) + (end < m_ForwardedPortText.size() ? 1 : 0);
    m_ForwardedPortText = m_ForwardedPortText.mid(first, kept);
}

void Term::restartWithPort(const QString& port)
{
    stopProcess();
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < lowestPort || number > highestPort) {
        // Nothing could reach the runtime through such a port: say so, start nothing.
        termPrompts::informInTurn(nullptr, Prompter::Warning, tr("Error while connecting"),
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
    m_Unanswered.answered();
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
        // The next goes as soon as the last was taken; one not taken is tried again later.
        if (!m_Pending.isEmpty())
            m_WriteTimer.start(delivered ? 0 : retryInterval);
    });
}

// The end

void Term::processExited()
{
    if (m_Disposed)
        return;
    // Its box is open, or waits for its turn: the rest of its output is
    // read after it, and the terminal ends then.
    if (m_Handling || m_Held) {
        m_Exited = true;
        return;
    }
    const Busy busy(this);
    const QProcess* const ended = m_Process.get();
    // What the program printed last is still in the pipe: its rules come first.
    while (m_Process.get() == ended && !m_Disposed && !m_Held && handleSlice()) {
    }
    // A port found there started the next program, or a rule ended this one.
    if (m_Process.get() != ended || m_Disposed)
        return;
    if (m_Held) {
        m_Exited = true;
        return;
    }
    reportEnd();
    end();
}

void Term::readComplaints()
{
    if (m_Process)
        m_Complaints.add(m_Process->readAllStandardError());
}

void Term::reportEnd()
{
    readComplaints();
    // Any application that connected since the program started counts:
    // the runtime tells not which terminal started it.
    const bool connected = m_View && m_View->getMonitor().connectionCount() > m_ConnectionsAtStart;
    const bool started = m_Process->error() != QProcess::FailedToStart;
    QString how;
    if (!started)
        how = tr("could not start");
    else if (m_Process->exitStatus() == QProcess::CrashExit)
        how = tr("ended abnormally");
    else if (m_Process->exitCode() != 0)
        how = tr("ended with exit code %1").arg(m_Process->exitCode());
    else if (!connected)
        how = tr("ended");
    else
        return;
    QString text = connected || !started
                       ? tr("The terminal of %1 %2.").arg(m_Name, how)
                       : tr("The terminal of %1 %2 before its application connected.").arg(m_Name, how);
    if (const QStringList complaints = m_Complaints.lines(); !complaints.isEmpty())
        text += QLatin1Char('\n') + tr("The terminal program said:") + QLatin1Char('\n') + complaints.join(u'\n');
    // A password the terminal echoed is never shown.
    if (const QString lines = m_Tail.lines(); !lines.isEmpty())
        text += QLatin1Char('\n') + tr("Its last lines:") + QLatin1Char('\n') + lines;
    if (m_View)
        m_View->writeLog(nullptr, text, Comment);
    // The user ended the session himself in the terminal's window, and watched it end: he knows.
    if (m_Complaints.watchedCleanEnd())
        return;
    termPrompts::informInTurn(monitorWidget(), Prompter::Warning, tr("Terminal of %1").arg(m_Name), text);
}

void Term::close()
{
    if (!m_Process || m_Disposed)
        return;
    m_Process->disconnect(this);
    end();
}

void Term::end()
{
    const Busy busy(this);
    if (m_Listed && m_View)
        m_View->removeTerminal(this);
    // Not listed (a port discovery), or no longer: it ends by itself.
    dispose();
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
    if (m_Output) {
        // Its signal may be what runs this.
        m_Output->disconnect(this);
        m_Output.release()->deleteLater();
    }
    if (!m_Process)
        return;
    endProcess();
    // Asked first, so that it can end its session and remove its link.
    m_Process->waitForFinished(endGrace);
    m_Process.reset();
}
