/*
 * Implements the Dialog node, its Action buttons and the info nodes that record which fields want
 * an OnChange event. Action buttons are placed in the window's action panel, found through
 * actionPanelOf, and sized by the style of the window or of its MDI container root. When an info
 * or event node creates its widget, it calls its parent's placeChild, which keeps a raw pointer to
 * the child. The links run from Dialog to DialogInfo, from DialogInfo to FieldInfo by field id,
 * and from FieldInfo to its OnChange event. Each child's destructor clears its link again through
 * a forget method, and hasOnChange walks this chain.
 */
#include "windows/actions/DialogNodes.h"

#include "core/look/SizeKeywords.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"
#include "windows/actions/ActionPanel.h"
#include "windows/actions/FButton.h"
#include "windows/actions/LocalActions.h"

namespace {
// A node whose parent is being destroyed finds it answering as a plain node.
template <class T>
T* parentAs(const Node* node, int kind)
{
    // The static_cast follows the kind test, so no parent, or a parent of another kind, gives null
    // and the caller skips its forget call.
    Node* parent = node->parent();
    return parent && parent->kind() == kind ? static_cast<T*>(parent) : nullptr;
}

// The window whose style words size the action buttons: in an MDI container
// the container's root, else the window itself.
const Node* styleSourceOf(const Node* window)
{
    View* view = window->view();
    // A container view takes its own root. A view inside a container takes the container's root
    // when that root exists. Any other window is its own style source.
    if (view->uiType() == UiType::Container)
        return view->rootNode();
    if (View* container = view->containerView())
        if (const Node* root = container->rootNode())
            return root;
    return window;
}
} // namespace

// DialogActionNode

DialogActionNode::DialogActionNode(Node* parent, const AttributeMap& attributes, View* view)
    : ActionNode(parent, attributes, view)
{}

DialogActionNode::~DialogActionNode()
{
    if (view()->isTreeEmpty())
        return;
    if (ActionPanel* panel = actionPanelOf(this))
        panel->removeButton(this);
}

int DialogActionNode::kind() const
{
    return NodeKind::DialogAction;
}

FButton* DialogActionNode::actionButton() const
{
    return qobject_cast<FButton*>(button());
}

QString DialogActionNode::buttonSizeWord() const
{
    const Node* window = windowNode();
    // Without a window node the size word is empty.
    return window ? styleSourceOf(window)->styleAttribute(styleAttrs::actionPanelButtonSize) : QString();
}

void DialogActionNode::createButton()
{
    ActionPanel* panel = actionPanelOf(this);
    // Returns early when a button already exists, when the window has no panel, or when hidden is
    // "1", so repeated calls make at most one button.
    if (button() || !panel || attribute(attrs::hidden) == values::one)
        return;
    QString text;
    // The label comes from the text attribute, falling back to name; a text-hidden panel gets an
    // empty label.
    if (!panel->isTextHidden())
        text = hasAttribute(attrs::text) ? attribute(attrs::text) : attribute(attrs::name);
    auto* created = new FButton(buttonSizeWord(), this, text, panel->buttonParent(), widgetName(), view());
    // With NoFocus, clicking the button leaves keyboard focus where it was.
    created->setFocusPolicy(Qt::NoFocus);
    // The button is adopted before the steps below, so button() is already set when they run.
    adoptButton(created);
    connect(created, &QPushButton::clicked, this, &ActionNode::clicked);
    applyAttribute(attrs::image);
    applyAttribute(attrs::comment);
    panel->addButton(this);
    // Only the action whose name is the accept keyword becomes the default button.
    created->setDefault(attribute(attrs::name) == keyWords::accept);
    applyLook();
}

void DialogActionNode::removeButton()
{
    // The local-action view is removed even when no button exists, which is why this comes before
    // the early return.
    if (ViewServices* services = view()->services())
        services->removeLocalActionView(this);
    if (!button())
        return;
    if (ActionPanel* panel = actionPanelOf(this))
        panel->removeButton(this);
    dropButton();
}

void DialogActionNode::attributeChanged(const QString& name, const QString& value)
{
    FButton* shown = actionButton();
    if (name == attrs::text) {
        if (shown)
            shown->setFullText(value);
    } else if (name == attrs::hidden) {
        // Any value other than "1" counts as shown, and unhiding clears all of the panel's buttons
        // instead of adding this one.
        if (value == values::one)
            removeButton();
        else if (ActionPanel* panel = actionPanelOf(this))
            panel->clearButtons();
    } else if (name == attrs::defaultView) {
        if (ActionPanel* panel = actionPanelOf(this))
            panel->clearButtons();
    } else if (name == attrs::active) {
        if (shown)
            shown->setEnabled(value == values::one);
    } else if (name == attrs::image) {
        view()->loadImage(this, value);
    } else if (name == attrs::comment) {
        if (shown)
            shown->refreshToolTip(value);
    } else {
        ActionNode::attributeChanged(name, value);
    }
}

// The pixmap is ignored. The icons and their name go to the button, and nothing happens while
// there is no button.
void DialogActionNode::setIconSet(const QIcon& icons, const QPixmap&, const QString& name)
{
    if (FButton* shown = actionButton()) {
        shown->setIconSet(icons);
        shown->setImageName(name);
    }
}

// DialogNode

DialogNode::DialogNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    // Dialog actions are created at construction, and only when the view has LocalActions.
    if (LocalActions* local = LocalActions::of(view))
        local->createDialogActions(this);
}

DialogNode::~DialogNode()
{
    // Nothing is released when there is no parent, or when the parent already answers as a plain
    // node.
    if (!parent() || parent()->isPlainNode())
        return;
    if (ActionPanel* panel = actionPanelOf(this))
        panel->releaseOwner(this);
}

int DialogNode::kind() const
{
    return NodeKind::Dialog;
}

void DialogNode::createWidget()
{
    // Activation is applied only when the window has a panel. The dialog itself never gets a
    // widget.
    if (actionPanelOf(this))
        applyAttribute(attrs::active);
    markNoWidget();
}

void DialogNode::placeChild(Node* child)
{
    // Only a DialogInfo child is kept; a later one replaces the earlier.
    if (child->kind() == NodeKind::DialogInfo)
        m_DialogInfo = static_cast<DialogInfoNode*>(child);
}

void DialogNode::forgetDialogInfo(const DialogInfoNode* info)
{
    if (m_DialogInfo == info)
        m_DialogInfo = nullptr;
}

bool DialogNode::hasOnChange(int fieldId) const
{
    const FieldInfoNode* info = m_DialogInfo ? m_DialogInfo->fieldInfo(fieldId) : nullptr;
    return info && info->onChange();
}

void DialogNode::attributeChanged(const QString& name, const QString& value)
{
    // Only activation, the value "1", is handled; every other attribute or value is ignored here.
    if (name != attrs::active || value != values::one)
        return;
    if (ActionPanel* panel = actionPanelOf(this)) {
        const Node* source = styleSourceOf(windowNode());
        // The dialog becomes the panel's owner, then the panel takes its spacing and minimum
        // button width from the style source's size words.
        panel->setOwner(this, QStringLiteral(""));
        panel->setButtonSpace(buttonSpaceFromKeyword(source->styleAttribute(styleAttrs::actionPanelButtonSpace)));
        panel->setMinimumButtonWidth(buttonSizeFromKeyword(source->styleAttribute(styleAttrs::actionPanelButtonSize)));
    }
    // Coming back to life: the actions show their attributes in their views again.
    if (attribute(attrs::active) == values::zero)
        for (Node* child : children())
            child->endUpdate();
}

// DialogInfoNode

DialogInfoNode::DialogInfoNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

DialogInfoNode::~DialogInfoNode()
{
    if (auto* dialog = parentAs<DialogNode>(this, NodeKind::Dialog))
        dialog->forgetDialogInfo(this);
}

int DialogInfoNode::kind() const
{
    return NodeKind::DialogInfo;
}

void DialogInfoNode::createWidget()
{
    markNoWidget();
    if (parent())
        parent()->placeChild(this);
}

void DialogInfoNode::placeChild(Node* child)
{
    // Keyed by the nodeIdRef attribute; a second FieldInfo for the same field id overwrites the
    // first in the hash.
    if (child->kind() == NodeKind::FieldInfo)
        m_FieldInfos.insert(child->intAttribute(attrs::nodeIdRef), static_cast<FieldInfoNode*>(child));
}

void DialogInfoNode::forgetFieldInfo(const FieldInfoNode* info)
{
    // Matches by pointer rather than by field id, so every entry that refers to info is removed.
    m_FieldInfos.removeIf([info](const auto& entry) { return entry.value() == info; });
}

// FieldInfoNode

FieldInfoNode::FieldInfoNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

FieldInfoNode::~FieldInfoNode()
{
    if (auto* info = parentAs<DialogInfoNode>(this, NodeKind::DialogInfo))
        info->forgetFieldInfo(this);
}

int FieldInfoNode::kind() const
{
    return NodeKind::FieldInfo;
}

int FieldInfoNode::fieldId() const
{
    return intAttribute(attrs::nodeIdRef);
}

void FieldInfoNode::createWidget()
{
    markNoWidget();
    if (parent())
        parent()->placeChild(this);
    // A date edit reads the kind of value its dialog expects.
    const Node* field = view()->nodeById(fieldId());
    // Only the field's first child is checked. When it is a DateEdit, it receives this node's
    // targetType as its internal target type.
    if (field && !field->children().isEmpty() && field->children().first()->kind() == NodeKind::DateEdit)
        field->children().first()->updateAttribute(attrs::internalTargetType, attribute(attrs::targetType));
}

void FieldInfoNode::placeChild(Node* child)
{
    // Only a DialogEvent whose type is OnChange is kept, and among several the last one placed
    // wins.
    if (child->kind() == NodeKind::DialogEvent && child->attribute(attrs::dialogEventType) == values::OnChange)
        m_OnChange = static_cast<DialogEventNode*>(child);
}

void FieldInfoNode::forgetEvent(const DialogEventNode* event)
{
    if (m_OnChange == event)
        m_OnChange = nullptr;
}

// DialogEventNode

DialogEventNode::DialogEventNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

DialogEventNode::~DialogEventNode()
{
    if (auto* info = parentAs<FieldInfoNode>(this, NodeKind::FieldInfo))
        info->forgetEvent(this);
}

int DialogEventNode::kind() const
{
    return NodeKind::DialogEvent;
}

void DialogEventNode::createWidget()
{
    // Like the other info nodes, it has no widget and registers with its parent when its widget
    // would be created.
    markNoWidget();
    if (parent())
        parent()->placeChild(this);
}
