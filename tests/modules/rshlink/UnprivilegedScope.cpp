/*
 * Switches the effective user from root to nobody for the object's lifetime; destruction switches
 * back, aborting if it cannot.
 */
#include "tests/modules/rshlink/UnprivilegedScope.h"

#include <QtGlobal>
#include <unistd.h>

namespace {
constexpr uid_t nobody = 65534;
}

UnprivilegedScope::UnprivilegedScope()
    : m_Changed(geteuid() == 0 && seteuid(nobody) == 0)
{}

UnprivilegedScope::~UnprivilegedScope()
{
    if (m_Changed && seteuid(0) != 0)
        qFatal("cannot return to the root user");
}
