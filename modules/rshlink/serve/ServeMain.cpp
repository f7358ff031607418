// The processes that serve one request of the rsh daemon (see AccountStart
// and ServeProtocol), with the report and life descriptors as 3 and 4:
//
//   rshlink-serve keep SERVING GRACE IDLE
//     the request's keeper: carries the client's sockets, descriptors 6 to
//     9, watches its child SERVING and then ends every process below itself
//     (see RequestKeeper); SERVING gets GRACE milliseconds to end by itself
//     once the daemon lets go of the request, and the client IDLE
//     milliseconds to take what is sent to it.
//   rshlink-serve copy PREFIXED PAUSE IDLE TEXT
//     plays the workstation's side of the remote copy TEXT ("rcp -t path" or
//     "rcp -f path" and their options) on the connection, its input; PREFIXED
//     is 1 when other text stood before it in the command, PAUSE the pause
//     after an error reply and IDLE how long the peer may stay silent, in
//     milliseconds.
//   rshlink-serve command SHELL COMMAND
//     becomes "SHELL -c COMMAND", its output and error output as its own.
//   rshlink-serve names
//     looks up the host names of the addresses it reads (see NameService).
//
// "copy" and "command" are the serving process: it tells the daemon on
// descriptor 5 that it is ready, or why it cannot serve, and begins with the
// go.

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
#include "modules/rshlink/serve/LifeWatch.h"
#include "modules/rshlink/serve/NameService.h"
#include "modules/rshlink/serve/RequestKeeper.h"
#include "modules/rshlink/serve/ServeProtocol.h"

namespace {
constexpr int misused = 2;
constexpr int notStarted = 127;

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

void reportSocketError(const std::string& text, int error)
{
    serveProtocol::report(text, error);
}

int keep(const std::vector<std::string>& arguments)
{
    const std::optional<int> serving = number(arguments[1]);
    const std::optional<int> grace = number(arguments[2]);
    const std::optional<int> idle = number(arguments[3]);
    if (!serving || !grace || !idle) {
        serveProtocol::report("Cannot keep the request.", EINVAL, serveProtocol::ErrorKind::System);
        return misused;
    }
    return RequestKeeper(pid_t(*serving), *grace, *idle).run();
}

int serveCopy(const std::vector<std::string>& arguments)
{
    const std::optional<int> pause = number(arguments[2]);
    const std::optional<int> idle = number(arguments[3]);
    const std::optional<RcpRequest> request = RcpRequest::parse(arguments[4]);
    StopSignal stop;
    if (!pause || !idle || !request || !stop.isValid()) {
        serveProtocol::reportStart(stop.isValid() ? EINVAL : errno);
        return misused;
    }
    serveProtocol::reportStart(0);
    if (!serveProtocol::waitForGo())
        return 0;
    const LifeWatch watch(stop);
    PeerSocket connection(STDIN_FILENO, stop);
    connection.setIdleLimit(*idle);
    const RcpContext context{connection, stop, reportSocketError, arguments[1] == "1", *pause, workingDirectory()};
    if (request->sink)
        RcpSink(context).rcpSink(request->path, request->directoryRequired || request->recursive);
    else
        RcpSource(context).rcpSource(request->path, request->recursive);
    return 0;
}

int runCommand(const std::string& shell, const std::string& command)
{
    // The account's shell is checked with its rights before anything is granted.
    if (access(shell.c_str(), X_OK) != 0) {
        serveProtocol::reportStart(errno);
        return notStarted;
    }
    serveProtocol::reportStart(0);
    if (!serveProtocol::waitForGo())
        return 0;
    signal(SIGPIPE, SIG_DFL);
    // As rsh daemons run it: the shell's own name, not a login shell's.
    const std::string name = shell.substr(shell.rfind('/') + 1);
    execl(shell.c_str(), name.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
    serveProtocol::report("Cannot run the command.", errno, serveProtocol::ErrorKind::System);
    return notStarted;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Not a process of a request: it has none of the daemon's descriptors.
    if (arguments.size() == 1 && arguments[0] == "names")
        nameService::run();
    // Reports the daemon no longer takes are dropped, never waited for.
    signal(SIGPIPE, SIG_IGN);
    fcntl(serveProtocol::reportDescriptor, F_SETFL, O_NONBLOCK);
    // The daemon's descriptors are these processes' alone, not the command's.
    for (const int descriptor :
         {serveProtocol::reportDescriptor, serveProtocol::lifeDescriptor, serveProtocol::startDescriptor})
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    if (arguments.size() == 4 && arguments[0] == "keep")
        return keep(arguments);
    if (arguments.size() == 5 && arguments[0] == "copy")
        return serveCopy(arguments);
    if (arguments.size() == 3 && arguments[0] == "command")
        return runCommand(arguments[1], arguments[2]);
    serveProtocol::reportStart(EINVAL);
    return misused;
}
