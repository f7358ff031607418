/*
 * Points XDG_CONFIG_HOME and the native user-scope settings path at the temporary directory, and
 * destroys AppSettings on entry and again on exit.
 */
#include "tests/support/TemporarySettings.h"

#include <QSettings>

#include "core/settings/AppSettings.h"

TemporarySettings::TemporarySettings()
{
    qputenv("XDG_CONFIG_HOME", m_Directory.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_Directory.path());
    AppSettings::destroy();
}

TemporarySettings::~TemporarySettings()
{
    AppSettings::destroy();
}
