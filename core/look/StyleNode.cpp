#include "core/look/StyleNode.h"

#include "core/look/StyleResolver.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"

StyleNode::StyleNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
    , m_FiledName(attribute(attrs::name))
{
    markNoWidget();
    splitName(m_FiledName);
    view->styleResolver().addStyle(this);
}

StyleNode::~StyleNode()
{
    view()->styleResolver().removeStyle(this);
}

int StyleNode::kind() const
{
    return NodeKind::Style;
}

void StyleNode::splitName(const QString& name)
{
    m_ElementType = name.section(QLatin1Char('.'), 0, 0);
    m_ClassName = name.section(QLatin1Char('.'), 1, 1);
}

void StyleNode::placeChild(Node* child)
{
    // Only StyleAttributes give pairs; other nodes in a Style are not part of it.
    if (child->kind() != NodeKind::StyleAttribute)
        return;
    const QString value = child->attribute(attrs::value);
    if (!value.isNull())
        m_StyleAttributes.insert(child->attribute(attrs::name), value);
}

void StyleNode::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::name)
        splitName(value);
    Node::attributeChanged(name, value);
}

StyleAttributeNode::StyleAttributeNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    markNoWidget();
    // The pair is copied now: later updates of this node leave the Style as it is.
    if (parent && parent->kind() == NodeKind::Style)
        parent->placeChild(this);
}

int StyleAttributeNode::kind() const
{
    return NodeKind::StyleAttribute;
}
