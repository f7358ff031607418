/*
 * Sends one TCP urgent byte; MSG_NOSIGNAL makes a broken connection return false instead of
 * raising SIGPIPE.
 */
#include "platform/UrgentData.h"

#include <sys/socket.h>

namespace platform {
bool sendUrgentByte(qintptr descriptor, char byte)
{
    if (descriptor < 0)
        return false;
    return ::send(int(descriptor), &byte, 1, MSG_OOB | MSG_NOSIGNAL) == 1;
}
} // namespace platform
