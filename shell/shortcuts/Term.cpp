#include "shell/shortcuts/Term.h"

Term::Term(const QString& name, const QString& iconFile)
    : m_Name(name)
    , m_IconFile(iconFile)
{
    connect(&m_Process, &QProcess::finished, this, [this] { Q_EMIT ended(this); });
}

Term::~Term()
{
    m_Process.disconnect(this);
    m_Process.kill();
    m_Process.waitForFinished();
}

void Term::start(const QString& program, const QStringList& arguments)
{
    // Pending: the terminal program's command line, its window handle, the typed texts and the rules
    m_Process.start(program, arguments);
}

void Term::toggleVisible()
{
    // Pending: show or hide the terminal program's window through its link
}
