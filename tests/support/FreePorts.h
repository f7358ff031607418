#pragma once

#include <QtGlobal>

// A port that nobody listens on at the moment, with the next `count - 1`
// ports free as well.
quint16 freePorts(int count);
