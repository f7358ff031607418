/*
 * Files each Style node by the shape of its filed name, either in one of three maps or in the
 * default slot, and answers lookups from those maps in a fixed order. Each StyleNode files itself
 * when it is made and unfiles itself when it is destroyed, so the maps hold plain pointers to
 * styles the tree owns.
 */
#include "core/look/StyleResolver.h"

#include "core/look/StyleNode.h"
#include "core/protocol/Names.h"

StyleResolver::StyleResolver() = default;

StyleResolver::~StyleResolver() = default;

// Example: "Button" has no dot and goes to m_ByType, ".big" has its dot first and goes to
// m_ByClass, and "Button.big" goes to m_ByTypeAndClass. An empty key files in m_ByType under "".
QMap<QString, StyleNode*>* StyleResolver::mapFor(const QString& key)
{
    if (key == values::star)
        return nullptr;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return &m_ByType;
    return dot == 0 ? &m_ByClass : &m_ByTypeAndClass;
}

void StyleResolver::addStyle(StyleNode* style)
{
    const QString& key = style->filedName();
    if (QMap<QString, StyleNode*>* map = mapFor(key))
        map->insert(key, style);
    else
        m_DefaultStyle = style;
}

void StyleResolver::removeStyle(StyleNode* style)
{
    // A later style of the same name may have replaced this one: leave it filed.
    const QString& key = style->filedName();
    if (QMap<QString, StyleNode*>* map = mapFor(key)) {
        if (map->value(key) == style)
            map->remove(key);
    } else if (m_DefaultStyle == style) {
        m_DefaultStyle = nullptr;
    }
}

QString StyleResolver::valueOf(const QMap<QString, StyleNode*>& map, const QString& key, const QString& attribute)
{
    const StyleNode* style = map.value(key);
    return style ? style->styleValue(attribute) : QString();
}

// Example: with nodeType "Button" and styleList "big red", the keys tried are "Button.big",
// ".big", "Button.red", ".red", then "Button", and the first non-null value wins. An empty value
// still counts as found, since only a null one falls through. The "*" style is not consulted here.
QString StyleResolver::lookup(const QString& attribute, const QString& nodeType, const QString& styleList) const
{
    const QStringList classes = styleList.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& name : classes) {
        QString value = valueOf(m_ByTypeAndClass, nodeType + QLatin1Char('.') + name, attribute);
        if (value.isNull())
            value = valueOf(m_ByClass, QLatin1Char('.') + name, attribute);
        if (!value.isNull())
            return value;
    }
    return valueOf(m_ByType, nodeType, attribute);
}

QString StyleResolver::attribute(const Node* node, const QString& name) const
{
    return lookup(name, node->nodeName(), node->attribute(attrs::style));
}

QString StyleResolver::defaultAttribute(const QString& name) const
{
    return m_DefaultStyle ? m_DefaultStyle->styleValue(name) : QString();
}
