#pragma once
// A private runtime directory for one test: XDG_RUNTIME_DIR points to it
// while it lives, so that local sockets of the test meet nobody else's.
// Its path is short, since socket paths have little room.

#include <QByteArray>
#include <QTemporaryDir>

class TemporaryRuntimeDirectory
{
public:
    TemporaryRuntimeDirectory();
    ~TemporaryRuntimeDirectory();
    TemporaryRuntimeDirectory(const TemporaryRuntimeDirectory&) = delete;
    TemporaryRuntimeDirectory& operator=(const TemporaryRuntimeDirectory&) = delete;

    bool isValid() const { return m_Directory.isValid(); }
    QString path() const { return m_Directory.path(); }

private:
    QTemporaryDir m_Directory;
    QByteArray m_Saved;
    bool m_WasSet = false;
};
