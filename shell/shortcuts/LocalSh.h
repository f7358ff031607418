#pragma once
// A program on this workstation, usually a ZRE started locally.

#include "shell/shortcuts/Shortcut.h"

class LocalSh : public Shortcut
{
public:
    static QString typeName() { return QStringLiteral("local"); }

    void start(MonitorView* view, const QString& user, const QString& host, const QString& password,
               const QString& command, const QString& type) override;
    QString type() const override { return typeName(); }
};
