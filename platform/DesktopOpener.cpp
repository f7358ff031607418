#include "platform/DesktopOpener.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
QStringList g_Opener;

bool startOpener(const QString& target)
{
    QStringList arguments = g_Opener.isEmpty() ? QStringList{QStringLiteral("xdg-open")} : g_Opener;
    const QString program = arguments.takeFirst();
    arguments.append(target);
    return QProcess::startDetached(program, arguments);
}

bool startProgram(const QString& program, const QString& parameters)
{
    return QProcess::startDetached(program, QProcess::splitCommand(parameters));
}

// A URL names its scheme; a single letter before the colon is a drive, not a scheme.
bool isUrl(const QString& document)
{
    const QUrl url(document, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;
}
} // namespace

namespace platform {
bool openDocument(const QString& document, const QString& parameters)
{
    if (document.isEmpty())
        return false;
    const QFileInfo file(document);
    if (file.exists()) {
        // Absolute, so that a name beginning with "-" never reads as an option.
        if (file.isFile() && file.isExecutable())
            return startProgram(file.absoluteFilePath(), parameters);
        return startOpener(file.absoluteFilePath());
    }
    if (isUrl(document))
        return startOpener(document);
    if (document.contains(QLatin1Char('/')))
        return false;
    const QString program = QStandardPaths::findExecutable(document);
    return !program.isEmpty() && startProgram(program, parameters);
}

void setDocumentOpener(const QStringList& command)
{
    g_Opener = command;
}
} // namespace platform
