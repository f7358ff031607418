/*
 * Builds no widgets of its own: every group, command and separator copies itself into each tree
 * and menu bar where its parent shows, filing the copies per window in m_TreeItems, m_MenuEntries
 * and, for groups, m_Popups. A group adds itself first and then its entries below its new item or
 * pop-up; forgetting and removing go children first. Each tree item or menu entry is counted with
 * fileBuilt, which can stop building, and uncounted with releaseBuilt when it goes. Labels of
 * groups and commands get a mnemonic from their parent's StartMenuMnemonics when they are
 * constructed, and each text change gives the letter back and takes a new one.
 */
#include "windows/menus/StartMenuItems.h"

#include <QMenu>
#include <QMenuBar>
#include <QTreeWidgetItem>

#include "core/images/IconLooks.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/menus/StartMenu.h"

namespace {
const QChar ampersand = QLatin1Char('&');

bool isShown(const QString& value)
{
    // Visible, or enabled, exactly when the value is "0".
    return value == values::zero;
}
} // namespace

// StartMenuMnemonics

QString StartMenuMnemonics::label(const QString& text, QChar* taken)
{
    *taken = QChar();
    // An empty text, or one already marked with "&", is returned as it is and takes no letter.
    if (text.isEmpty() || text.contains(ampersand))
        return text;
    // Any character counts, spaces included, and the last one is never tried. Example: with F
    // taken, "File" gives "F&ile" and takes I.
    for (qsizetype index = 0; index + 1 < text.size(); ++index) {
        const QChar letter = text.at(index).toUpper();
        if (m_Taken.contains(letter))
            continue;
        m_Taken.insert(letter);
        *taken = letter;
        return QString(text).insert(index, ampersand);
    }
    // Example: "Go" with G taken gives "G&o" and takes nothing; a single character "X" gives "&X".
    return QString(text).insert(text.size() - 1, ampersand);
}

void StartMenuMnemonics::release(QChar letter)
{
    // Releasing a letter that was never taken changes nothing.
    m_Taken.remove(letter);
}

StartMenuBranch::~StartMenuBranch() = default;

// StartMenuEntryNode

StartMenuEntryNode::StartMenuEntryNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

StartMenuEntryNode::~StartMenuEntryNode()
{
    if (isParentGone())
        return;
    // Only reached while the parent lives; the menu entries this node added are deleted with it.
    for (const QPointer<QAction>& entry : std::as_const(m_MenuEntries))
        delete entry.data();
}

bool StartMenuEntryNode::isParentGone() const
{
    // A parent being destroyed is a plain node by now: it takes its views with it.
    return !parent() || parent()->isPlainNode();
}

void StartMenuEntryNode::createWidget()
{
    // An entry created after its parent already shows appears at once in those trees and menus.
    markNoWidget();
    mirror();
}

StartMenuBranch* StartMenuEntryNode::branch() const
{
    // Commands and separators show in groups only.
    Node* owner = parent();
    return owner && owner->kind() == NodeKind::StartMenuGroup ? static_cast<StartMenuGroupNode*>(owner) : nullptr;
}

StartMenu* StartMenuEntryNode::startMenu() const
{
    // The nearest StartMenu among the ancestors, however deep the groups are nested.
    for (Node* node = parent(); node; node = node->parent())
        if (node->kind() == NodeKind::StartMenu)
            return static_cast<StartMenu*>(node);
    return nullptr;
}

void StartMenuEntryNode::mirror()
{
    StartMenuBranch* under = branch();
    StartMenu* menu = startMenu();
    if (!under || !menu)
        return;
    // The pop tree comes in through the null window of treeWindows.
    for (const Node* window : menu->treeWindows())
        if (QTreeWidgetItem* item = under->branchItem(window))
            addToTree(window, item);
    for (const Node* window : menu->menuWindows())
        if (QWidget* parentMenu = under->branchMenu(window))
            addToMenu(window, parentMenu);
}

bool StartMenuEntryNode::keepMenuEntry(const Node* window, QAction* entry)
{
    // Filed before counting, so even an entry that stops the building is still found and deleted
    // by removeFromMenu.
    m_MenuEntries.insert(window, entry);
    // One entry in every menu bar that shows it.
    return view()->fileBuilt(this);
}

void StartMenuEntryNode::removeFromMenu(const Node* window)
{
    if (!m_MenuEntries.contains(window))
        return;
    // take() removes the entry from the map; releaseBuilt matches the fileBuilt of keepMenuEntry.
    delete m_MenuEntries.take(window).data();
    view()->releaseBuilt(this);
}

// StartMenuItemNode

StartMenuItemNode::StartMenuItemNode(Node* parent, const AttributeMap& attributes, View* view)
    : StartMenuEntryNode(parent, attributes, view)
{}

StartMenuItemNode::~StartMenuItemNode()
{
    if (isParentGone())
        return;
    // Gives the mnemonic letter back to the level that holds it.
    if (m_LabelOwner)
        m_LabelOwner->mnemonics().release(m_Mnemonic);
    // A group's item takes its children's items with it.
    qDeleteAll(m_TreeItems);
}

void StartMenuItemNode::placeLabel(StartMenuBranch& owner, const QString& text)
{
    m_LabelOwner = &owner;
    setAttribute(attrs::internalText, owner.mnemonics().label(text, &m_Mnemonic), true);
}

void StartMenuItemNode::relabel(const QString& text)
{
    // Example: renaming "File" to "Fold" releases F and then takes it again, giving "&Fold".
    if (m_LabelOwner) {
        // Only the letter this entry took goes back: a marked text took none.
        m_LabelOwner->mnemonics().release(m_Mnemonic);
        placeLabel(*m_LabelOwner, text);
    }
    // Tree items show the text without its "&"; menu entries below take the labelled internalText.
    for (QTreeWidgetItem* item : std::as_const(m_TreeItems))
        item->setText(0, text);
    for (const QPointer<QAction>& entry : std::as_const(m_MenuEntries))
        if (entry)
            entry->setText(attribute(attrs::internalText));
}

QIcon StartMenuItemNode::entryIcon() const
{
    // Commands override this to add a disabled look.
    return QIcon(m_Pixmap);
}

void StartMenuItemNode::setImage(const QPixmap& pixmap, const QString&, bool)
{
    m_Pixmap = pixmap;
    // Tree items take the plain picture; menu entries take entryIcon, which differs for commands.
    for (QTreeWidgetItem* item : std::as_const(m_TreeItems))
        item->setIcon(0, QIcon(pixmap));
    const QIcon icons = entryIcon();
    for (const QPointer<QAction>& entry : std::as_const(m_MenuEntries))
        if (entry)
            entry->setIcon(icons);
}

void StartMenuItemNode::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::text) {
        relabel(value);
    } else if (name == attrs::image) {
        view()->loadImage(this, value, true, true, false, false);
    } else if (name == attrs::disabled || name == attrs::hidden) {
        for (QTreeWidgetItem* item : std::as_const(m_TreeItems))
            applyTo(item, name, value);
        for (const QPointer<QAction>& entry : std::as_const(m_MenuEntries))
            if (entry)
                applyTo(entry, name, value);
    }
}

void StartMenuItemNode::applyTo(QTreeWidgetItem* item, const QString& name, const QString& value) const
{
    // "disabled" applies to every item, while "hidden" hides tree items of commands only; groups
    // stay shown in trees.
    if (name == attrs::disabled)
        item->setDisabled(!isShown(value));
    else if (name == attrs::hidden && hidesTreeItems())
        item->setHidden(!isShown(value));
}

void StartMenuItemNode::applyTo(QAction* entry, const QString& name, const QString& value)
{
    // Unlike tree items, menu entries of groups and commands both follow "hidden".
    if (name == attrs::disabled)
        entry->setEnabled(isShown(value));
    else if (name == attrs::hidden)
        entry->setVisible(isShown(value));
}

void StartMenuItemNode::addToTree(const Node* window, QTreeWidgetItem* under)
{
    // Past a bound nothing more of the tree is built.
    if (m_TreeItems.contains(window) || view()->isTreeRefused())
        return;
    // The raw text goes into the tree, without the mnemonic.
    auto* item = new QTreeWidgetItem(under, {attribute(attrs::text)});
    // A chosen item leads back to its node.
    item->setData(0, Qt::UserRole, id());
    if (!m_Pixmap.isNull())
        item->setIcon(0, QIcon(m_Pixmap));
    m_TreeItems.insert(window, item);
    // One item in every tree that shows it.
    if (!view()->fileBuilt(this))
        return;
    // An absent attribute leaves the item as it is: shown and enabled.
    for (const QString& name : {attrs::disabled, attrs::hidden})
        if (hasAttribute(name))
            applyTo(item, name, attribute(name));
}

void StartMenuItemNode::forgetTree(const Node* window)
{
    // Only an item that was filed is uncounted; the item itself belongs to the tree and is not
    // deleted.
    if (m_TreeItems.remove(window))
        view()->releaseBuilt(this);
}

bool StartMenuItemNode::fileMenuEntry(const Node* window, QAction* entry)
{
    // Menus show the text with its mnemonic, and the entry's data is the node id.
    entry->setText(attribute(attrs::internalText));
    entry->setData(id());
    if (!m_Pixmap.isNull())
        entry->setIcon(entryIcon());
    if (!keepMenuEntry(window, entry))
        return false;
    for (const QString& name : {attrs::disabled, attrs::hidden})
        if (hasAttribute(name))
            applyTo(entry, name, attribute(name));
    return true;
}

// StartMenuGroupNode

StartMenuGroupNode::StartMenuGroupNode(Node* parent, const AttributeMap& attributes, View* view)
    : StartMenuItemNode(parent, attributes, view)
{
    // The label has its mnemonic before anything shows it.
    if (parent)
        parent->placeChild(this);
}

StartMenuGroupNode::~StartMenuGroupNode()
{
    if (isParentGone())
        return;
    // A pop-up takes its entry and its children's entries with it.
    for (const QPointer<QMenu>& popup : std::as_const(m_Popups))
        delete popup.data();
}

int StartMenuGroupNode::kind() const
{
    return NodeKind::StartMenuGroup;
}

StartMenuBranch* StartMenuGroupNode::branch() const
{
    Node* owner = parent();
    // A group directly under the start menu shows where the start menu does; nested groups use
    // their parent group.
    if (owner && owner->kind() == NodeKind::StartMenu)
        return static_cast<StartMenu*>(owner);
    return StartMenuItemNode::branch();
}

QList<StartMenuEntryNode*> StartMenuGroupNode::entries() const
{
    QList<StartMenuEntryNode*> found;
    // Entries are found by type in child order, so separators are included in their place.
    for (Node* child : children())
        if (auto* entry = dynamic_cast<StartMenuEntryNode*>(child))
            found.append(entry);
    return found;
}

void StartMenuGroupNode::placeChild(Node* child)
{
    // Separators take no letter.
    if (child->kind() == NodeKind::StartMenuGroup || child->kind() == NodeKind::StartMenuCommand)
        static_cast<StartMenuItemNode*>(child)->placeLabel(*this, child->attribute(attrs::text));
}

void StartMenuGroupNode::widgetsCreated()
{
    applyAttribute(attrs::image);
    applyAttribute(attrs::disabled);
}

void StartMenuGroupNode::addToTree(const Node* window, QTreeWidgetItem* under)
{
    StartMenuItemNode::addToTree(window, under);
    // Null when the base class built nothing for this window, in which case the children are left
    // out too.
    QTreeWidgetItem* item = m_TreeItems.value(window);
    if (!item)
        return;
    for (StartMenuEntryNode* entry : entries())
        entry->addToTree(window, item);
}

void StartMenuGroupNode::forgetTree(const Node* window)
{
    // Children go before the group's own item, the reverse of addToTree.
    for (StartMenuEntryNode* entry : entries())
        entry->forgetTree(window);
    StartMenuItemNode::forgetTree(window);
}

QWidget* StartMenuGroupNode::branchMenu(const Node* window) const
{
    return m_Popups.value(window).data();
}

void StartMenuGroupNode::addToMenu(const Node* window, QWidget* menu)
{
    StartMenu* owner = startMenu();
    if (m_Popups.contains(window) || !owner || view()->isTreeRefused())
        return;
    // The pop-up hangs from a menu bar for top-level groups or a parent pop-up for nested ones;
    // any other widget yields no entry and the pop-up is deleted.
    auto* popup = new QMenu(menu);
    popup->setObjectName(widgetName());
    QAction* entry = nullptr;
    if (auto* bar = qobject_cast<QMenuBar*>(menu))
        entry = bar->addMenu(popup);
    else if (auto* parentMenu = qobject_cast<QMenu*>(menu))
        entry = parentMenu->addMenu(popup);
    if (!entry) {
        delete popup;
        return;
    }
    // Filed before counting, so a pop-up that stops the building stays as an empty pop-up and is
    // still removed by removeFromMenu.
    m_Popups.insert(window, popup);
    if (!fileMenuEntry(window, entry))
        return;
    for (StartMenuEntryNode* child : entries())
        child->addToMenu(window, popup);
}

void StartMenuGroupNode::removeFromMenu(const Node* window)
{
    if (!m_Popups.contains(window))
        return;
    // Children are removed while this group's pop-up still exists.
    for (StartMenuEntryNode* entry : entries())
        entry->removeFromMenu(window);
    // The entry goes with its pop-up.
    if (m_MenuEntries.remove(window))
        view()->releaseBuilt(this);
    delete m_Popups.take(window).data();
}

// StartMenuCommandNode

StartMenuCommandNode::StartMenuCommandNode(Node* parent, const AttributeMap& attributes, View* view)
    : StartMenuItemNode(parent, attributes, view)
{
    if (parent)
        parent->placeChild(this);
}

StartMenuCommandNode::~StartMenuCommandNode() = default;

int StartMenuCommandNode::kind() const
{
    return NodeKind::StartMenuCommand;
}

void StartMenuCommandNode::createWidget()
{
    // The base class marks no widget and mirrors the command into existing trees and menus.
    StartMenuItemNode::createWidget();
    if (branch())
        applyAttribute(attrs::image);
}

QIcon StartMenuCommandNode::entryIcon() const
{
    QIcon icons(m_Pixmap);
    // Adds a separate picture for the disabled state, made with disabledPixmap.
    icons.addPixmap(disabledPixmap(m_Pixmap), QIcon::Disabled);
    return icons;
}

void StartMenuCommandNode::addToMenu(const Node* window, QWidget* menu)
{
    // Commands appear only inside a pop-up; a menu bar gets none.
    auto* popup = qobject_cast<QMenu*>(menu);
    StartMenu* owner = startMenu();
    if (!popup || !owner || m_MenuEntries.contains(window) || view()->isTreeRefused())
        return;
    QAction* entry = popup->addAction(QString());
    fileMenuEntry(window, entry);
    const int command = id();
    // The connection holds the id, not this node, and calls itemActivated, which looks the node up
    // again.
    QObject::connect(entry, &QAction::triggered, owner, [owner, command] { owner->itemActivated(command); });
}

// StartMenuSeparatorNode

StartMenuSeparatorNode::StartMenuSeparatorNode(Node* parent, const AttributeMap& attributes, View* view)
    : StartMenuEntryNode(parent, attributes, view)
{}

StartMenuSeparatorNode::~StartMenuSeparatorNode() = default;

int StartMenuSeparatorNode::kind() const
{
    return NodeKind::StartMenuSeparator;
}

void StartMenuSeparatorNode::addToMenu(const Node* window, QWidget* menu)
{
    auto* popup = qobject_cast<QMenu*>(menu);
    // Separators exist only in pop-ups; no tree shows them.
    if (popup && !m_MenuEntries.contains(window) && !view()->isTreeRefused())
        keepMenuEntry(window, popup->addSeparator());
}
