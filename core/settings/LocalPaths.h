#pragma once
// Tests and conversions for paths and texts of the local file system, shared
// by the front calls, the file transfer and the shell.

#include <QByteArray>
#include <QString>

// A path in the network form: two leading backslashes (or slashes, the same
// form with this system's separators).
bool isNetworkPath(const QString& path);
// Whether the file may be written: the file's own right when it exists,
// else its directory's.
bool checkWritable(const QString& path);
// The same tests for writing and for reading. Network paths need no special
// treatment here: access rights are checked by the system for every path.
bool isWritablePath(const QString& path);
bool isReadablePath(const QString& path);
// Whether a file that the client rewrites whole (written beside it, then
// renamed over it) can be replaced: its directory takes new files and, when
// the file exists, it may be written. A file without any write permission
// counts as read-only also for the superuser, whom the system lets write
// anything: it was made read-only on purpose.
bool canReplaceFile(const QString& path);
// A text in the system's 8-bit encoding, with one NUL byte appended when asked.
QByteArray toLocalBytes(const QString& text, bool appendNul);
// The reverse: bytes in the system's 8-bit encoding, up to the first NUL byte.
QString fromLocalBytes(const QByteArray& bytes);
