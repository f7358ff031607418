// The process that serves one request of the rsh daemon as the local
// account. The daemon starts it once it has become that account (see
// AccountStart), with its report and life pipes as descriptors 3 and 4:
//
//   rshlink-serve copy PREFIXED PAUSE IDLE TEXT
//     plays the workstation's side of the remote copy TEXT ("rcp -t path" or
//     "rcp -f path" and their options) on the connection, its input; PREFIXED
//     is 1 when other text stood before it in the command, PAUSE the pause
//     after an error reply and IDLE how long the peer may stay silent, in
//     milliseconds.
//   rshlink-serve command SHELL COMMAND
//     runs COMMAND with the account's SHELL, output and error output as its
//     own, and ends all it started with it.

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/net/StopSignal.h"
#include "modules/rshlink/rcp/RcpRequest.h"
#include "modules/rshlink/rcp/RcpSink.h"
#include "modules/rshlink/rcp/RcpSource.h"
#include "modules/rshlink/serve/CommandSupervisor.h"
#include "modules/rshlink/serve/LifeWatch.h"
#include "modules/rshlink/serve/ServeProtocol.h"

namespace {
constexpr int misused = 2;

std::optional<int> number(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Where relative paths start: the account's home, or "/", as the daemon left it.
std::string workingDirectory()
{
    std::vector<char> path(4096);
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE)
            return "/";
        path.resize(path.size() * 2);
    }
    return path.data();
}

int serveCopy(const std::vector<std::string>& arguments)
{
    const std::optional<int> pause = number(arguments[2]);
    const std::optional<int> idle = number(arguments[3]);
    const std::optional<RcpRequest> request = RcpRequest::parse(arguments[4]);
    StopSignal stop;
    if (!pause || !idle || !request || !stop.isValid()) {
        serveProtocol::report("Cannot run the command.", EINVAL);
        return misused;
    }
    const LifeWatch watch(stop);
    PeerSocket connection(STDIN_FILENO, stop);
    connection.setIdleLimit(*idle);
    const RcpContext context{connection, stop, serveProtocol::report, arguments[1] == "1", *pause, workingDirectory()};
    if (request->sink)
        RcpSink(context).rcpSink(request->path, request->directoryRequired || request->recursive);
    else
        RcpSource(context).rcpSource(request->path, request->recursive);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Reports the daemon no longer takes are dropped, never waited for.
    signal(SIGPIPE, SIG_IGN);
    fcntl(serveProtocol::reportDescriptor, F_SETFL, O_NONBLOCK);
    // The daemon's pipes are this process's alone, not the command's.
    fcntl(serveProtocol::reportDescriptor, F_SETFD, FD_CLOEXEC);
    fcntl(serveProtocol::lifeDescriptor, F_SETFD, FD_CLOEXEC);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 5 && arguments[0] == "copy")
        return serveCopy(arguments);
    if (arguments.size() == 3 && arguments[0] == "command")
        return CommandSupervisor(arguments[1], arguments[2]).run();
    serveProtocol::report("Cannot run the command.", EINVAL);
    return misused;
}
