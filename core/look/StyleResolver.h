#pragma once
// The per-View lookup of presentation attributes in the tree's Style nodes.

#include <QMap>
#include <QString>

class Node;
class StyleNode;

class StyleResolver
{
public:
    StyleResolver();
    virtual ~StyleResolver();

    StyleResolver(const StyleResolver&) = delete;
    StyleResolver& operator=(const StyleResolver&) = delete;

    // Files a style under its key: "*", a tag, ".class" or "Tag.class". A
    // later style with the same key replaces the earlier one.
    void addStyle(StyleNode* style);
    // Unfiles the style, but only where it is still the one filed.
    void removeStyle(StyleNode* style);

    // "Tag.class" then ".class" for each class of styleList in order, then
    // "Tag"; a null string when none of them gives the attribute.
    QString lookup(const QString& attribute, const QString& nodeType, const QString& styleList) const;
    // lookup with the node's tag and its "style" attribute.
    QString attribute(const Node* node, const QString& name) const;
    // The value given by the default style "*", or a null string.
    QString defaultAttribute(const QString& name) const;

private:
    // The map a key files in, or null for the default style.
    QMap<QString, StyleNode*>* mapFor(const QString& key);
    static QString valueOf(const QMap<QString, StyleNode*>& map, const QString& key, const QString& attribute);

    StyleNode* m_DefaultStyle = nullptr;
    QMap<QString, StyleNode*> m_ByType;
    QMap<QString, StyleNode*> m_ByClass;
    QMap<QString, StyleNode*> m_ByTypeAndClass;
};
