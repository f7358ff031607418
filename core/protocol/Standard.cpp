/*
 * Registers the front calls for starting programs, opening documents, playing sounds, unloading
 * modules, file and directory dialogs, environment variables, the clipboard and report printing,
 * each bound to a handler with its parameter count. Handlers read parameters by index with value()
 * and answer through sendInteger, sendString, sendValue or sendResult. Dialog calls read their
 * parameters at once and defer the dialog through runDialog. A waited-for program is kept in
 * m_Process; its answer goes out only when it finishes, while the controller is marked
 * execute-busy. Clipboard reads are asynchronous and hold the controller's input until answered.
 */
#include "core/protocol/Standard.h"

#include <QAudioDevice>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QProcess>
#include <QSoundEffect>
#include <QUrl>

#include "core/monitor/Chooser.h"
#include "core/monitor/Monitor.h"
#include "core/net/Controller.h"
#include "core/protocol/CommandLineTexts.h"
#include "core/protocol/FrontCallRegistry.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "platform/ClipboardReader.h"
#include "platform/DesktopOpener.h"
#include "platform/SystemFamily.h"

namespace {
// Dialogs get a null parent when there is no node or it has no widget.
QWidget* widgetOf(const Node* node)
{
    return node && node->hasWidget() ? node->widget() : nullptr;
}

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}
} // namespace

Standard::Standard(FrontCallRegistry* registry)
    : FrontCallModule(registry)
{
    addProgramFunctions();
    addDialogFunctions();
    addEnvironmentFunctions();
    addClipboardFunctions();
    addReportFunctions();
}

Standard::~Standard()
{
    // Lets a program that is still running outlive this object instead of being ended with it.
    releaseProgram();
}

void Standard::addProgramFunctions()
{
    // execute accepts two or three parameters; the third only decides the channel handling.
    addFunction(frontCalls::execute, 2, 3, [this] { execute(); });
    addFunction(frontCalls::shellexec, 1, [this] { shellexec(); });
    addFunction(frontCalls::playsound, 1, [this] { playsound(); });
    addFunction(frontCalls::mdclose, 1, [this] { mdclose(); });
    addFunction(frontCalls::getuserobjectcount, 0, [this] { sendInteger(1, View::countGuiResources()); });
    addFunction(frontCalls::kbmap, 2, [this] {
        // Only the second parameter is read; it sets the keypad separator.
        view().eventQueue().setKeypadSeparator(value(1));
        sendResult(frontCallWords::statusRan);
    });
}

void Standard::addDialogFunctions()
{
    addFunction(frontCalls::openfile, 4, [this] { chooseFile(false); });
    addFunction(frontCalls::savefile, 4, [this] { chooseFile(true); });
    addFunction(frontCalls::opendir, 2, [this] { chooseDirectory(); });
}

void Standard::addEnvironmentFunctions()
{
    addFunction(frontCalls::feinfo, 1, [this] { feinfo(); });
    // Names and values go to and from the environment as Latin-1.
    addFunction(frontCalls::getenv, 1,
                [this] { sendString(0, QString::fromLatin1(qgetenv(value(0).toLatin1().constData()))); });
    addFunction(frontCalls::setenv, 2,
                [this] { sendInteger(1, qputenv(value(0).toLatin1().constData(), value(1).toLatin1()) ? 1 : 0); });
}

void Standard::addClipboardFunctions()
{
    // Any number of parameters is accepted and none is read.
    addFunction(frontCalls::cbclear, anyCount, [this] {
        clipboard()->clear();
        sendInteger(1, 1);
    });
    addFunction(frontCalls::cbpaste, anyCount, [this] {
        // Without a focused node nothing is pasted, yet success is still answered.
        if (Node* focus = view().focusNode())
            focus->paste();
        sendInteger(1, 1);
    });
    addFunction(frontCalls::cbset, 1, [this] {
        clipboard()->setText(value(0));
        sendInteger(1, 1);
    });
    // A clipboard whose text did not come in time gives an empty text.
    addFunction(frontCalls::cbget, anyCount, [this] {
        withClipboardText([this](const ClipboardReader::Answer& answer) { sendString(1, answer.text); });
    });
    addFunction(frontCalls::cbadd, 1, [this] {
        withClipboardText([this, added = value(0)](const ClipboardReader::Answer& answer) {
            // Without the whole text held now, the clipboard keeps it: the call fails.
            if (answer.outcome == ClipboardReader::Answer::Failed) {
                sendInteger(1, 0);
                return;
            }
            // The added text goes after the text the clipboard already holds.
            clipboard()->setText(answer.text + added);
            sendInteger(1, 1);
        });
    });
}

void Standard::withClipboardText(std::function<void(const ClipboardReader::Answer&)> use)
{
    Controller* controller = registry()->controller();
    // The peer's next commands wait for the answer, and the controller stays until it is given.
    auto hold = std::make_shared<Controller::InputHold>(controller);
    ClipboardReader::readText(ClipboardReader::Source::Clipboard, this,
                              [controller, hold, use = std::move(use)](const ClipboardReader::Answer& answer) {
                                  // The answer may come after the connection closed; then nothing
                                  // is sent.
                                  if (!controller->isClosed())
                                      use(answer);
                              });
}

void Standard::addReportFunctions()
{
    addFunction(frontCalls::zel_report_start, 0, [this] { startReport(); });
    addFunction(frontCalls::zel_report_printpage, 1, [this] {
        // Without an open report the answer is the result word instead of an integer.
        if (m_Report.printPage(value(0)))
            sendInteger(1, 1);
        else
            sendResult(values::one);
    });
    addFunction(frontCalls::zel_report_finish, 0, [this] {
        m_Report.finish();
        sendInteger(1, 1);
    });
}

// Programs

void Standard::execute()
{
    // The command line is taken apart here and started without a shell, so
    // nothing of it is interpreted a second time.
    QStringList arguments = QProcess::splitCommand(expandPercentVariables(value(0)));
    // An empty command line starts nothing and answers 0.
    if (arguments.isEmpty()) {
        sendInteger(1, 0);
        return;
    }
    const QString program = arguments.takeFirst();
    // With two parameters, or a third equal to one, the program shares this application's input
    // and output; any other third value leaves its channels with the QProcess.
    const bool connectChannels = parameterCount() == 3 && value(2) != values::one;
    // A second parameter of zero starts the program detached and answers at once; any other value
    // waits for it to end.
    if (value(1) == values::zero)
        sendInteger(1, QProcess::startDetached(program, arguments) ? 1 : 0);
    else
        startAndWait(program, arguments, connectChannels);
}

void Standard::startAndWait(const QString& program, const QStringList& arguments, bool connectChannels)
{
    // A runtime system that asks again before the first program ended wants
    // no answer for that one; the application waits only for the new one.
    if (releaseProgram())
        registry()->controller()->setExecuteBusy(false);
    // Owned by this object until releaseProgram takes it away.
    auto* process = new QProcess(this);
    if (!connectChannels) {
        process->setInputChannelMode(QProcess::ForwardedInputChannel);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    connect(process, &QProcess::finished, this, &Standard::executeResult);
    process->start(program, arguments);
    // A program that never started answers 0 at once and leaves no busy state behind.
    if (!process->waitForStarted()) {
        delete process;
        sendInteger(1, 0);
        return;
    }
    // The result waits for the program; meanwhile nothing is sent and typed
    // keys wait in the event queue.
    m_Process = process;
    view().setWaitingForZRE(true);
    registry()->controller()->setExecuteBusy(true);
}

void Standard::executeResult()
{
    // After releaseProgram the member is null and a late result is dropped.
    if (!m_Process)
        return;
    // Deleted later because this runs inside the process's own finished signal.
    m_Process->deleteLater();
    m_Process = nullptr;
    registry()->controller()->setExecuteBusy(false);
    sendInteger(1, 1);
}

// A program that still runs when its result is no longer wanted (the
// application ends first) keeps running: the object, which would end it,
// goes only when the program does. False when there was none.
bool Standard::releaseProgram()
{
    // The member is cleared first, so nothing else reaches the released process.
    QProcess* process = std::exchange(m_Process, nullptr);
    if (!process)
        return false;
    // Its finished signal no longer reaches executeResult, so the released program sends no
    // answer.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return true;
    }
    // Without a parent, destroying this object no longer destroys the process object; it deletes
    // itself when the program finishes.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

void Standard::shellexec()
{
    // The document is opened apart from its parameters; the answer goes in slot 0.
    const DocumentAndParameters split = splitDocument(value(0));
    sendInteger(0, platform::openDocument(split.document, split.parameters) ? 1 : 0);
}

void Standard::playsound()
{
    // The checks run in order, so a missing output device is reported before a missing file.
    enum { Played = 1, NoSound = -1, Missing = -2, Unreadable = -3 };
    const QFileInfo file(value(0));
    int result = Played;
    if (QMediaDevices::audioOutputs().isEmpty())
        result = NoSound;
    else if (!file.exists())
        result = Missing;
    else if (!file.isReadable())
        result = Unreadable;
    if (result == Played) {
        // One effect is reused, so a new sound replaces one still playing.
        if (!m_Sound)
            m_Sound = std::make_unique<QSoundEffect>();
        m_Sound->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
        m_Sound->play();
    }
    sendInteger(1, result);
}

void Standard::mdclose()
{
    enum { Unloaded = 0, NotLoaded = -1, Failed = -2 };
    Monitor* monitor = registry()->controller()->monitor();
    const QString name = value(0);
    int result = NotLoaded;
    // NotLoaded covers both no monitor and a module that is not loaded; Failed means the unload
    // was refused.
    if (monitor && monitor->isModuleLoaded(name))
        result = monitor->unloadModule(name) ? Unloaded : Failed;
    sendInteger(0, result);
}

// Dialogs: every parameter is read when the call comes; the dialog opens in its turn, later.

void Standard::chooseFile(bool save)
{
    const QString start = value(0);
    // E.g. "Text" and "*.txt" give the filter "Text (*.txt)".
    const QString filter = value(1) + QStringLiteral(" (") + value(2) + QLatin1Char(')');
    const QString caption = isNotNull(3) ? value(3) : QString();
    runDialog([this, save, start, filter, caption] {
        Chooser* chooser = Chooser::instance();
        // The save dialog is parented to the root node, the open dialog to the current window.
        const QString chosen = save ? chooser->saveFileName(widgetOf(view().rootNode()), caption, start, filter)
                                    : chooser->openFileName(widgetOf(view().currentWindow()), caption, start, filter);
        // Gives the focus back to the current window after the dialog closes.
        view().activateCurrentWindow();
        sendChosen(chosen);
    });
}

void Standard::chooseDirectory()
{
    const QString start = value(0);
    const QString caption = isNotNull(1) ? value(1) : QString();
    runDialog([this, start, caption] {
        const QString chosen = Chooser::instance()->directoryName(widgetOf(view().currentWindow()), caption, start);
        view().activateCurrentWindow();
        sendChosen(chosen);
    });
}

void Standard::sendChosen(const QString& path)
{
    // A cancelled dialog gives an empty path, sent with the INTEGER type word and no value instead
    // of a string.
    if (path.isEmpty())
        sendValue(1, frontCallWords::INTEGER, true, QString());
    else
        sendString(1, path);
}

void Standard::feinfo()
{
    const QString name = value(0);
    // Any name other than these two gets a STRING answer with no value.
    if (name == frontCallWords::fename)
        sendString(0, frontCallWords::internalName);
    else if (name == frontCallWords::ostype)
        sendString(0, platform::systemFamily());
    else
        sendValue(0, frontCallWords::STRING, true, QString());
}

void Standard::startReport()
{
    const QString fontKey = view().settingsPrefix() + frontCallWords::reportFontKey;
    // Starting a report runs dialogs, so it is deferred like them and answers 1 or 0 once they
    // close.
    runDialog([this, fontKey] { sendInteger(1, m_Report.start(widgetOf(view().rootNode()), fontKey) ? 1 : 0); });
}
