/*
 * Routes SIGTERM, SIGHUP and SIGINT into the event loop through a self-pipe. The handler writes
 * one byte, and a read notifier on the pipe's other end exits the application with status 0.
 */
#include "platform/rezivi/EndSignals.h"

#include <QCoreApplication>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rezivi {
namespace {
int g_Pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only what is safe in a signal handler: one write to the pipe.
    [[maybe_unused]] const ssize_t written = ::write(g_Pipe[1], &byte, 1);
}
} // namespace

EndSignals::EndSignals()
{
    // Without the pipe no handler is installed, and the signals keep whatever action they had.
    if (::pipe2(g_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    m_Notifier = std::make_unique<QSocketNotifier>(g_Pipe[0], QSocketNotifier::Read);
    connect(m_Notifier.get(), &QSocketNotifier::activated, this, [] { QCoreApplication::exit(0); });
}

EndSignals::~EndSignals()
{
    m_Notifier.reset();
}

} // namespace rezivi
