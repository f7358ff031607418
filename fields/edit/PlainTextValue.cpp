#include "fields/edit/PlainTextValue.h"

#include "fields/edit/EditedStretch.h"

namespace {
const QChar paragraphBreak = QChar::ParagraphSeparator;

// The number of 16-bit units of the value that the first `shown` characters of the editor hold:
// a CR LF is one paragraph break there.
qsizetype valueLength(const QString& value, qsizetype shown)
{
    qsizetype length = 0;
    for (qsizetype position = 0; position < shown && length < value.size(); ++position) {
        const bool crlf = value.at(length) == QLatin1Char('\r') && length + 1 < value.size()
                          && value.at(length + 1) == QLatin1Char('\n');
        length += crlf ? 2 : 1;
    }
    return length;
}
} // namespace

namespace PlainTextValue {

QString toEditor(const QString& value)
{
    QString shown = value;
    shown.replace(QLatin1String("\r\n"), QString(paragraphBreak));
    shown.replace(QLatin1Char('\r'), paragraphBreak);
    shown.replace(QLatin1Char('\n'), paragraphBreak);
    return shown;
}

QString fromEditor(const QString& value, const QString& edited)
{
    const QString before = toEditor(value);
    if (edited == before)
        return value;
    const EditedStretch stretch = EditedStretch::between(before, edited);
    // What the user typed: a paragraph break (Return) and a line separator (Shift+Return) are line feeds.
    QString typed = stretch.inserted(edited);
    typed.replace(paragraphBreak, QLatin1Char('\n'));
    typed.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return value.left(valueLength(value, stretch.prefix)) + typed
           + value.mid(valueLength(value, before.size() - stretch.suffix));
}

bool isShownBy(const QString& value, const QString& raw)
{
    QString shown = toEditor(value);
    shown.replace(QChar::LineSeparator, paragraphBreak);
    return shown == QString(raw).replace(QChar::LineSeparator, paragraphBreak);
}

} // namespace PlainTextValue
