#pragma once
// Style nodes: a Style names the nodes it applies to ("*", "Tag", ".class" or
// "Tag.class"); its StyleAttribute children give the presentation attributes.

#include "core/tree/Node.h"

class StyleNode : public Node
{
public:
    StyleNode(Node* parent, const AttributeMap& attributes, View* view);
    ~StyleNode() override;

    int kind() const override;
    // Takes the name and value pair of a StyleAttribute child.
    void placeChild(Node* child) override;
    void attributeChanged(const QString& name, const QString& value) override;

    // The name the style was filed under when it was made; a later rename
    // does not move it.
    const QString& filedName() const { return m_FiledName; }
    QString elementType() const { return m_ElementType; }
    QString className() const { return m_ClassName; }
    // The style's value for a presentation attribute, or a null string.
    QString styleValue(const QString& name) const { return m_StyleAttributes.value(name); }

private:
    void splitName(const QString& name);

    QString m_FiledName;
    QString m_ElementType;
    QString m_ClassName;
    AttributeMap m_StyleAttributes;
};

// One name and value pair of its parent Style, copied when it is made.
class StyleAttributeNode : public Node
{
public:
    StyleAttributeNode(Node* parent, const AttributeMap& attributes, View* view);

    int kind() const override;
};
