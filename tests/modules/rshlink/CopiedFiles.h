#pragma once
// Files for the copy tests: content with every byte value, a tree's
// listing to compare copies with, and a folder shared with other users,
// where they plant links.

#include <QByteArray>
#include <QStringList>

// Every byte value, NUL and line feed among them, in a run that does not
// repeat within a piece of a transfer.
QByteArray binaryContent(int size);
// Every path below the directory, "/" after directories and "=" and the
// content in hexadecimal after files, sorted.
QStringList listing(const QString& directory);
// A folder anyone may write and that is sticky, as /tmp, holding root's
// "note", and a folder of root's files: "passwd" and the empty "confdir".
// False when they cannot be made.
bool makeStickyFolder(const QString& sticky, const QString& victims);
// The link, put there as another user ("nobody") puts it; false when it cannot be.
bool plantLink(const QString& target, const QString& link);
