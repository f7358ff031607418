/*
 * Builds one tab page of a folder and keeps its tab in step with the page's attributes.
 * createWidget parents the PageWidget to the folder's tab widget, lets the folder place it, then
 * lays a one-cell grid with a 10-pixel margin on it. Each child's widget goes into cell (0,0), and
 * the first child gives the page its size. The text, comment, image and hidden handlers find the
 * tab with indexOf, so they act only once the page has a widget inside the folder.
 */
#include "windows/main/PageNode.h"

#include <QTabWidget>

#include "core/look/NodeLook.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/main/Folder.h"

namespace {
// The space between a page's edge and its contents.
constexpr int pageMargin = 10;
} // namespace

PageWidget::PageWidget(QWidget* parent, const QString& name, PageNode* page)
    : QWidget(parent)
    , m_Page(page)
{
    setObjectName(name);
}

PageNode::PageNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

PageNode::~PageNode()
{
    // Only a page built with an "action" attribute got the internal name and was registered in
    // createWidget, so that name marks the pages to unregister.
    if (hasAttribute(attrs::internalActionName))
        view()->actionRegistry().removeActionUser(this);
}

int PageNode::kind() const
{
    return NodeKind::Page;
}

Folder* PageNode::folder() const
{
    return nodeRole<Folder>(parent());
}

QGridLayout* PageNode::gridLayout() const
{
    return m_Grid;
}

// Building

void PageNode::createWidget()
{
    Folder* owner = folder();
    QWidget* tabs = owner ? owner->tabWidget() : nullptr;
    auto* page = new PageWidget(tabs, widgetName(), this);
    setWidget(page);
    if (owner)
        owner->placeChild(this);
    m_Grid = new FGridLayout(page, widgetName() + QStringLiteral("_Layout"), this, 1, 1, pageMargin, formSpacing());
    page->setEnabled(true);
    if (hasAttribute(attrs::action)) {
        setAttribute(attrs::internalActionName, attribute(attrs::action), true);
        view()->actionRegistry().addActionUser(this);
    }
    applyAttribute(attrs::image);
    applyAttribute(attrs::comment);
    if (QWidget* holder = page->parentWidget(); holder && !backgroundPixmapOf(holder).isNull()) {
        // The folder's picture shows through the page.
        applyBackgroundPixmapTo(page, backgroundPixmapOf(holder), true);
    }
}

// Size and placement

int PageNode::width() const
{
    // Without children the page falls back to the node's own size.
    return children().isEmpty() ? Node::width() : children().constFirst()->width();
}

int PageNode::height() const
{
    return children().isEmpty() ? Node::height() : children().constFirst()->height();
}

void PageNode::placeChild(Node* child)
{
    if (m_Grid && child->hasWidget())
        m_Grid->addWidget(child->widget(), 0, 0);
}

void PageNode::reserveGridSpace(Node* child, bool columns, bool rows, bool propagate)
{
    if (!m_Grid)
        return;
    if (QWidget* target = child->outerWidget(this)) {
        // Stretches only grow: with a row stretch of 200, a child 150 high leaves it at 200, while
        // one 300 high raises it to 300.
        if (rows && m_Grid->rowStretch(0) < target->height())
            m_Grid->setRowStretch(0, target->height());
        if (columns && m_Grid->columnStretch(0) < target->width())
            m_Grid->setColumnStretch(0, target->width());
    }
    if (propagate)
        reserveSpaceInParent(columns, rows, propagate);
    m_Grid->activate();
}

// Showing

void PageNode::setFocus()
{
    if (Folder* owner = folder(); owner && hasWidget())
        owner->raisePage(widget());
}

void PageNode::show()
{
    const Folder* owner = folder();
    // A page that is not the folder's current tab stays hidden; the tab widget shows it when its
    // tab is chosen.
    if (hasWidget() && owner && owner->tabWidget()->currentWidget() == widget())
        widget()->show();
}

void PageNode::showPage()
{
    Folder* owner = folder();
    // A visible page is left alone, without raising it or showing its subtree again.
    if (!owner || !hasWidget() || widget()->isVisible())
        return;
    owner->raisePage(widget());
    showTree();
}

// Attributes and look

void PageNode::attributeChanged(const QString& name, const QString& value)
{
    Folder* owner = folder();
    if (!owner || !hasWidget())
        return;
    QTabWidget* tabs = owner->tabWidget();
    if (name == attrs::text) {
        tabs->setTabText(tabs->indexOf(widget()), value);
    } else if (name == attrs::hidden) {
        if (value == values::one) {
            owner->hidePage(this);
        } else {
            owner->showPage(this);
            // When this is the only tab left, it is made current so the folder shows a page.
            if (tabs->count() == 1)
                tabs->setCurrentIndex(0);
        }
    } else if (name == attrs::image) {
        view()->loadImage(this, value, true, true, false, false);
    } else if (name == attrs::comment) {
        tabs->setTabToolTip(tabs->indexOf(widget()), value);
    }
}

void PageNode::setImage(const QPixmap& pixmap, const QString& name, bool background)
{
    if (background) {
        Node::setImage(pixmap, name, background);
        return;
    }
    const Folder* owner = folder();
    if (!owner || !hasWidget())
        return;
    QIcon icon;
    // Giving the same pixmap for Disabled keeps Qt from greying the icon on a disabled tab.
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmap, QIcon::Disabled, QIcon::Off);
    owner->tabWidget()->setTabIcon(owner->tabWidget()->indexOf(widget()), icon);
}
