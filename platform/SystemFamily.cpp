/*
 * A fixed name on Windows, else the kernel type in capitals.
 */
#include "platform/SystemFamily.h"

#include <QSysInfo>

namespace platform {
QString systemFamily()
{
#ifdef Q_OS_WIN
    return QStringLiteral("WINDOWS");
#else
    return QSysInfo::kernelType().toUpper();
#endif
}
} // namespace platform
