#pragma once
// TCP urgent (out-of-band) data, which Qt's sockets do not offer.

#include <QtGlobal>

namespace platform {
// Sends one byte of urgent data on a connected TCP socket.
bool sendUrgentByte(qintptr descriptor, char byte);
} // namespace platform
