#pragma once
// A local account other than root that commands may run as: a login shell
// of /etc/shells, and no home, so that its commands start in "/". The tests
// run as root and make it when the system has no account of that name.

#include <sys/types.h>

namespace loginAccount {

constexpr char name[] = "kestrelrsh";

// Makes the account unless it exists; false when there is none after.
bool ensure();
uid_t uid();
gid_t gid();

} // namespace loginAccount
