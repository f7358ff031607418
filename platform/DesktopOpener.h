#pragma once
// Opening documents as the desktop does: a program is run with its
// parameters, any other file or a URL goes to the desktop's opener
// (xdg-open). Nothing passes through a shell.

#include <QString>
#include <QStringList>

namespace platform {
// True when the document was handed on: an existing executable file, or a
// program on the search path, was started with the parameters (split like a
// command line, without a shell); an existing file or directory, or a URL,
// went to the opener. A document that is none of these opens nothing.
bool openDocument(const QString& document, const QString& parameters);
// The opener's program and leading arguments, the document going last;
// empty restores "xdg-open" (tests put a harmless recorder here).
void setDocumentOpener(const QStringList& command);
} // namespace platform
