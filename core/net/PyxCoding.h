#pragma once
// How bytes travel to and from the application server: data lines with
// three-digit octal escapes one way, form-encoded bodies the other.

#include <QByteArray>
#include <QString>

namespace pyxCoding {
// Each character below 256 is one byte, one of 256 or above the byte 0, and
// a backslash with the three characters after it one byte (an octal
// escape). A backslash that the line's end cuts short is copied as it is,
// with what follows it.
QByteArray decodeDataLine(const QString& line);
// The same for the head of a line, up to the first maximumBytes bytes, never
// cutting an escape; cut tells whether more of the line followed.
QByteArray decodeDataLineHead(const QString& line, qsizetype maximumBytes, bool* cut);
// "A"-"Z", "a"-"z", "0"-"9", "-", "." and "_" unchanged, a space as "+",
// every other byte as "%" and two upper-case hexadecimal digits.
QByteArray formEncode(const QByteArray& bytes);
} // namespace pyxCoding
