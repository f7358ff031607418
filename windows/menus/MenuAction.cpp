/*
 * One choice of a Menu, shown in the form its owner's style asks for. A pop-up gets an entry in
 * the owner's QMenu. A dialog or a ring menu gets an FButton, placed in the dialog's button row or
 * in the window's ring-menu frame. Message-box choices show nothing of their own, since
 * Menu::winMessage reads their names. createButton builds the button, files the action with the
 * owner's mnemonics and filters the button's events. Focus-in updates the status bar and the
 * frame's current action, and key presses go to handleKey. The owner is the parent only while it
 * is a Menu; without one, most steps do nothing.
 */
#include "windows/menus/MenuAction.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QTimer>

#include "core/images/IconLooks.h"
#include "core/images/ImageLoader.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"
#include "windows/actions/ActionFrame.h"
#include "windows/actions/FButton.h"
#include "windows/menus/Menu.h"

MenuAction::MenuAction(Node* parent, const AttributeMap& attributes, View* view)
    : ActionNode(parent, attributes, view)
    , m_Enabled(attribute(attrs::active) == values::one)
{}

MenuAction::~MenuAction()
{
    // The pop-up entry is deleted here. While the tree is being emptied, the owner and frame are
    // left alone.
    delete m_Item;
    if (view()->isTreeEmpty())
        return;
    if (Menu* owner = menu())
        owner->forgetAction(this);
    if (ActionFrame* ring = frame())
        ring->removeButton(this);
}

int MenuAction::kind() const
{
    return NodeKind::MenuAction;
}

Menu* MenuAction::menu() const
{
    Node* owner = parent();
    return owner && owner->kind() == NodeKind::Menu ? static_cast<Menu*>(owner) : nullptr;
}

QString MenuAction::menuStyle() const
{
    const Menu* owner = menu();
    return owner ? owner->style() : QString();
}

bool MenuAction::isRing() const
{
    const Menu* owner = menu();
    return owner && owner->isRingMenu();
}

ActionFrame* MenuAction::frame() const
{
    return ringMenuOf(this);
}

FButton* MenuAction::shownButton() const
{
    return qobject_cast<FButton*>(button());
}

QWidget* MenuAction::frameButton() const
{
    // Only ring-menu buttons count as frame buttons; dialog buttons give null.
    return isRing() ? button() : nullptr;
}

QAbstractButton* MenuAction::actionButton() const
{
    return shownButton();
}

// Adds the "&" that menuMnemonic would assume: "Save" becomes "&Save", while "Sa&ve" and an empty
// text stay as they are.
QString MenuAction::mnemonicText(const QString& text)
{
    return text.isEmpty() || text.contains(QLatin1Char('&')) ? text : QLatin1Char('&') + text;
}

// Widgets

void MenuAction::createWidget()
{
    Menu* owner = menu();
    const QString style = menuStyle();
    // An entry is made only when the owner's pop-up exists and the action is not hidden. Its data
    // carries the node id, and choosing it calls clicked().
    if (style == values::popup && owner && owner->popup() && attribute(attrs::hidden) != values::one) {
        const QString text = hasAttribute(attrs::text) ? attribute(attrs::text) : attribute(attrs::name);
        // No key of its own: only the registry handles keys.
        m_Item = owner->popup()->addAction(text);
        // An entry counts among what the command builds; it goes with the node.
        view()->fileBuilt(this);
        m_Item->setData(id());
        connect(m_Item, &QAction::triggered, this, &MenuAction::clicked);
        if (const QPixmap picture = ImageLoader::localPicture(attribute(attrs::image)); !picture.isNull())
            m_Item->setIcon(QIcon(picture));
    } else if (style == values::dialog) {
        // Dialog actions are marked for the default view before the base builds them.
        setAttribute(attrs::defaultView, values::yes, true);
    }
    ActionNode::createWidget();
}

// Builds once, and only for a visible action of a dialog, or of a ring menu whose frame exists. A
// ring frame may hide button texts. The window's size keyword applies to ring buttons only. Ring
// buttons join the frame and take no focus. Dialog buttons go into the row's layout at a fixed
// size and are shown at once. Neither kind is a default button, and the mnemonic is filed last.
void MenuAction::createButton()
{
    Menu* owner = menu();
    if (button() || !owner || attribute(attrs::hidden) == values::one)
        return;
    const bool dialog = owner->style() == values::dialog;
    ActionFrame* ring = owner->isRingMenu() ? frame() : nullptr;
    if (!dialog && !ring)
        return;
    QString text;
    if (dialog || !ring->isTextHidden())
        text = mnemonicText(hasAttribute(attrs::text) ? attribute(attrs::text) : attribute(attrs::name));
    const Node* window = windowNode();
    const QString sizeWord = dialog || !window ? QString() : window->styleAttribute(styleAttrs::ringMenuButtonSize);
    QWidget* parentWidget = dialog ? owner->widget() : ring->buttonParent();
    auto* created = new FButton(sizeWord, this, text, parentWidget, widgetName(), view());
    adoptButton(created);
    connect(created, &QPushButton::clicked, this, &MenuAction::clicked);
    applyAttribute(attrs::comment);
    applyAttribute(attrs::image);
    applyLook();
    if (ring) {
        ring->addButton(this);
        created->setFocusPolicy(Qt::NoFocus);
    } else {
        if (parentWidget && parentWidget->layout())
            parentWidget->layout()->addWidget(created);
        created->setMinimumHeight(created->sizeHint().height());
        created->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        created->show();
    }
    created->setDefault(false);
    created->setAutoDefault(false);
    created->installEventFilter(this);
    owner->placeChild(this);
}

void MenuAction::removeButton()
{
    // The local action view is removed even when there is no button.
    if (ViewServices* services = view()->services())
        services->removeLocalActionView(this);
    if (!button())
        return;
    if (ActionFrame* ring = frame())
        ring->removeButton(this);
    dropButton();
}

void MenuAction::attributeChanged(const QString& name, const QString& value)
{
    FButton* shown = shownButton();
    if (name == attrs::text) {
        if (shown) {
            shown->setFullText(mnemonicText(value));
            shown->refreshToolTip(attribute(attrs::comment));
        }
    } else if (name == attrs::comment) {
        if (shown)
            shown->refreshToolTip(value);
    } else if (name == attrs::hidden) {
        // Hiding removes the button. Unhiding, like a change of the default view, clears the
        // frame's buttons.
        if (value == values::one)
            removeButton();
        else if (ActionFrame* ring = frame())
            ring->clearButtons();
    } else if (name == attrs::defaultView) {
        if (ActionFrame* ring = frame())
            ring->clearButtons();
    } else if (name == attrs::active) {
        m_Enabled = value == values::one;
        if (!shown)
            return;
        // A focused button that is disabled at once would leave the focus nowhere. Its window
        // takes the focus first, and the disabling waits a turn.
        if (!m_Enabled && shown->isEnabled() && shown->hasFocus()) {
            // A disabled button cannot keep the focus: its window takes it first.
            shown->clearFocus();
            shown->window()->setFocus();
            QTimer::singleShot(0, this, &MenuAction::realSetEnabled);
        } else {
            realSetEnabled();
        }
    } else if (name == attrs::image) {
        if (shown) {
            // An ellipsis picture stands in until the loaded image arrives through setIconSet.
            shown->setIconSet(QIcon(ellipsisPixmap()));
            view()->loadImage(this, value);
        }
    } else {
        ActionNode::attributeChanged(name, value);
    }
}

void MenuAction::realSetEnabled()
{
    if (QWidget* shown = button())
        shown->setEnabled(m_Enabled);
}

void MenuAction::setIconSet(const QIcon& icons, const QPixmap&, const QString& name)
{
    FButton* shown = shownButton();
    // Pop-up entries keep the picture set when they were built and ignore loaded icons.
    if (!shown || menuStyle() == values::popup)
        return;
    shown->setIconSet(icons);
    shown->setImageName(name);
}

// Gives the comment of the frame's current action, which need not be this one. Dialog actions and
// actions without a frame give an empty string.
QString MenuAction::comment() const
{
    const ActionFrame* ring = frame();
    const Node* current = ring ? ring->currentAction() : nullptr;
    if (!current || menuStyle() == values::dialog)
        return QString();
    return current->attribute(attrs::comment);
}

// Choosing

void MenuAction::clicked()
{
    // The frame's current action is set before the base runs the action.
    if (ActionFrame* ring = frame())
        ring->setCurrentAction(this);
    ActionNode::clicked();
}

void MenuAction::perform(const QString& name)
{
    Menu* owner = menu();
    // Marks the choice before anything else, so the pop-up's hiding sends no "close".
    if (owner && owner->style() == values::popup)
        owner->setChoiceMade();
    if (button())
        view()->setFocusInNode(this);
    // For help, the root's focus is queued to the current action of the current window's frame.
    if (name == values::help) {
        const ActionFrame* ring = ringMenuOf(view()->currentWindow());
        const Node* current = ring ? ring->currentAction() : nullptr;
        if (current && view()->rootNode())
            view()->eventQueue().queueAttributeChange(view()->rootNode(), attrs::focus, current->idRef(), false);
    }
    ActionNode::perform(name);
}

// Focus

void MenuAction::setFocus()
{
    if (ViewServices* services = view()->services())
        services->updateEditActions(this, false);
    realSetFocus();
}

void MenuAction::setFocusInPlace()
{
    if (isRing()) {
        if (ActionFrame* ring = frame())
            ring->focusCurrent();
        return;
    }
    QWidget* shown = button();
    if (menuStyle() == values::dialog && shown) {
        shown->window()->raise();
        shown->window()->activateWindow();
        shown->setFocus(Qt::OtherFocusReason);
    } else if (Menu* owner = menu(); owner && owner->widget()) {
        owner->widget()->activateWindow();
        owner->widget()->raise();
    }
}

// Runs only for the current window and refuses re-entry while a focus change is in progress. A
// dialog activates its window and then focuses the button. A ring menu goes through ringSetFocus.
// Otherwise the window of this action's window node takes the focus.
void MenuAction::realSetFocus()
{
    if (m_Focusing || windowNode() != view()->currentWindow())
        return;
    m_Focusing = true;
    QWidget* shown = button();
    if (menuStyle() == values::dialog) {
        if (Menu* owner = menu(); owner && owner->menuWindow())
            owner->menuWindow()->activateWindow();
        if (shown)
            shown->setFocus(Qt::OtherFocusReason);
    } else if (ActionFrame* ring = frame()) {
        ringSetFocus(ring);
    } else if (const Node* window = windowNode(); window && window->hasWidget()) {
        window->widget()->window()->setFocus();
    }
    m_Focusing = false;
}

// The current action is cleared first. A visible button becomes current and takes the focus. A
// hidden button shows its page. Without a button, the first sibling with a visible widget is
// shown, then the first menu action with any widget, and otherwise the window node gets the focus.
// The frame then focuses whatever is current.
void MenuAction::ringSetFocus(ActionFrame* ring)
{
    QWidget* shown = button();
    ring->setCurrentAction(nullptr);
    if (shown && !shown->isHidden()) {
        ring->setCurrentAction(this);
        shown->window()->raise();
        shown->setFocus(Qt::OtherFocusReason);
        shown->window()->activateWindow();
    } else if (shown) {
        ring->showPage(this, false);
    } else {
        ActionNode* target = nullptr;
        const QList<Node*> siblings = menu() ? menu()->children() : QList<Node*>();
        for (Node* sibling : siblings)
            if (!target && sibling->hasWidget() && !sibling->widget()->isHidden())
                target = static_cast<ActionNode*>(sibling);
        for (Node* sibling : siblings)
            if (!target && sibling->kind() == NodeKind::MenuAction && sibling->hasWidget())
                target = static_cast<ActionNode*>(sibling);
        if (target)
            ring->showPage(target, false);
        else if (Node* window = windowNode())
            window->setFocus();
    }
    ring->focusCurrent();
}

// Keys of the button

bool MenuAction::eventFilter(QObject* watched, QEvent* event)
{
    // Only this action's own button is handled; focus-in events are never consumed.
    if (watched != button())
        return false;
    if (event->type() == QEvent::FocusIn) {
        if (StatusBarRole* bar = view()->statusBar())
            bar->setComment(comment());
        if (ActionFrame* ring = frame())
            ring->setCurrentAction(this);
        return false;
    }
    return event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event));
}

// The application's keys come first. When one of them names an accelerator action with a widget,
// the frame turns to that action's page. Arrows move the focus. Tab moves it only with Shift or no
// modifier, and any other combination is left unused. A lone Alt is swallowed. Enter and Space
// choose only in an enabled pop-up action. Escape closes the pop-up but is still passed on. Every
// other key is tried as a mnemonic and always counts as used, even with empty text.
bool MenuAction::handleKey(QKeyEvent* event)
{
    Menu* owner = menu();
    if (view()->eventQueue().handleKeyPress(event)) {
        ActionNode* found = view()->actionRegistry().findByAccelerator(keyName(event->key(), event->modifiers()));
        if (ActionFrame* ring = frame(); ring && found && found->hasWidget())
            ring->showPage(found, false);
        return true;
    }
    if (!owner)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        return owner->focusPreviousAction(this);
    case Qt::Key_Right:
    case Qt::Key_Down:
        return owner->focusNextAction(this);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (modifiers == Qt::ShiftModifier)
            return owner->focusPreviousAction(this);
        if (modifiers == Qt::NoModifier)
            return owner->focusNextAction(this);
        return false;
    case Qt::Key_Alt:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (owner->style() == values::popup && m_Enabled) {
            clicked();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (modifiers == Qt::NoModifier && owner->style() == values::popup && owner->popup())
            owner->popup()->close();
        return false;
    default:
        owner->handleMnemonic(event->text());
        return true;
    }
}
