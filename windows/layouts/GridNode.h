#pragma once
// Grid and Screen: children placed in the cells their posX, posY, gridWidth
// and gridHeight name.

#include "core/tree/Node.h"

class FGridLayout;

class GridNode : public Node
{
public:
    GridNode(Node* parent, const AttributeMap& attributes, View* view);
    ~GridNode() override;

    void placeChild(Node* child) override;
    int kind() const override;
    QGridLayout* gridLayout() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void createWidget() override;
    void widgetsCreated() override;

private:
    // Groups with another group beside them get extra space on that side.
    void spaceGroups();

    FGridLayout* m_Layout = nullptr;
    bool m_StretchHorizontal = true;
    bool m_StretchVertical = true;
};
