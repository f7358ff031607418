#pragma once
// An etc directory of its own for the client under test (hosts.xml and the
// other files the client keeps), removed with the object.

#include <QString>
#include <QTemporaryDir>

class TemporaryEtc
{
public:
    TemporaryEtc();
    ~TemporaryEtc();
    TemporaryEtc(const TemporaryEtc&) = delete;
    TemporaryEtc& operator=(const TemporaryEtc&) = delete;

    QString path() const { return m_Directory.path(); }
    QString filePath(const QString& name) const { return m_Directory.filePath(name); }

private:
    QTemporaryDir m_Directory;
};
