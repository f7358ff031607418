#pragma once
// A plain-text value as the text editor holds it, and back. The editor keeps
// paragraphs, not line-break characters: CR LF, a lone CR and LF each become
// one paragraph break, and its plain text turns no-break spaces into spaces
// and line separators into LF. A value must go back as it came unless the
// user changed it, so only the stretch the user edited is taken from the
// editor; the rest is the value's own text, character for character.

#include <QString>

namespace PlainTextValue {

// The value as the editor's raw text shows it: each line break one paragraph separator.
QString toEditor(const QString& value);
// The value once the user edited the editor's raw text from what toEditor gave to `edited`.
QString fromEditor(const QString& value, const QString& edited);
// Whether the editor's raw text shows the value already; a line break the user typed with
// Shift+Return (a line separator) shows the value's line feed as well.
bool isShownBy(const QString& value, const QString& raw);

} // namespace PlainTextValue
