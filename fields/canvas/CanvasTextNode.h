#pragma once
// "CanvasText": a text on a Canvas. It is no item of the drawing: the view
// paints it over the drawing, its box placed by "anchor" at the start point.

#include <QPointer>

#include "core/tree/Node.h"

class FCanvasView;
class QFontMetrics;
class QPainter;

class CanvasTextNode : public Node
{
public:
    CanvasTextNode(Node* parent, const AttributeMap& attributes, View* view);
    ~CanvasTextNode() override;

    int kind() const override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;

    // Paints the text in the view's pixels (frame included), for the view's visible size and frame.
    void paint(QPainter& painter, const QFontMetrics& metrics, QSize visible, int frameWidth) const;

private:
    FCanvasView* liveView() const;

    QPointer<FCanvasView> m_View;
};
