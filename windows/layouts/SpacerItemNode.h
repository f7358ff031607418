#pragma once
// SpacerItem: an empty item that takes the free room of an HBox.

#include <QPointer>

#include "core/tree/Node.h"

class QBoxLayout;
class QSpacerItem;

class SpacerItemNode : public Node
{
public:
    SpacerItemNode(Node* parent, const AttributeMap& attributes, View* view);
    ~SpacerItemNode() override;

    int kind() const override;
    void createWidget() override;

    QSpacerItem* spacer() const { return m_Spacer; }

private:
    QSpacerItem* m_Spacer = nullptr;
    // The layout the item was built for; it owns the item while the item is in it.
    QPointer<QBoxLayout> m_Layout;
    bool m_InBox = false;
};
