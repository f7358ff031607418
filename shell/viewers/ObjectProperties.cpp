/*
 * Turns each meta-property of an object into a row of its name and its value as text. Properties
 * are walked from index 0 of the meta-object, so those of the ancestor classes come before the
 * class's own. Size policies and size hints get a text of their own, two parts joined by a colon;
 * every other value uses the variant's string conversion.
 */
#include "shell/viewers/ObjectProperties.h"

#include <QMetaProperty>
#include <QObject>
#include <QSize>
#include <QSizePolicy>

namespace {
QString policyName(QSizePolicy::Policy policy)
{
    switch (policy) {
    case QSizePolicy::Fixed:
        return QStringLiteral("Fixed");
    case QSizePolicy::Minimum:
        return QStringLiteral("Minimum");
    case QSizePolicy::Ignored:
        return QStringLiteral("Ignored");
    case QSizePolicy::MinimumExpanding:
        return QStringLiteral("MinimumExpanding");
    case QSizePolicy::Maximum:
        return QStringLiteral("Maximum");
    case QSizePolicy::Preferred:
        return QStringLiteral("Preferred");
    case QSizePolicy::Expanding:
        return QStringLiteral("Expanding");
    }
    // A value outside the seven named policies reads as question marks rather than as an empty
    // text.
    return QStringLiteral("?????");
}

QString valueText(const char* name, const QVariant& value)
{
    if (qstrcmp(name, "sizePolicy") == 0) {
        const auto policy = value.value<QSizePolicy>();
        // A policy of Preferred across and Fixed down reads as "Preferred:Fixed".
        return policyName(policy.horizontalPolicy()) + QLatin1Char(':') + policyName(policy.verticalPolicy());
    }
    if (qstrcmp(name, "sizeHint") == 0) {
        const QSize size = value.toSize();
        // A hint of 80 by 24 reads as "80:24".
        return QString::number(size.width()) + QLatin1Char(':') + QString::number(size.height());
    }
    // QVariant gives an empty text for a type it cannot convert, so such a property is listed with
    // a blank value.
    return value.toString();
}
} // namespace

QList<PropertyRow> objectProperties(const QObject* object)
{
    QList<PropertyRow> rows;
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        rows.append({QString::fromLatin1(property.name()), valueText(property.name(), property.read(object))});
    }
    return rows;
}
