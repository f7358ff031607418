/*
 * Strips from entered text the characters that the connection's character set cannot encode. The
 * whole text is tried first, so in the common case it comes back untouched and without a beep;
 * otherwise it is walked one code point at a time.
 */
#include "fields/edit/SentText.h"

#include <QTextCodec>

#include "core/net/Controller.h"
#include "core/tree/Beeper.h"
#include "core/tree/View.h"
#include "fields/base/FormElement.h"

QTextCodec* connectionCodec(const FormElement* element)
{
    const Controller* connection = element ? element->view()->controller() : nullptr;
    return connection ? connection->codec() : nullptr;
}

QString refuseUnsendable(const QString& text, const QTextCodec* codec)
{
    if (!codec || codec->canEncode(text))
        return text;
    QString sendable;
    sendable.reserve(text.size());
    for (qsizetype index = 0; index < text.size();) {
        // A code point above 0xFFFF is a surrogate pair: both units are tested and kept or dropped
        // together, as one character.
        const qsizetype length = firstCodePoint(QStringView(text).mid(index)) > 0xFFFF ? 2 : 1;
        const QString character = text.mid(index, length);
        if (codec->canEncode(character))
            sendable += character;
        index += length;
    }
    Beeper::instance()->beep();
    return sendable;
}

char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}
