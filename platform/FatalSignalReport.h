#pragma once
// A fault that nothing handled ends the process with one line on the error
// output instead of the system's crash handling (core dump, crash reporter).

namespace platform {
// Installs the report for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGTRAP. The
// line names the fault as the client has always named it
// ("ERROR:EXCEPTION_ACCESS_VIOLATION", "ERROR:Unknown Error" ...); the
// process then ends with 128 plus the signal number.
void installFatalSignalReport();

// The name that the report gives a signal and its code.
const char* fatalSignalName(int signal, int code);
} // namespace platform
