/*
 * An extension module that keeps a front call in two versions, as a library
 * does that changed a function and kept the old one for the programs built
 * against it: versioned@V1 (hidden from a lookup without a version) beside
 * the default versioned@@V2. Its version script exports nothing else but
 * initialize.
 */

#include "core/protocol/FrontEndInterface.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT void initialize(void) {}

EXPORT int versionedOld(const frontEndInterface* frontEnd)
{
    frontEnd->pushString("old", -1, 0);
    return 0;
}

EXPORT int versionedNew(const frontEndInterface* frontEnd)
{
    frontEnd->pushString("new", -1, 0);
    return 0;
}

__asm__(".symver versionedOld, versioned@V1");
__asm__(".symver versionedNew, versioned@@V2");
