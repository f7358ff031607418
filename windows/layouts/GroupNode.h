#pragma once
// Group: a titled frame around a grid of its own, or, with
// "gridChildrenInParent", a frame drawn over cells of the parent's grid in
// which its children are placed directly.

#include <QPointer>

#include "core/tree/Node.h"
#include "windows/layouts/FGroupFrame.h"

class FGridLayout;

class GroupNode : public Node
{
public:
    GroupNode(Node* parent, const AttributeMap& attributes, View* view);
    ~GroupNode() override;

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
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    QFont font() const override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    void widgetsCreated() override;

    FGroupFrame* frame() const { return m_Frame; }
    bool gridChildrenInParent() const { return m_GridChildrenInParent; }
    QWidget* outerWidget(const Node* container) const override;

private:
    // Runs the parent's placement with the frame standing in for the node's widget.
    void placeFrameInParent();
    // The spacing around the group's cells in the parent's grid: room for the title and the frame.
    void setCellSpacing(int titleRow, int lastRow, int column);
    // The columns and rows the group and its children reach, from its own cells.
    QSize extent() const;

    QGridLayout* m_Layout = nullptr;
    QPointer<FGroupFrame> m_Frame;
    QPointer<QWidget> m_Inner;
    bool m_GridChildrenInParent;
    bool m_StretchHorizontal = true;
    bool m_StretchVertical = true;
    mutable QSize m_Extent;
    mutable quint64 m_ExtentRevision = 0;
};
