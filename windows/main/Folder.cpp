/*
 * Turns a folder node into a tab widget whose tabs are its visible pages. Each folder links itself
 * to the nearest enclosing folder in the same form, so that an outer folder can mute its inner
 * folders. The event filter swallows every mouse press. When no ZRE answer is pending and the
 * window is current, a click on a tab goes to pageSelected. pageSelected either runs the page's
 * active action after a delay or moves the focus to the field with the lowest tabIndex.
 * m_HandleChanges gates pageSelected: attribute changes, hidePage and raisePage clear it while
 * they run. m_Ready stays false until shortly after the first show, so the tab changes Qt makes on
 * its own early on are ignored.
 */
#include "windows/main/Folder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTimer>
#include <QtDebug>

#include "core/look/ColorSpec.h"
#include "core/look/NodeLook.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "windows/main/PageNode.h"

#include <limits>
#include <utility>

namespace {
// A page's action goes to the ZRE once the tab change has been painted.
constexpr int pageActionDelay = 100;
// Tab changes that Qt signals while a new folder settles are not the user's.
constexpr int readyDelay = 50;
// The search for the lowest "tabIndex" starts above every index a field can have.
constexpr int tabIndexSearchStart = std::numeric_limits<int>::max();

bool isInside(const Node* node, const Node* ancestor)
{
    // The node itself counts as inside.
    for (; node; node = node->parent()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

// The value node of a record list's row (absolute, counted in the whole array) in a column of the page's
// values; null when the row is not on the page.
Node* pageRowValue(const Node* list, const Node* column, int row)
{
    const auto* values = nodeRole<const ValueColumnRole>(column);
    // Also null when the column has no ValueColumnRole.
    return values ? values->valueNodeAt(pageRowOf(list, row)) : nullptr;
}

// Tells the ZRE that the user moves into the field; the field's own reaction comes with the ZRE's answer.
void enterField(Node* field)
{
    if (FieldRole* role = nodeRole<FieldRole>(field))
        role->userEntered(0);
}
} // namespace

FFolderTabWidget::FFolderTabWidget(QWidget* parent, const QString& name)
    : QTabWidget(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

Folder::Folder(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    // The internal action name is the attribute pageSelected uses to look up a page's action in
    // the action registry.
    setAttribute(attrs::internalActionName, attribute(attrs::action), true);
    // Walks up until a node with id 0. Meeting a form first means the folder has no outer folder;
    // otherwise the first folder met becomes the outer one and lists this folder as an inner one.
    for (Node* node = parent; node && node->id() != 0; node = node->parent()) {
        if (node->kind() == NodeKind::Form)
            break;
        if (node->kind() == NodeKind::Folder) {
            m_OuterFolder = nodeRole<Folder>(node);
            if (m_OuterFolder)
                m_OuterFolder->m_InnerFolders.append(this);
            break;
        }
    }
}

Folder::~Folder()
{
    // An outer folder that goes away with this one has stopped being a Folder already.
    if (m_OuterFolder && !m_OuterFolder->isPlainNode())
        m_OuterFolder->m_InnerFolders.removeAll(this);
    if (m_TabWidget) {
        // Both filters were installed in createWidget.
        m_TabWidget->removeEventFilter(this);
        m_TabWidget->tabBar()->removeEventFilter(this);
    }
}

int Folder::kind() const
{
    return NodeKind::Folder;
}

QTabBar* Folder::tabBar() const
{
    return m_TabWidget ? m_TabWidget->tabBar() : nullptr;
}

// Building

void Folder::createWidget()
{
    // The widget is given the parent node's widget as its Qt parent, and the parent node then
    // places it.
    m_TabWidget = new FFolderTabWidget(parent() ? parent()->widget() : nullptr, widgetName());
    setWidget(m_TabWidget);
    // The tab widget and its bar both send their mouse, key and show events through eventFilter.
    m_TabWidget->installEventFilter(this);
    tabBar()->installEventFilter(this);
    connect(tabBar(), &QTabBar::currentChanged, this, &Folder::setCurrentChanged);
    if (parent())
        parent()->placeChild(this);
    tabBar()->setFocusPolicy(Qt::NoFocus);
    // A background picture shown by the widget's parent is carried over to the folder and its tab
    // bar.
    if (const QPixmap inherited = backgroundPixmapOf(m_TabWidget->parentWidget()); !inherited.isNull()) {
        applyBackgroundPixmapTo(m_TabWidget, inherited, true);
        applyBackgroundPixmapTo(tabBar(), inherited, true);
    }
}

// Size and pages

int Folder::width() const
{
    int width = 0;
    // The widest page decides the folder's width.
    for (const Node* child : children())
        width = qMax(width, child->width());
    return width;
}

int Folder::height() const
{
    int height = 0;
    for (const Node* child : children())
        height = qMax(height, child->height());
    // The row of the tabs.
    return height + 1;
}

void Folder::placeChild(Node* child)
{
    if (!m_TabWidget || !child->hasWidget())
        return;
    m_TabWidget->installEventFilter(this);
    // A page hidden now gets no tab; showPage inserts it later at its place among the visible
    // pages.
    if (!child->isHidden())
        m_TabWidget->insertTab(child->id(), child->widget(), child->attribute(attrs::text));
}

void Folder::showPage(PageNode* page)
{
    if (!m_TabWidget || !page->hasWidget())
        return;
    // The first page shown in an empty folder shows the folder and reserves its room in the
    // parent's grid.
    if (m_TabWidget->currentIndex() < 0) {
        show();
        reserveSpaceInParent(true, true, true);
    }
    if (tabOf(page->widget()) >= 0)
        return;
    // The position counts the visible children before the page. Example: children A (visible), B
    // (hidden), C → C goes in at 1.
    int position = 0;
    for (const Node* child : children()) {
        if (child == page)
            break;
        if (!child->isHidden())
            ++position;
    }
    m_TabWidget->insertTab(position, page->widget(), page->attribute(attrs::text));
    page->applyAttribute(attrs::image);
}

void Folder::hidePage(PageNode* page)
{
    if (!m_TabWidget || !page->hasWidget())
        return;
    // Removing the current tab makes Qt switch to another tab. With handling muted, pageSelected
    // ignores that switch, and a folder left with no tab is hidden.
    const QScopedValueRollback<bool> ignored(m_HandleChanges, false);
    if (const int tab = tabOf(page->widget()); tab >= 0)
        m_TabWidget->removeTab(tab);
    if (m_TabWidget->currentIndex() < 0)
        hide();
}

int Folder::tabOf(const QWidget* pageWidget) const
{
    return m_TabWidget ? m_TabWidget->indexOf(const_cast<QWidget*>(pageWidget)) : -1;
}

void Folder::reserveGridSpace(Node*, bool columns, bool rows, bool propagate)
{
    // The folder has no grid of its own; it passes the request up only when asked to.
    if (propagate)
        reserveSpaceInParent(columns, rows, propagate);
}

void Folder::attributeChanged(const QString& name, const QString& value)
{
    // Attribute updates can change tabs, and those changes are not the user's.
    const QScopedValueRollback<bool> ignored(m_HandleChanges, false);
    Node::attributeChanged(name, value);
}

// Choosing a tab

void Folder::setCurrentChanged(int index)
{
    // A node that has stopped being a Folder, or a folder that has not yet settled, ignores Qt's
    // tab changes.
    if (isPlainNode() || !m_Ready || !m_TabWidget)
        return;
    pageSelected(m_TabWidget->widget(index));
}

PageNode* Folder::pageOfWidget(const QWidget* pageWidget) const
{
    for (Node* child : children()) {
        if (child->kind() == NodeKind::Page && child->hasWidget() && child->widget() == pageWidget)
            return static_cast<PageNode*>(child);
    }
    return nullptr;
}

void Folder::pageSelected(QWidget* pageWidget)
{
    if (!m_HandleChanges)
        return;
    Node* focus = view()->focusNode();
    PageNode* page = pageOfWidget(pageWidget);
    if (!page)
        return;
    page->showPage();
    ActionNode* action = view()->actionRegistry().findAction(page->attribute(attrs::internalActionName));
    // The action runs only for a visible page whose action exists and is not inactive, and whose
    // parent action is not inactive. The focus stays where it is.
    if (page->attribute(attrs::hidden) != values::one && action && action->attribute(attrs::active) != values::zero
        && !(action->parent() && action->parent()->attribute(attrs::active) == values::zero)) {
        if (focus)
            focus->setFocusInPlace();
        // With the action as context object, the call is dropped if the action is deleted before
        // the delay ends.
        QTimer::singleShot(pageActionDelay, action, [action] { action->perform(); });
        return;
    }
    // Focus that is already on the page, or on a menu action, stays put. Otherwise the page's
    // first field takes it.
    if (focus && (isInside(focus, page) || focus->kind() == NodeKind::MenuAction)) {
        focus->setFocusInPlace();
        return;
    }
    focusFirstField(page, focus);
}

void Folder::focusFirstField(PageNode* page, Node* focus)
{
    Node* first = firstField(page);
    if (!first) {
        // A page with no field hands the focus to the View's root widget.
        if (Node* root = view()->rootNode(); root && root->hasWidget())
            root->widget()->setFocus();
        return;
    }
    if (first->kind() == NodeKind::FormField) {
        // The ZRE hears about entering the field only when the field does not already have the
        // focus.
        if (first != focus)
            enterField(first);
        first->setFocusInPlace();
        return;
    }
    if (first->kind() == NodeKind::TableColumn) {
        focusTableColumn(first, focus);
        return;
    }
    if (first->kind() == NodeKind::Matrix) {
        focusMatrix(first, focus);
        return;
    }
    // Any other kind of first field is only logged.
    qDebug() << QStringLiteral("focus request for %1 %2 %3 notimplemented  in %4")
                    .arg(first->widgetName(), first->nodeName(), QString::number(first->id()),
                         QStringLiteral(".\\Folder"));
}

void Folder::focusTableColumn(Node* column, Node* focus)
{
    Node* table = column->parent();
    if (!table)
        return;
    // A missing or negative current row counts as row 0.
    Node* value = pageRowValue(table, column, qMax(0, table->intAttribute(attrs::currentRow)));
    if (value && table != focus)
        enterField(value);
    table->setFocusInPlace();
}

void Folder::focusMatrix(Node* matrix, Node* focus)
{
    const QString currentRow = matrix->attribute(attrs::currentRow);
    // An empty current row becomes −1. The matrix serves both as the list and as the column of
    // values.
    Node* value = pageRowValue(matrix, matrix, currentRow.isEmpty() ? -1 : currentRow.toInt());
    const auto* list = nodeRole<const RecordListRole>(matrix);
    if (!value || !list)
        return;
    if (list->currentValueNode() != value) {
        if (matrix != focus)
            enterField(value);
        // Once the field has been entered, the focus stays off the matrix until the record list's
        // current value really is this row's value.
        if (list->currentValueNode() != value)
            return;
    }
    matrix->setFocusInPlace();
}

void Folder::collectFields(const Node* node, QList<Node*>& fields)
{
    for (Node* child : node->children()) {
        // A node with a tabIndex is a field and counts only when its active attribute is exactly
        // 1. The search never goes below a field. Any other node is searched unless it is
        // inactive, so an inactive container hides all of its fields.
        if (child->hasAttribute(attrs::tabIndex)) {
            if (child->hasAttribute(attrs::active) && child->intAttribute(attrs::active) == 1)
                fields.append(child);
        } else if (child->attribute(attrs::active) != values::zero) {
            collectFields(child, fields);
        }
    }
}

Node* Folder::firstField(PageNode* page) const
{
    QList<Node*> fields;
    collectFields(page, fields);
    Node* first = nullptr;
    int lowest = tabIndexSearchStart;
    int highest = 0;
    for (Node* field : std::as_const(fields)) {
        const int index = field->intAttribute(attrs::tabIndex);
        highest = qMax(highest, index);
        // A strict comparison keeps the earliest field in tree order on a tie. Example: tabIndex
        // 3, 1, 1 → the second field.
        if (index < lowest) {
            lowest = index;
            first = field;
        }
    }
    // Fields were found, but every one has a tabIndex of at least the starting bound.
    if (!fields.isEmpty() && !first)
        qDebug("did not find min tabIndex in a range %d %d", tabIndexSearchStart, highest);
    return first;
}

// Bringing a page forward
//
// The tab widget turns its pages by its tab bar's signal, so the bar's signals must flow: a folder that
// changes tabs itself ignores the change in pageSelected instead.

void Folder::blockInnerTabBars()
{
    for (Folder* inner : std::as_const(m_InnerFolders))
        m_SavedHandleChanges.insert(inner, std::exchange(inner->m_HandleChanges, false));
}

void Folder::restoreInnerTabBars()
{
    for (auto it = m_SavedHandleChanges.cbegin(); it != m_SavedHandleChanges.cend(); ++it) {
        // An inner folder deleted in the meantime has left m_InnerFolders, so its saved entry is
        // dropped.
        if (m_InnerFolders.contains(it.key()))
            it.key()->m_HandleChanges = it.value();
    }
    m_SavedHandleChanges.clear();
}

void Folder::raisePage(QWidget* pageWidget)
{
    if (!m_TabWidget || tabOf(pageWidget) < 0)
        return;
    // While the page turns, this folder and its direct inner folders ignore the tab changes it
    // causes.
    blockInnerTabBars();
    {
        const QScopedValueRollback<bool> ignored(m_HandleChanges, false);
        m_TabWidget->setCurrentWidget(pageWidget);
    }
    restoreInnerTabBars();
}

// Events

bool Folder::isInCurrentWindow() const
{
    return windowNode() && windowNode() == view()->currentWindow();
}

bool Folder::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_TabWidget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return filterMousePress(watched, static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
        // Keys wait while the ZRE has not answered the last event.
        return view()->controller() && view()->controller()->hasToken() && isInCurrentWindow();
    case QEvent::Show:
        if (watched == m_TabWidget) {
            // A folder that is shown fills the room it is given. The first show starts the delay
            // after which the folder handles tab changes.
            m_TabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            if (!m_Ready)
                QTimer::singleShot(readyDelay, this, &Folder::setReady);
        }
        return false;
    default:
        return false;
    }
}

bool Folder::filterMousePress(QObject* watched, QMouseEvent* event)
{
    // The folder decides about every click: the tab changes only by pageSelected.
    if (handleDebugClick(m_TabWidget, event))
        return true;
    const bool waiting = view()->controller() && view()->controller()->hasToken();
    // Every press is consumed, so Qt never turns a tab by a click. A tab is chosen only when no
    // answer is pending and the window is current.
    if (waiting || !isInCurrentWindow())
        return true;
    if (watched == tabBar()) {
        const int tab = tabBar()->tabAt(event->position().toPoint());
        // tabAt gives −1 outside any tab, so a click between tabs selects nothing.
        if (tab >= 0)
            pageSelected(m_TabWidget->widget(tab));
    }
    return true;
}

// Look

void Folder::applyFontAndBackground()
{
    if (QTabBar* bar = tabBar())
        applyFontAndBackgroundTo(bar);
}

void Folder::setColors(const ColorSpec& text, const ColorSpec& background)
{
    QTabBar* bar = tabBar();
    if (!bar)
        return;
    // The palette is reset first, so colours from an earlier call do not linger.
    bar->setPalette(QPalette());
    QPalette palette = bar->palette();
    palette.setColor(bar->foregroundRole(), Qt::black);
    // Without a background colour, an inactive folder takes the application's window colour. The
    // text colour defaults to black.
    if (background.isValid())
        palette.setColor(bar->backgroundRole(), background.color());
    else if (attribute(attrs::active) == values::zero)
        palette.setColor(bar->backgroundRole(), QApplication::palette().color(QPalette::Active, QPalette::Window));
    if (text.isValid())
        palette.setColor(bar->foregroundRole(), text.color());
    bar->setPalette(palette);
}

void Folder::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    if (QTabBar* bar = tabBar()) {
        // The bar and the tab widget both take the picture before the node records it.
        applyBackgroundPixmapTo(bar, pixmap, inherited);
        applyBackgroundPixmapTo(m_TabWidget, pixmap, inherited);
    }
    Node::setBackgroundPixmap(pixmap, inherited);
}
