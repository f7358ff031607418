#pragma once
// The texts that the front calls "execute" and "shellexec" receive, taken
// apart before anything is started.

#include <QString>

// Every %NAME% whose environment variable is set and not empty becomes its
// value; a pair naming an unset variable stays, and the scan goes on after
// it. Values are inserted as they are, never scanned again.
QString expandPercentVariables(const QString& commandLine);

struct DocumentAndParameters
{
    QString document;
    QString parameters;
};

// A quoted document ends at the second double quote, an unquoted one at the
// first blank after its first character; the parameters follow. Text that
// cannot be split is the document as a whole, in native separators.
DocumentAndParameters splitDocument(const QString& text);
