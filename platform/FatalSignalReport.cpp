/*
 * Turns a fatal signal into one named line on standard error and an exit status.
 * installFatalSignalReport registers report for every signal in reportedSignals and runs it on
 * g_AlternateStack. report gets the name from fatalSignalName, which chooses by signal and, for
 * SIGBUS, SIGILL, SIGFPE and SIGTRAP, also by si_code. It then writes the line and ends the
 * process without running exit handlers.
 */
#include "platform/FatalSignalReport.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace platform {
namespace {
constexpr int reportedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
// Room for the handler when the fault is a stack overflow.
alignas(16) char g_AlternateStack[64 * 1024];

const char* floatingPointName(int code)
{
    switch (code) {
    case FPE_INTDIV:
        return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case FPE_INTOVF:
        return "EXCEPTION_INT_OVERFLOW";
    case FPE_FLTDIV:
        return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case FPE_FLTOVF:
        return "EXCEPTION_FLT_OVERFLOW";
    case FPE_FLTUND:
        return "EXCEPTION_FLT_UNDERFLOW";
    case FPE_FLTRES:
        return "EXCEPTION_FLT_INEXACT_RESULT";
    case FPE_FLTINV:
        return "EXCEPTION_FLT_INVALID_OPERATION";
    case FPE_FLTSUB:
        return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    }
    return "Unknown Error";
}

const char* trapName(int code)
{
    switch (code) {
    case TRAP_BRKPT:
        return "EXCEPTION_BREAKPOINT";
    case TRAP_TRACE:
        return "EXCEPTION_SINGLE_STEP";
    }
    return "Unknown Error";
}

// Only async-signal-safe calls in here.
void report(int signal, siginfo_t* info, void*)
{
    // Without siginfo the code is taken as 0, and each switch handles it like any other code it
    // does not match.
    const char* name = fatalSignalName(signal, info ? info->si_code : 0);
    const char prefix[] = "ERROR:";
    // Raw writes with no stdio or formatting keep the handler async-signal-safe, and their results
    // are dropped. _exit then ends the process with 128 plus the signal, for example 139 for
    // SIGSEGV (11).
    ssize_t ignored = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = ::write(STDERR_FILENO, name, std::strlen(name));
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    ::_exit(128 + signal);
}
} // namespace

const char* fatalSignalName(int signal, int code)
{
    switch (signal) {
    case SIGSEGV:
        return "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
        // BUS_ADRALN gets the misalignment name; every other bus-error code gets the in-page name.
        return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION"
                                                        : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGFPE:
        return floatingPointName(code);
    case SIGTRAP:
        return trapName(code);
    }
    return "Unknown Error";
}

void installFatalSignalReport()
{
    // The alternate stack is registered before the handlers, and SA_ONSTACK makes them use it, so
    // a stack overflow still reaches report.
    stack_t stack{};
    stack.ss_sp = g_AlternateStack;
    stack.ss_size = sizeof g_AlternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action
    {};
    action.sa_sigaction = report;
    // SA_SIGINFO selects the three-argument handler, which receives the si_code that report needs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : reportedSignals)
        ::sigaction(signal, &action, nullptr);
}
} // namespace platform
