/*
 * Renders a subtree as one line, depth first: each node's tag and id, then its shown attributes in
 * braces, then its children's texts in brackets, separated by spaces.
 */
#include "tests/support/TreeDump.h"

#include <QStringList>

#include "core/tree/Node.h"

QString dumpTree(const Node* node)
{
    // A null node prints as "null" instead of being dereferenced.
    if (!node)
        return QStringLiteral("null");
    QStringList attributes;
    for (const auto& [name, value] : node->attributes()) {
        if (!name.startsWith(QLatin1Char('_')) && name != QLatin1String("idRef"))
            attributes.append(name + QLatin1Char('=') + value);
    }
    QString text = node->nodeName() + QLatin1Char('#') + node->idRef();
    // Braces and brackets appear only when they have content, e.g. "Window#1{name=main}[Form#2]"
    // for a window whose form has no shown attributes.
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
