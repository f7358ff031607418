#pragma once
// COMPOUND_TEXT, the X11 encoding in which older programs offer text in several character sets at once:
// ISO 2022 escape sequences switch the set of the left (GL) and the right (GR) half of the byte range.
// At the start the left half is ASCII and the right half the upper part of Latin-1, so plain Latin-1 text
// reads as itself.

#include <QByteArray>
#include <QString>

namespace CompoundText {

// The text of the bytes. The sets of ISO 8859, the Chinese, Japanese and Korean double-byte sets, UTF-8
// segments and extended segments whose encoding Qt knows are read; characters of any other set, and
// controls other than tab and line feed, are left out.
QString decode(const QByteArray& bytes);

} // namespace CompoundText
