#pragma once
// Local accounts other than root that commands may run as: a login shell
// of /etc/shells, and no home, so that their commands start in "/". The
// tests run as root and make them when the system has no account of that
// name.

#include <sys/types.h>

namespace loginAccount {

constexpr char name[] = "kestrelrsh";
// One whose login shell is the restricted one.
constexpr char restrictedName[] = "kestrelrbash";
constexpr char restrictedShell[] = "/bin/rbash";
// A second one, for what is granted to one account and not to another.
constexpr char secondName[] = "kestrelrsh2";

// Makes the account with that login shell unless it exists; false when
// there is none after.
bool ensure(const char* account = name, const char* shell = "/bin/sh");
// Removes an account a test made for itself.
void remove(const char* account);
// Makes the group unless it exists and puts the account in it as a
// supplementary group; false when the account is not in it after.
bool joinGroup(const char* group, const char* account = name);
// Removes a group a test made for itself, with its members.
void removeGroup(const char* group);
uid_t uid(const char* account = name);
gid_t gid(const char* account = name);

} // namespace loginAccount
