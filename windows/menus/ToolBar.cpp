/*
 * Builds and tears down tool bars for window nodes: a ToolBar node keeps one FToolBar per window
 * in m_ToolBars and fills each one from its children. A ToolBarItem makes one QToolButton per
 * window, and a ToolBarSeparatorNode makes one named separator action per bar. createIn and
 * removeFrom drive the whole path, calling into each child with the same window key, while
 * children created later reach existing bars through placeChild. Attribute and look changes fan
 * out over every live bar or button, and the QPointers in each map let destroyed ones be skipped.
 */
#include "windows/menus/ToolBar.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>

#include "core/images/IconLooks.h"
#include "core/look/ColorSpec.h"
#include "core/look/GridPlacement.h"
#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/main/FMainWindow.h"

namespace {
QString toolBarPositionOf(const Node* window)
{
    const QString position = window->styleAttribute(styleAttrs::toolBarPosition);
    // A window with no toolBarPosition style docks its bars at the top.
    return position.isEmpty() ? values::top : position;
}
} // namespace

// FToolBar

FToolBar::FToolBar(FMainWindow* window, const QString& name, bool showText)
    : DockToolBar(window)
    , m_ShowText(showText)
{
    setObjectName(name);
    window->addToolBar(this);
}

FToolBar::~FToolBar()
{
    // Only a bar still parented to an FMainWindow is taken out of that window; any other bar is
    // simply destroyed.
    if (auto* window = qobject_cast<FMainWindow*>(parentWidget()))
        window->removeToolBar(this);
}

QString FToolBar::addSeparator()
{
    QAction* separator = QToolBar::addSeparator();
    // The counter is per bar, so the first separator of each bar is ToolBarSeparator_0; the action
    // and its widget share the name that ToolBarSeparatorNode later searches for with findChild.
    const QString name = QStringLiteral("ToolBarSeparator_%1").arg(m_SeparatorCount++);
    separator->setObjectName(name);
    if (QWidget* shown = widgetForAction(separator))
        shown->setObjectName(name);
    return name;
}

// ToolBar

ToolBar::ToolBar(Node* parent, const AttributeMap& attributes, View* view)
    : QObject(nullptr)
    , Node(parent, attributes, view)
{
    // Only a tool bar directly under the user interface node is global and registered with the
    // view; the destructor unregisters it under the same test.
    if (isGlobal())
        view->addToolBar(this);
}

ToolBar::~ToolBar()
{
    if (isGlobal())
        view()->removeToolBar(this);
    // The keys are copied because removeFrom erases entries from m_ToolBars while they are being
    // walked.
    const QList<Node*> windows = m_ToolBars.keys();
    for (Node* window : windows)
        removeFrom(window);
}

bool ToolBar::isGlobal() const
{
    return parent() && parent()->kind() == NodeKind::UserInterface;
}

int ToolBar::kind() const
{
    return NodeKind::ToolBar;
}

bool ToolBar::textsHidden() const
{
    // Only values::one hides texts; any other value, including an absent one, shows them.
    return attribute(attrs::buttonTextHidden) == values::one;
}

void ToolBar::createWidget()
{
    if (Node* window = windowNode())
        createIn(window);
    markNoWidget();
}

void ToolBar::createIn(Node* window)
{
    // Past a bound nothing more of the tree is built.
    auto* mainWindow = window ? qobject_cast<FMainWindow*>(window->widget()) : nullptr;
    // A second call for the same window does nothing, so a bar is never built twice in one window.
    if (!mainWindow || m_ToolBars.contains(window) || view()->isTreeRefused())
        return;
    // "none" is no dock area: no tool bar at all.
    const Qt::ToolBarArea area = dockFromPosition(toolBarPositionOf(window));
    if (area == Qt::NoToolBarArea)
        return;
    // Buttons start with texts if the view's last toggle says so and the node does not hide them;
    // enableText maintains that toggle.
    auto* bar = new FToolBar(mainWindow, widgetName(), view()->toolBarToggle() && !textsHidden());
    view()->registerWidget(bar, this);
    bar->installEventFilter(this);
    m_ToolBars.insert(window, bar);
    for (Node* child : children())
        showChildIn(child, window, bar);
    // A new bar docks before the bars already there: at the top or bottom on a line of its own.
    mainWindow->dockFirst(area, bar, area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea);
    // applyLook runs after the bar is in m_ToolBars, since the look methods here reach only the
    // bars in that map.
    applyLook();
    mainWindow->updateDockArea(bar);
}

void ToolBar::showChildIn(Node* child, Node* window, FToolBar* bar)
{
    if (view()->isTreeRefused())
        return;
    if (child->kind() == NodeKind::ToolBarItem)
        static_cast<ToolBarItem*>(child)->createIn(window, bar);
    else if (child->kind() == NodeKind::ToolBarSeparator)
        static_cast<ToolBarSeparatorNode*>(child)->addTo(bar->addSeparator(), bar);
}

void ToolBar::removeFrom(Node* window)
{
    const auto found = m_ToolBars.constFind(window);
    if (found == m_ToolBars.constEnd())
        return;
    FToolBar* bar = found.value();
    // Children drop their buttons and separators for this window before the bar itself goes.
    for (Node* child : children()) {
        if (child->kind() == NodeKind::ToolBarItem)
            static_cast<ToolBarItem*>(child)->removeFrom(window);
        else if (child->kind() == NodeKind::ToolBarSeparator)
            static_cast<ToolBarSeparatorNode*>(child)->drop(bar);
    }
    m_ToolBars.remove(window);
    // Clearing the context window makes a later enableText find no bar for it.
    if (m_ContextWindow == window)
        m_ContextWindow = nullptr;
    // The QPointer is null if the bar was destroyed elsewhere; in that case there is nothing left
    // to unregister or delete.
    if (!bar)
        return;
    view()->unregisterWidget(bar);
    auto* mainWindow = qobject_cast<FMainWindow*>(bar->parentWidget());
    delete bar;
    if (mainWindow)
        mainWindow->updateDockArea(nullptr);
}

void ToolBar::placeChild(Node* child)
{
    // A child made after its bars exist is shown at once in each live bar.
    for (auto it = m_ToolBars.constBegin(); it != m_ToolBars.constEnd(); ++it)
        if (it.value())
            showChildIn(child, it.key(), it.value());
}

void ToolBar::attributeChanged(const QString& name, const QString& value)
{
    // Button text visibility belongs to each item, so the change is passed on to every child.
    if (name == attrs::buttonTextHidden) {
        for (Node* child : children())
            child->attributeChanged(name, value);
    } else if (name == attrs::hidden) {
        if (value == values::one)
            hide();
        else
            show();
    }
}

void ToolBar::show()
{
    for (const QPointer<FToolBar>& bar : std::as_const(m_ToolBars))
        if (bar)
            bar->show();
}

void ToolBar::hide()
{
    for (const QPointer<FToolBar>& bar : std::as_const(m_ToolBars))
        if (bar)
            bar->hide();
}

void ToolBar::setColors(const ColorSpec& text, const ColorSpec& background)
{
    for (const QPointer<FToolBar>& bar : std::as_const(m_ToolBars)) {
        if (!bar)
            continue;
        // An invalid colour leaves that palette role as the bar already had it.
        QPalette palette = bar->palette();
        if (text.isValid())
            palette.setColor(QPalette::WindowText, text.color());
        if (background.isValid())
            palette.setColor(QPalette::Window, background.color());
        bar->setPalette(palette);
    }
}

void ToolBar::applyFontAndBackground()
{
    // The node has no widget of its own: its font and picture go to its bars.
    for (const QPointer<FToolBar>& bar : std::as_const(m_ToolBars))
        if (bar)
            applyFontAndBackgroundTo(bar);
}

void ToolBar::setImage(const QPixmap& pixmap, const QString&, bool background)
{
    // Only a background picture applies to the bars, always as the node's own and never as
    // inherited; a null picture changes nothing.
    if (background && !pixmap.isNull())
        setBackgroundPixmap(pixmap, false);
}

void ToolBar::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    for (const QPointer<FToolBar>& bar : std::as_const(m_ToolBars)) {
        if (!bar)
            continue;
        // An inherited picture is the window's showing through; an own one starts at the bar's corner.
        bar->setShowsWindowPicture(inherited);
        bar->setPicture(inherited ? QPixmap() : pixmap);
    }
}

bool ToolBar::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<FToolBar*>(watched);
    if (!bar)
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        return handleDebugClick(bar, static_cast<QMouseEvent*>(event));
    if (event->type() != QEvent::ContextMenu)
        return false;
    execContextMenu(bar, static_cast<QContextMenuEvent*>(event));
    // Context menus on a bar are always consumed here, so they go no further.
    return true;
}

void ToolBar::execContextMenu(FToolBar* bar, QContextMenuEvent* event)
{
    // The window is remembered for enableText: a bar with a window uses that window; otherwise a
    // container UI falls back to the root node and any other UI to the current window.
    m_ContextWindow = windowNode();
    if (!m_ContextWindow)
        m_ContextWindow = view()->uiType() != UiType::Container ? view()->currentWindow() : view()->rootNode();
    // Opened without a loop of its own: the tool bar may go while it is up.
    auto* popup = new QMenu(bar);
    // With WA_DeleteOnClose the menu deletes itself when closed; as a child of the bar, it also
    // goes if the bar goes first.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    view()->actionRegistry().buildActionPopup(popup);
    // The separator divides the registry's actions from the text toggle only when there are any
    // registry actions.
    if (!popup->isEmpty())
        popup->addSeparator();
    QAction* texts = popup->addAction(menuTexts::enableText);
    texts->setCheckable(true);
    const FToolBar* shown = m_ToolBars.value(m_ContextWindow);
    // The check mark follows the bar of the remembered window; with no bar there, it stays off.
    texts->setChecked(shown && shown->showsText());
    connect(texts, &QAction::triggered, this, &ToolBar::enableText);
    // Opened from the keyboard, the menu appears 10 pixels right of and below the bar's corner;
    // otherwise it appears at the mouse.
    popup->popup(event->reason() == QContextMenuEvent::Keyboard ? bar->mapToGlobal(QPoint(10, 10)) : QCursor::pos());
}

void ToolBar::enableText()
{
    FToolBar* bar = m_ToolBars.value(m_ContextWindow);
    if (!bar)
        return;
    // The bar's flag flips and the view remembers it, so bars that createIn builds later start the
    // same way.
    bar->setShowText(!bar->showsText());
    view()->setToolBarToggle(bar->showsText());
    for (Node* child : children())
        if (child->kind() == NodeKind::ToolBarItem)
            static_cast<ToolBarItem*>(child)->toggleText(m_ContextWindow);
    if (auto* mainWindow = qobject_cast<FMainWindow*>(bar->parentWidget()))
        mainWindow->updateDockArea(nullptr);
}

// ToolBarItem

ToolBarItem::ToolBarItem(Node* parent, const AttributeMap& attributes, View* view)
    : QObject(nullptr)
    , Node(parent, attributes, view)
{
    // The action name starts as the item's name; clicked triggers the registry's action by that
    // name.
    setAttribute(attrs::internalActionName, attribute(attrs::name), true);
    if (parent)
        parent->placeChild(this);
}

ToolBarItem::~ToolBarItem()
{
    view()->actionRegistry().removeActionUser(this);
    // With no parent or a plain one, the buttons are left alone; otherwise each one is
    // unregistered and deleted.
    if (!parent() || parent()->isPlainNode())
        return;
    for (const QPointer<QToolButton>& button : std::as_const(m_Buttons)) {
        view()->unregisterWidget(button);
        delete button.data();
    }
}

int ToolBarItem::kind() const
{
    return NodeKind::ToolBarItem;
}

void ToolBarItem::createWidget()
{
    // The item registers with the action registry instead of building a widget; its buttons come
    // from ToolBar::createIn.
    view()->actionRegistry().addActionUser(this);
    markNoWidget();
}

void ToolBarItem::setUsesText(QToolButton* button, bool uses)
{
    button->setToolButtonStyle(uses ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void ToolBarItem::createIn(Node* window, FToolBar* bar)
{
    // There is one button per window, so a repeat call for the same window does nothing.
    if (m_Buttons.contains(window) || view()->isTreeRefused())
        return;
    // Made without a parent: the bar takes it from no window, and so walks no window's focus chain
    // for it. It shows the button when it lays out its items next, whether it shows already or not:
    // showing each button at once would lay out the whole bar once for every item added to it.
    auto* button = new QToolButton();
    // The name joins the window and item names: a window named Main and an item named Save give
    // Main_ToolBarItem_Save.
    button->setObjectName(window->attribute(attrs::name) + QStringLiteral("_ToolBarItem_") + attribute(attrs::name));
    // The action that QToolBar::addWidget returns is kept, since hiding the item goes through it.
    m_Placed.insert(window, bar->addWidget(button));
    view()->registerWidget(button, this);
    // Outside a ToolBar parent there is no setting that hides texts, so texts show.
    const auto* owner = parent() && parent()->kind() == NodeKind::ToolBar ? static_cast<ToolBar*>(parent()) : nullptr;
    setUsesText(button, !owner || !owner->textsHidden());
    applyFontAndBackgroundTo(button);
    connect(button, &QToolButton::clicked, this, &ToolBarItem::clicked);
    m_Buttons.insert(window, button);
    // The current comment, text, image, rollover image and hidden values are applied now that the
    // button is filed in m_Buttons.
    for (const QString& name : {attrs::comment, attrs::text, attrs::image, attrs::rolloverImage, attrs::hidden})
        applyAttribute(name);
}

void ToolBarItem::removeFrom(Node* window)
{
    // The placed action belongs to the bar, so only the map entry is dropped here.
    m_Placed.remove(window);
    // Deleted before its tool bar: a bar that goes gives each of its buttons back to no window, a walk
    // over the whole window's focus chain for every button.
    if (QToolButton* button = m_Buttons.take(window)) {
        view()->unregisterWidget(button);
        delete button;
    }
}

void ToolBarItem::toggleText(Node* window)
{
    if (QToolButton* button = m_Buttons.value(window))
        setUsesText(button, button->toolButtonStyle() == Qt::ToolButtonIconOnly);
}

void ToolBarItem::attributeChanged(const QString& name, const QString& value)
{
    const Node* current = view()->currentWindow();
    const Node* root = view()->rootNode();
    for (auto it = m_Buttons.constBegin(); it != m_Buttons.constEnd(); ++it) {
        QToolButton* button = it.value();
        if (!button)
            continue;
        if (name == attrs::comment) {
            button->setToolTip(plainToolTip(value));
        } else if (name == attrs::active || name == attrs::internalActive) {
            // A global tool bar works only in the current window.
            button->setEnabled(value == values::one && (it.key() == root || it.key() == current));
        } else if (name == attrs::image) {
            // An image change first shows the ellipsis placeholder on every button; after the
            // loop, the view is asked once to load the picture.
            button->setIcon(QIcon(ellipsisPixmap()));
        } else if (name == attrs::text) {
            button->setText(value);
        } else if (name == attrs::buttonTextHidden) {
            // values::one hides texts; any other value shows them.
            setUsesText(button, value != values::one);
        } else if (name == attrs::hidden) {
            // A bar shows the buttons of its visible items whenever it lays them out.
            if (QAction* placed = m_Placed.value(it.key()))
                placed->setVisible(value != values::one);
        }
    }
    // With no buttons yet, nothing is loaded; createIn applies the image again once a button
    // exists.
    if (name == attrs::image && !m_Buttons.isEmpty())
        view()->loadImage(this, value);
}

void ToolBarItem::setIconSet(const QIcon& icons, const QPixmap&, const QString& name)
{
    for (const QPointer<QToolButton>& button : std::as_const(m_Buttons)) {
        if (!button)
            continue;
        button->setIcon(icons);
        button->setProperty("imageName", name);
    }
}

void ToolBarItem::clicked()
{
    view()->actionRegistry().triggerAction(attribute(attrs::internalActionName), this);
}

// ToolBarSeparatorNode

ToolBarSeparatorNode::ToolBarSeparatorNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    if (parent)
        parent->placeChild(this);
}

ToolBarSeparatorNode::~ToolBarSeparatorNode()
{
    // Each bar's separator action is found by the last name this node was given, and then deleted.
    if (!parent() || parent()->isPlainNode())
        return;
    for (const QPointer<FToolBar>& bar : std::as_const(m_ToolBars))
        if (bar)
            delete bar->findChild<QAction*>(m_SeparatorName);
}

int ToolBarSeparatorNode::kind() const
{
    return NodeKind::ToolBarSeparator;
}

void ToolBarSeparatorNode::createWidget()
{
    markNoWidget();
}

void ToolBarSeparatorNode::addTo(const QString& name, FToolBar* bar)
{
    // The name is kept for the findChild lookups in every bar listed in m_ToolBars.
    m_SeparatorName = name;
    m_ToolBars.append(bar);
    // One separator in every tool bar that shows it.
    if (view()->fileBuilt(this))
        applyAttribute(attrs::hidden);
}

void ToolBarSeparatorNode::drop(FToolBar* bar)
{
    // releaseBuilt pairs with the fileBuilt call in addTo and runs only for a bar that was
    // recorded.
    if (m_ToolBars.removeAll(bar) > 0)
        view()->releaseBuilt(this);
}

void ToolBarSeparatorNode::attributeChanged(const QString& name, const QString& value)
{
    if (name != attrs::hidden)
        return;
    // A separator that cannot be found by its name is left alone.
    for (const QPointer<FToolBar>& bar : std::as_const(m_ToolBars))
        if (QAction* separator = bar ? bar->findChild<QAction*>(m_SeparatorName) : nullptr)
            separator->setVisible(value != values::one);
}
