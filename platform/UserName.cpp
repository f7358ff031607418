/*
 * Looks up the effective user's passwd entry with the reentrant call, into a buffer sized by
 * sysconf.
 */
#include "platform/UserName.h"

#include <QByteArray>
#include <pwd.h>
#include <unistd.h>

namespace platform {
QString userName()
{
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // With no bound from sysconf (-1), 16 KiB is taken instead.
    if (bufferSize <= 0)
        bufferSize = 16384;
    QByteArray buffer(bufferSize, Qt::Uninitialized);
    struct passwd entry
    {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}
} // namespace platform
