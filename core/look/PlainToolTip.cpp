#include "core/look/PlainToolTip.h"

#include <QTextDocument>

QString plainToolTip(const QString& text)
{
    // Spaces and line breaks stay as the peer gave them, as in a plain tool tip.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}
