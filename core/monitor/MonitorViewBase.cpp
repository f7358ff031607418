/*
 * Defines both interfaces' out-of-line destructors and caches the program's directory on first
 * use.
 */
#include "core/monitor/MonitorViewBase.h"

#include <QCoreApplication>

MonitorViewBase::~MonitorViewBase() = default;
ApplicationRegistry::~ApplicationRegistry() = default;

QString MonitorViewBase::getAppPath()
{
    static const QString path = QCoreApplication::applicationDirPath();
    return path;
}
