/*
 * Keeps its view; both lookups give a null string for every node and name.
 */
#include "core/StyleResolver.h"

StyleResolver::StyleResolver(View* view)
    : m_View(view)
{}

StyleResolver::~StyleResolver() = default;

QString StyleResolver::attribute(const Node*, const QString&) const
{
    return QString();
}

QString StyleResolver::defaultAttribute(const QString&) const
{
    return QString();
}
