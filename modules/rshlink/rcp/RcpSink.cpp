#include "modules/rshlink/rcp/RcpSink.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/rcp/RcpEntry.h"
#include "modules/rshlink/rcp/RcpPaths.h"
#include "modules/rshlink/rcp/ReceivedFile.h"

namespace {
bool isDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
} // namespace

RcpSink::RcpSink(const RcpContext& context)
    : RcpTransfer(context)
{}

bool RcpSink::prepare(const std::string& targetText, bool directoryRequired)
{
    const std::vector<std::string> targets = rcpPaths::expandPath(targetText);
    if (targets.size() > 1) {
        reply("rcp:  ambiguous target\n");
        return false;
    }
    m_Target = targets.empty() ? targetText : targets.front();
    m_TargetIsDirectory = !targets.empty() && isDirectory(m_Target);
    if (directoryRequired && !m_TargetIsDirectory) {
        reply(withPath("rcp:  %s: Not a directory\n", m_Target));
        return false;
    }
    const bool exists = !targets.empty() && access(m_Target.c_str(), F_OK) == 0;
    if (!exists && (targets.empty() || !isDirectory(parentOf(m_Target)))) {
        reply(withPath("rcp: %s: No such file or directory\n", m_Target));
        return false;
    }
    if (exists && access(m_Target.c_str(), m_TargetIsDirectory ? W_OK | X_OK : W_OK) != 0) {
        reply(withPath("rcp: %s: Permission Denied\n", m_Target));
        return false;
    }
    if (m_TargetIsDirectory)
        m_Directories.push_back(m_Target);
    return true;
}

void RcpSink::rcpSink(const std::string& target, bool directoryRequired)
{
    if (!prepare(target, directoryRequired))
        return;
    for (;;) {
        if (!sendAck())
            return;
        std::string line;
        const PeerSocket::Status status = m_Context.connection.readLine(line, longestLine);
        if (status == PeerSocket::Status::TooLong || status == PeerSocket::Status::Failed)
            error("Cannot receive client data.", m_Context.connection.lastError());
        if (status != PeerSocket::Status::Ok || !handle(line))
            return;
    }
}

bool RcpSink::handle(const std::string& line)
{
    switch (line.front()) {
    case 'C':
        return receiveFile(line);
    case 'D':
        return enterDirectory(line);
    case 'E':
        // The end of the target itself ends the transfer: nothing lies above it.
        if (m_Directories.size() <= 1) {
            sendAck();
            return false;
        }
        m_Directories.pop_back();
        return true;
    case 'T':
        return true;
    default:
        return false;
    }
}

bool RcpSink::readEntry(const std::string& line, RcpEntry& entry)
{
    switch (RcpEntry::parse(line, entry)) {
    case RcpEntry::Error::None:
        break;
    case RcpEntry::Error::Line:
        reply("rcp: Invalid control line\n");
        return false;
    case RcpEntry::Error::Size:
        reply(withPath("rcp: %s: Invalid size\n", entry.sizeText));
        return false;
    }
    if (!rcpPaths::isOneComponent(entry.name)) {
        reply(withPath("rcp: %s: Invalid name\n", entry.name.substr(0, entry.name.find('\0'))));
        return false;
    }
    return true;
}

bool RcpSink::receiveFile(const std::string& line)
{
    RcpEntry entry;
    if (!readEntry(line, entry))
        return false;
    const std::string path = m_TargetIsDirectory ? m_Directories.back() + "/" + entry.name : m_Target;
    const std::string shown = m_TargetIsDirectory ? entry.name : m_Target;
    ReceivedFile file;
    if (!file.open(path)) {
        reply(withPath("rcp: %s :Cannot open file\n", shown));
        return false;
    }
    if (!sendAck())
        return false;
    if (entry.size > 0 && !receiveContent(entry, file, shown))
        return false;
    char status = 1;
    if (m_Context.connection.readByte(status) != PeerSocket::Status::Ok)
        return false;
    if (status != '\0') {
        // The source failed: the file stays as it was.
        if (entry.size == 0)
            error("Received data for zero length file");
        return false;
    }
    if (!file.commit()) {
        reply(withPath("rcp: %s :Cannot write to file\n", shown));
        return false;
    }
    return true;
}

bool RcpSink::receiveContent(const RcpEntry& entry, ReceivedFile& file, const std::string& shown)
{
    char piece[pieceSize];
    std::size_t received = 0;
    // An rcp that stood behind other text in the command is taken to send up
    // to three bytes before the content.
    if (m_Context.prefixed && m_Context.connection.readSome(piece, 3, received) != PeerSocket::Status::Ok)
        return false;
    std::uint64_t remaining = entry.size;
    while (remaining > 0) {
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(remaining, sizeof piece));
        if (m_Context.connection.readSome(piece, wanted, received) != PeerSocket::Status::Ok)
            return false;
        if (!file.write(piece, received)) {
            reply(withPath("rcp: %s :Cannot write to file\n", shown));
            return false;
        }
        remaining -= received;
    }
    return true;
}

bool RcpSink::enterDirectory(const std::string& line)
{
    RcpEntry entry;
    if (!readEntry(line, entry))
        return false;
    if (!m_TargetIsDirectory) {
        reply(withPath("rcp:  %s: Not a directory\n", m_Target));
        return false;
    }
    const std::string path = m_Directories.back() + "/" + entry.name;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        if (const int failure = errno; failure != ENOENT) {
            reply(withPath("rcp: %s: Directory access failure ", entry.name) + std::to_string(failure) + "\n");
            return false;
        }
        if (mkdir(path.c_str(), 0777) != 0) {
            reply(withPath("rcp: %s: Directory creation failed\n", entry.name));
            return false;
        }
    } else if (access(path.c_str(), W_OK) != 0) {
        const int failure = errno;
        reply(withPath("rcp: %s: Directory access failure ", entry.name) + std::to_string(failure) + "\n");
        return false;
    }
    if (!isDirectory(path)) {
        reply(withPath("rcp: %s: No such file or directory\n", entry.name));
        return false;
    }
    m_Directories.push_back(path);
    return true;
}
