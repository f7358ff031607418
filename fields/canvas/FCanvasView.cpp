#include "fields/canvas/FCanvasView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/look/FieldSizes.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/View.h"
#include "fields/canvas/CanvasGeometry.h"
#include "fields/canvas/CanvasNode.h"
#include "fields/canvas/CanvasTextNode.h"

namespace {
// A drawing of this many items or more that goes gives its memory back to the system at once.
constexpr qsizetype manyItems = 10000;

// Many small items freed together leave the allocator's free pages scattered over the heap, where it
// keeps them for the process: a canvas of a hundred thousand shapes would hold its memory after it went.
void returnFreedMemory(qsizetype deletedItems)
{
#ifdef __GLIBC__
    if (deletedItems >= manyItems)
        malloc_trim(0);
#else
    Q_UNUSED(deletedItems);
#endif
}
} // namespace

FCanvasView::FCanvasView(QWidget* parent, const QString& name, int widthChars, int heightLines, CanvasNode* node,
                         View* view)
    : QGraphicsView(parent)
    , m_WidthChars(widthChars)
    , m_HeightLines(heightLines)
    , m_View(view)
    , m_Node(node)
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Keys belong to the fields: a click on the drawing takes no keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    m_UpdateTimer.setSingleShot(true);
    m_UpdateTimer.setInterval(0);
    connect(&m_UpdateTimer, &QTimer::timeout, this, &FCanvasView::updateCanvas);
    m_Canvas.setSceneRect(0, 0, canvasGeometry::side, canvasGeometry::side);
    // The view always shows the whole square, so an index of where items lie saves no painting; and the
    // depth Qt gives its index grows with the number of items until every large shape fills hundreds of
    // its cells: gigabytes and many seconds for a hundred thousand shapes. Clicks and tips look through
    // the items in a straight pass instead.
    m_Canvas.setItemIndexMethod(QGraphicsScene::NoIndex);
    // What changed is gathered in one rectangle: many shapes changed, added or removed at once cost one
    // comparison each, not a region that grows with every one of them.
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // Every shape's item sets the pen and brush it paints with: saving and restoring the painter around each
    // of them only costs time.
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    m_Canvas.setBackgroundBrush(QApplication::palette().color(QPalette::Active, QPalette::Window));
    // The scaled square fills the view from its top left corner, without scrolling.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

FCanvasView::~FCanvasView()
{
    const qsizetype items = m_Canvas.items().size();
    m_Canvas.clear();
    returnFreedMemory(items);
}

QSize FCanvasView::sizeHint() const
{
    return {charsToPixels(m_WidthChars, 0, nullptr), linesToPixels(m_HeightLines)};
}

void FCanvasView::scheduleUpdate()
{
    if (!m_UpdateTimer.isActive())
        m_UpdateTimer.start();
}

void FCanvasView::updateCanvas()
{
    ++m_UpdateCount;
    deleteDiscardedItems();
    viewport()->update();
}

void FCanvasView::registerItem(QGraphicsItem* item, Node* node)
{
    item->setZValue(m_NextZ);
    m_NextZ += 1;
    m_ItemNodes.insert(item, node);
}

void FCanvasView::discardItems(const QList<QGraphicsItem*>& items)
{
    for (QGraphicsItem* item : items) {
        m_ItemNodes.remove(item);
        item->hide();
    }
    m_Discarded.append(items);
    scheduleUpdate();
}

void FCanvasView::deleteDiscardedItems()
{
    const qsizetype count = m_Discarded.size();
    if (count == 0)
        return;
    // Deleting items one by one costs Qt a search of its lists for each: when every shape went, the whole
    // drawing is emptied in one pass.
    if (m_ItemNodes.isEmpty())
        m_Canvas.clear();
    else
        qDeleteAll(m_Discarded);
    m_Discarded = {};
    if (count >= manyItems)
        m_ItemNodes.squeeze();
    returnFreedMemory(count);
}

void FCanvasView::addText(CanvasTextNode* text)
{
    m_Texts.append(text);
}

void FCanvasView::removeText(CanvasTextNode* text)
{
    m_Texts.removeOne(text);
    viewport()->update();
}

void FCanvasView::forgetNodes()
{
    m_Node = nullptr;
    m_Texts.clear();
    m_ItemNodes.clear();
}

QGraphicsItem* FCanvasView::shapeItemAt(QPointF canvasPoint, Node** node) const
{
    // Items come front-most first; every registered item lies at a z of its own.
    const QList<QGraphicsItem*> found = m_Canvas.items(canvasPoint);
    QGraphicsItem* item = found.isEmpty() ? nullptr : found.first();
    *node = m_ItemNodes.value(item);
    return *node ? item : nullptr;
}

Node* FCanvasView::nodeAt(QPointF canvasPoint) const
{
    Node* node = nullptr;
    shapeItemAt(canvasPoint, &node);
    return node;
}

void FCanvasView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    // The view shows the drawing from its first appearance: the shapes that arrive with the canvas are put
    // on the scene before, without a view to tell of every item.
    if (!scene())
        setScene(&m_Canvas);
    // The size the view has when first shown stays; the square is scaled to fill it.
    setFixedSize(size());
    const int frame = frameWidth();
    setTransform(QTransform::fromScale(canvasGeometry::scale(width(), frame), canvasGeometry::scale(height(), frame)));
}

void FCanvasView::drawForeground(QPainter* painter, const QRectF&)
{
    if (m_Texts.isEmpty())
        return;
    painter->save();
    // The texts are placed in the view's own pixels: the viewport lies inside the frame.
    painter->resetTransform();
    const int frame = frameWidth();
    painter->translate(-frame, -frame);
    painter->setFont(font());
    const QFontMetrics metrics(font());
    const QSize visible = viewport()->size();
    for (CanvasTextNode* text : std::as_const(m_Texts))
        text->paint(*painter, metrics, visible, frame);
    painter->restore();
}

void FCanvasView::mousePressEvent(QMouseEvent* event)
{
    // The drawing's items take no clicks of their own: the release decides.
    m_DebugClicked = m_Node && m_Node->handleDebugClick(this, event);
    event->accept();
}

void FCanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void FCanvasView::contextMenuEvent(QContextMenuEvent* event)
{
    // The release of the right button opens the menu.
    event->accept();
}

void FCanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_DebugClicked || !m_Node) {
        m_DebugClicked = false;
        return;
    }
    const Qt::MouseButton button = event->button();
    if (Node* node = nodeAt(mapToScene(event->position().toPoint()))) {
        QString key;
        if (button == Qt::LeftButton)
            key = node->attribute(attrs::acceleratorKey1);
        else if (button == Qt::RightButton)
            key = node->attribute(attrs::acceleratorKey3);
        if (!key.isEmpty()) {
            m_View->eventQueue().queueKeyEvent(key, node->id());
            return;
        }
    }
    if (button == Qt::RightButton)
        openActionMenu(event->globalPosition().toPoint());
}

void FCanvasView::openActionMenu(QPoint globalPosition)
{
    // Not run in a loop of its own: the ZRE may remove the canvas meanwhile, and the menu, a child of
    // the view, goes with it.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_View->actionRegistry().buildActionPopup(menu);
    menu->popup(globalPosition);
}
