#include "tests/modules/rshlink/OwnNetwork.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/FileContents.h"
#include "tests/support/OwnProcess.h"

namespace {
const char* const insideVariable = "KESTREL_OWN_NETWORK";
// The name server's address, 127.0.0.53, on loopback inside.
constexpr in_addr_t nameServer = INADDR_LOOPBACK + 52;
// timeout:5 and attempts:2 bound how long the resolver waits on the silent server.
const QByteArray resolverFile = "nameserver 127.0.0.53\noptions timeout:5 attempts:2\n";

QString systemError(const QString& what)
{
    // strerror reads errno, so this must run right after the failing call.
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

bool OwnNetwork::isInside()
{
    return qEnvironmentVariableIsSet(insideVariable);
}

bool OwnNetwork::runInside(QString& output)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        output = QStringLiteral("unshare (util-linux) is not installed");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    // --net gives a namespace whose only interface is loopback, still down. Private propagation
    // keeps the later bind mounts from reaching the host.
    return OwnProcess::runCurrentTestThrough(unshare,
                                             {QStringLiteral("--net"), QStringLiteral("--mount"),
                                              QStringLiteral("--propagation"), QStringLiteral("private"),
                                              QStringLiteral("--")},
                                             environment, output);
}

OwnNetwork::OwnNetwork()
{
    // isInside is checked first, so outside the namespace no files are mounted over the real /etc.
    // The && chain stops at the first failing step.
    if (!isInside())
        m_Failure = QStringLiteral("not in a network of its own");
    else if (!m_Files.isValid())
        m_Failure = QStringLiteral("no folder for the network's files");
    else if (bringLoopbackUp() && putOver(QStringLiteral("/etc/hosts"), "127.0.0.1 localhost\n")
             && putOver(QStringLiteral("/etc/nsswitch.conf"), "hosts: files dns\n")
             && putOver(QStringLiteral("/etc/resolv.conf"), resolverFile))
        startSilentNameServer();
}

OwnNetwork::~OwnNetwork()
{
    if (m_NameServer >= 0)
        ::close(m_NameServer);
}

bool OwnNetwork::bringLoopbackUp()
{
    // The datagram socket only serves as a handle for the interface ioctls.
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Reads the flags, sets IFF_UP in them, and writes them back, joined by the comma operator.
    const bool up = socket >= 0 && ioctl(socket, SIOCGIFFLAGS, &request) == 0
                    && (request.ifr_flags |= IFF_UP, ioctl(socket, SIOCSIFFLAGS, &request) == 0);
    if (!up)
        m_Failure = systemError(QStringLiteral("cannot bring loopback up"));
    if (socket >= 0)
        ::close(socket);
    return up;
}

bool OwnNetwork::putOver(const QString& path, const QByteArray& content)
{
    // The file is named after the last path part, so /etc/hosts becomes hosts in the folder.
    const QString own = m_Files.filePath(path.section(QLatin1Char('/'), -1));
    writeAll(own, content);
    if (mount(QFile::encodeName(own).constData(), QFile::encodeName(path).constData(), nullptr, MS_BIND, nullptr) == 0)
        return true;
    m_Failure = systemError(QStringLiteral("cannot put a file over %1").arg(path));
    return false;
}

bool OwnNetwork::startSilentNameServer()
{
    // Port 53 is below 1024, so binding needs privilege. If the socket opens but bind fails, it
    // stays open until the destructor closes it.
    m_NameServer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(nameServer);
    address.sin_port = htons(53);
    if (m_NameServer >= 0 && bind(m_NameServer, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    m_Failure = systemError(QStringLiteral("cannot listen as the name server"));
    return false;
}
