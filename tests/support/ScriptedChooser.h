#pragma once
// Answers the client's choosers (files, directories, printers, fonts) from a
// script and remembers what was asked. An unscripted chooser is cancelled,
// so no test ever waits on a dialog.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/monitor/Chooser.h"

struct AskedChooser
{
    QString kind; // "open", "save", "directory", "printer", "font"
    QWidget* parent = nullptr;
    QString caption;
    QString start;
    QString filter;
};

class ScriptedChooser : public Chooser
{
public:
    // Installs itself as the process-wide chooser for its lifetime.
    ScriptedChooser();
    ~ScriptedChooser() override;

    // The next file or directory chooser gives this path (empty: cancelled).
    void answerPath(const QString& path) { m_Paths.append(path); }
    // The next printer set-up prints to this PDF file (empty: cancelled).
    void answerPrinter(const QString& pdfFile) { m_Printers.append(pdfFile); }
    // The next font chooser picks this family (empty: cancelled).
    void answerFont(const QString& family) { m_Fonts.append(family); }
    // Runs inside every chooser, as if it happened while the dialog was open.
    void setWhileOpen(std::function<void()> action) { m_WhileOpen = std::move(action); }

    QString openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
    QString directoryName(QWidget* parent, const QString& caption, const QString& start) override;
    bool setUpPrinter(QWidget* parent, QPrinter* printer) override;
    bool chooseFont(QWidget* parent, QFont* font) override;

    const QList<AskedChooser>& asked() const { return m_Asked; }

private:
    QString nextPath(const AskedChooser& asked);
    static QString take(QStringList& answers);

    QStringList m_Paths;
    QStringList m_Printers;
    QStringList m_Fonts;
    std::function<void()> m_WhileOpen;
    QList<AskedChooser> m_Asked;
};
