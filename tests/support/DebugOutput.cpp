/*
 * Once recordDebugOutput installs it, a message handler appends every message to a function-local
 * static string and still prints it to stderr.
 */
#include "tests/support/DebugOutput.h"

#include <QtGlobal>
#include <cstdio>

namespace {
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    recordedDebugOutput() += text + QLatin1Char('\n');
    fprintf(stderr, "%s\n", qPrintable(text));
}
} // namespace

void recordDebugOutput()
{
    qInstallMessageHandler(keepMessage);
}

QString& recordedDebugOutput()
{
    static QString output;
    return output;
}
