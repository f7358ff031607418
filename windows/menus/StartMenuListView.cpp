/*
 * Builds the start menu tree widget at a size read from settings or from a style keyword, and
 * writes its size and column width back to settings when it is destroyed. storedSize turns the
 * stored width, height and column width into a StartMenuTreeSize, which the constructor turns into
 * the initial size, the size hint and the column's resize mode. Key presses go first to the view's
 * event queue, and mouse presses go first to the owner node's debug-click handler.
 */
#include "windows/menus/StartMenuListView.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "core/look/SizeKeywords.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace {
// Stored sizes beyond this are not a size a user gave a tree: they are not used.
constexpr int maxStoredSize = 8192;

int storedExtent(const NodeSettings& stored, const QString& key, bool* found)
{
    // A missing key, zero, a negative value or one above 8192 counts as not found; 9000 comes back
    // as 9000 with found false, so callers must go by found, not by the value.
    const int value = stored.readInt(key, 0, found);
    *found = *found && value > 0 && value <= maxStoredSize;
    return value;
}
} // namespace

StartMenuTreeSize StartMenuListView::storedSize(const NodeSettings& stored, const QString& widthKey,
                                                const QString& heightKey, const Node* sizeStyle)
{
    bool foundWidth = false;
    bool foundHeight = false;
    bool foundColumn = false;
    const int width = storedExtent(stored, widthKey, &foundWidth);
    const int height = storedExtent(stored, heightKey, &foundHeight);
    const int column = storedExtent(stored, settingsKeys::startMenuColumnWidth, &foundColumn);
    StartMenuTreeSize size;
    // Width and height are used only as a pair: if either is missing or out of range, such as a
    // width of 600 with no height, both come from the style's startMenuSize keyword.
    if (foundWidth && foundHeight) {
        size.size = QSize(width, height);
    } else {
        const QPair<int, int> styled = startMenuSizeFromKeyword(sizeStyle->styleAttribute(styleAttrs::startMenuSize));
        size.size = QSize(styled.first, styled.second);
    }
    // An unusable column width gives 0, which the constructor reads as fitting the column to its
    // content.
    size.columnWidth = foundColumn ? column : 0;
    return size;
}

StartMenuListView::StartMenuListView(QWidget* parent, const QString& name, const StartMenuTreeSize& size, Node* owner,
                                     View* view, const NodeSettings& saveTo)
    : QTreeWidget(parent)
    , m_Hint(size.size)
    , m_Owner(owner)
    , m_View(view)
    , m_SaveTo(saveTo)
{
    setObjectName(name);
    setFocusPolicy(Qt::ClickFocus);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    setColumnCount(1);
    // The column is as wide as it was left or as its content, never the view's width.
    header()->setStretchLastSection(false);
    // A saved width makes the column resizable by the user at that width; with 0 the column tracks
    // its content instead.
    if (size.columnWidth > 0) {
        header()->setSectionResizeMode(0, QHeaderView::Interactive);
        header()->resizeSection(0, size.columnWidth);
    } else {
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    }
    resize(m_Hint);
}

StartMenuListView::~StartMenuListView()
{
    // Written on every destruction, so the next storedSize call can read back what the user left.
    m_SaveTo.write(settingsKeys::startMenuTreeSizeX, width());
    m_SaveTo.write(settingsKeys::startMenuTreeSizeY, height());
    m_SaveTo.write(settingsKeys::startMenuColumnWidth, header()->sectionSize(0));
    // m_View is a QPointer, so a view that is already destroyed is skipped.
    if (m_View)
        m_View->unregisterWidget(this);
}

void StartMenuListView::keyPressEvent(QKeyEvent* event)
{
    // The view's event queue gets the key first; a key it reports as handled never reaches the
    // tree.
    if (m_View && m_View->eventQueue().handleKeyPress(event))
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Back to the field that had the focus.
        if (Node* focus = m_View ? m_View->focusNode() : nullptr)
            focus->setFocusInPlace();
        return;
    case Qt::Key_Space:
        chooseCurrent();
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

void StartMenuListView::chooseCurrent()
{
    QTreeWidgetItem* item = currentItem();
    // A disabled entry takes no double click either.
    if (!item || item->isDisabled())
        return;
    // A group also opens or closes, as a double click on it would.
    if (item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
    Q_EMIT itemDoubleClicked(item, 0);
}

void StartMenuListView::mousePressEvent(QMouseEvent* event)
{
    // The owner node may claim the press for its debug click; the tree then neither selects nor
    // expands anything.
    if (m_Owner && m_Owner->handleDebugClick(this, event))
        return;
    QTreeWidget::mousePressEvent(event);
}
