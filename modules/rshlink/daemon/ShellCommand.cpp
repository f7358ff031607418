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
                           const std::string& command, RequestProcess::ReportHandler reports)
    : m_Stop(stop)
    , m_Reports(std::move(reports))
    // The shell is not asked to end: it does not see the request's end.
    , m_Process(program, account, {"command", account.shell, command}, 0)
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

bool ShellCommand::start()
{
    OwnedDescriptor outputPipe;
    OwnedDescriptor errorPipe;
    if (!OwnedDescriptor::makePipe(m_OutputEnd, outputPipe) || !OwnedDescriptor::makePipe(m_ErrorEnd, errorPipe)) {
        m_StartError = errno;
        return false;
    }
    if (m_Process.start(m_Stop, -1, outputPipe.get(), errorPipe.get()))
        return true;
    m_StartError = m_Process.startError();
    return false;
}

void ShellCommand::run(PeerSocket& output, PeerSocket& errors)
{
    m_Process.begin();
    // Without a channel of its own the error output shares the connection.
    const int channel = &errors != &output ? errors.descriptor() : -1;
    bool running = true;
    bool clientGone = false;
    while (running && !clientGone && !m_Stop.requested()) {
        // The connection is watched for its end only: the client shuts its
        // sending side once it has no more input, and still reads.
        pollfd waits[7] = {{m_OutputEnd.get(), POLLIN, 0},
                           {m_ErrorEnd.get(), POLLIN, 0},
                           {m_Process.exitDescriptor(), POLLIN, 0},
                           {m_Stop.descriptor(), POLLIN, 0},
                           {output.descriptor(), 0, 0},
                           {channel, POLLIN | POLLRDHUP, 0},
                           {m_Process.reportDescriptor(), POLLIN, 0}};
        if (poll(waits, 7, m_Process.pollTimeout()) < 0 && errno != EINTR)
            break;
        if (waits[0].revents && !forward(m_OutputEnd.get(), output))
            m_OutputEnd.reset();
        if (waits[1].revents && !forward(m_ErrorEnd.get(), errors))
            m_ErrorEnd.reset();
        m_Process.passReports(m_Reports);
        running = !m_Process.hasEnded();
        // A command whose client has gone would hold its slot for good.
        clientGone = m_SendFailed || (waits[4].revents & (POLLHUP | POLLERR))
                     || (waits[5].revents & (POLLHUP | POLLERR | POLLRDHUP))
                     || ((waits[5].revents & POLLIN) && channelClosed(channel));
    }
    if (running) {
        m_Process.end();
    } else {
        // The command has ended with all it started: what it wrote is in the pipes.
        drain(m_OutputEnd, output, m_ErrorEnd, errors);
    }
    m_Process.passReports(m_Reports);
}
