#pragma once
// A program on this workstation, usually a ZRE started locally: its command
// is expanded as a terminal command is, so that it finds this client. Every
// start runs a program of its own (LocalProgram), which a later start or
// the removal of the shortcut leaves running.

#include "shell/shortcuts/Shortcut.h"

class LocalSh : public Shortcut
{
    Q_OBJECT
public:
    static QString typeName() { return QStringLiteral("local"); }
    static QString execParameter() { return QStringLiteral("exec"); }
    static QString paramParameter() { return QStringLiteral("param"); }
    static QString workingDirParameter() { return QStringLiteral("workingDir"); }

    void start(MonitorView* view, const QString& user, const QString& host, const QString& password,
               const QString& command, const QString& type) override;
    QString type() const override { return typeName(); }

private:
    static void warn(MonitorView* view, const QString& text);
};
