#include "tests/support/TerminalStandIn.h"

#include <QFile>

#include "shell/shortcuts/DirectSh.h"

TerminalStandIn::TerminalStandIn()
    : m_SavedRuntime(qgetenv("XDG_RUNTIME_DIR"))
{
    qputenv("STANDIN_DIR", QFile::encodeName(m_Directory.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime.path()));
    DirectSh::setProgramDirectory(QStringLiteral(KESTREL_STANDIN_DIR));
}

TerminalStandIn::~TerminalStandIn()
{
    DirectSh::setProgramDirectory(QString());
    qunsetenv("STANDIN_DIR");
    if (m_SavedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_SavedRuntime);
}

void TerminalStandIn::setScript(const QStringList& lines, int run)
{
    // Run 0 writes "script", shared by every start; run 3 writes "script-3".
    QFile file(m_Directory.filePath(run == 0 ? QStringLiteral("script") : QStringLiteral("script-%1").arg(run)));
    if (file.open(QIODevice::WriteOnly))
        file.write(lines.join(u'\n').toUtf8() + '\n');
}

QString TerminalStandIn::print(const QString& text)
{
    // Percent-encoding the UTF-8 keeps the text on one Latin-1 line: "a b" becomes "print a%20b".
    return QStringLiteral("print ") + QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString TerminalStandIn::await(const QString& text)
{
    return QStringLiteral("await ") + QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

int TerminalStandIn::runs() const
{
    int run = 0;
    // Counts consecutive run files from run-1, so a gap ends the count: with only run-1 and run-3
    // present, the result is 1.
    while (QFile::exists(m_Directory.filePath(QStringLiteral("run-%1").arg(run + 1))))
        ++run;
    return run;
}

QStringList TerminalStandIn::lines(int run, const QByteArray& prefix) const
{
    QFile file(m_Directory.filePath(QStringLiteral("run-%1").arg(run)));
    QStringList found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // With no prefix, every non-empty line that is not a pid or argument line is kept. With a
        // prefix, only lines starting with it are kept, prefix removed: "arg x" with "arg " gives
        // "x".
        if (prefix.isEmpty() ? !line.startsWith("pid ") && !line.startsWith("arg ") && !line.isEmpty()
                             : line.startsWith(prefix))
            found.append(QString::fromUtf8(prefix.isEmpty() ? line : line.mid(prefix.size())));
    }
    return found;
}

QStringList TerminalStandIn::arguments(int run) const
{
    QStringList arguments;
    for (const QString& argument : lines(run, "arg "))
        arguments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(argument.toLatin1())));
    return arguments;
}

QStringList TerminalStandIn::messages(int run) const
{
    QStringList messages;
    // Only "text " lines are decoded; "show", "hide" and any other line pass through unchanged.
    for (const QString& line : lines(run, {}))
        messages.append(line.startsWith(QLatin1String("text "))
                            ? QStringLiteral("text ")
                                  + QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5).toLatin1()))
                            : line);
    return messages;
}

QStringList TerminalStandIn::texts(int run) const
{
    QStringList texts;
    for (const QString& message : messages(run))
        if (message.startsWith(QLatin1String("text ")))
            texts.append(message.mid(5));
    return texts;
}

qint64 TerminalStandIn::pid(int run) const
{
    const QStringList found = lines(run, "pid ");
    // The result is -1 when the run logged no pid or its file cannot be read.
    return found.isEmpty() ? -1 : found.constFirst().toLongLong();
}
