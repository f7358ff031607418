/*
 * Creates a short-named temporary directory and points XDG_RUNTIME_DIR at it. The earlier value is
 * remembered, and the destructor restores it or unsets the variable.
 */
#include "tests/support/TemporaryRuntimeDirectory.h"

#include <QDir>
#include <QFile>

namespace {
const char* const variable = "XDG_RUNTIME_DIR";
}

TemporaryRuntimeDirectory::TemporaryRuntimeDirectory()
    : m_Directory(QDir::tempPath() + QStringLiteral("/rt-XXXXXX"))
    , m_Saved(qgetenv(variable))
    , m_WasSet(qEnvironmentVariableIsSet(variable))
{
    qputenv(variable, QFile::encodeName(m_Directory.path()));
}

TemporaryRuntimeDirectory::~TemporaryRuntimeDirectory()
{
    if (m_WasSet)
        qputenv(variable, m_Saved);
    else
        qunsetenv(variable);
}
