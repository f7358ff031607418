#include "core/tree/ActionNode.h"

#include <QAbstractButton>

#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"

namespace {
// An image on a button without text fills the button inside its frame.
constexpr int buttonImageFrame = 8;
constexpr int defaultImageSize = 16;
} // namespace

ActionNode::ActionNode(Node* parent, const AttributeMap& attributes, View* view)
    : QObject(nullptr)
    , Node(parent, attributes, view)
{
    setAttribute(attrs::internalActionName, attribute(attrs::name), true);
}

ActionNode::~ActionNode()
{
    dropButton();
    // Always, also while the whole tree goes: no map may keep a deleted action.
    view()->actionRegistry().removeAction(this);
    if (ViewServices* services = view()->services())
        services->removeLocalActionView(this);
}

QString ActionNode::actionName() const
{
    return attribute(attrs::internalActionName);
}

bool ActionNode::isActive() const
{
    return attribute(attrs::active) == values::one;
}

bool ActionNode::isParentActive() const
{
    return parent() && parent()->attribute(attrs::active) == values::one;
}

QString ActionNode::imageSizeKey() const
{
    int width = defaultImageSize;
    int height = defaultImageSize;
    if (const auto* button = hasWidget() ? qobject_cast<QAbstractButton*>(widget()) : nullptr;
        button && button->text().isEmpty()) {
        width = qMin(button->width() - buttonImageFrame, defaultImageSize);
        height = qMin(button->height() - buttonImageFrame, defaultImageSize);
    }
    return QStringLiteral("|%1x%2").arg(width).arg(height);
}

QString ActionNode::widgetName() const
{
    const Node* window = windowNode();
    if (!window)
        return QString();
    return window->attribute(attrs::name) + QLatin1Char('_') + nodeName() + QLatin1Char('_') + attribute(attrs::name);
}

void ActionNode::createWidget()
{
    markNoWidget();
    view()->actionRegistry().addAction(this);
}

Node* ActionNode::formOfWindow(const Node* window)
{
    if (!window)
        return nullptr;
    for (Node* child : window->children())
        if (child->kind() == NodeKind::Form && !child->isHidden())
            return child;
    return nullptr;
}

Node* ActionNode::form()
{
    return formOfWindow(windowNode());
}

void ActionNode::adoptButton(QWidget* button)
{
    setWidget(button);
    m_RegisteredButton = button;
    view()->registerWidget(button, this);
}

void ActionNode::dropButton()
{
    if (!m_RegisteredButton)
        return;
    view()->unregisterWidget(m_RegisteredButton);
    m_RegisteredButton = nullptr;
    // The frame may have taken the button with it already.
    delete widget();
    markNoWidget();
}

void ActionNode::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    // A button keeps its own face; only an image of its own goes on it.
    if (!inherited)
        Node::setBackgroundPixmap(pixmap, inherited);
}

void ActionNode::endUpdate()
{
    const Node* window = windowNode();
    if (!window)
        return;
    const ActionRegistry& registry = view()->actionRegistry();
    const QList<Node*> views = registry.usersOf(window->id(), actionName()) + registry.usersOf(0, actionName());
    // A copy, which stays as it is whatever the users' handlers store.
    const AttributeStore own = attributes();
    for (const auto& [name, value] : own) {
        for (Node* user : views) {
            // The views' own attributes win: the action's values reach only their widgets.
            if (name == attrs::comment && user->kind() == NodeKind::ButtonEdit)
                user->attributeChanged(attrs::internalComment, value);
            else if (!user->hasAttribute(name) && name != attrs::hidden && name != attrs::active)
                user->attributeChanged(name, value);
        }
    }
}

void ActionNode::widgetsCreated()
{
    endUpdate();
}

void ActionNode::attributeChanged(const QString& name, const QString& value)
{
    // A new key from the ZRE moves the action in the registry's maps.
    static const QStringList accelerators = {attrs::acceleratorName, attrs::acceleratorName2, attrs::acceleratorName3};
    if (const qsizetype which = accelerators.indexOf(name); which >= 0)
        view()->actionRegistry().changeAccelerator(int(which) + 1, value, this);
    Node::attributeChanged(name, value);
}

void ActionNode::clicked()
{
    view()->actionRegistry().triggerAction(QString(), this);
}

void ActionNode::perform(const QString&)
{
    if (isActive())
        view()->eventQueue().queueActionEvent(this);
}
