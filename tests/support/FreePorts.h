#pragma once

#include <QtGlobal>

// A port that nobody listens on at the moment, with the next `count - 1`
// ports free as well, all below the ports outgoing connections are given.
quint16 freePorts(int count);

// Whether a TCP socket listens on the port in the network of the process
// (0: this one), read from the kernel's tables, so that the check itself
// opens no connection.
bool isListening(quint16 port, qint64 pid = 0);
