#pragma once
// The module "standard": programs, documents, file dialogs, clipboard,
// environment, sound, module unloading, a simple report printer and the
// keypad separator.

#include <memory>

#include "core/protocol/FrontCallModule.h"
#include "core/protocol/ReportPrinter.h"
#include "platform/ClipboardReader.h"

class QProcess;
class QSoundEffect;

class Standard : public FrontCallModule
{
    Q_OBJECT
public:
    explicit Standard(FrontCallRegistry* registry);
    ~Standard() override;

    const ReportPrinter& report() const { return m_Report; }

public Q_SLOTS:
    // The waited-for program ended: its result goes to the ZRE.
    void executeResult();

private:
    void addProgramFunctions();
    void addDialogFunctions();
    void addEnvironmentFunctions();
    void addClipboardFunctions();
    void addReportFunctions();

    void execute();
    void startAndWait(const QString& program, const QStringList& arguments, bool connectChannels);
    bool releaseProgram();
    void shellexec();
    void playsound();
    // Runs `use` with what a read of the clipboard gave (bounded), outside the receive path.
    void withClipboardText(std::function<void(const ClipboardReader::Answer&)> use);
    void chooseFile(bool save);
    void chooseDirectory();
    void sendChosen(const QString& path);
    void feinfo();
    void mdclose();
    void startReport();

    QProcess* m_Process = nullptr;
    ReportPrinter m_Report;
    std::unique_ptr<QSoundEffect> m_Sound;
};
