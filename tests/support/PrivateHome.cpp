// Every test program is linked with this: it runs with a home of its own, an empty temporary
// folder for its settings, caches, data and runtime files, gone when the program ends. What a
// test writes never reaches the user's own files, and no test finds what an earlier run left
// there: a first run on a fresh machine and the hundredth run on a developer's are alike. The
// folders are set before the program's main begins, so that Qt's own start finds them too. Tests
// that want a folder of their own for one of these still set it themselves.

#include <QDir>
#include <QTemporaryDir>

namespace {
class PrivateHome
{
public:
    PrivateHome()
    {
        if (!m_Home.isValid())
            qFatal("no temporary folder for the test's home: %s", qPrintable(m_Home.errorString()));
        const struct
        {
            const char* variable;
            const char* folder;
        } places[] = {{"HOME", ""},
                      {"XDG_CONFIG_HOME", ".config"},
                      {"XDG_DATA_HOME", ".local/share"},
                      {"XDG_STATE_HOME", ".local/state"},
                      {"XDG_CACHE_HOME", ".cache"},
                      {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& place : places) {
            const QString folder = QDir(m_Home.path()).filePath(QString::fromLatin1(place.folder));
            // The runtime folder is the user's alone, as the login session makes it.
            if (!QDir().mkpath(folder)
                || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                qFatal("cannot make the test's %s", place.variable);
            qputenv(place.variable, QFile::encodeName(folder));
        }
    }

private:
    // Removed when the program ends.
    QTemporaryDir m_Home;
};

const PrivateHome privateHome;
} // namespace
