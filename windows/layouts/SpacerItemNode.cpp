/*
 * Creates a QSpacerItem with no widget and has the parent place it; only inside an HBox is the
 * item vertically fixed and tied to the box's layout. The destructor deletes the item unless it
 * was built for a box whose layout has since been deleted.
 */
#include "windows/layouts/SpacerItemNode.h"

#include <QBoxLayout>
#include <QSpacerItem>

#include "core/tree/NodeKind.h"

SpacerItemNode::SpacerItemNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

SpacerItemNode::~SpacerItemNode()
{
    // A layout deletes its items with itself: take the item out before deleting it.
    if (m_InBox && !m_Layout)
        return;
    if (m_Layout)
        m_Layout->removeItem(m_Spacer);
    delete m_Spacer;
}

int SpacerItemNode::kind() const
{
    return NodeKind::SpacerItem;
}

void SpacerItemNode::createWidget()
{
    markNoWidget();
    const bool inHBox = parent() && parent()->kind() == NodeKind::HBox;
    // The item always expands horizontally; vertically it is fixed in an HBox and expanding
    // anywhere else.
    m_Spacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, inHBox ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    m_InBox = inHBox;
    m_Layout = inHBox ? parent()->boxLayout() : nullptr;
    if (parent())
        parent()->placeChild(this);
}
