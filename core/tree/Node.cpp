/*
 * Implements the base node of the widget tree. Construction files a node with its View and its
 * parent. The attribute setters keep the store and note every tree change. createWidgets builds a
 * node's widget, registers it and recurses into the children. Children sit in a list addressed by
 * slot numbers: a removed child leaves a null gap, and gaps are closed when the list is read or
 * when they pass half its size. Many members here do nothing or return a neutral value, such as a
 * null layout or the plain kind.
 */
#include "core/tree/Node.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMouseEvent>

#include "core/look/GridPlacement.h"
#include "core/look/StyleResolver.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/DebugClickPress.h"
#include "core/tree/NodeKind.h"
#include "core/tree/TreeRevision.h"
#include "core/tree/UiHooks.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"

namespace {
// Shared by all nodes: setDebugMode sets it, and isDebugClick reads it through debugMode.
bool g_DebugMode = false;
// More window-system objects than this and the application is told it cannot be shown.
constexpr int maxUserObjects = 9999;

int toInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Text that is not a whole decimal number, including an empty or absent attribute, reads as 0.
    return ok ? value : 0;
}
} // namespace

Node::Node(Node* parent, const AttributeMap& attributes, View* view)
    : m_Attributes(attributes)
    , m_Parent(parent)
    , m_View(view)
    , m_Id(toInt(attributes.value(attrs::idRef)))
{
    m_View->registerNode(this);
    if (m_Parent) {
        // A slot is the list index plus m_SlotBase, which grows as children are taken from the
        // front; with base 3 and two entries, a new child gets slot 5 at index 2.
        m_Slot = m_Parent->m_SlotBase + m_Parent->m_Children.size();
        m_Parent->m_Children.append(this);
    }
    noteTreeChange();
}

Node::~Node()
{
    // Hiding the outermost widget of a subtree hides all of it; hiding each
    // descendant again would walk the rest of the subtree once per level.
    if (hasWidget() && m_Widget->isVisible())
        m_Widget->hide();
    if (m_Parent)
        m_Parent->takeChild(this);
    noteTreeChange();
    // Each child's destructor removes it through takeChild, which also strips the gaps behind it,
    // so the front entry is always the next live child.
    while (!m_Children.isEmpty())
        delete m_Children.first();
    deleteWidget();
    m_View->unregisterNode(this);
}

const QList<Node*>& Node::children() const
{
    // Readers never see the null gaps left by takeChild; closing them also renumbers the slots.
    if (m_ChildGaps > 0)
        closeChildGaps();
    return m_Children;
}

void Node::takeChild(const Node* child)
{
    // Example: with base 2, the child in slot 4 is at index 2.
    const qsizetype index = child->m_Slot - m_SlotBase;
    if (index == 0) {
        // Taking from the front moves no other child.
        qsizetype taken = 1;
        while (taken < m_Children.size() && !m_Children.at(taken))
            ++taken;
        // Removes the child together with the gaps right behind it. For [A, null, null, B] with
        // base 0, taking A removes three entries, the base becomes 3 and the gap count drops by 2,
        // so B's slot 3 is now index 0.
        m_Children.remove(0, taken);
        m_SlotBase += taken;
        m_ChildGaps -= taken - 1;
    } else if (index == m_Children.size() - 1) {
        // Taking the last child also trims the gaps before it: for [A, null, C], taking C keeps
        // one entry and drops one gap.
        qsizetype kept = index;
        while (kept > 0 && !m_Children.at(kept - 1))
            --kept;
        m_ChildGaps -= index - kept;
        m_Children.resize(kept);
    } else {
        // A middle child leaves a null, so later slots keep their index. Once the gaps exceed half
        // the list it is compacted, as with a third gap in a five-entry list.
        m_Children[index] = nullptr;
        if (++m_ChildGaps > m_Children.size() / 2)
            closeChildGaps();
    }
}

void Node::closeChildGaps() const
{
    // Renumbers every slot from 0 and resets the base, although the method is const.
    m_Children.removeAll(nullptr);
    m_ChildGaps = 0;
    m_SlotBase = 0;
    for (qsizetype index = 0; index < m_Children.size(); ++index)
        m_Children.at(index)->m_Slot = index;
}

void Node::deleteWidget()
{
    // Only a built widget is unregistered and deleted; in any other state nothing is freed.
    if (m_WidgetState != WidgetState::Built)
        return;
    m_View->unregisterWidget(m_RegisteredWidget);
    m_RegisteredWidget = nullptr;
    delete m_Widget.data();
}

// Geometry

// Grid cells count from 0: a negative position from the peer would reach
// before a layout's first row or column.
int Node::posY() const
{
    return qMax(intAttribute(attrs::posY), 0);
}

int Node::posX() const
{
    return qMax(intAttribute(attrs::posX), 0);
}

int Node::width() const
{
    // An explicit width wins but is never below 1 (-2 gives 1); without one, the grid width is
    // used.
    const int value = hasAttribute(attrs::width) ? intAttribute(attrs::width) : gridWidth();
    return qMax(value, 1);
}

int Node::height() const
{
    const int value = hasAttribute(attrs::height) ? intAttribute(attrs::height) : gridHeight();
    return qMax(value, 1);
}

int Node::gridWidth() const
{
    return qMax(intAttribute(attrs::gridWidth), 1);
}

int Node::gridHeight() const
{
    return qMax(intAttribute(attrs::gridHeight), 1);
}

void Node::placeChild(Node*)
{}

// Focus

void Node::setFocus()
{
    takeFocus();
    // Pages are raised only when the node has a widget of its own.
    if (hasWidget())
        raiseEnclosingPages();
}

void Node::raiseEnclosingPages()
{
    // A page's own setFocus brings only its tab forward: the walk reaches every enclosing folder.
    for (Node* ancestor = m_Parent; ancestor; ancestor = ancestor->m_Parent) {
        if (ancestor->kind() == NodeKind::Page)
            ancestor->setFocus();
    }
}

void Node::setFocusInPlace()
{
    // Unlike setFocus, leaves the enclosing pages as they are.
    takeFocus();
}

void Node::takeFocus()
{
    if (ViewServices* services = m_View->services())
        services->updateEditActions(this, false);
    // Fallback order: the node's own widget, enabled first so it can take focus, then the
    // enclosing window node, then the root's widget.
    if (hasWidget()) {
        m_Widget->setEnabled(true);
        m_Widget->setFocus();
    } else if (Node* window = windowNode()) {
        window->setFocus();
    } else if (Node* root = m_View->rootNode(); root && root->hasWidget()) {
        root->widget()->setFocus();
    }
}

void Node::syncCursor()
{}

int Node::kind() const
{
    return NodeKind::Plain;
}

QString Node::comment() const
{
    return attribute(attrs::comment);
}

QGridLayout* Node::gridLayout() const
{
    return nullptr;
}

QBoxLayout* Node::boxLayout() const
{
    return nullptr;
}

// Images

void Node::setImage(const QPixmap& pixmap, const QString&, bool background)
{
    // The base class applies only a non-null background image and ignores every other image.
    if (hasWidget() && background && !pixmap.isNull())
        setBackgroundPixmap(pixmap, false);
}

void Node::setIconSet(const QIcon&, const QPixmap&, const QString&)
{}

QString Node::imageSizeKey() const
{
    return QStringLiteral("|16x16");
}

// Clipboard

void Node::copy()
{}
void Node::cut()
{}
void Node::paste()
{}

bool Node::canPaste() const
{
    return false;
}

// Attributes

void Node::attributeChanged(const QString& name, const QString& value)
{
    // Only hidden is handled here: a value equal to values::one hides the widget, and any other
    // value, even the empty one from removeAttribute, shows it.
    if (name == attrs::hidden && hasWidget())
        m_Widget->setVisible(value != values::one);
}

void Node::reportCursor()
{
    if (hasAttribute(attrs::cursor))
        m_View->setCursorPosition(this, int(CursorSentinel::NodeCursor));
}

void Node::setAttribute(const QString& name, const QString& value, bool overwrite)
{
    // Without overwrite, an existing value is kept; no change handler runs on this path.
    if (overwrite || !m_Attributes.contains(name)) {
        m_Attributes.insert(name, value);
        noteTreeChange();
    }
}

void Node::updateAttribute(const QString& name, const QString& value)
{
    // While the widget is pending, no handler runs and only the store takes the value.
    if (!isWidgetPending()) {
        // The style is stored before applyLook, which reads it, not after as the other attributes
        // are.
        if (name == attrs::style) {
            m_Attributes.insert(name, value);
            noteTreeChange();
            applyLook();
            return;
        }
        attributeChanged(name, value);
    }
    // After the change is handled: what was worked out meanwhile still saw the old value.
    m_Attributes.insert(name, value);
    noteTreeChange();
}

void Node::removeAttribute(const QString& name)
{
    if (!m_Attributes.contains(name))
        return;
    // The handler sees an empty value while the attribute is still stored.
    if (!isWidgetPending())
        attributeChanged(name, QString());
    m_Attributes.remove(name);
    noteTreeChange();
}

void Node::applyAttribute(const QString& name)
{
    // A copy: the override may store attributes, which moves the pairs.
    if (const AttributeStore::Entry* entry = m_Attributes.find(name)) {
        const QString value = entry->value;
        attributeChanged(name, value);
    }
}

int Node::intAttribute(const QString& name) const
{
    return toInt(m_Attributes.value(name));
}

QString Node::escapedAttribute(const QString& name) const
{
    return escapeEventValue(m_Attributes.value(name));
}

QString Node::nodeName() const
{
    return attribute(attrs::internalNodeName);
}

QString Node::idRef() const
{
    return attribute(attrs::idRef);
}

int Node::id() const
{
    return m_Id;
}

// Show and hide

void Node::show()
{
    if (!hasWidget())
        return;
    m_Widget->show();
    // hide took the widget out of its grid or box layout, so showing places it there again.
    if (m_Parent && (parentGridLayout() || parentBoxLayout()))
        m_Parent->placeChild(this);
}

void Node::hide()
{
    if (!hasWidget())
        return;
    m_Widget->hide();
    if (QGridLayout* grid = parentGridLayout())
        grid->removeWidget(m_Widget);
    if (QBoxLayout* box = parentBoxLayout())
        box->removeWidget(m_Widget);
}

void Node::showTree()
{
    // A pending widget skips the whole subtree, children included.
    if (isWidgetPending())
        return;
    show();
    for (Node* child : children()) {
        // Hidden children keep their subtrees hidden, whereas hideTree walks every child.
        if (!child->isHidden())
            child->showTree();
    }
}

void Node::hideTree()
{
    if (isWidgetPending())
        return;
    hide();
    for (Node* child : children())
        child->hideTree();
}

QString Node::widgetName() const
{
    QString name;
    if (const Node* window = windowNode())
        name = window->attribute(attrs::name) + QLatin1Char('_');
    name += nodeName();
    QString last;
    // A tag attribute rules out the name and text suffixes, even when it is empty. Example: window
    // Main, node name Edit and text "Save as" give Main_Edit_txt_Save_as, because spaces are
    // replaced only in the suffix.
    if (hasAttribute(attrs::tag)) {
        if (const QString tag = attribute(attrs::tag); !tag.isEmpty())
            last = QStringLiteral("_tag_") + tag;
    } else if (hasAttribute(attrs::name)) {
        if (const QString text = attribute(attrs::name); !text.isEmpty())
            last = QStringLiteral("_name_") + text;
    } else if (const QString text = attribute(attrs::text); !text.isEmpty()) {
        last = QStringLiteral("_txt_") + text;
    }
    return name + last.replace(QLatin1Char(' '), QLatin1Char('_'));
}

void Node::clearFocus()
{}

// Grid space

QWidget* Node::outerWidget(const Node* container) const
{
    if (!hasWidget())
        return nullptr;
    QWidget* inner = m_Widget;
    QWidget* wrapper = inner->parentWidget();
    // A widget wrapped once, with the wrapper directly inside the container's widget, is
    // represented in the layout by its wrapper.
    if (wrapper && container->hasWidget() && wrapper->parentWidget() == container->widget())
        return wrapper;
    return inner;
}

void Node::reserveGridSpace(Node* child, bool columns, bool rows, bool propagate)
{
    QGridLayout* grid = gridLayout();
    if (!grid)
        return;
    if (const QWidget* outer = child->outerWidget(this))
        raiseCellStretch(grid, gridCellOf(child), outer->size(), columns, rows);
    // With propagate, each parent in turn reserves space for its own child, up to the root.
    if (propagate)
        reserveSpaceInParent(columns, rows, propagate);
    grid->activate();
}

void Node::reserveSpaceInParent(bool columns, bool rows, bool propagate)
{
    if (m_Parent)
        m_Parent->reserveGridSpace(this, columns, rows, propagate);
}

// Widget build

void Node::createWidget()
{
    // The base class builds nothing: state None makes createWidgets treat the node as a plain
    // container.
    markNoWidget();
}

void Node::setWidget(QWidget* widget)
{
    m_Widget = widget;
    m_WidgetState = WidgetState::Built;
}

void Node::releaseWidget()
{
    if (m_WidgetState == WidgetState::Built)
        m_View->unregisterWidget(m_RegisteredWidget);
    m_RegisteredWidget = nullptr;
    markNoWidget();
}

void Node::markNoWidget()
{
    m_Widget = nullptr;
    m_WidgetState = WidgetState::None;
}

void Node::createWidgets()
{
    if (m_View->isTreeRefused())
        return;
    createWidget();
    // What a node files may lie inside what it put into its parent's widget (a group's frame, a scroll
    // grid's bar): those count among the parent's children too.
    if (m_Parent)
        m_View->countChildren(m_Parent->widget());
    // Without a widget of its own, the children are still built, but this node is not registered,
    // styled, shown or hidden.
    if (m_WidgetState == WidgetState::None) {
        // What it built may have passed a bound: a tool bar's buttons, a menu's entries, its filing as
        // an action.
        if (m_View->isTreeRefused())
            return;
        for (Node* child : children())
            child->createWidgets();
        widgetsCreated();
        return;
    }
    // A class that built nothing still counts as having a widget.
    m_WidgetState = WidgetState::Built;
    if (m_Widget) {
        // Kept apart from m_Widget, so that unregistering uses exactly the pointer that was
        // registered.
        m_RegisteredWidget = m_Widget;
        m_View->registerWidget(m_Widget, this);
        if (m_View->isTreeRefused())
            return;
    }
    // Checked after each registered widget. Passing the bound sends a destroy event with status
    // -1000, but the build continues here.
    if (View::countGuiResources() > maxUserObjects)
        m_View->eventQueue().sendDestroyEvent(
            QStringLiteral("-1000"), QStringLiteral("Not enough USER objects available to render the application"));
    scheduleLook();
    for (Node* child : children())
        child->createWidgets();
    widgetsCreated();
    // Only a node that ends up Built is shown or hidden by its hidden attribute, and only after
    // its children exist.
    if (isHidden())
        hide();
    else
        show();
}

void Node::widgetsCreated()
{}

Node* Node::form()
{
    // Starts at the node itself, whereas windowNode starts at the parent.
    for (Node* node = this; node; node = node->m_Parent) {
        if (node->kind() == NodeKind::Form)
            return node;
    }
    return nullptr;
}

bool Node::isInGrid() const
{
    const int k = kind();
    if (k == NodeKind::Grid || k == NodeKind::ScrollGrid)
        return true;
    return m_Parent ? m_Parent->isInGrid() : false;
}

bool Node::hasOnlyVerticalMatrices() const
{
    for (const Node* child : children()) {
        // Vertical means a step of 0 across and a positive step down. Other children are checked
        // recursively, so a node with no matrices at all yields true.
        const bool vertical = child->kind() == NodeKind::Matrix
                                  ? child->intAttribute(attrs::stepX) == 0 && child->intAttribute(attrs::stepY) > 0
                                  : child->hasOnlyVerticalMatrices();
        if (!vertical)
            return false;
    }
    return true;
}

QString Node::styleAttribute(const QString& name) const
{
    const QString value = m_View->styleResolver().attribute(this, name);
    // Only a null value falls back to the resolver's default; an empty value from a style is kept.
    if (!value.isNull())
        return value;
    return m_View->styleResolver().defaultAttribute(name);
}

QString Node::fontPitch() const
{
    return attribute(attrs::fontPitch);
}

QString Node::bold() const
{
    return attribute(attrs::bold);
}

QString Node::underline() const
{
    return attribute(attrs::underline);
}

void Node::endUpdate()
{}

bool Node::isHidden() const
{
    // Any positive integer hides the node; 0, a negative number or non-numeric text counts as
    // shown.
    return intAttribute(attrs::hidden) > 0;
}

QObject* Node::object()
{
    return nullptr;
}

// Tree

Node* Node::windowNode() const
{
    for (Node* node = m_Parent; node; node = node->m_Parent) {
        if (node->kind() == NodeKind::Window)
            return node;
    }
    return nullptr;
}

QObject* Node::window() const
{
    Node* node = windowNode();
    return node ? node->object() : nullptr;
}

QString Node::formName() const
{
    const Node* node = m_Parent;
    // Climbs to the nearest form, but also stops at any ancestor whose id is 0; that stop node's
    // name is returned, or _notfound_.
    while (node && node->kind() != NodeKind::Form && node->id() != 0)
        node = node->m_Parent;
    if (node && node->hasAttribute(attrs::name))
        return node->attribute(attrs::name);
    return QStringLiteral("_notfound_");
}

int Node::formSpacing()
{
    const Node* enclosing = form();
    // Gives 6 only when the enclosing form's spacing equals values::normal, and 3 otherwise,
    // including when there is no form.
    return enclosing && enclosing->attribute(attrs::spacing) == values::normal ? 6 : 3;
}

bool Node::placesChildrenOnGrid() const
{
    return false;
}

QGridLayout* Node::parentGridLayout() const
{
    if (!m_Parent)
        return nullptr;
    const int parentKind = m_Parent->kind();
    // A vertical box, or a horizontal box that does not place its children on a grid, gives its
    // children no grid even when an ancestor has one.
    if (parentKind == NodeKind::VBox || (parentKind == NodeKind::HBox && !m_Parent->placesChildrenOnGrid()))
        return nullptr;
    for (const Node* node = m_Parent; node; node = node->m_Parent) {
        if (QGridLayout* grid = node->gridLayout())
            return grid;
    }
    return nullptr;
}

QBoxLayout* Node::parentBoxLayout() const
{
    for (const Node* node = m_Parent; node; node = node->m_Parent) {
        if (QBoxLayout* box = node->boxLayout())
            return box;
    }
    return nullptr;
}

int Node::visibleIndexOf(const Node* child) const
{
    int index = 0;
    // Counts the visible siblings before the child; a child that is not found gives the count of
    // all visible children.
    for (const Node* node : children()) {
        if (node == child)
            break;
        if (!node->isHidden())
            ++index;
    }
    return index;
}

// Debugging

bool Node::debugMode()
{
    return g_DebugMode;
}

void Node::setDebugMode(bool on)
{
    g_DebugMode = on;
    // Turning debug mode off leaves the filter installed, and isDebugClick then rejects every
    // click.
    if (on)
        DebugClickPress::install();
}

bool Node::handleDebugClick(QWidget* widget, QMouseEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress
        || !DebugClickPress::isDebugClick(event->button(), event->modifiers()))
        return false;
    // Ctrl alone shows the node in the tree viewer; Ctrl with Shift falls through to the widget
    // tree below.
    if (event->modifiers() == Qt::ControlModifier) {
        QString id = m_View->nodeIdOfWidget(widget);
        // When the clicked widget maps to no node id, this node's own widget is tried instead, if
        // the node has an id reference.
        if (id.isEmpty() && hasAttribute(attrs::idRef) && hasWidget())
            id = m_View->nodeIdOfWidget(m_Widget);
        // Returning false lets the click go on as a normal press.
        if (id.isEmpty())
            return false;
        if (NodeTreeViewer* viewer = m_View->controller()->commandProcessor().treeViewer())
            viewer->showNode(id);
        return true;
    }
    // Ctrl and Shift.
    m_View->showWidgetTree(widget);
    return true;
}

QString copyString(const QString& text)
{
    // The pointer-and-length constructor allocates fresh storage, so the result shares no
    // implicitly shared data with the text.
    return QString(text.constData(), text.size());
}
