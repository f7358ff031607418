#pragma once
// Tests run as the superuser, whom the system lets write any file: a test of
// what an ordinary user meets (a file that user cannot write) runs again in a
// process of its own as the user "nobody", where it is real.

#include <QString>

namespace OrdinaryUser {
// The user and group id of "nobody".
constexpr int nobody = 65534;
// Whether this process runs as the superuser.
bool isSuperuser();
// Runs this test program's test function as "nobody" and waits for it; true
// when it passed. `output` gets what it wrote.
bool runTestFunction(const QString& function, QString& output);
} // namespace OrdinaryUser
