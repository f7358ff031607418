#include "platform/NonBlockingIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
constexpr qsizetype readChunk = 16 * 1024;
} // namespace

bool unblockPipe(int descriptor)
{
    struct stat info
    {};
    if (::fstat(descriptor, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return false;
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    return true;
}

QByteArray readAvailable(int descriptor, qsizetype limit, bool* ended)
{
    QByteArray bytes;
    *ended = false;
    char buffer[readChunk];
    while (bytes.size() < limit) {
        const ssize_t count = ::read(descriptor, buffer, size_t(qMin(readChunk, limit - bytes.size())));
        if (count > 0) {
            bytes.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // EAGAIN: all there is for now; 0: every writer closed it; EIO: a
        // terminal whose last user closed it; anything else: broken.
        *ended = count == 0 || errno != EAGAIN;
        break;
    }
    return bytes;
}

} // namespace platform
