#pragma once
// A terminal login on a server, through the terminal program.

#include "shell/shortcuts/Shortcut.h"

class DirectSh : public Shortcut
{
public:
    static QString typeName() { return QStringLiteral("direct"); }

    void start(MonitorView* view, const QString& user, const QString& host, const QString& password,
               const QString& command, const QString& type) override;
    QString type() const override { return typeName(); }
};
