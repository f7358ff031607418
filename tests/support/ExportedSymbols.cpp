/*
 * Lists the names of a shared library's defined dynamic symbols by running nm from binutils with
 * POSIX output. The name is the first word of each line, cut at any '@' version suffix. On failure
 * it returns an empty list and sets *error.
 */
#include "tests/support/ExportedSymbols.h"

#include <QProcess>

#include "tests/support/OutsidePrograms.h"

QStringList exportedSymbols(const QString& library, QString* error)
{
    if (const QString missing = missingProgram(QStringLiteral("nm"), QStringLiteral("binutils")); !missing.isEmpty()) {
        *error = missing;
        return {};
    }
    QProcess nm;
    nm.start(programPath(QStringLiteral("nm")),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("--format=posix"), library});
    // nm gets 30 seconds and is killed if it runs longer.
    if (!nm.waitForFinished(30000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) {
        nm.kill();
        *error =
            QStringLiteral("nm could not read %1: %2").arg(library, QString::fromLocal8Bit(nm.readAllStandardError()));
        return {};
    }
    // One symbol a line: its name, type, value and size.
    QStringList names;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        const QByteArray name = line.split(' ').constFirst().split('@').constFirst();
        if (!name.isEmpty())
            names.append(QString::fromLatin1(name));
    }
    return names;
}
