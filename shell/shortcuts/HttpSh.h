#pragma once
// An application on the application server.

#include "shell/shortcuts/Shortcut.h"

class HttpSh : public Shortcut
{
public:
    static QString typeName() { return QStringLiteral("http"); }

    void start(MonitorView* view, const QString& user, const QString& host, const QString& password,
               const QString& command, const QString& type) override;
    QString type() const override { return typeName(); }
};
