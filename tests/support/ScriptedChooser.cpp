/*
 * Answers each chooser call from a queue of scripted answers, after recording the call in the
 * asked list. File and directory choosers share one queue of paths, while printers and fonts each
 * have their own. An empty or used-up queue gives the empty answer, which callers see as a
 * cancelled chooser.
 */
#include "tests/support/ScriptedChooser.h"

#include <QFont>
#include <QPrinter>

ScriptedChooser::ScriptedChooser()
{
    // The destructor resets the process-wide chooser to none, not to any chooser this one
    // replaced.
    Chooser::setInstance(this);
}

ScriptedChooser::~ScriptedChooser()
{
    Chooser::setInstance(nullptr);
}

QString ScriptedChooser::take(QStringList& answers)
{
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedChooser::nextPath(const AskedChooser& asked)
{
    m_Asked.append(asked);
    // The action runs after the call is recorded and before the answer is taken, so it already
    // sees the call in asked().
    if (m_WhileOpen)
        m_WhileOpen();
    return take(m_Paths);
}

QString ScriptedChooser::openFileName(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter)
{
    return nextPath({QStringLiteral("open"), parent, caption, start, filter});
}

QString ScriptedChooser::saveFileName(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter)
{
    return nextPath({QStringLiteral("save"), parent, caption, start, filter});
}

QString ScriptedChooser::directoryName(QWidget* parent, const QString& caption, const QString& start)
{
    return nextPath({QStringLiteral("directory"), parent, caption, start, QString()});
}

bool ScriptedChooser::setUpPrinter(QWidget* parent, QPrinter* printer)
{
    m_Asked.append({QStringLiteral("printer"), parent, QString(), QString(), QString()});
    const QString file = take(m_Printers);
    // Empty means cancelled: the printer is left untouched.
    if (file.isEmpty())
        return false;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return true;
}

bool ScriptedChooser::chooseFont(QWidget* parent, QFont* font)
{
    // The font's current family is recorded as the start.
    m_Asked.append({QStringLiteral("font"), parent, QString(), font->family(), QString()});
    const QString family = take(m_Fonts);
    if (family.isEmpty())
        return false;
    font->setFamily(family);
    return true;
}
