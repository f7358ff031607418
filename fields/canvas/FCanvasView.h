#pragma once
// The widget of a Canvas: a view of a 1000 by 1000 scene that it owns,
// scaled once shown so that the square fills the view. Shapes put their
// items on the scene and file them here with their nodes; texts are no
// items and are painted over the drawing. A click on a shape sends the key
// the shape names for that button; a right click elsewhere opens the menu
// of the application's actions.

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QTimer>

class CanvasNode;
class CanvasTextNode;
class Node;
class View;

class FCanvasView : public QGraphicsView
{
    Q_OBJECT
public:
    FCanvasView(QWidget* parent, const QString& name, int widthChars, int heightLines, CanvasNode* node, View* view);
    ~FCanvasView() override;

    QSize sizeHint() const override;

    // The drawing the shapes put their items on.
    QGraphicsScene* canvas() { return &m_Canvas; }
    // Any number of changes in one pass of the event loop make one update.
    void scheduleUpdate();
    // How many updates ran: many changes in one pass of the event loop count once.
    int updateCount() const { return m_UpdateCount; }
    // The item lies above every item filed before it and stands for the node in clicks and tips.
    void registerItem(QGraphicsItem* item, Node* node);
    // The items of a shape that goes: hidden and forgotten at once, deleted with the next update, together
    // with those of every other shape that went meanwhile.
    void discardItems(const QList<QGraphicsItem*>& items);
    void addText(CanvasTextNode* text);
    void removeText(CanvasTextNode* text);
    // The Canvas node goes: the view forgets every node, and the scene deletes the items with the view.
    void forgetNodes();
    // The front-most item at a point of the drawing that stands for a node, or null; *node becomes its node.
    QGraphicsItem* shapeItemAt(QPointF canvasPoint, Node** node) const;
    // The shape node of the front-most item at a point of the drawing, or null.
    Node* nodeAt(QPointF canvasPoint) const;

public Q_SLOTS:
    void updateCanvas();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The texts, over the drawing.
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void openActionMenu(QPoint globalPosition);
    void deleteDiscardedItems();

    int m_WidthChars;
    int m_HeightLines;
    QTimer m_UpdateTimer;
    View* m_View;
    CanvasNode* m_Node;
    QList<CanvasTextNode*> m_Texts;
    QHash<QGraphicsItem*, Node*> m_ItemNodes;
    QList<QGraphicsItem*> m_Discarded;
    QGraphicsScene m_Canvas;
    qreal m_NextZ = 0;
    int m_UpdateCount = 0;
    // The press was a debug click: its release does nothing more.
    bool m_DebugClicked = false;
};
