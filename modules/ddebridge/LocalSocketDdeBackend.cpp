#include "modules/ddebridge/LocalSocketDdeBackend.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "modules/ddebridge/DdeFrame.h"
#include "modules/ddebridge/Sha256.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr std::size_t socketNameLength = 32;
constexpr std::size_t readChunk = 16 * 1024;

// Milliseconds left until the deadline, rounded up, never negative.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The directory, created user-only when missing, and used only when it is
// a real directory of this user that nobody else may enter: another user
// could otherwise pose as a server or read what is poked.
bool isPrivateDirectory(const std::string& path)
{
    ::mkdir(path.c_str(), S_IRWXU);
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool peerIsThisUser(int socket)
{
    struct ucred credentials
    {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::geteuid();
}

class LocalSocketConversation : public DdeConversation
{
public:
    explicit LocalSocketConversation(int socket)
        : m_Socket(socket)
    {}
    ~LocalSocketConversation() override { drop(); }
    LocalSocketConversation(const LocalSocketConversation&) = delete;
    LocalSocketConversation& operator=(const LocalSocketConversation&) = delete;

    // Names the service and topic; true when the server takes them within the timeout.
    bool open(std::string_view service, std::string_view topic, int timeout)
    {
        DdeFrame answer;
        const DdeFrame frame{DdeFrame::Connect, 0, {std::string(service), std::string(topic)}};
        return transact(frame, timeout, DdeError::NoConvEstablished, &answer) == DdeError::None
               && answer.kind == DdeFrame::Done;
    }

    DdeError takePendingError() override
    {
        // A server that closed its end shows as a hang-up without waiting.
        pollfd entry{m_Socket, POLLIN | POLLRDHUP, 0};
        if (m_Socket < 0 || ::poll(&entry, 1, 0) <= 0 || (entry.revents & (POLLHUP | POLLRDHUP | POLLERR)) == 0)
            return DdeError::None;
        drop();
        return DdeError::ServerDied;
    }

    DdeError execute(std::string_view command, int timeout) override
    {
        return acknowledged({DdeFrame::Execute, 0, {std::string(command)}}, timeout, DdeError::ExecAckTimeout);
    }

    DdeError poke(std::string_view item, std::string_view value, int timeout) override
    {
        return acknowledged({DdeFrame::Poke, 0, {std::string(item), std::string(value)}}, timeout,
                            DdeError::PokeAckTimeout);
    }

    DdeError request(std::string_view item, int timeout, std::string* data) override
    {
        DdeFrame answer;
        const DdeError error =
            transact({DdeFrame::Request, 0, {std::string(item)}}, timeout, DdeError::DataAckTimeout, &answer);
        if (error != DdeError::None)
            return error;
        if (answer.kind == DdeFrame::Refused)
            return DdeError::NotProcessed;
        if (answer.kind != DdeFrame::Data || answer.fields.size() != 1)
            return brokenServer();
        *data = std::move(answer.fields.front());
        return DdeError::None;
    }

    DdeError disconnect() override
    {
        // Closing our end always works, also after the server has gone.
        drop();
        return DdeError::None;
    }

private:
    // An execute or poke: done, refused, or a failure of the transaction.
    DdeError acknowledged(DdeFrame frame, int timeout, DdeError timedOut)
    {
        DdeFrame answer;
        const DdeError error = transact(std::move(frame), timeout, timedOut, &answer);
        if (error != DdeError::None)
            return error;
        if (answer.kind == DdeFrame::Refused)
            return DdeError::NotProcessed;
        return answer.kind == DdeFrame::Done && answer.fields.empty() ? DdeError::None : brokenServer();
    }

    // Sends the request under the next transaction number and waits for the
    // answer that carries it; late answers to earlier transactions that
    // timed out are skipped.
    DdeError transact(DdeFrame frame, int timeout, DdeError timedOut, DdeFrame* answer)
    {
        if (m_Socket < 0)
            return DdeError::ServerDied;
        frame.transaction = frame.kind == DdeFrame::Connect ? 0 : m_NextTransaction++;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
        const Progress sent = sendAll(frame.encode(), deadline);
        if (sent != Progress::Done)
            return sent == Progress::TimedOut ? timedOut : brokenServer();
        for (;;) {
            switch (m_Reader.take(answer)) {
            case DdeFrameReader::Result::Frame:
                if (answer->transaction == frame.transaction)
                    return DdeError::None;
                continue;
            case DdeFrameReader::Result::Malformed:
                return brokenServer();
            case DdeFrameReader::Result::Incomplete:
                break;
            }
            const Progress received = receiveSome(deadline);
            if (received != Progress::Done)
                return received == Progress::TimedOut ? timedOut : brokenServer();
        }
    }

    enum class Progress { Done, TimedOut, Failed };

    // Waits until the socket is ready for the events or the deadline passes.
    // A server that keeps the socket ready with frames of other transactions
    // still meets the deadline.
    Progress wait(short events, Clock::time_point deadline) const
    {
        for (;;) {
            if (Clock::now() >= deadline)
                return Progress::TimedOut;
            pollfd entry{m_Socket, events, 0};
            const int ready = ::poll(&entry, 1, remainingMs(deadline));
            if (ready > 0)
                return Progress::Done;
            if (ready == 0)
                return Progress::TimedOut;
            if (errno != EINTR)
                return Progress::Failed;
        }
    }

    Progress sendAll(const std::string& bytes, Clock::time_point deadline)
    {
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            const ssize_t written =
                ::send(m_Socket, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0) {
                offset += std::size_t(written);
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return Progress::Failed;
            const Progress ready = wait(POLLOUT, deadline);
            if (ready != Progress::Done)
                return ready;
        }
        return Progress::Done;
    }

    // Reads what has arrived, waiting for it until the deadline.
    Progress receiveSome(Clock::time_point deadline)
    {
        const Progress ready = wait(POLLIN, deadline);
        if (ready != Progress::Done)
            return ready;
        char chunk[readChunk];
        ssize_t count = -1;
        do {
            count = ::recv(m_Socket, chunk, sizeof chunk, MSG_DONTWAIT);
        } while (count < 0 && errno == EINTR);
        if (count > 0) {
            m_Reader.append(chunk, std::size_t(count));
            return Progress::Done;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Progress::Done;
        return Progress::Failed;
    }

    // The server hung up or broke the wire: the conversation is over.
    DdeError brokenServer()
    {
        drop();
        return DdeError::ServerDied;
    }

    void drop()
    {
        if (m_Socket >= 0)
            ::close(m_Socket);
        m_Socket = -1;
    }

    int m_Socket = -1;
    std::uint32_t m_NextTransaction = 1;
    DdeFrameReader m_Reader;
};
} // namespace

std::string LocalSocketDdeBackend::serverDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/kestrel-dde";
    return "/tmp/kestrel-dde-" + std::to_string(::geteuid());
}

std::string LocalSocketDdeBackend::socketName(std::string_view service)
{
    return sha256Hex(service).substr(0, socketNameLength);
}

DdeError LocalSocketDdeBackend::startClient()
{
    m_Directory.clear();
    const std::string directory = serverDirectory();
    // The socket's path has to fit an address, its NUL included.
    if (directory.size() + 1 + socketNameLength >= sizeof(sockaddr_un::sun_path) || !isPrivateDirectory(directory))
        return DdeError::SysError;
    m_Directory = directory;
    return DdeError::None;
}

std::unique_ptr<DdeConversation> LocalSocketDdeBackend::connect(std::string_view service, std::string_view topic,
                                                                int timeout, DdeError* error)
{
    *error = DdeError::NoConvEstablished;
    if (m_Directory.empty()) {
        *error = DdeError::SysError;
        return nullptr;
    }
    const std::string path = m_Directory + '/' + socketName(service);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        *error = DdeError::SysError;
        return nullptr;
    }
    auto conversation = std::make_unique<LocalSocketConversation>(socket);
    // A local connect is taken or refused at once; a server whose backlog is
    // full counts as not there.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !peerIsThisUser(socket)
        || !conversation->open(service, topic, timeout))
        return nullptr;
    *error = DdeError::None;
    return conversation;
}
