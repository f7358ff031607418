/*
 * Builds window menu bars from node trees: a TopMenu node puts each group child on a window's
 * existing QMenuBar, each group makes one QMenu per window, and commands and separators add one
 * action per window to that popup. Group and command entries store their node's id, so the bar's
 * triggered and hovered signals lead back to the node, either to run its action or to show its
 * comment in the status bar. MenuMnemonics hands out one mnemonic letter per label among siblings
 * and takes it back when a label changes or its node goes.
 */
#include "windows/menus/TopMenu.h"

#include <QMenu>
#include <QMenuBar>

#include "core/images/IconLooks.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/KeyNames.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/main/FMainWindow.h"

namespace {
const QString ampersand = QStringLiteral("&");

// A menu bar or a menu gets the popup as a submenu; any other widget gets nothing, and the result
// is null.
QAction* addEntry(QWidget* menu, QMenu* popup)
{
    if (auto* bar = qobject_cast<QMenuBar*>(menu))
        return bar->addMenu(popup);
    if (auto* parentMenu = qobject_cast<QMenu*>(menu))
        return parentMenu->addMenu(popup);
    return nullptr;
}

void setVisibleByHidden(QAction* entry, const QString& hidden)
{
    // Visible exactly when "hidden" is "0".
    if (entry)
        entry->setVisible(hidden == values::zero);
}
} // namespace

// MenuMnemonics

QString MenuMnemonics::assign(const QString& text)
{
    // An empty text is returned as it is and takes no letter.
    if (text.isEmpty())
        return text;
    // A text that already has an & keeps it and reserves the character after it, so "&Open"
    // reserves O; an & at the very end reserves nothing.
    if (const qsizetype mark = text.indexOf(ampersand); mark >= 0) {
        if (mark + 1 < text.size())
            m_Taken.insert(text.mid(mark + 1, 1));
        return text;
    }
    // Otherwise the first character that is not a space and not taken, compared in upper case,
    // gets an & before it: with F taken, "File" becomes "F&ile", and if every character is taken
    // the text comes back unchanged.
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QString letter = text.mid(index, 1).toUpper();
        if (letter == QLatin1String(" ") || m_Taken.contains(letter))
            continue;
        m_Taken.insert(letter);
        return QString(text).insert(index, ampersand);
    }
    return text;
}

void MenuMnemonics::release(const QString& label)
{
    // Only the character right after the first & is given back.
    const qsizetype mark = label.indexOf(ampersand);
    if (mark >= 0 && mark + 1 < label.size())
        m_Taken.remove(label.mid(mark + 1, 1));
}

TopMenuEntry::~TopMenuEntry() = default;

// TopMenu

TopMenu::TopMenu(Node* parent, const AttributeMap& attributes, View* view)
    : QObject(nullptr)
    , Node(parent, attributes, view)
{
    if (isGlobal())
        view->addTopMenu(this);
}

TopMenu::~TopMenu()
{
    if (isGlobal())
        view()->removeTopMenu(this);
    // The keys are copied because removeFrom erases entries from m_MenuBars.
    const QList<Node*> windows = m_MenuBars.keys();
    for (Node* window : windows)
        removeFrom(window);
}

bool TopMenu::isGlobal() const
{
    return parent() && parent()->kind() == NodeKind::UserInterface;
}

int TopMenu::kind() const
{
    return NodeKind::TopMenu;
}

void TopMenu::createWidget()
{
    if (Node* window = windowNode())
        createIn(window);
    markNoWidget();
}

void TopMenu::createIn(Node* window)
{
    // Past a bound nothing more of the tree is built.
    auto* mainWindow = window ? qobject_cast<FMainWindow*>(window->widget()) : nullptr;
    // A window that is already in m_MenuBars is skipped, so each window is built once.
    if (!mainWindow || m_MenuBars.contains(window) || view()->isTreeRefused())
        return;
    // The window's own menu bar is used and stays with the window; later, only the entries this
    // tree adds are removed from it.
    QMenuBar* bar = mainWindow->menuBar();
    m_MenuBars.insert(window, bar);
    for (Node* child : children())
        if (child->kind() == NodeKind::TopMenuGroup)
            static_cast<TopMenuGroupNode*>(child)->addTo(window, bar);
    // QMenuBar::triggered also reports actions chosen inside its menus, so one connection covers
    // the whole tree.
    connect(bar, &QMenuBar::triggered, this, &TopMenu::clicked);
    connect(bar, &QMenuBar::hovered, this, &TopMenu::highlighted);
}

void TopMenu::removeFrom(Node* window)
{
    const auto found = m_MenuBars.constFind(window);
    if (found == m_MenuBars.constEnd())
        return;
    for (Node* child : children())
        if (child->kind() == NodeKind::TopMenuGroup)
            static_cast<TopMenuGroupNode*>(child)->removeFrom(window);
    // Only this node's connections to the bar are cut; the bar itself belongs to the window.
    if (QWidget* bar = found.value())
        bar->disconnect(this);
    m_MenuBars.remove(window);
}

void TopMenu::placeChild(Node* child)
{
    // Only groups show in a menu bar.
    if (child->kind() != NodeKind::TopMenuGroup)
        return;
    for (auto it = m_MenuBars.constBegin(); it != m_MenuBars.constEnd(); ++it)
        if (it.value())
            static_cast<TopMenuGroupNode*>(child)->addTo(it.key(), it.value());
}

void TopMenu::watchMenu(QMenu* menu)
{
    // Each group popup reports here when it closes and when an entry is hovered, so the status bar
    // follows the highlighted entry and goes back to the focused node's comment on close.
    connect(menu, &QMenu::aboutToHide, this, &TopMenu::aboutToHide);
    connect(menu, &QMenu::hovered, this, &TopMenu::highlighted);
}

void TopMenu::clicked(QAction* item)
{
    // Entries carry their node's id: a chosen entry leads back to its node.
    Node* node = item ? view()->nodeById(item->data().toInt()) : nullptr;
    // A group's entry only opens its popup, so only command nodes trigger an action.
    if (node && node->kind() == NodeKind::TopMenuCommand)
        view()->actionRegistry().triggerAction(node->attribute(attrs::internalActionName), node);
}

void TopMenu::highlighted(QAction* item)
{
    StatusBarRole* bar = view()->statusBar();
    if (!bar)
        return;
    // An action without data, such as a separator, clears the comment.
    const Node* node = item && item->data().isValid() ? view()->nodeById(item->data().toInt()) : nullptr;
    bar->setComment(node ? node->comment() : QString());
}

void TopMenu::aboutToHide()
{
    StatusBarRole* bar = view()->statusBar();
    if (!bar)
        return;
    const Node* focus = view()->focusNode();
    bar->setComment(focus ? focus->attribute(attrs::comment) : QString());
}

// TopMenuItemNode

TopMenuItemNode::TopMenuItemNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

TopMenuItemNode::~TopMenuItemNode()
{
    // With no parent or a plain one, the entries are left alone; otherwise each window's entry is
    // deleted and its letter is given back to the parent.
    if (!parent() || parent()->isPlainNode())
        return;
    for (const QPointer<QAction>& entry : std::as_const(m_Entries))
        delete entry.data();
    if (MenuMnemonics* owner = ownerMnemonics())
        owner->release(attribute(attrs::internalText));
}

void TopMenuItemNode::createWidget()
{
    markNoWidget();
}

MenuMnemonics* TopMenuItemNode::ownerMnemonics() const
{
    // Letters are unique among the children of one TopMenu or one group; any other parent gives no
    // mnemonics.
    Node* owner = parent();
    if (!owner)
        return nullptr;
    if (owner->kind() == NodeKind::TopMenu)
        return &static_cast<TopMenu*>(owner)->mnemonics();
    if (owner->kind() == NodeKind::TopMenuGroup)
        return &static_cast<TopMenuGroupNode*>(owner)->mnemonics();
    return nullptr;
}

TopMenu* TopMenuItemNode::topMenu() const
{
    // Walks up from the parent, so a nested group still finds its TopMenu; returns null if there
    // is none.
    for (Node* node = parent(); node; node = node->parent())
        if (node->kind() == NodeKind::TopMenu)
            return static_cast<TopMenu*>(node);
    return nullptr;
}

bool TopMenuItemNode::fileEntry(Node* window, QAction* entry)
{
    // The letter is taken once, by the first window that shows the entry.
    if (!hasAttribute(attrs::internalText)) {
        MenuMnemonics* owner = ownerMnemonics();
        const QString text = attribute(attrs::text);
        setAttribute(attrs::internalText, owner ? owner->assign(text) : text, true);
    }
    // The id is how TopMenu::clicked and highlighted find this node again.
    entry->setData(id());
    entry->setText(labelOf(attribute(attrs::internalText)));
    m_Entries.insert(window, entry);
    // One entry in every window that shows it.
    return view()->fileBuilt(this);
}

void TopMenuItemNode::relabel(const QString& text)
{
    // The old letter is released first, so the item can take it again: "&File" relabelled as
    // "Files" becomes "&Files".
    MenuMnemonics* owner = ownerMnemonics();
    if (owner)
        owner->release(attribute(attrs::internalText));
    setAttribute(attrs::internalText, owner ? owner->assign(text) : text, true);
    for (const QPointer<QAction>& entry : std::as_const(m_Entries))
        if (entry)
            entry->setText(labelOf(attribute(attrs::internalText)));
}

void TopMenuItemNode::setEntriesVisible(bool visible)
{
    for (const QPointer<QAction>& entry : std::as_const(m_Entries))
        if (entry)
            entry->setVisible(visible);
}

void TopMenuItemNode::setImage(const QPixmap& pixmap, const QString&, bool)
{
    m_Pixmap = pixmap;
    QIcon icons;
    icons.addPixmap(pixmap, QIcon::Normal);
    // Disabled entries show a separate disabled form of the same picture.
    icons.addPixmap(disabledPixmap(pixmap), QIcon::Disabled);
    for (const QPointer<QAction>& entry : std::as_const(m_Entries))
        if (entry)
            entry->setIcon(icons);
}

void TopMenuItemNode::removeFrom(Node* window)
{
    if (!m_Entries.contains(window))
        return;
    // Deleting the entry takes it out of its menu; releaseBuilt pairs with the fileBuilt call in
    // fileEntry.
    delete m_Entries.take(window).data();
    view()->releaseBuilt(this);
}

// TopMenuGroupNode

TopMenuGroupNode::TopMenuGroupNode(Node* parent, const AttributeMap& attributes, View* view)
    : TopMenuItemNode(parent, attributes, view)
{
    if (parent)
        parent->placeChild(this);
}

TopMenuGroupNode::~TopMenuGroupNode()
{
    if (!parent() || parent()->isPlainNode())
        return;
    // Deleting a popup also deletes the entry that the menu bar made for it.
    for (const QPointer<QMenu>& popup : std::as_const(m_Popups))
        delete popup.data();
}

int TopMenuGroupNode::kind() const
{
    return NodeKind::TopMenuGroup;
}

void TopMenuGroupNode::addTo(Node* window, QWidget* menu)
{
    TopMenu* owner = topMenu();
    // Nothing is built without an enclosing TopMenu, because that TopMenu must watch the popup.
    if (m_Popups.contains(window) || !owner || view()->isTreeRefused())
        return;
    auto* popup = new QMenu(menu);
    popup->setObjectName(widgetName());
    m_Popups.insert(window, popup);
    owner->watchMenu(popup);
    QAction* entry = addEntry(menu, popup);
    // If no entry could be added, or fileEntry refuses, the popup stays empty: no children are
    // added and no attributes are applied.
    if (!entry || !fileEntry(window, entry))
        return;
    for (Node* child : children())
        if (auto* shown = dynamic_cast<TopMenuEntry*>(child))
            shown->addTo(window, popup);
    applyAttribute(attrs::image);
    applyAttribute(attrs::comment);
    applyAttribute(attrs::hidden);
}

void TopMenuGroupNode::removeFrom(Node* window)
{
    if (!m_Popups.contains(window))
        return;
    // Children go first, while the popup they live in still exists.
    for (Node* child : children())
        if (auto* shown = dynamic_cast<TopMenuEntry*>(child))
            shown->removeFrom(window);
    // The entry is only dropped from the map here; releaseBuilt runs only if there was an entry.
    if (m_Entries.remove(window))
        view()->releaseBuilt(this);
    // The entry goes with its pop-up.
    delete m_Popups.take(window).data();
}

void TopMenuGroupNode::placeChild(Node* child)
{
    auto* shown = dynamic_cast<TopMenuEntry*>(child);
    if (!shown)
        return;
    for (auto it = m_Popups.constBegin(); it != m_Popups.constEnd(); ++it)
        if (it.value())
            shown->addTo(it.key(), it.value());
}

void TopMenuGroupNode::attributeChanged(const QString& name, const QString& value)
{
    // Only image, text and hidden apply to a group, and the group shows only while hidden is
    // exactly values::zero.
    if (name == attrs::image)
        view()->loadImage(this, value, true, true, false, false);
    else if (name == attrs::text)
        relabel(value);
    else if (name == attrs::hidden)
        setEntriesVisible(value == values::zero);
}

// TopMenuCommandNode

TopMenuCommandNode::TopMenuCommandNode(Node* parent, const AttributeMap& attributes, View* view)
    : TopMenuItemNode(parent, attributes, view)
{
    // The action name starts as the node's name; TopMenu::clicked triggers the registry by that
    // name.
    setAttribute(attrs::internalActionName, attribute(attrs::name), true);
    if (parent)
        parent->placeChild(this);
}

TopMenuCommandNode::~TopMenuCommandNode()
{
    view()->actionRegistry().removeActionUser(this);
}

int TopMenuCommandNode::kind() const
{
    return NodeKind::TopMenuCommand;
}

void TopMenuCommandNode::createWidget()
{
    view()->actionRegistry().addActionUser(this);
    markNoWidget();
}

QString TopMenuCommandNode::labelOf(const QString& text) const
{
    // With no accelerator set, the label is the text alone; otherwise a tab separates the text
    // from the accelerator's native key text, which menus show aligned to the right.
    if (m_AcceleratorName.isNull())
        return text;
    return text + QLatin1Char('\t') + acceleratorDisplayText(m_AcceleratorName).toString(QKeySequence::NativeText);
}

void TopMenuCommandNode::addTo(Node* window, QWidget* menu)
{
    auto* popup = qobject_cast<QMenu*>(menu);
    // Commands go only into popups, and a repeat call for the same window does nothing.
    if (!popup || m_Entries.contains(window) || view()->isTreeRefused())
        return;
    // The group watches its pop-up once, for all its entries.
    if (!fileEntry(window, popup->addAction(QString())))
        return;
    // A command with no accelerator of its own borrows the one from the view's default for its
    // name, if that default has one.
    if (!hasAttribute(attrs::acceleratorName))
        if (const Node* known = view()->findActionDefault(nullptr, attribute(attrs::name)))
            if (known->hasAttribute(attrs::acceleratorName))
                setAttribute(attrs::acceleratorName, known->attribute(attrs::acceleratorName), true);
    // The attributes are applied after the accelerator is settled, so the label and the state
    // match.
    for (const QString& name : {attrs::comment, attrs::checked, attrs::hidden, attrs::image, attrs::acceleratorName})
        applyAttribute(name);
}

void TopMenuCommandNode::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::image) {
        view()->loadImage(this, value, true, true, false, false);
    } else if (name == attrs::acceleratorName) {
        // The name is kept in upper case and the label is rebuilt from the text, so the
        // accelerator shows at once.
        m_AcceleratorName = value.toUpper();
        relabel(attribute(attrs::text));
    } else if (name == attrs::text) {
        relabel(value);
    } else if (name == attrs::comment) {
        m_Comment = value;
    } else if (name == attrs::hidden) {
        setEntriesVisible(value == values::zero);
    } else if (name == attrs::active || name == attrs::internalActive) {
        for (const QPointer<QAction>& entry : std::as_const(m_Entries))
            if (entry)
                entry->setEnabled(value == values::one && !isHidden());
    } else if (name == attrs::checked) {
        for (const QPointer<QAction>& entry : std::as_const(m_Entries)) {
            if (!entry)
                continue;
            // The first checked value makes the entry checkable, and it stays checkable after
            // that.
            entry->setCheckable(true);
            entry->setChecked(value == values::one);
        }
    }
}

// TopMenuSeparatorNode

TopMenuSeparatorNode::TopMenuSeparatorNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    if (parent)
        parent->placeChild(this);
}

TopMenuSeparatorNode::~TopMenuSeparatorNode()
{
    if (!parent() || parent()->isPlainNode())
        return;
    for (const QPointer<QAction>& entry : std::as_const(m_Entries))
        delete entry.data();
}

int TopMenuSeparatorNode::kind() const
{
    return NodeKind::TopMenuSeparator;
}

void TopMenuSeparatorNode::createWidget()
{
    markNoWidget();
}

void TopMenuSeparatorNode::addTo(Node* window, QWidget* menu)
{
    auto* popup = qobject_cast<QMenu*>(menu);
    if (!popup || m_Entries.contains(window) || view()->isTreeRefused())
        return;
    // The separator action is kept per window; hidden is applied only if fileBuilt accepts the
    // node.
    m_Entries.insert(window, popup->addSeparator());
    if (view()->fileBuilt(this))
        applyAttribute(attrs::hidden);
}

void TopMenuSeparatorNode::removeFrom(Node* window)
{
    // releaseBuilt runs only if this window had a separator.
    if (m_Entries.remove(window))
        view()->releaseBuilt(this);
}

void TopMenuSeparatorNode::attributeChanged(const QString& name, const QString& value)
{
    if (name != attrs::hidden)
        return;
    for (const QPointer<QAction>& entry : std::as_const(m_Entries))
        setVisibleByHidden(entry, value);
}
