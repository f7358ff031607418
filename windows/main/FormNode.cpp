#include "windows/main/FormNode.h"

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/WindowNode.h"

FormNode::FormNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

FormNode::~FormNode() = default;

int FormNode::gridWidth() const
{
    int width = 1;
    for (const Node* child : children())
        width = qMax(width, gridColumnEnd(child));
    return width;
}

int FormNode::gridHeight() const
{
    int height = 1;
    for (const Node* child : children())
        height = qMax(height, gridRowEnd(child));
    return height;
}

void FormNode::placeChild(Node* child)
{
    if (child->hasWidget() && m_Grid)
        m_Grid->addWidget(child->widget(), 1, 1);
}

int FormNode::kind() const
{
    return NodeKind::Form;
}

QGridLayout* FormNode::gridLayout() const
{
    return m_Grid;
}

void FormNode::attributeChanged(const QString& name, const QString& value)
{
    if (name != attrs::hidden)
        return;
    if (value == values::one)
        hideTree();
    else
        showTree();
}

void FormNode::show()
{
    if (!hasWidget())
        return;
    widget()->show();
    if (auto* window = nodeRole<WindowNode>(parent()))
        window->setFormWidget(widget());
}

void FormNode::hide()
{
    if (!hasWidget())
        return;
    widget()->hide();
    if (QGridLayout* grid = parentGridLayout())
        grid->removeWidget(widget());
}

void FormNode::reserveGridSpace(Node* child, bool columns, bool rows, bool)
{
    if (!m_Grid)
        return;
    if (QWidget* target = child->outerWidget(this)) {
        if (rows && m_Grid->rowStretch(1) < target->height())
            m_Grid->setRowStretch(1, target->height());
        if (columns && m_Grid->columnStretch(1) < target->width())
            m_Grid->setColumnStretch(1, target->width());
    }
    m_Grid->activate();
}

void FormNode::createWidget()
{
    auto* form = new QWidget(parent() ? parent()->widget() : nullptr);
    form->setObjectName(widgetName());
    setWidget(form);
    m_Grid = new FGridLayout(form, objectNames::grForm, this, 3, 3, 0, -1);
}

void FormNode::widgetsCreated()
{
    if (auto* windowNode = nodeRole<WindowNode>(parent()); windowNode && !isHidden())
        windowNode->setFormWidget(widget());
    // The window takes the size of its first form unless it is already shown or maximized.
    auto* window = parent() && parent()->hasWidget() ? qobject_cast<FMainWindow*>(parent()->widget()) : nullptr;
    if (window && !window->isVisible() && !window->isMaximized() && !window->mustMaximize())
        window->adjustSize();
    else
        widget()->adjustSize();
}
