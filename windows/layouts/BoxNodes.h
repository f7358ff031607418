#pragma once
// HBox and VBox: children side by side or one above the other, in the order
// of the visible children.

#include "core/tree/Node.h"

class FBoxLayout;

// The widget of an HBox; a fixed HBox never grows wider than it first showed.
class HBoxWidget : public QWidget
{
public:
    HBoxWidget(QWidget* parent, bool fixed);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_Fixed;
};

// What HBox and VBox share: the box layout and the insertion of a child's
// widget at its visible index.
class BoxNode : public Node
{
public:
    using Node::Node;

    QBoxLayout* boxLayout() const override;

protected:
    // Builds the widget with its box layout and lets the parent place it.
    void buildBox(QWidget* widget, FBoxLayout* layout);
    // Moves the child's widget to its visible index; false for a child without a widget.
    bool insertChildWidget(Node* child);
    // The stretch of the child's outermost widget becomes its width (horizontal) or height.
    void reserveAlong(Node* child, bool horizontal, bool columns, bool rows, bool propagate);

    FBoxLayout* m_Layout = nullptr;
};

class HBoxNode : public BoxNode
{
public:
    HBoxNode(Node* parent, const AttributeMap& attributes, View* view);
    ~HBoxNode() override;

    int gridWidth() const override;
    int gridHeight() const override;
    void placeChild(Node* child) override;
    int kind() const override;
    void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate) override;
    void createWidget() override;
    QFont font() const override;

protected:
    bool placesChildrenOnGrid() const override { return m_FieldRow; }

private:
    // Once a field stands in the box, its children keep their natural width.
    bool m_FieldRow = false;
};

class VBoxNode : public BoxNode
{
public:
    VBoxNode(Node* parent, const AttributeMap& attributes, View* view);
    ~VBoxNode() override;

    int gridWidth() const override;
    int gridHeight() const override;
    void placeChild(Node* child) override;
    int kind() const override;
    void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate) override;
    void createWidget() override;
};
