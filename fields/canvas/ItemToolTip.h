#pragma once
// The tool tip of a Canvas: resting the mouse on a shape shows the shape's
// "comment" for as long as the mouse stays on the shape.

#include <QObject>

class CanvasNode;
class QHelpEvent;
class QWidget;

class ItemToolTip : public QObject
{
    Q_OBJECT
public:
    // Watches the widget that shows the drawing (the view's viewport).
    ItemToolTip(CanvasNode* node, QWidget* widget);
    ~ItemToolTip() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void maybeTip(const QHelpEvent* event);

    CanvasNode* m_Node;
    QWidget* m_Widget;
};
