#pragma once
// The name under which the user logged in.

#include <QString>

namespace platform {
// The login name of the process's user from the system's user database;
// empty when the database has no entry for it.
QString userName();
} // namespace platform
