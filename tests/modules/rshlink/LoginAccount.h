#pragma once
// Local accounts other than root that commands may run as: a login shell of
// /etc/shells, and no home, so that their commands start in "/". The tests
// run as root and make them when the system has no account of that name.

#include <sys/types.h>

namespace loginAccount {

constexpr char name[] = "kestrelrsh";
// A second one, for what is granted to one account and not to another.
constexpr char secondName[] = "kestrelrsh2";

// Makes the account unless it exists; false when there is none after.
bool ensure(const char* account = name);
// Removes an account a test made for itself.
void remove(const char* account);
uid_t uid();
gid_t gid();

} // namespace loginAccount
