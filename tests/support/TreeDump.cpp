#include "tests/support/TreeDump.h"

#include <QStringList>

#include "core/tree/Node.h"

QString dumpTree(const Node* node)
{
    if (!node)
        return QStringLiteral("null");
    QStringList attributes;
    for (auto it = node->attributes().constBegin(); it != node->attributes().constEnd(); ++it) {
        if (!it.key().startsWith(QLatin1Char('_')) && it.key() != QLatin1String("idRef"))
            attributes.append(it.key() + QLatin1Char('=') + it.value());
    }
    QString text = node->nodeName() + QLatin1Char('#') + node->idRef();
    if (!attributes.isEmpty())
        text += QLatin1Char('{') + attributes.join(QLatin1Char(',')) + QLatin1Char('}');
    if (!node->children().isEmpty()) {
        QStringList children;
        for (const Node* child : node->children())
            children.append(dumpTree(child));
        text += QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return text;
}
