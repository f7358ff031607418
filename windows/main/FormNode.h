#pragma once
// Form: the contents of a window, laid out on the grid "grForm" whose middle
// cell holds the form's Grid, Group or box.
// Pending: the rest of the Form node (scroll view, margins by frames and tool bars, image, form version,
// keeping the focused node in view).

#include "core/tree/Node.h"

class FGridLayout;

class FormNode : public Node
{
public:
    FormNode(Node* parent, const AttributeMap& attributes, View* view);
    ~FormNode() override;

    int gridWidth() const override;
    int gridHeight() const override;
    void placeChild(Node* child) override;
    int kind() const override;
    QGridLayout* gridLayout() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override;
    void hide() override;
    void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate) override;
    void createWidget() override;
    void widgetsCreated() override;

private:
    FGridLayout* m_Grid = nullptr;
};
