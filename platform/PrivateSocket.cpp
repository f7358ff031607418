/*
 * Provides a per-user socket directory and a check on socket peers. privateSocketDirectory creates
 * a kestrel directory under the runtime location and returns it only after verifying it.
 * peerIsThisUser compares the peer's user, as the kernel reports it, with this process's effective
 * user.
 */
#include "platform/PrivateSocket.h"

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString privateSocketDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return QString();
    const QString path = base + QStringLiteral("/kestrel");
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), S_IRWXU);
    struct stat info
    {};
    // Used only when it is a real directory of this user that nobody else can enter.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qWarning("%s is not a private directory: local sockets are off", native.constData());
        return QString();
    }
    return path;
}

bool peerIsThisUser(const QLocalSocket* socket)
{
    struct ucred credentials
    {};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED gives the connected peer's credentials; a failed call counts as another user.
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
           && credentials.uid == ::geteuid();
}

} // namespace platform
