#include "modules/rshlink/daemon/ShellCommand.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/net/StopSignal.h"

namespace {
constexpr std::size_t pieceSize = 8192;
} // namespace

ShellCommand::ShellCommand(const StopSignal& stop, const LocalAccount& account, const std::string& program,
                           RequestProcess::ReportHandler reports)
    : m_Stop(stop)
    , m_Account(account)
    , m_Program(program)
    , m_Reports(std::move(reports))
{}

bool ShellCommand::forward(int pipe, PeerSocket& socket)
{
    char piece[pieceSize];
    ssize_t count;
    do
        count = read(pipe, piece, sizeof piece);
    while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    if (count <= 0)
        return false;
    if (!socket.send(piece, std::size_t(count))) {
        m_SendFailed = true;
        return false;
    }
    return true;
}

bool ShellCommand::channelClosed(int channel)
{
    // What the client sends there (signal numbers) is not acted on; only its
    // end matters. One piece a turn, so that a flood does not hold the loop.
    char piece[pieceSize];
    const ssize_t count = recv(channel, piece, sizeof piece, MSG_DONTWAIT);
    if (count < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    return count == 0;
}

void ShellCommand::drain(OwnedDescriptor& outputPipe, PeerSocket& output, OwnedDescriptor& errorPipe,
                         PeerSocket& errors)
{
    for (;;) {
        pollfd waits[2] = {{outputPipe.get(), POLLIN, 0}, {errorPipe.get(), POLLIN, 0}};
        if (poll(waits, 2, 0) <= 0 || m_Stop.requested())
            return;
        if (waits[0].revents && !forward(outputPipe.get(), output))
            outputPipe.reset();
        if (waits[1].revents && !forward(errorPipe.get(), errors))
            errorPipe.reset();
    }
}

ShellCommand::Result ShellCommand::run(const std::string& command, PeerSocket& output, PeerSocket& errors)
{
    OwnedDescriptor outputEnd;
    OwnedDescriptor outputPipe;
    OwnedDescriptor errorEnd;
    OwnedDescriptor errorPipe;
    if (!OwnedDescriptor::makePipe(outputEnd, outputPipe) || !OwnedDescriptor::makePipe(errorEnd, errorPipe)) {
        m_StartError = errno;
        return Result::NotStarted;
    }
    RequestProcess process(m_Program, m_Account, {"command", m_Account.shell, command});
    const bool started = process.start(-1, outputPipe.get(), errorPipe.get());
    outputPipe.reset();
    errorPipe.reset();
    if (!started) {
        m_StartError = process.startError();
        return Result::NotStarted;
    }
    // Without a channel of its own the error output shares the connection.
    const int channel = &errors != &output ? errors.descriptor() : -1;
    bool running = true;
    bool clientGone = false;
    while (running && !clientGone && !m_Stop.requested()) {
        // The connection is watched for its end only: the client shuts its
        // sending side once it has no more input, and still reads.
        pollfd waits[7] = {
            {outputEnd.get(), POLLIN, 0},           {errorEnd.get(), POLLIN, 0}, {process.exitDescriptor(), POLLIN, 0},
            {m_Stop.descriptor(), POLLIN, 0},       {output.descriptor(), 0, 0}, {channel, POLLIN | POLLRDHUP, 0},
            {process.reportDescriptor(), POLLIN, 0}};
        if (poll(waits, 7, process.pollTimeout()) < 0 && errno != EINTR)
            break;
        if (waits[0].revents && !forward(outputEnd.get(), output))
            outputEnd.reset();
        if (waits[1].revents && !forward(errorEnd.get(), errors))
            errorEnd.reset();
        process.passReports(m_Reports);
        running = !process.hasEnded();
        // A command whose client has gone would hold its slot for good.
        clientGone = m_SendFailed || (waits[4].revents & (POLLHUP | POLLERR))
                     || (waits[5].revents & (POLLHUP | POLLERR | POLLRDHUP))
                     || ((waits[5].revents & POLLIN) && channelClosed(channel));
    }
    const bool stopped = running;
    if (stopped) {
        process.end();
    } else {
        // The command has ended with all it started: what it wrote is in the pipes.
        drain(outputEnd, output, errorEnd, errors);
    }
    process.passReports(m_Reports);
    return stopped ? Result::Stopped : Result::Finished;
}
