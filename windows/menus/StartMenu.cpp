/*
 * Shows the start menu's groups in three places at once: a pop tree in a window of its own, a tree
 * docked to the left of each window that asks for one, and pop-ups in the menu bar of each window
 * that asks for menus. Docked trees are kept in m_Trees and menu bars in m_Menus, both keyed by
 * window node, while the pop tree stands for the null window in treeWindows() and tree().
 * showAsTree and showAsMenu file the window and then have each top-level group add itself there;
 * hideTree, forgetTree and hideMenu undo that. A double click or a menu entry ends in
 * itemActivated, which queues the action of command nodes only.
 */
#include "windows/menus/StartMenu.h"

#include <QDockWidget>
#include <QEvent>
#include <QHeaderView>
#include <QMenuBar>

#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/main/FMainWindow.h"
#include "windows/menus/StartMenuListView.h"

namespace {
const QString popCaption = QStringLiteral("Start Menu");
const QString defaultColumnTitle = QStringLiteral("StartMenu");
// A docked tree is never lower than this.
constexpr int minimumTreeHeight = 120;

// Only a null value falls back to the style, so a window whose own attribute is set to an empty
// string keeps that empty position.
QString startMenuPosition(const Node* window)
{
    const QString position = window->attribute(styleAttrs::startMenuPosition);
    return position.isNull() ? window->styleAttribute(styleAttrs::startMenuPosition) : position;
}
} // namespace

StartMenu::StartMenu(Node* parent, const AttributeMap& attributes, View* view)
    : QObject(nullptr)
    , Node(parent, attributes, view)
{
    // Only registers the node; createWidget builds nothing unless the view still names this node
    // as its start menu.
    view->setStartMenu(this);
}

StartMenu::~StartMenu()
{
    // Saving comes first, while the pop tree still has its size.
    savePopTreeSize();
    // A whole tree that goes takes its windows with it.
    if (view()->startMenu() == this && !view()->isTreeEmpty())
        view()->detachStartMenu();
    // What a window did not take back itself.
    for (const Node* window : m_Trees.keys())
        hideTree(window);
    // keys() returns a copy, so hideTree and hideMenu can remove entries from the maps without
    // disturbing these loops.
    for (const Node* window : m_Menus.keys())
        hideMenu(window);
    // data() is null once the window is gone, and deleting null does nothing; the pop tree goes
    // with the window as its child.
    delete m_PopWindow.data();
}

int StartMenu::kind() const
{
    return NodeKind::StartMenu;
}

NodeSettings StartMenu::applicationSettings(const Node* node) const
{
    return NodeSettings({QStringLiteral("Application"), view()->applicationName()}, node);
}

NodeSettings StartMenu::windowSettings(const Node* window, const Node* node) const
{
    // The key path is the application key followed by Windows and the window's name attribute, so
    // each window keeps its own tree size.
    return applicationSettings(node).subKey(QStringLiteral("Windows")).subKey(window->attribute(attrs::name));
}

QList<StartMenuGroupNode*> StartMenu::groups() const
{
    QList<StartMenuGroupNode*> found;
    // Only direct children of kind StartMenuGroup count; any other child of the start menu is not
    // shown by it.
    for (Node* child : children())
        if (child->kind() == NodeKind::StartMenuGroup)
            found.append(static_cast<StartMenuGroupNode*>(child));
    return found;
}

QString StartMenu::columnTitle(const QString& text)
{
    // An empty text gives "StartMenu"; a text such as "Tools" is used as it stands.
    return text.isEmpty() ? defaultColumnTitle : text;
}

// The pop tree

void StartMenu::createWidget()
{
    // A second start menu of the application is refused: it shows nowhere.
    if (view()->startMenu() != this) {
        markNoWidget();
        return;
    }
    const Node* root = view()->rootNode();
    // The pop window is parented to the root node's widget when there is one, and is top-level
    // otherwise.
    m_PopWindow =
        new FMainWindow(root && root->hasWidget() ? root->widget() : nullptr, objectNames::STARTMENU, this, view(),
                        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_PopWindow->setCaption(popCaption);
    // Lets eventFilter turn the window's close into a hide.
    m_PopWindow->installEventFilter(this);
    const Node* owner = parent() ? parent() : this;
    // Kept so that savePopTreeSize, even when called from the destructor, writes under the key
    // read here.
    m_PopTreeSettings = applicationSettings(this);
    const StartMenuTreeSize size = StartMenuListView::storedSize(
        *m_PopTreeSettings, settingsKeys::startMenuPopTreeSizeX, settingsKeys::startMenuPopTreeSizeY, owner);
    m_PopTree = new StartMenuListView(m_PopWindow, objectNames::STARTMENU_LIST, size, parent(), view(),
                                      applicationSettings(owner));
    m_PopTree->setHeaderHidden(true);
    m_PopTree->setHeaderLabels({defaultColumnTitle});
    m_PopWindow->setCentralWidget(m_PopTree);
    setWidget(m_PopTree);
    applyAttribute(attrs::text);
    connect(m_PopTree, &QTreeWidget::itemDoubleClicked, this, &StartMenu::lvDoubleClicked);
    // Called last, once the pop tree is in place.
    view()->attachStartMenu();
}

void StartMenu::savePopTreeSize()
{
    // Nothing is written for a start menu that built no pop tree, such as a refused second one.
    if (!m_PopTree || !m_PopTreeSettings)
        return;
    m_PopTreeSettings->write(settingsKeys::startMenuPopTreeSizeX, m_PopTree->width());
    m_PopTreeSettings->write(settingsKeys::startMenuPopTreeSizeY, m_PopTree->height());
    m_PopTreeSettings->write(settingsKeys::startMenuColumnWidth, m_PopTree->header()->sectionSize(0));
}

void StartMenu::activate()
{
    // A start menu that built no pop window ignores activation.
    if (!m_PopWindow)
        return;
    m_PopWindow->show();
    m_PopWindow->raise();
    m_PopWindow->activateWindow();
    if (m_PopTree)
        m_PopTree->setFocus();
}

bool StartMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the pop tree only hides it, back to the current window. The type is looked at first:
    // a window being destroyed still sends events, and the pointer's cast to the window's class
    // would then be made on what is no longer one. Destroying sends no close event.
    if (event->type() == QEvent::Close && watched == m_PopWindow) {
        // Ignoring the event and returning true keeps the window from closing; it is only hidden.
        event->ignore();
        m_PopWindow->hide();
        view()->activateCurrentWindow();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Attributes and children

void StartMenu::placeChild(Node* child)
{
    // Only groups show at the top of the start menu.
    if (child->kind() == NodeKind::StartMenuGroup)
        static_cast<StartMenuGroupNode*>(child)->placeLabel(*this, child->attribute(attrs::text));
}

void StartMenu::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::text) {
        if (m_PopWindow)
            m_PopWindow->setCaption(value);
        // Docked trees retitle their column; the pop tree keeps its hidden default header.
        for (const WindowTree& tree : std::as_const(m_Trees))
            if (tree.list)
                tree.list->setHeaderLabels({columnTitle(value)});
    } else if (name == attrs::image) {
        view()->loadImage(this, value, true, true, false, false);
    }
}

// Only the pop window takes the picture; docked trees and menus are left as they are.
void StartMenu::setImage(const QPixmap& pixmap, const QString&, bool)
{
    if (m_PopWindow)
        m_PopWindow->setWindowIcon(QIcon(pixmap));
}

// Choosing a command

void StartMenu::itemActivated(int id)
{
    // Groups' tree items carry ids too, so double-clicking a group queues nothing.
    Node* node = view()->nodeById(id);
    if (node && node->kind() == NodeKind::StartMenuCommand)
        view()->eventQueue().queueActionEvent(node);
}

void StartMenu::lvDoubleClicked(QTreeWidgetItem* item)
{
    // The id is stored in column 0 under Qt::UserRole by the item's addToTree; a null item or one
    // without data does nothing.
    const QVariant id = item ? item->data(0, Qt::UserRole) : QVariant();
    if (id.isValid())
        itemActivated(id.toInt());
}

// Windows

bool StartMenu::hasFocus() const
{
    // Only docked trees are checked; the pop tree's focus does not count.
    for (const WindowTree& tree : m_Trees)
        if (tree.list && tree.list->hasFocus())
            return true;
    return false;
}

void StartMenu::addWindow(Node* window)
{
    // Kept as the windows that take a tree register themselves.
    const QString position = startMenuPosition(window);
    // Windows with any other position are not kept, and a window already kept is not added twice.
    if ((position == values::tree || position == values::poptree) && !m_Windows.contains(window))
        m_Windows.append(window);
}

void StartMenu::removeWindow(Node* window)
{
    m_Windows.removeAll(window);
    hideTree(window);
    hideMenu(window);
}

void StartMenu::hideFrom(Node* window, const QString& position)
{
    // Positions other than tree and menu leave the window as it is.
    if (position == values::tree)
        hideTree(window);
    else if (position == values::menu)
        hideMenu(window);
}

QList<const Node*> StartMenu::treeWindows() const
{
    // Example: with a pop tree and trees in two windows the list is null followed by those two
    // windows, in the map's key order.
    QList<const Node*> windows = m_Trees.keys();
    if (m_PopTree)
        windows.prepend(nullptr);
    return windows;
}

StartMenuListView* StartMenu::tree(const Node* window) const
{
    return window ? m_Trees.value(window).list.data() : m_PopTree.data();
}

QTreeWidgetItem* StartMenu::branchItem(const Node* window) const
{
    StartMenuListView* list = tree(window);
    // Top-level groups hang their items under the list's invisible root.
    return list ? list->invisibleRootItem() : nullptr;
}

QWidget* StartMenu::branchMenu(const Node* window) const
{
    // Null for a window without menus or whose menu bar has been deleted.
    return m_Menus.value(window).data();
}

// A window's tree

void StartMenu::showAsTree(Node* window)
{
    // Past a bound nothing more of the tree is built.
    auto* mainWindow = window ? qobject_cast<FMainWindow*>(window->widget()) : nullptr;
    // Only windows whose widget is an FMainWindow get a tree, and each window gets at most one.
    if (!mainWindow || m_Trees.contains(window) || view()->isTreeRefused())
        return;
    auto* dock = new QDockWidget(mainWindow);
    dock->setObjectName(widgetName());
    // Resizable with its dock area, but it stays where it is.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    const StartMenuTreeSize size = StartMenuListView::storedSize(
        windowSettings(window, this), settingsKeys::startMenuTreeSizeX, settingsKeys::startMenuTreeSizeY, window);
    auto* list = new StartMenuListView(
        dock, window->widgetName() + QLatin1Char('_') + widgetName() + QStringLiteral("_ListView"), size, window,
        view(), windowSettings(window, window));
    list->setMinimumHeight(minimumTreeHeight);
    list->setHeaderLabels({columnTitle(attribute(attrs::text))});
    view()->registerWidget(list, this);
    dock->setWidget(list);
    mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
    m_Trees.insert(window, {dock, list});
    for (StartMenuGroupNode* group : groups())
        group->addToTree(window, list->invisibleRootItem());
    connect(list, &QTreeWidget::itemDoubleClicked, this, &StartMenu::lvDoubleClicked);
    // However the tree goes, its items are not used after it.
    connect(list, &QObject::destroyed, this, [this, window] { forgetTree(window); });
    dock->show();
}

void StartMenu::forgetTree(const Node* window)
{
    if (!m_Trees.remove(window))
        return;
    for (StartMenuGroupNode* group : groups())
        group->forgetTree(window);
}

void StartMenu::hideTree(const Node* window)
{
    // The dock is read before forgetTree drops the entry; deleting it then deletes the list too.
    const QPointer<QDockWidget> dock = m_Trees.value(window).dock;
    forgetTree(window);
    delete dock.data();
}

// A window's menus

void StartMenu::showAsMenu(Node* window)
{
    auto* mainWindow = window ? qobject_cast<FMainWindow*>(window->widget()) : nullptr;
    if (!mainWindow || m_Menus.contains(window) || view()->isTreeRefused())
        return;
    QMenuBar* bar = mainWindow->menuBar();
    // The main window's menu bar is filed before the groups add their pop-ups to it.
    m_Menus.insert(window, bar);
    for (StartMenuGroupNode* group : groups())
        group->addToMenu(window, bar);
}

void StartMenu::hideMenu(const Node* window)
{
    // Windows without menus are skipped; each group removes its own pop-up and, before it, its
    // children's entries.
    if (!m_Menus.remove(window))
        return;
    for (StartMenuGroupNode* group : groups())
        group->removeFromMenu(window);
}
