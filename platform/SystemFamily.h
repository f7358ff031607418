#pragma once
// The family of the operating system, as the front calls name it.

#include <QString>

namespace platform {
// "WINDOWS" on Windows, else the kernel's name in capitals ("LINUX" here).
QString systemFamily();
} // namespace platform
