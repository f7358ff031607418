// The monitor window's protocol logging: the console, recording to a log
// file, and the replay of log files and directories.

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core/monitor/Prompter.h"
#include "core/net/Controller.h"
#include "shell/monitor/MonitorView.h"

namespace {
// The wait before the next record when a paused replay resumes without a fixed delay.
constexpr int resumeDelay = 1000;
// Added by logSaveClicked to a chosen name that lacks it in any case ("a" becomes "a.log", "a.LOG"
// stays as it is), and used as the file pattern of replayLogDirectory.
const QString logSuffix = QStringLiteral(".log");
} // namespace

// Wires the Options page's log buttons to their slots, and the player's timer to logTimerTimeout,
// which plays one record per tick. Pause and Record are toggles, so their slots receive the new
// checked state. Pause and Stop start disabled until a recording or a replay turns them on.
void MonitorView::connectLogControls()
{
    connect(btnLoadLog, &QPushButton::clicked, this, &MonitorView::logLoadClicked);
    connect(btnSaveLog, &QPushButton::clicked, this, &MonitorView::logSaveClicked);
    connect(btnLogStart, &QPushButton::clicked, this, &MonitorView::startClicked);
    connect(btnLogStop, &QPushButton::clicked, this, &MonitorView::logStopClicked);
    connect(btnLogPause, &QPushButton::toggled, this, [this](bool on) { logPauseClicked(on); });
    connect(btnLogRecord, &QPushButton::toggled, this, [this](bool on) { logRecordClicked(on); });
    connect(&m_Player.timer(), &QTimer::timeout, this, &MonitorView::logTimerTimeout);
    btnLogPause->setEnabled(false);
    btnLogStop->setEnabled(false);
}

// A line goes to the console only while the console is shown. It goes to the log file only while
// recording and only when it has a controller, so a line with a null controller can still reach a
// visible console.
void MonitorView::writeLog(const Controller* controller, const QString& text, TvlMessageType type)
{
    if (m_Console.isVisible())
        m_Console.append(type, controller, text);
    if (controller && m_Recording)
        m_ProtocolLog.write(controller->id(), text, type);
}

// Brings the console forward in the state it was in: a maximized console stays maximized, and any
// other is shown normal.
void MonitorView::openConsole()
{
    if (m_Console.isMaximized())
        m_Console.showMaximized();
    else
        m_Console.showNormal();
    m_Console.activateWindow();
    m_Console.raise();
}

// A warning with a single Ok button, used for every logging error in this file.
void MonitorView::logBox(const QString& text)
{
    Prompter::instance()->ask(this, Prompter::Warning, tr("Logging"), text, {tr("Ok")}, 0, 0);
}

// Choosing the file

QString MonitorView::chooseLogFile(QFileDialog::AcceptMode mode)
{
    // Opening needs an existing file, while saving accepts any name. A cancel or an empty
    // selection returns an empty string, which every caller treats as no choice.
    QFileDialog dialog(this, tr("Choose a file"), QString(), tr("Log File (*.log)"));
    dialog.setObjectName(QStringLiteral("open file dialog"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Recording asks itself before it replaces a log.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (Prompter::instance()->exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void MonitorView::logLoadClicked()
{
    const QString file = chooseLogFile(QFileDialog::AcceptOpen);
    if (!file.isEmpty())
        txtLogFile->setText(convertPathToWindows(file));
}

void MonitorView::logSaveClicked()
{
    QString file = chooseLogFile(QFileDialog::AcceptSave);
    if (file.isEmpty())
        return;
    if (!file.endsWith(logSuffix, Qt::CaseInsensitive))
        file += logSuffix;
    txtLogFile->setText(convertPathToWindows(file));
}

// Recording

void MonitorView::logRecordClicked(int state)
{
    // logStopClicked runs while m_Recording is still set, so it takes its recording branch: it
    // re-enables Start, disables Pause and Stop, and idles the player.
    if (!state) {
        logStopClicked();
        m_Recording = false;
        return;
    }
    // The name is used exactly as typed; only logSaveClicked adds the suffix.
    const QString file = txtLogFile->text();
    if (file.isEmpty()) {
        logBox(tr("Please enter file name !"));
        // Switched back without asking again.
        const QSignalBlocker blocker(btnLogRecord);
        btnLogRecord->setChecked(false);
        return;
    }
    // An existing file is replaced only after a Yes; any other answer unchecks Record.
    if (QFileInfo::exists(file)) {
        enum { Yes, No };
        if (Prompter::instance()->ask(this, Prompter::Question, tr("Logging"),
                                      tr("Log already exists. Do you want to overwrite it ?"), {tr("&Yes"), tr("&No")},
                                      Yes, No)
            != Yes) {
            btnLogRecord->setChecked(false);
            return;
        }
    }
    // From here writeLog passes controller lines to m_ProtocolLog. Start is disabled so that no
    // replay runs during the recording, and Pause stays off.
    m_ProtocolLog.start(file);
    btnLogStop->setEnabled(true);
    btnLogStart->setEnabled(false);
    btnLogPause->setEnabled(false);
    m_Player.setState(PlayerState::Recording);
    m_Recording = true;
}

// Ends whichever activity is running. During a recording it only unchecks Record and idles the
// player. During a replay it also stops the timer, unchecks Pause, re-enables Record and emits
// loggingStopped.
void MonitorView::logStopClicked()
{
    btnLogStart->setEnabled(true);
    btnLogPause->setEnabled(false);
    btnLogStop->setEnabled(false);
    if (m_Recording) {
        // Its change ends the recording.
        btnLogRecord->setChecked(false);
        m_Recording = false;
        m_Player.setState(PlayerState::Idle);
        return;
    }
    m_Player.timer().stop();
    {
        // Switched off without resuming: a stopped replay plays nothing more.
        const QSignalBlocker blocker(btnLogPause);
        btnLogPause->setChecked(false);
    }
    btnLogRecord->setEnabled(true);
    m_Player.setState(PlayerState::Idle);
    Q_EMIT loggingStopped();
}

// Replay

void MonitorView::logPauseClicked(int state)
{
    // Pausing only stops the timer; the player keeps its position, so resuming plays the next
    // record.
    if (state) {
        m_Player.setState(PlayerState::Paused);
        m_Player.timer().stop();
        return;
    }
    // Resuming waits m_LogTimeout milliseconds, or resumeDelay when m_LogTimeout is -1: a timeout
    // of 250 resumes after 250 ms, and -1 resumes after 1000 ms.
    m_Player.timer().start(m_LogTimeout == -1 ? resumeDelay : m_LogTimeout);
    m_Player.setState(PlayerState::Playing);
}

// When paused, logReplayClicked resumes instead of reloading, so the directory queue is kept.
// Otherwise the queue is emptied, so the end of this file ends the replay.
void MonitorView::startClicked()
{
    // A log started by hand is not part of a directory replayed before.
    if (m_Player.state() != PlayerState::Paused)
        m_ReplayFiles.clear();
    logReplayClicked();
}

void MonitorView::logReplayClicked(const QString& file)
{
    // The replay reads the file's name from the field, so the name is put there first.
    txtLogFile->setText(file);
    logReplayClicked();
}

void MonitorView::logReplayClicked()
{
    const QString file = txtLogFile->text();
    if (file.isEmpty()) {
        logBox(tr("Please enter file name !"));
        Q_EMIT loggingStopped();
        return;
    }
    // Start while paused unchecks Pause, whose toggled signal runs logPauseClicked(false) and
    // restarts the timer; the file is not read again.
    if (m_Player.state() == PlayerState::Paused) {
        btnLogPause->setChecked(false);
        return;
    }
    qDebug("Current Log Played : %s", qPrintable(file));
    QFile log(file);
    // Only a plain file: a device or pipe could be read for ever.
    if (!QFileInfo(file).isFile() || !log.open(QIODevice::ReadOnly)) {
        logBox(tr("The Log file does not exists !"));
        Q_EMIT loggingStopped();
        return;
    }
    // Reads the whole file at once and hands the parsed records to the player. The progress bar
    // spans record indexes, so 10 records give a range of 0 to 9.
    m_Player.load(LogReader::read(log.readAll(), m_LogTimeout));
    pbLog->setRange(0, int(m_Player.recordCount()) - 1);
    pbLog->setValue(0);
    m_Player.setState(PlayerState::Playing);
    btnLogStop->setEnabled(true);
    btnLogPause->setEnabled(true);
    btnLogRecord->setEnabled(false);
    // A zero interval plays the first record on the next pass of the event loop.
    m_Player.timer().start(0);
}

// Shows the index of the record about to play, then plays it; a true result from playNext ends
// this log. The replay is then stopped, and if the directory queue has another file, the player's
// open connections are removed before that file starts.
void MonitorView::logTimerTimeout()
{
    pbLog->setValue(int(m_Player.nextRecord()));
    if (!m_Player.playNext())
        return;
    m_Player.timer().stop();
    logStopClicked();
    // With three queued files, this stops after index 2 and leaves the queue as it is.
    if (++m_ReplayFileIndex >= m_ReplayFiles.size())
        return;
    m_Player.removeOpenConnections();
    logReplayClicked(m_ReplayFiles.at(m_ReplayFileIndex));
}

// Backslashes become slashes, so "C:\logs" is read as "C:/logs". Only files matching *.log are
// queued, sorted by name ignoring case: "b.log" and "A.log" become "C:/logs/A.log" then
// "C:/logs/b.log". A directory with no match queues nothing and starts nothing.
void MonitorView::replayLogDirectory(const QString& directory)
{
    QString path = directory;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList names =
        QDir(path).entryList({QStringLiteral("*") + logSuffix}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    m_ReplayFiles.clear();
    for (const QString& name : names)
        m_ReplayFiles.append(path + name);
    m_ReplayFileIndex = 0;
    if (!m_ReplayFiles.isEmpty())
        logReplayClicked(m_ReplayFiles.constFirst());
}
