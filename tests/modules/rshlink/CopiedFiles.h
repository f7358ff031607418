#pragma once
// Files for the copy tests: content with every byte value, and a tree's
// listing to compare copies with.

#include <QByteArray>
#include <QStringList>

// Every byte value, NUL and line feed among them, in a run that does not
// repeat within a piece of a transfer.
QByteArray binaryContent(int size);
// Every path below the directory, "/" after directories and "=" and the
// content in hexadecimal after files, sorted.
QStringList listing(const QString& directory);
