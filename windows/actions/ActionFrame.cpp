/*
 * Builds and drives the frame that shows an owner's action buttons. It is either a fixed tool bar
 * at the top or bottom of a window, or a dock at the left or right. The constructor picks the
 * variant from the area, and isDocked() tells them apart by whether the button box exists.
 * setOwner clears the old owner's buttons before addButton collects ActionNodes into m_Buttons;
 * the button widgets belong to the actions. Resize and show events on the container start a
 * zero-delay timer. Its handleResize computes the page that fits the dock height, shows only that
 * page and toggles the paging arrows. Focus moves step through active actions with wrap-around.
 */
#include "windows/actions/ActionFrame.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/look/NodeLook.h"
#include "core/look/PrototypeWidgets.h"
#include "core/look/SizeKeywords.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/actions/FButton.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/layouts/FGroupFrame.h"
#include "windows/main/DockToolBar.h"
#include "windows/main/FMainWindow.h"

namespace {
// The strut that gives the tool-bar frame the height of one button and its margins.
constexpr int toolBarMargin = 12;
// The dock's first room: the group and two buttons, with room between them.
constexpr int dockRoom = 20;
// Space between the button column and the paging row in the dock's inner grid.
constexpr int innerSpacing = 6;
// A stretch far above the others, so the centre row and column of the frame grid, and the inner
// grid's empty row, take all spare space.
constexpr int rowStretch = 1000;
// Starting margins of the frame grid; the set*Margin methods can only raise them.
constexpr int minimumTopRow = 3;
constexpr int minimumSideColumn = 4;
// Taken off the bottom margin a form asks for: a request of 10 gives a bottom row of at least 6.
constexpr int bottomMarginCut = 4;

// A triangle pointing up or down, green with a dark blue outline.
QPixmap drawPagingArrow(bool up)
{
    QPixmap pixmap(15, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (up) {
        path.moveTo(7.5, 3);
        path.lineTo(13, 12);
        path.lineTo(2, 12);
    } else {
        path.moveTo(2, 4);
        path.lineTo(13, 4);
        path.lineTo(7.5, 13);
    }
    path.closeSubpath();
    painter.setPen(QColor(0x00, 0x00, 0x80));
    painter.setBrush(QColor(0x00, 0x80, 0x00));
    painter.drawPath(path);
    return pixmap;
}

// Every window's frame shows the same two arrows: they are drawn once.
QPixmap pagingArrow(bool up)
{
    // If the cache has evicted an arrow, find fails and the arrow is simply drawn again.
    const QString key = up ? QStringLiteral("kestrel-paging-up") : QStringLiteral("kestrel-paging-down");
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawPagingArrow(up);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

bool isActionActive(const Node* action)
{
    // Only the exact value one counts; any other value reads as inactive.
    return action->attribute(attrs::active) == values::one;
}
} // namespace

// ActionFrameDock

ActionFrameDock::ActionFrameDock(QWidget* parent, const QString& name, View* view)
    : QDockWidget(parent)
    , m_View(view)
{
    setObjectName(name);
}

void ActionFrameDock::mousePressEvent(QMouseEvent* event)
{
    // With no View or no root node, the press goes straight to the dock.
    Node* root = m_View ? m_View->rootNode() : nullptr;
    if (root && root->handleDebugClick(this, event))
        return;
    QDockWidget::mousePressEvent(event);
}

// ActionFrame

ActionFrame::ActionFrame(View* view, FMainWindow* window, Qt::ToolBarArea position, const QString& buttonSizeWord,
                         bool textHidden)
    : QObject(window)
    , m_View(view)
    , m_TextHidden(textHidden)
    , m_Position(position)
{
    setObjectName(objectNames::ActionFrame);
    // Both timers are started with 0. Several starts in one event-loop pass therefore collapse
    // into a single handleResize or setMinSize after the pass.
    m_ResizeTimer.setSingleShot(true);
    m_MinSizeTimer.setSingleShot(true);
    connect(&m_ResizeTimer, &QTimer::timeout, this, &ActionFrame::handleResize);
    connect(&m_MinSizeTimer, &QTimer::timeout, this, &ActionFrame::setMinSize);
    // The window's name prefixes every part, so frames of different windows get distinct object
    // names.
    const QString prefix = window->objectName() + QLatin1Char('_');
    // Only the top and bottom areas make a bar; every other area makes a dock.
    if (position == Qt::TopToolBarArea || position == Qt::BottomToolBarArea)
        buildToolBar(window, prefix);
    else
        buildDock(window, prefix, buttonSizeWord);
    // This filter is what turns resizes, shows and context-menu requests into relayouts and the
    // popup.
    m_Container->installEventFilter(this);
}

ActionFrame::~ActionFrame()
{
    // The buttons belong to their actions: they must not go with the container.
    const QList<ActionNode*> buttons = m_Buttons;
    for (ActionNode* action : buttons)
        if (QWidget* button = buttonOf(action); button && m_Container && m_Container->isAncestorOf(button))
            action->removeButton();
    // Deleting the container also deletes the group, paging buttons and strut. If the window
    // already took the container, the QPointer is null and the delete does nothing.
    delete m_Container;
}

void ActionFrame::buildToolBar(FMainWindow* window, const QString& prefix)
{
    auto* bar = new DockToolBar(window);
    bar->setObjectName(prefix + objectNames::ActionFrameToolbar);
    auto* strut = new QWidget(bar);
    strut->setFixedSize(0, pushButtonHeight() + toolBarMargin);
    bar->addWidget(strut);
    bar->setMovable(false);
    window->dockFirst(m_Position, bar, true);
    bar->show();
    m_Container = bar;
}

void ActionFrame::buildDock(FMainWindow* window, const QString& prefix, const QString& buttonSizeWord)
{
    auto* dock = new ActionFrameDock(window, prefix + objectNames::ActionFrame, m_View);
    // The dock cannot be closed, moved or floated.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // A docked frame shows no title bar of its own: the group carries the title.
    dock->setTitleBarWidget(new QWidget(dock));
    m_Container = dock;

    m_FrameWidget = new QWidget(dock);
    m_FrameWidget->setObjectName(QStringLiteral("FrameWidget"));
    // A 3 by 3 grid: the group sits in the centre cell, and the outer rows and columns act as
    // margins.
    m_FrameGrid = new FGridLayout(m_FrameWidget, QStringLiteral("FGroupFrameGrid"), nullptr, 3, 3, 0, -1);
    m_FrameGrid->setRowMinimumHeight(0, minimumTopRow);
    m_FrameGrid->setColumnMinimumWidth(0, minimumSideColumn);
    m_FrameGrid->setColumnMinimumWidth(2, minimumSideColumn);
    m_FrameGrid->setRowStretch(1, rowStretch);
    m_FrameGrid->setColumnStretch(1, rowStretch);

    m_Group = new FGroupBox(m_FrameWidget, prefix + objectNames::ActionFrameGroup);
    m_FrameGrid->addWidget(m_Group, 1, 1);
    // Created without a parent; setContents puts it inside the group.
    m_InnerWidget = new QWidget;
    m_InnerWidget->setObjectName(prefix + objectNames::ActionFrameWidget);
    m_InnerWidget->setMinimumWidth(buttonSizeFromKeyword(buttonSizeWord));
    m_Group->setContents(m_InnerWidget);
    m_Group->layout()->setSpacing(0);

    // Inner grid rows: 0 holds the button column, 1 stretches, 2 holds the paging arrows.
    auto* inner = new QGridLayout(m_InnerWidget);
    inner->setSpacing(innerSpacing);
    auto* box = new QWidget(m_InnerWidget);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    m_ButtonBox = box;
    inner->addWidget(box, 0, 0);
    inner->setRowStretch(1, rowStretch);
    m_PagingGroup = new QWidget(m_InnerWidget);
    m_PagingGroup->setObjectName(prefix + objectNames::ActionFramePrevNextGroup);
    m_PagingGroup->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto* paging = new QHBoxLayout(m_PagingGroup);
    paging->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_PagingGroup, 2, 0);
    // Kept hidden until computePage finds more buttons than fit.
    m_PagingGroup->hide();
    m_PreviousButton = makePagingButton(prefix + objectNames::ActionFrameBtnPrev, true);
    m_NextButton = makePagingButton(prefix + objectNames::ActionFrameBtnNext, false);
    connect(m_PreviousButton, &QToolButton::clicked, this, &ActionFrame::goPrevious);
    connect(m_NextButton, &QToolButton::clicked, this, &ActionFrame::goNext);

    dock->setWidget(m_FrameWidget);
    m_Group->show();
    // A left area docks left; any other area docks right.
    window->addDockWidget(m_Position == Qt::LeftToolBarArea ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
    updateBackground();
    // Measured before any button is added. computePage counts this height as already used.
    m_GroupHeight = m_Group->sizeHint().height();
    // The dock stands for the window's side area, whose height pages the buttons.
    m_DockArea = dock;
    // For example, a group of 40 and buttons of 30 give a minimum height of 40 + 60 + 20 = 120.
    dock->setMinimumHeight(m_GroupHeight + 2 * pushButtonHeight() + dockRoom);
    // Stops a pending setMinSize for a dock that is gone.
    connect(dock, &QObject::destroyed, this, &ActionFrame::stopMinSizeTimer);
}

QToolButton* ActionFrame::makePagingButton(const QString& name, bool up)
{
    auto* button = new QToolButton(m_PagingGroup);
    button->setObjectName(name);
    button->setIcon(QIcon(pagingArrow(up)));
    m_PagingGroup->layout()->addWidget(button);
    return button;
}

// Owner and buttons

Node* ActionFrame::owner() const
{
    // The View must still map the stored id to this same pointer. A deleted owner, or one whose id
    // now names another node, reads as none.
    return m_Owner && m_View->nodeById(m_OwnerId) == m_Owner ? m_Owner : nullptr;
}

void ActionFrame::setOwner(Node* owner, const QString& title)
{
    // A repeated owner, a null owner or a plain node leaves the current buttons in place.
    if (owner == this->owner() || !owner || owner->isPlainNode())
        return;
    // This must run before m_Owner changes, since it walks the old owner's children.
    clearButtons();
    m_Owner = owner;
    m_OwnerId = owner->id();
    // The bar has no title, group or button box to update.
    if (!isDocked())
        return;
    setTitle(title);
    m_ButtonBox->setObjectName(owner->widgetName());
    owner->applyFontAndBackgroundTo(m_Group);
    // Deferred, so the container's size hint is read after this pass has added the owner's
    // buttons.
    m_MinSizeTimer.start(0);
}

void ActionFrame::setTitle(const QString& title)
{
    if (m_Group)
        m_Group->setTitle(title);
}

void ActionFrame::releaseOwner(Node* owner)
{
    // m_Owner is compared directly, so a stale owner can still release the frame.
    if (owner != m_Owner)
        return;
    if (isDocked()) {
        m_PagingGroup->hide();
        setTitle(QString());
    }
    // m_Buttons is kept; the list is emptied by the next clearButtons.
    m_Owner = nullptr;
}

void ActionFrame::clearButtons()
{
    if (Node* current = owner()) {
        for (Node* child : current->children()) {
            const int kind = child->kind();
            // Only children of the three action kinds give up their buttons; other children are
            // not touched.
            if (kind == NodeKind::DialogAction || kind == NodeKind::LocalAction || kind == NodeKind::MenuAction)
                static_cast<ActionNode*>(child)->removeButton();
        }
    }
    m_Buttons.clear();
    if (m_Container)
        m_Container->adjustSize();
    // A new owner starts on its first page.
    m_FirstShown = 0;
    m_ShownCount = 0;
}

QWidget* ActionFrame::buttonOf(const ActionNode* action) const
{
    return action && action->hasWidget() ? action->widget() : nullptr;
}

void ActionFrame::addButton(ActionNode* action)
{
    QWidget* button = buttonOf(action);
    // Actions without a widget and actions already listed are skipped.
    if (!button || m_Buttons.contains(action))
        return;
    m_Buttons.append(action);
    // UniqueConnection keeps a re-added action from being connected twice.
    connect(action, &QObject::destroyed, this, &ActionFrame::forgetAction, Qt::UniqueConnection);
    if (isDocked()) {
        m_ButtonBox->layout()->addWidget(button);
        // The next relayout shows it when it is on the page.
        button->hide();
        // Widens the column to the widest button; the size hint is still valid while the button is
        // hidden.
        raiseInnerWidth(button);
        m_ResizeTimer.start(0);
    } else {
        // The bar shows the button when it lays out its items next: showing each at once would lay out
        // the whole bar, measuring every button, once for every button added to it.
        static_cast<QToolBar*>(m_Container.data())->addWidget(button);
        // Every button on a bar counts as shown.
        m_ShownCount = int(m_Buttons.size());
    }
}

void ActionFrame::removeButton(ActionNode* action)
{
    // Only the list changes; the button widget is not touched here.
    m_Buttons.removeAll(action);
}

void ActionFrame::forgetAction(QObject* action)
{
    // Only addresses are compared. By the time destroyed fires, the object is being torn down, so
    // nothing of it is read.
    m_Buttons.removeIf([action](const ActionNode* listed) { return static_cast<const QObject*>(listed) == action; });
}

void ActionFrame::setButtonSpace(int pixels)
{
    // Only owners inside a window set spacing. The dock spaces its button column, and the bar
    // spaces its own layout.
    if (!owner() || !owner()->windowNode())
        return;
    QWidget* holder = isDocked() ? m_ButtonBox.data() : m_Container.data();
    if (holder && holder->layout())
        holder->layout()->setSpacing(pixels);
}

void ActionFrame::setMinimumButtonWidth(int pixels)
{
    if (isDocked() && owner() && owner()->windowNode())
        m_InnerWidget->setMinimumWidth(qMax(pixels, m_InnerWidget->minimumWidth()));
}

QWidget* ActionFrame::buttonParent() const
{
    // Buttons go into the button box of a dock, otherwise into the bar itself.
    return m_ButtonBox ? m_ButtonBox.data() : m_Container.data();
}

void ActionFrame::raiseInnerWidth(const QWidget* button)
{
    m_InnerWidget->setMinimumWidth(qMax(m_InnerWidget->minimumWidth(), button->sizeHint().width()));
}

Node* ActionFrame::currentAction() const
{
    return m_CurrentAction.data();
}

bool ActionFrame::isPagingShown() const
{
    return m_PagingGroup && !m_PagingGroup->isHidden();
}

// Margins of the dock, set by the form from its spacing

void ActionFrame::setTopMargin(int pixels)
{
    if (m_FrameGrid)
        m_FrameGrid->setRowMinimumHeight(0, qMax(pixels, m_FrameGrid->rowMinimumHeight(0)));
}

void ActionFrame::setBottomMargin(int pixels)
{
    if (m_FrameGrid)
        m_FrameGrid->setRowMinimumHeight(2, qMax(0, qMax(pixels - bottomMarginCut, m_FrameGrid->rowMinimumHeight(2))));
}

void ActionFrame::setLeftMargin(int pixels)
{
    if (m_FrameGrid)
        m_FrameGrid->setColumnMinimumWidth(0, qMax(pixels, m_FrameGrid->columnMinimumWidth(0)));
}

void ActionFrame::setRightMargin(int pixels)
{
    if (m_FrameGrid)
        m_FrameGrid->setColumnMinimumWidth(2, qMax(pixels, m_FrameGrid->columnMinimumWidth(2)));
}

// Paging

void ActionFrame::handleResize()
{
    // A hidden container is laid out when its Show event restarts the timer.
    if (!m_Container || !m_Container->isVisible())
        return;
    if (!isDocked()) {
        m_ShownCount = int(m_Buttons.size());
        return;
    }
    computePage();
    showPageButtons();
    // Focus goes back to the current button only for an active owner, and only while the View's
    // start menu does not hold focus.
    if (!owner() || !isActionActive(owner()))
        return;
    const auto* startMenu = nodeRole<StartMenuRole>(m_View->startMenu());
    if (!startMenu || !startMenu->hasFocus())
        focusCurrent();
}

void ActionFrame::computePage()
{
    const int count = int(m_Buttons.size());
    const int spacing = m_ButtonBox->layout()->spacing();
    const int available = m_DockArea ? m_DockArea->height() : 0;
    // Starts with the group height already taken. Buttons are then counted in from m_FirstShown
    // while they fit.
    int used = m_GroupHeight;
    // Pulls the first index back into the list; an empty list gives 0.
    m_FirstShown = qBound(0, m_FirstShown, qMax(0, count - 1));
    m_ShownCount = 0;
    int index = m_FirstShown;
    for (; index < count && used < available; ++index) {
        const int height = buttonOf(m_Buttons.at(index)) ? buttonOf(m_Buttons.at(index))->sizeHint().height() : 0;
        // Each button must leave at least one pixel free. For example, with 200 available, a group
        // of 40, spacing 6 and buttons of 30, used grows 40, 76, 112, 148, 184, and the fifth
        // button (184 + 30 >= 200) stops the walk at 4 shown.
        if (used + height >= available)
            break;
        used += height + spacing;
        ++m_ShownCount;
    }
    // Room left at the end of the list: earlier buttons fill it.
    while (index == count && m_FirstShown > 0) {
        const QWidget* before = buttonOf(m_Buttons.at(m_FirstShown - 1));
        const int height = before ? before->sizeHint().height() : 0;
        if (used + height >= available)
            break;
        --m_FirstShown;
        ++m_ShownCount;
        used += height + spacing;
    }
    // The arrows are hidden when everything fits or there are fewer than two buttons.
    if (m_ShownCount == count || count < 2) {
        m_PagingGroup->hide();
    } else {
        // Gives up one button when the arrows would not fit below the page. In the example, 200 -
        // 184 = 16 is less than 6 plus an arrow row of 22, so 3 buttons remain.
        if (m_ShownCount > 1
            && available - used < m_InnerWidget->layout()->spacing() + m_PagingGroup->sizeHint().height())
            --m_ShownCount;
        m_PagingGroup->show();
    }
    // With room for a single button, the dock's minimum height is raised to fit that button, the
    // group and any arrows, so it cannot shrink further.
    if (m_ShownCount == 1 && m_DockArea) {
        int needed = buttonOf(m_Buttons.at(m_FirstShown))->sizeHint().height() + m_GroupHeight;
        if (isPagingShown())
            needed += m_PagingGroup->sizeHint().height() + m_InnerWidget->layout()->spacing();
        m_DockArea->setMinimumHeight(needed);
    }
    // At least one button is always counted as shown, even if none fits.
    if (m_ShownCount == 0)
        m_ShownCount = 1;
}

void ActionFrame::showPageButtons()
{
    for (int index = 0; index < m_Buttons.size(); ++index)
        if (QWidget* button = buttonOf(m_Buttons.at(index)))
            button->setVisible(index >= m_FirstShown && index < m_FirstShown + m_ShownCount);
}

void ActionFrame::stopMinSizeTimer()
{
    m_MinSizeTimer.stop();
}

void ActionFrame::setMinSize()
{
    if (!m_DockArea || !m_Container)
        return;
    // The dock's minimum size only grows toward the container's hint.
    const QSize hint = m_Container->sizeHint();
    m_DockArea->setMinimumSize(qMax(m_DockArea->minimumWidth(), hint.width()),
                               qMax(m_DockArea->minimumHeight(), hint.height()));
}

void ActionFrame::showPage(ActionNode* action, bool force)
{
    if (isDocked()) {
        // Pages from the start, sliding the window forward one button at a time using the last
        // computed m_ShownCount. It stops once the target is visible, is first on the page, or the
        // list ends. For example, with 3 shown and a target at 5, the page moves to start at 3.
        m_FirstShown = 0;
        showPageButtons();
        const auto shows = [this](int index) {
            QWidget* button = buttonOf(m_Buttons.at(index));
            return button && !button->isHidden();
        };
        const int target = int(m_Buttons.indexOf(action));
        while (m_FirstShown + m_ShownCount < m_Buttons.size() && !(target >= 0 && shows(target))
               && action != m_Buttons.at(m_FirstShown)) {
            ++m_FirstShown;
            showPageButtons();
        }
    }
    // Without force, reaching the current action again moves the page but does not refocus it.
    if (!force && action == m_CurrentAction)
        return;
    m_CurrentAction = action;
    focusCurrent();
}

void ActionFrame::focusCurrent()
{
    ActionNode* current = m_CurrentAction;
    QWidget* button = buttonOf(current);
    if (!button)
        return;
    Node* focus = m_View->focusNode();
    const int kind = current->kind();
    // Only an active non-Dialog action takes button focus. If its button is off the page, showPage
    // pages to it and returns early, because the action is already current.
    if (kind != NodeKind::DialogAction && isActionActive(current)) {
        if (!button->isHidden())
            button->setFocus(Qt::OtherFocusReason);
        else
            showPage(current, false);
    } else if (kind == NodeKind::MenuAction) {
        // An inactive menu action sends focus back to the View's focus node.
        if (focus)
            focus->setFocus();
    } else if (kind == NodeKind::DialogAction && focus) {
        focus->setFocusInPlace();
    }
}

bool ActionFrame::isMenuOwner() const
{
    return owner() && owner()->kind() == NodeKind::Menu;
}

int ActionFrame::activeFrom(int index, int step) const
{
    const int count = int(m_Buttons.size());
    // Every action is looked at once at most: with none active, none is found.
    for (int steps = 1; steps <= count; ++steps) {
        // The double modulo keeps the index in range when stepping backwards. With 5 buttons,
        // index 0 and step -1 give 4. The start index itself is checked last, and an empty list
        // runs no step.
        const int candidate = ((index + step * steps) % count + count) % count;
        if (isActionActive(m_Buttons.at(candidate)))
            return candidate;
    }
    return -1;
}

void ActionFrame::goPrevious()
{
    // Menus step from the current action, dialogs from the page's first button. An unlisted
    // current action starts the search at 0.
    const int start = isMenuOwner() ? int(m_Buttons.indexOf(m_CurrentAction)) : m_FirstShown;
    const int found = activeFrom(qMax(start, 0), -1);
    if (found >= 0)
        showPage(m_Buttons.at(found), false);
}

void ActionFrame::goNext()
{
    // An unlisted current action gives -1 here, so the search begins at index 0.
    const int start = isMenuOwner() ? int(m_Buttons.indexOf(m_CurrentAction)) : m_FirstShown + m_ShownCount - 1;
    const int found = activeFrom(start, 1);
    if (found < 0)
        return;
    m_CurrentAction = m_Buttons.at(found);
    // Forced because m_CurrentAction is already the target, which would otherwise make showPage
    // return before focusing.
    showPage(m_Buttons.at(found), true);
}

bool ActionFrame::focusPrevious(ActionNode* action)
{
    const int index = int(m_Buttons.indexOf(action));
    if (index < 0)
        return true;
    // Leaving the top of the page turns to the previous one.
    if (index == m_FirstShown && m_ShownCount > 0) {
        goPrevious();
        return true;
    }
    if (const int found = activeFrom(index, -1); found >= 0) {
        m_CurrentAction = m_Buttons.at(found);
        focusCurrent();
    }
    return true;
}

bool ActionFrame::focusNext(ActionNode* action)
{
    const int index = int(m_Buttons.indexOf(action));
    if (index < 0)
        return true;
    // Leaving the bottom of the page turns to the next one.
    if (index == m_FirstShown + m_ShownCount - 1) {
        goNext();
        return true;
    }
    if (const int found = activeFrom(index, 1); found >= 0) {
        m_CurrentAction = m_Buttons.at(found);
        focusCurrent();
    }
    return true;
}

// Texts and look

void ActionFrame::enableText()
{
    m_TextHidden = !m_TextHidden;
    // The column width is rebuilt from the buttons below, so it can shrink when texts are hidden.
    if (isDocked())
        m_InnerWidget->setMinimumWidth(0);
    for (ActionNode* action : std::as_const(m_Buttons)) {
        QWidget* button = buttonOf(action);
        if (!button)
            continue;
        if (m_TextHidden) {
            // Only FButtons lose their text; other button types keep theirs.
            if (auto* shown = qobject_cast<FButton*>(button))
                shown->setFullText(QString());
        } else if (action->hasAttribute(attrs::text)) {
            action->applyAttribute(attrs::text);
        } else {
            // With no text attribute, the action's name is used as its text.
            action->attributeChanged(attrs::text, action->attribute(attrs::name));
        }
        if (isDocked())
            raiseInnerWidth(button);
    }
}

void ActionFrame::updateBackground()
{
    if (!m_Container)
        return;
    if (!isDocked()) {
        // The bar shows the window's own background: its picture shows through, lined up with the window's.
        QWidget* parent = m_Container->parentWidget();
        if (!parent)
            return;
        const bool picture = !backgroundPixmapOf(parent).isNull();
        if (auto* bar = qobject_cast<DockToolBar*>(m_Container))
            bar->setShowsWindowPicture(picture);
        if (picture) {
            m_Container->setAutoFillBackground(false);
            return;
        }
        QPalette palette = m_Container->palette();
        palette.setBrush(QPalette::Window, parent->palette().brush(QPalette::Window));
        m_Container->setPalette(palette);
        m_Container->setAutoFillBackground(true);
        return;
    }
    // The window's background shows through every part of the dock.
    const QList<QWidget*> parts = m_Container->findChildren<QWidget*>();
    for (QWidget* part : parts)
        part->setAutoFillBackground(false);
}

// Events

bool ActionFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        m_ResizeTimer.start(0);
        if (!isDocked() && event->type() == QEvent::Show)
            updateBackground();
        // Resize and Show pass on to the container.
        return false;
    case QEvent::ContextMenu:
        execContextMenu(static_cast<QWidget*>(watched), static_cast<QContextMenuEvent*>(event));
        // The context menu is taken over and never reaches the container.
        return true;
    default:
        return false;
    }
}

void ActionFrame::execContextMenu(QWidget* watched, QContextMenuEvent* event)
{
    // Opened without a loop of its own: the frame or its actions may go while it is up.
    auto* popup = new QMenu(watched);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    m_View->actionRegistry().buildActionPopup(popup);
    // A separator is added only when the registry put entries in the popup.
    if (!popup->isEmpty())
        popup->addSeparator();
    QAction* texts = popup->addAction(menuTexts::enableText);
    texts->setCheckable(true);
    texts->setChecked(!m_TextHidden);
    connect(texts, &QAction::triggered, this, &ActionFrame::enableText);
    // A keyboard request opens the menu just inside the widget's top-left corner, a mouse request
    // at the cursor.
    const QPoint at =
        event->reason() == QContextMenuEvent::Keyboard ? watched->mapToGlobal(QPoint(10, 10)) : QCursor::pos();
    popup->popup(at);
}

ActionFrame* ringMenuOf(const Node* node)
{
    if (!node)
        return nullptr;
    // A window stands for itself; any other node uses its window.
    const Node* window = node->kind() == NodeKind::Window ? node : node->windowNode();
    const auto* holder = nodeRole<const ActionPanelHolder>(window);
    // Null when the window has no holder or its ring menu is not an ActionFrame.
    return holder ? dynamic_cast<ActionFrame*>(holder->ringMenu()) : nullptr;
}
