#pragma once
// What the connection can carry of the text a user enters. A character the
// connection's character set lacks would reach the ZRE as "?", so it is
// refused where it enters, with the system's beep, as any other character
// that cannot be sent.

#include <QString>

class FormElement;
class QTextCodec;

// The connection's character set; null when the connection sends characters as they are.
QTextCodec* connectionCodec(const FormElement* element);
// The text without the characters the codec cannot carry; beeps once when it refused any.
QString refuseUnsendable(const QString& text, const QTextCodec* codec);
// The first character of the text, a surrogate pair taken whole; 0 for an empty text.
char32_t firstCodePoint(QStringView text);
