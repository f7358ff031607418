#pragma once
// The per-View lookup of presentation attributes in the tree's Style nodes.

#include <QString>

class Node;
class View;

class StyleResolver
{
public:
    explicit StyleResolver(View* view);
    virtual ~StyleResolver();

    // The value of a presentation attribute for a node, or a null string.
    QString attribute(const Node* node, const QString& name) const;
    // The value given by the default style "*", or a null string.
    QString defaultAttribute(const QString& name) const;

private:
    View* m_View;
};
