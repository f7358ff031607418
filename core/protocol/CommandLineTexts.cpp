/*
 * Takes apart the command texts of the execute and shellexec calls. Percent variables are expanded
 * in one scan from left to right. A text is split into its document and parameters by a leading
 * quote or by its first blank.
 */
#include "core/protocol/CommandLineTexts.h"

#include <QDir>

QString expandPercentVariables(const QString& commandLine)
{
    const QLatin1Char percent('%');
    QString expanded;
    qsizetype position = 0;
    for (;;) {
        const qsizetype open = commandLine.indexOf(percent, position);
        const qsizetype close = open < 0 ? -1 : commandLine.indexOf(percent, open + 1);
        // A percent without a partner ends the scan, and the rest is copied as it stands. Example:
        // "a%HOME%b%x" with HOME set to /h gives "a/hb%x".
        if (close < 0)
            break;
        const QByteArray name = commandLine.mid(open + 1, close - open - 1).toLocal8Bit();
        if (!name.isEmpty() && !qEnvironmentVariableIsEmpty(name.constData())) {
            expanded += QStringView(commandLine).mid(position, open - position);
            expanded += qEnvironmentVariable(name.constData());
        } else {
            // The unknown pair is kept with both percents, and the scan resumes after the closing
            // one. So "%A%B%" with A unset stays "%A%B%": the second percent never opens a pair.
            expanded += QStringView(commandLine).mid(position, close + 1 - position);
        }
        position = close + 1;
    }
    expanded += QStringView(commandLine).mid(position);
    return expanded;
}

DocumentAndParameters splitDocument(const QString& text)
{
    const QLatin1Char quote('"');
    const QLatin1Char blank(' ');
    if (text.startsWith(quote)) {
        const qsizetype second = text.indexOf(quote, 1);
        // With no closing quote, the whole text becomes the document.
        if (second > 0)
            return {text.mid(1, second - 1).trimmed(), text.mid(second + 1).trimmed()};
    } else if (const qsizetype first = text.indexOf(blank, 1); first > 0) {
        return {text.left(first).trimmed(), text.mid(first + 1).trimmed()};
    }
    return {QDir::toNativeSeparators(text), QString()};
}
