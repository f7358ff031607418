#pragma once
// Tool tips of texts from a peer. Qt takes a tool tip that looks like markup
// for rich text, which would draw pictures from the workstation's files and
// take tags for formatting; a peer's text is shown as it stands.

#include <QString>

// The tool tip that shows the text as it stands: a text that Qt would take for
// markup is escaped, any other is kept as it is (an empty text shows no tip).
QString plainToolTip(const QString& text);
