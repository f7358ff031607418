#pragma once
// A daemon for one test: a client directory of its own with the etc
// directory beside it, a free port (or the rsh port), the scripted prompt,
// and the error output kept for the test to read.

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modules/rshlink/daemon/RshDaemon.h"
#include "tests/modules/rshlink/ScriptedRshPrompt.h"

class DaemonFixture
{
public:
    // The port of the rsh service, as real rsh and rcp connect to it.
    static constexpr int rshPort = -1;

    // Port 0: a free port of its own. The options may be changed before the
    // daemon is made.
    explicit DaemonFixture(int port = 0, const std::function<void(RshOptions&)>& adjust = {});
    ~DaemonFixture();

    // An adjustment of the options: requests are served by a copy of the
    // program in the client's directory, which the fixture's folder keeps
    // closed to all but root, as a tree built or unpacked in a private folder.
    static void installInClientDirectory(RshOptions& options);
    // An adjustment of the options: no client address has a name, so that
    // crowds of loopback addresses send no lookups off the machine.
    static void withoutHostNames(RshOptions& options);
    // A program in place of the name lookups that answers every address
    // with the name (none when empty), or never answers.
    static std::vector<std::string> namesAnswering(const QByteArray& name);
    static std::vector<std::string> namesNeverAnswering();

    bool start();
    RshDaemon& daemon() { return *m_Daemon; }
    ScriptedRshPrompt& prompt() { return m_Prompt; }
    // The port the daemon listens on once started.
    int port() const { return m_Port > 0 ? m_Port : m_Daemon->port(); }

    // The directory the daemon was given, and the files beside it.
    QString clientDirectory() const;
    QString etcPath(const QString& name) const;
    QString trustFile() const { return etcPath(QStringLiteral(".rhosts")); }
    // The directory of the client's directory and the etc and work
    // directories beside it.
    QString rootPath() const { return m_Root.path(); }
    void writeTrustFile(const QByteArray& content);
    QByteArray trustFileContent() const;
    // A directory for the files of a test.
    QString workPath(const QString& name) const;

    // Everything the daemon wrote to its error output so far.
    QString errors() const;

private:
    QTemporaryDir m_Root;
    ScriptedRshPrompt m_Prompt;
    int m_Port;
    std::unique_ptr<RshDaemon> m_Daemon;
    mutable std::mutex m_Mutex;
    QString m_Errors;
};

// The threads of this process now.
int threadCount();
