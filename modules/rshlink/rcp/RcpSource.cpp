/*
 * Sends the named paths to the remote rcp. rcpSource waits for the peer's opening acknowledgement,
 * expands the source below the start directory, checks only the first path, then hands the list to
 * sendEntries. Each regular file goes as a "C" line, its content and a zero byte, and each step
 * waits for an ack. Each directory goes as a "D" line, its entries in turn and an "E" line. A
 * reply ends the transfer and returns false, which stops the whole chain; a warn skips one entry
 * and returns true, so the rest still goes.
 */
#include "modules/rshlink/rcp/RcpSource.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/rcp/RcpPaths.h"

RcpSource::RcpSource(const RcpContext& context)
    : RcpTransfer(context)
{}

std::string RcpSource::shownName(const std::string& name)
{
    // Only line feeds change: a name made of "a", a line feed and "b" becomes the four characters
    // a, \, n, b.
    std::string shown;
    for (const char c : name)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    return shown;
}

void RcpSource::rcpSource(const std::string& source, bool recursive)
{
    m_Recursive = recursive;
    // Takes the peer's opening byte first, so that every later readAck answers a line sent here.
    if (!readAck("Remote system Failed."))
        return;
    const std::vector<std::string> paths = rcpPaths::expandPath(source, m_Context.startDirectory, m_Walk);
    if (paths.empty()) {
        reply(withPath("rcp: %s: No such file or directory\n", source));
        return;
    }
    // Only the first path is checked before anything is sent, so a bad first path ends the
    // transfer with nothing sent; later paths are checked one by one in sendEntry.
    if (checkFirst(paths.front()))
        sendEntries(paths);
}

bool RcpSource::checkFirst(const std::string& path)
{
    // O_PATH needs no read permission, so fstat still works on a file the account may not read;
    // the read check comes after, on the same descriptor.
    const OwnedDescriptor entry(m_Walk.open(AT_FDCWD, path, O_PATH));
    struct stat status;
    if (!entry.isValid() || fstat(entry.get(), &status) != 0) {
        // The errno of the failed open or fstat picks the message: EACCES gives "Permission
        // Denied" and any other error gives "No such file or directory".
        reply(
            withPath(errno == EACCES ? "rcp: %s: Permission Denied\n" : "rcp: %s: No such file or directory\n", path));
        return false;
    }
    if (S_ISDIR(status.st_mode) && !m_Recursive) {
        reply(withPath("rcp:  %s: Not a plain file\n", path));
        return false;
    }
    // AT_EMPTY_PATH tests the opened entry itself, and AT_EACCESS tests it with the effective IDs.
    if (faccessat(entry.get(), "", R_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
        reply(withPath("rcp: %s: Permission Denied\n", path));
        return false;
    }
    return true;
}

bool RcpSource::sendEntries(const std::vector<std::string>& paths)
{
    // all_of stops at the first false, so the entries after a failed one are not sent, and neither
    // is this call's "E".
    if (!std::all_of(paths.begin(), paths.end(), [this](const std::string& path) { return sendEntry(path); }))
        return false;
    if (!m_Recursive)
        return true;
    // With -r every call ends with an "E" line and waits for its ack, including the call for the
    // top-level paths.
    if (!m_Context.connection.send("E\n")) {
        error("Error sending directory status.", m_Context.connection.lastError());
        return false;
    }
    return readAck("Remote system Failed.");
}

bool RcpSource::sendEntry(const std::string& path)
{
    // A line feed in a name would end its line early, and the rest would be
    // read as a line of its own: such an entry is skipped.
    if (const std::string name = rcpPaths::lastComponent(path); name.find('\n') != std::string::npos) {
        warn(withPath("rcp: %s: Invalid name\n", shownName(name)));
        return true;
    }
    const OwnedDescriptor entry(m_Walk.open(AT_FDCWD, path, O_PATH));
    struct stat status;
    if (!entry.isValid() || fstat(entry.get(), &status) != 0) {
        // An entry out of reach (behind another user's link in a sticky
        // folder others may write) is passed over with an error line: the
        // rest of the tree goes.
        if (errno == EACCES) {
            warn(withPath("rcp: %s: Permission Denied\n", path));
            return true;
        }
        // Any error other than EACCES ends the whole transfer.
        reply(withPath("rcp: %s: No such file or directory\n", path));
        return false;
    }
    // A directory without -r is not a regular file either, so it reaches the "Not a plain file"
    // reply.
    if (S_ISDIR(status.st_mode) && m_Recursive)
        return sendDirectory(path);
    if (S_ISREG(status.st_mode))
        return sendFile(path);
    reply(withPath("rcp:  %s: Not a plain file\n", path));
    return false;
}

bool RcpSource::sendDirectory(const std::string& path)
{
    // The mode sent is always 0755 and the size always 0, whatever the directory's own mode is.
    if (!m_Context.connection.send("D0755 0 " + rcpPaths::lastComponent(path) + "\n")) {
        error("Error sending directory status.", m_Context.connection.lastError());
        return false;
    }
    if (!readAck("Remote system Failed."))
        return false;
    // Each name listed is joined to the path, so sendEntry opens it again through the walk from
    // the start.
    const OwnedDescriptor directory(m_Walk.open(AT_FDCWD, path, O_RDONLY | O_DIRECTORY));
    std::vector<std::string> content = rcpPaths::entries(directory.get());
    for (std::string& name : content)
        name = path + "/" + name;
    return sendEntries(content);
}

bool RcpSource::sendFile(const std::string& path)
{
    // Never waiting on what turned into something else than a regular file.
    const OwnedDescriptor file(m_Walk.open(AT_FDCWD, path, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    struct stat status;
    // The entry is opened again here, so a check on the new descriptor refuses whatever is no
    // longer a regular file.
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        reply(withPath("rcp: %s: Cannot open file\n", path));
        return false;
    }
    // The size comes from this descriptor's fstat, and sendContent sends exactly that many bytes.
    const auto size = std::uint64_t(status.st_size);
    if (!m_Context.connection.send("C0644 " + std::to_string(size) + " " + rcpPaths::lastComponent(path) + "\n")) {
        error("Error sending file.", m_Context.connection.lastError());
        return false;
    }
    if (!readAck("Remote system Failed.") || !sendContent(file.get(), size, path))
        return false;
    // The zero byte after the content ends the file, and the peer acks it.
    if (!m_Context.connection.send(std::string(1, '\0'))) {
        error("Error sending file termination.", m_Context.connection.lastError());
        return false;
    }
    return readAck("Remote system failed.");
}

bool RcpSource::sendContent(int file, std::uint64_t size, const std::string& path)
{
    char piece[pieceSize];
    // The file is read in pieces of at most pieceSize bytes. For 20000 bytes with full reads, the
    // pieces are 8192, 8192 and 3616 bytes. A short read just takes another turn. A read of 0
    // bytes, for example from a file that shrank, ends the transfer because the size already
    // promised cannot be sent.
    while (size > 0) {
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(size, sizeof piece));
        ssize_t count;
        do
            count = read(file, piece, wanted);
        while (count < 0 && errno == EINTR);
        if (count <= 0) {
            reply(withPath("rcp: %s: Cannot read source\n", path));
            return false;
        }
        if (!m_Context.connection.send(piece, std::size_t(count))) {
            error("Error sending file.", m_Context.connection.lastError());
            return false;
        }
        size -= std::uint64_t(count);
    }
    return true;
}
