#pragma once
// An application on the application server: the server URL is built from
// the parameters (host, port, application and "secure", or a whole "url"
// through a web server) and handed to an application-server connection,
// which does the rest on its own.

#include <QUrl>
#include <optional>

#include "shell/shortcuts/Shortcut.h"

class HttpSh : public Shortcut
{
public:
    static QString typeName() { return QStringLiteral("http"); }

    // Where the application is: the server URL and the application's name.
    struct Target
    {
        QUrl serverUrl;
        QString application;
    };

    void start(MonitorView* view, const QString& user, const QString& host, const QString& password,
               const QString& command, const QString& type) override;
    QString type() const override { return typeName(); }

    // The target the parameters name; nothing when something is missing.
    std::optional<Target> target() const;

private:
    std::optional<Target> directTarget() const;
    std::optional<Target> webServerTarget() const;
};
