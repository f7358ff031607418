/*
 * Receives what an rcp source sends into a target. prepare resolves the target through expandPath
 * and PathWalk and leaves m_Directory open on it, or on its parent when the target is a file.
 * rcpSink then acknowledges and dispatches one control line at a time. m_Levels holds the device
 * and inode of each directory entered, the target first, so that "E" can check that ".." leads
 * back.
 */
#include "modules/rshlink/rcp/RcpSink.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/rcp/RcpEntry.h"
#include "modules/rshlink/rcp/RcpPaths.h"
#include "modules/rshlink/rcp/ReceivedFile.h"

namespace {
// The directory part and the last component of a target, trailing "/"s
// aside: "/" itself is the "." of "/".
std::pair<std::string, std::string> splitTarget(std::string path)
{
    // Trailing slashes go first: "a/b//" splits into "a" and "b", "/x" into "/" and "x", and "x"
    // into "." and "x".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path == "/")
        return {"/", "."};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The account may enter the directory of that name and add entries to it.
bool mayFill(int parent, const std::string& name)
{
    return faccessat(parent, name.c_str(), W_OK | X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

int openDirectory(int parent, const char* name)
{
    // O_NOFOLLOW makes a link at the last component fail instead of being entered.
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
} // namespace

RcpSink::RcpSink(const RcpContext& context)
    : RcpTransfer(context)
{}

RcpSink::~RcpSink()
{
    if (m_Directory >= 0)
        close(m_Directory);
}

// Takes ownership of the descriptor: it is closed on failure, and on success it replaces the
// previous current directory, which is closed.
bool RcpSink::descend(int directory)
{
    struct stat status;
    if (fstat(directory, &status) != 0) {
        close(directory);
        return false;
    }
    if (m_Directory >= 0)
        close(m_Directory);
    m_Directory = directory;
    m_Levels.emplace_back(status.st_dev, status.st_ino);
    return true;
}

bool RcpSink::prepare(const std::string& targetText, bool directoryRequired)
{
    const std::vector<std::string> targets = rcpPaths::expandPath(targetText, m_Context.startDirectory, m_Walk);
    // Several matches are refused; none leaves the target as written, with no parent opened and
    // ENOENT as the error to report.
    if (targets.size() > 1) {
        reply("rcp:  ambiguous target\n");
        return false;
    }
    m_Target = targets.empty() ? targetText : targets.front();
    // Links on the way are followed with the account's own rights, and in a
    // sticky folder others may write only when they are the account's or the
    // folder owner's; the last component never is followed: a link there,
    // whoever planted it, is refused as a received name is.
    const auto [parentPath, name] = splitTarget(m_Target);
    OwnedDescriptor parent(targets.empty() ? -1 : m_Walk.open(AT_FDCWD, parentPath, O_RDONLY | O_DIRECTORY));
    // errno is taken before fstatat can change it.
    const int parentError = targets.empty() ? ENOENT : errno;
    struct stat status = {};
    const bool exists = parent.isValid() && fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    m_TargetIsDirectory = exists && S_ISDIR(status.st_mode);
    // -d is checked first, so under -d even a missing parent is reported as not a directory.
    if (directoryRequired && !m_TargetIsDirectory) {
        reply(withPath("rcp:  %s: Not a directory\n", m_Target));
        return false;
    }
    if (!parent.isValid()) {
        reply(withPath(parentError == EACCES ? "rcp: %s: Permission Denied\n" : "rcp: %s: No such file or directory\n",
                       m_Target));
        return false;
    }
    // An existing directory needs write and search rights; for an existing file
    // ReceivedFile::mayReplace decides.
    if (exists && !(m_TargetIsDirectory ? mayFill(parent.get(), name) : ReceivedFile::mayReplace(parent.get(), name))) {
        reply(withPath("rcp: %s: Permission Denied\n", m_Target));
        return false;
    }
    return openTarget(std::move(parent), name);
}

bool RcpSink::openTarget(OwnedDescriptor parent, const std::string& name)
{
    // A directory target is opened itself and its parent closed; for a file target the parent
    // becomes current and the name is kept for each "C" line.
    int directory = parent.release();
    if (m_TargetIsDirectory) {
        const int inner = openDirectory(directory, name.c_str());
        close(directory);
        directory = inner;
    } else {
        m_TargetName = name;
    }
    if (directory < 0 || !descend(directory)) {
        reply(withPath("rcp: %s: No such file or directory\n", m_Target));
        return false;
    }
    return true;
}

void RcpSink::rcpSink(const std::string& target, bool directoryRequired)
{
    if (!prepare(target, directoryRequired))
        return;
    for (;;) {
        // The first acknowledgement follows a successful prepare; each later one follows a handled
        // line.
        if (!sendAck())
            return;
        std::string line;
        const PeerSocket::Status status = m_Context.connection.readLine(line, longestLine);
        // Only an overlong line or a failure is reported; a closed socket or a stop ends quietly.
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
        if (m_Levels.size() <= 1) {
            sendAck();
            return false;
        }
        return leaveDirectory();
    // Time lines are acknowledged and otherwise ignored.
    case 'T':
        return true;
    // Any other letter ends the transfer without an acknowledgement.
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
        // The shown name is cut at its first NUL.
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
    // Into a directory each file keeps its sent name; a file target takes every "C" line's content
    // under its own name.
    const std::string& name = m_TargetIsDirectory ? entry.name : m_TargetName;
    const std::string shown = m_TargetIsDirectory ? entry.name : m_Target;
    ReceivedFile file;
    if (!file.open(m_Directory, name, entry.permissions)) {
        reply(withPath("rcp: %s :Cannot open file\n", shown));
        return false;
    }
    // The acknowledgement after the open lets the source send the content.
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
    if (m_Context.prefixed && !receive(piece, 3, received))
        return false;
    std::uint64_t remaining = entry.size;
    while (remaining > 0) {
        // Each read asks for at most one piece: for a 10-byte file it asks 10, and if only 4 come
        // the next read asks the remaining 6.
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(remaining, sizeof piece));
        if (!receive(piece, wanted, received))
            return false;
        if (!file.write(piece, received)) {
            reply(withPath("rcp: %s :Cannot write to file\n", shown));
            return false;
        }
        // received never exceeds wanted, which never exceeds remaining, so this cannot wrap.
        remaining -= received;
    }
    return true;
}

bool RcpSink::receive(char* buffer, std::size_t size, std::size_t& received)
{
    const PeerSocket::Status status = m_Context.connection.readSome(buffer, size, received);
    if (status == PeerSocket::Status::Failed)
        error("Cannot receive client data.", m_Context.connection.lastError());
    return status == PeerSocket::Status::Ok;
}

bool RcpSink::enterDirectory(const std::string& line)
{
    RcpEntry entry;
    if (!readEntry(line, entry))
        return false;
    // Directories can be received only into a directory target.
    if (!m_TargetIsDirectory) {
        reply(withPath("rcp:  %s: Not a directory\n", m_Target));
        return false;
    }
    const int parent = m_Directory;
    const char* name = entry.name.c_str();
    // Never through a link: one in its place is refused, whenever it was put there.
    int directory = openDirectory(parent, name);
    // Only a missing entry is created; any other failure is reported below.
    if (directory < 0 && errno == ENOENT) {
        // The owner may always fill it; others get no more than sent.
        if (mkdirat(parent, name, (entry.permissions & 0777) | S_IRWXU) != 0) {
            reply(withPath("rcp: %s: Directory creation failed\n", entry.name));
            return false;
        }
        // It is reopened the same way, so a link put there after mkdirat is refused too.
        directory = openDirectory(parent, name);
    }
    if (directory < 0) {
        const int failure = errno;
        struct stat status;
        // A link in the name's place is reported as ELOOP whatever the open said; a non-directory
        // that is no link is reported as missing.
        const bool link = fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
        if (failure == ENOTDIR && !link)
            reply(withPath("rcp: %s: No such file or directory\n", entry.name));
        else
            directoryFailure(entry.name, link ? ELOOP : failure);
        return false;
    }
    // An existing directory the account cannot write and search is refused before it is entered.
    if (faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        const int failure = errno;
        close(directory);
        directoryFailure(entry.name, failure);
        return false;
    }
    if (!descend(directory)) {
        directoryFailure(entry.name, errno);
        return false;
    }
    return true;
}

void RcpSink::directoryFailure(const std::string& name, int error)
{
    // The errno number follows the text as decimal digits.
    reply(withPath("rcp: %s: Directory access failure ", name) + std::to_string(error) + "\n");
}

bool RcpSink::leaveDirectory()
{
    // ".." must be the directory recorded one level below the current one; when it is not, the
    // failure is reported with ENOENT.
    const int parent = openat(m_Directory, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    const bool back = parent >= 0 && fstat(parent, &status) == 0
                      && std::pair(status.st_dev, status.st_ino) == m_Levels[m_Levels.size() - 2];
    if (!back) {
        const int error = parent < 0 ? errno : ENOENT;
        if (parent >= 0)
            close(parent);
        directoryFailure("..", error);
        return false;
    }
    close(m_Directory);
    m_Directory = parent;
    // The current level's record goes only once ".." has replaced its descriptor.
    m_Levels.pop_back();
    return true;
}
