/*
 * Builds the test-script CALL lines, with each argument made into a double-quoted literal by
 * literal().
 */
#include "shell/viewers/CopyLines.h"

namespace {
QString literal(const QString& text)
{
    QString escaped;
    // Two more for the quotes; each escaped character grows it beyond that.
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('"');
    for (const QChar character : text) {
        // For example, a"b becomes "a\"b" and a\b becomes "a\\b".
        if (character == QLatin1Char('"') || character == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += character;
    }
    escaped += QLatin1Char('"');
    return escaped;
}
} // namespace

QString qaCheckLine(const QString& object, const QString& attribute, const QString& value)
{
    return QStringLiteral("CALL qa_checkClientAttrOfObj(%1,%2,%3)")
        .arg(literal(object), literal(attribute), literal(value));
}

QString qaGetLine(const QString& object, const QString& attribute)
{
    return QStringLiteral("CALL qa_getClientAttrOfObj(%1,%2)").arg(literal(object), literal(attribute));
}
