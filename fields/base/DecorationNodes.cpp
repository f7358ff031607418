/*
 * Implements the node classes behind each decoration tag, plus the ValueList, Item and HLine nodes
 * that sit beside decorations. Each decoration constructor passes its kind to Decoration, sets
 * default attributes, and some register as action users. The lineHeight overrides give each kind
 * its row height, mostly measured from a shared prototype widget in the node's font. Items pass
 * their creation, changes and removal to the element two levels up, which is a FormElement or a
 * ValueContainerNode. A Label gets a field widget of its own only when its parent is not a
 * FormElement.
 */
#include "fields/base/DecorationNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QProgressBar>
#include <QRadioButton>

#include "core/look/FieldSizes.h"
#include "core/look/PrototypeWidgets.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "fields/base/FormElement.h"
#include "fields/base/ValueContainerNode.h"

namespace {
// A picture or text edit that stretches lets its window grow with it.
void markStretchingWindow(const Node* decoration)
{
    // The window is marked only when the stretch attribute is something other than none.
    if (decoration->attribute(attrs::stretch) != values::none)
        markWindowStretchable(decoration);
}
} // namespace

CheckBoxNode::CheckBoxNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::CheckBox, true, true, false, true})
{
    // Defaults for the checked and unchecked values and the size policy are set before the action
    // check below.
    setAttribute(attrs::valueChecked, values::one, false);
    setAttribute(attrs::valueUnchecked, values::zero, false);
    setAttribute(attrs::sizePolicy, attrs::initial, false);
    // Only a box that has an action attribute registers, unlike ButtonEditNode, which always does.
    if (hasAttribute(attrs::action))
        becomeActionUser();
}

int CheckBoxNode::lineHeight() const
{
    // The row height is that of the shared prototype check box measured in this node's font, so
    // check boxes with the same font get equal rows.
    return prototypeHeight(PrototypeWidgets::instance().checkBox(), font());
}

EditNode::EditNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::Edit, false, true, true, true})
{}

ButtonEditNode::ButtonEditNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::ButtonEdit, false, true, true, true})
{}

int ButtonEditNode::lineHeight() const
{
    // Adds 4 pixels to the base decoration height; for example, a base of 20 gives 24.
    return Decoration::lineHeight() + 4;
}

void ButtonEditNode::createWidget()
{
    // The base widget is built first, and only then does the node register as an action user.
    Decoration::createWidget();
    // Also without "action": the button then triggers nothing, and the registry still tells it so.
    becomeActionUser();
}

DateEditNode::DateEditNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::DateEdit, false, true, true, true})
{}

int DateEditNode::lineHeight() const
{
    return Decoration::lineHeight() + 4;
}

ComboBoxNode::ComboBoxNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::ComboBox, false, true, false, false})
{
    setAttribute(attrs::sizePolicy, attrs::initial, false);
    if (hasAttribute(attrs::action))
        becomeActionUser();
}

int ComboBoxNode::lineHeight() const
{
    return prototypeHeight(PrototypeWidgets::instance().comboBox(), font());
}

QString ComboBoxNode::displayText(const QString& value) const
{
    // Finds the Item child whose name equals the value and shows its text; if names repeat, the
    // first match wins.
    for (const Node* child : children())
        if (child->kind() == NodeKind::Item && child->attribute(attrs::name) == value)
            return child->attribute(attrs::text);
    // With no matching Item, the raw value shows only when the parent's dialogType is Construct;
    // otherwise the result is empty and the field shows blank.
    if (parent() && parent()->attribute(attrs::dialogType) == values::Construct)
        return value;
    return QString();
}

RadioGroupNode::RadioGroupNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::RadioGroup, true, true, false, true})
{
    setAttribute(attrs::sizePolicy, attrs::initial, false);
    if (hasAttribute(attrs::action))
        becomeActionUser();
}

int RadioGroupNode::lineHeight() const
{
    // Each radio line is the prototype radio button's height plus 5 pixels.
    const int line = prototypeHeight(PrototypeWidgets::instance().radioButton(), font()) + 5;
    if (attribute(attrs::orientation) == values::horizontal)
        return line;
    // A vertical group takes one line per Item child, and qMax keeps at least one line; for
    // example, a 15-pixel prototype gives 20-pixel lines, and 3 Items give 60.
    const auto items = std::count_if(children().cbegin(), children().cend(),
                                     [](const Node* child) { return child->kind() == NodeKind::Item; });
    return line * int(qMax<qsizetype>(1, items));
}

LabelNode::LabelNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::Label, false, false, false, true})
{
    setAttribute(attrs::sizePolicy, attrs::initial, false);
}

// The field widget goes first: the node part then deletes the QWidget it wrapped.
LabelNode::~LabelNode()
{
    m_Label.reset();
}

void LabelNode::createWidget()
{
    // Inside a FormElement the label is that field's decoration and builds the usual decoration
    // widget, so m_Label stays null.
    if (parent() && dynamic_cast<FormElement*>(parent())) {
        Decoration::createWidget();
        return;
    }
    // Its font comes with the look, which is applied before anything places the label.
    m_Label.reset(createFieldWidget(nullptr, parent() ? parent()->widget() : nullptr));
    // If creation fails, the node is marked as having no widget and stops before setWidget.
    if (!m_Label) {
        markNoWidget();
        return;
    }
    setWidget(m_Label->widget());
    // Each attribute in a local copy is replayed into the new field widget, so the widget starts
    // from the node's current state; alignment is computed last, once justify and numAlign are
    // set.
    const AttributeStore own = attributes();
    for (const auto& [name, value] : own)
        m_Label->attributeChanged(name, value);
    m_Label->updateAlignment();
}

void LabelNode::attributeChanged(const QString& name, const QString& value)
{
    // A standalone label sends changes to its field widget, which only marks them and applies them
    // at endUpdate.
    if (m_Label)
        m_Label->attributeChanged(name, value);
    else
        Decoration::attributeChanged(name, value);
}

void LabelNode::applyFontAndBackground()
{
    // A label standing alone shows its font itself.
    if (m_Label)
        Node::applyFontAndBackground();
    else
        Decoration::applyFontAndBackground();
}

void LabelNode::applyFont(QWidget* target)
{
    Decoration::applyFont(target);
    // The grid measures a label standing alone by the decoration font: it is the one shown.
    if (m_Label && target == m_Label->widget())
        setDecorationFont(target->font());
}

void LabelNode::setColors(const ColorSpec& text, const ColorSpec& background)
{
    if (m_Label)
        m_Label->updateColors(text, background);
    else
        Decoration::setColors(text, background);
}

void LabelNode::endUpdate()
{
    // Applies the colour, font and alignment changes that the field widget collected during the
    // update.
    if (m_Label)
        m_Label->applyPendingChanges();
    else
        Decoration::endUpdate();
}

ImageNode::ImageNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::Image, true, false, false, true})
{
    setAttribute(attrs::stretch, values::none, false);
    markStretchingWindow(this);
}

int ImageNode::lineHeight() const
{
    // Takes the larger of pixelHeight and the font line plus 3; a missing or non-numeric
    // pixelHeight converts to 0, so the font wins. For example, a pixelHeight of 40 against a
    // 16-pixel font gives 40.
    return qMax(int(attribute(attrs::pixelHeight).toUInt()), QFontMetrics(font()).height() + 3);
}

ProgressBarNode::ProgressBarNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::ProgressBar, true, true, true, true})
{}

int ProgressBarNode::lineHeight() const
{
    return prototypeHeight(PrototypeWidgets::instance().progressBar(), font());
}

TextEditNode::TextEditNode(Node* parent, const AttributeMap& attributes, View* view)
    : Decoration(parent, attributes, view, {NodeKind::TextEdit, true, true, false, true})
{
    // Defaults: vertical scroll bars, Tab not taken, Return taken, and no stretch.
    setAttribute(attrs::scrollBars, values::vertical, false);
    setAttribute(attrs::wantTabs, values::zero, false);
    setAttribute(attrs::wantReturns, values::one, false);
    setAttribute(attrs::stretch, values::none, false);
    markStretchingWindow(this);
}

int TextEditNode::lineHeight() const
{
    // Converts the node's height() from lines to pixels for its font.
    return linesToPixelsForFont(font(), height());
}

ValueListNode::ValueListNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
    , m_UnderBuiltMatrix(parent && parent->kind() == NodeKind::Matrix && parent->hasWidget())
{
    // The list is placed into its parent unless that parent is a Value.
    if (parent && parent->kind() != NodeKind::Value)
        parent->placeChild(this);
}

ValueListNode::~ValueListNode()
{
    // Removed on its own: its container must not reach its rows any more.
    if (auto* container = dynamic_cast<ValueContainerNode*>(parent()))
        container->forgetValueList(this);
}

int ValueListNode::kind() const
{
    return NodeKind::ValueList;
}

void ValueListNode::createWidget()
{
    // A ValueList never gets a widget of its own.
    markNoWidget();
}

void ValueListNode::widgetsCreated()
{
    // Ends the Matrix's update so that it lays out rows that arrived after it was built.
    if (m_UnderBuiltMatrix)
        parent()->endUpdate();
}

ItemNode::ItemNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    // The owner is the grandparent, so whether its widget already exists decides if this Item
    // counts as added after the build.
    const Node* element = owner();
    m_AddedAfterBuild = element && element->hasWidget();
}

ItemNode::~ItemNode()
{
    // No owner is told when the Item has no parent or its parent is a plain node.
    if (!parent() || parent()->isPlainNode())
        return;
    if (auto* element = dynamic_cast<FormElement*>(owner()))
        element->itemRemoved(this);
    else if (auto* container = dynamic_cast<ValueContainerNode*>(owner()))
        container->itemRemoved(this);
}

Node* ItemNode::owner() const
{
    return parent() ? parent()->parent() : nullptr;
}

int ItemNode::kind() const
{
    return NodeKind::Item;
}

void ItemNode::createWidget()
{
    markNoWidget();
    // Only an Item that arrived after its owner's widget existed is announced through itemAdded.
    if (!m_AddedAfterBuild)
        return;
    if (auto* element = dynamic_cast<FormElement*>(owner()))
        element->itemAdded(this);
    else if (auto* container = dynamic_cast<ValueContainerNode*>(owner()))
        container->itemAdded(this);
}

void ItemNode::attributeChanged(const QString& name, const QString& value)
{
    // Every attribute change is forwarded to the owner; if the owner is neither type, nothing
    // happens.
    if (auto* element = dynamic_cast<FormElement*>(owner()))
        element->itemChanged(this, name, value);
    else if (auto* container = dynamic_cast<ValueContainerNode*>(owner()))
        container->itemChanged(this, name, value);
}

HLineNode::HLineNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

int HLineNode::kind() const
{
    return NodeKind::HLine;
}

void HLineNode::createWidget()
{
    // A sunken horizontal QFrame parented to the parent's widget; the Minimum policies keep it
    // from shrinking below its size hint.
    auto* line = new QFrame(parent() ? parent()->widget() : nullptr);
    line->setObjectName(widgetName());
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setWidget(line);
}
