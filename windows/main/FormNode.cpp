#include "windows/main/FormNode.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "core/look/GridPlacement.h"
#include "core/look/NodeLook.h"
#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/settings/NodeSettings.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FScrollView.h"
#include "windows/main/KeepInView.h"
#include "windows/main/WindowNode.h"

namespace {
// How far a field kept in view stays from the edge of the scroll view.
constexpr int visibleMargin = 25;
} // namespace

FormNode::FormNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    // A window with a form is sized by the form.
    if (WindowRole* window = nodeRole<WindowRole>(parent))
        window->setStretchable(false);
    if (hasAttribute(attrs::version))
        checkFormVersion(this);
}

FormNode::~FormNode()
{
    // Deleting the scroll view deletes the form widget and everything inside.
    if (m_ScrollView)
        setWidget(m_ScrollView);
}

WindowNode* FormNode::windowNode() const
{
    return nodeRole<WindowNode>(parent());
}

QWidget* FormNode::outerFormWidget() const
{
    return m_ScrollView ? static_cast<QWidget*>(m_ScrollView) : widget();
}

// Building

void FormNode::createWidget()
{
    WindowNode* window = windowNode();
    QWidget* parentWidget = parent() ? parent()->widget() : nullptr;
    const bool noScroll = window && window->styleAttribute(styleAttrs::formNoScroll) == values::one;
    if (!noScroll)
        m_ScrollView = new FScrollView(parentWidget, widgetName() + QStringLiteral("_ScrollView"), window);
    auto* form = new QWidget(m_ScrollView ? m_ScrollView->viewport() : parentWidget);
    form->setObjectName(widgetName());
    setWidget(form);
    m_Grid = new FGridLayout(form, objectNames::grForm, this, 3, 3, 0, -1);
    if (m_ScrollView) {
        m_ScrollView->addChild(form);
        // The window's picture may have come before the form.
        if (!backgroundPixmapOf(parentWidget).isNull())
            letBackgroundShowThrough();
    }
    applyAttribute(attrs::image);
    applyMargins();
}

void FormNode::applyMargins()
{
    WindowNode* window = windowNode();
    const FMainWindow* main = window ? window->mainWindow() : nullptr;
    if (!main || !main->isWindow()) {
        m_LeftMargin = 8;
        m_RightMargin = 8;
        m_TopMargin = 8;
        m_BottomMargin = 4;
    } else {
        // The tool bars and the action frames docked beside the form take the place of a margin.
        const ActionFrames& frames = window->frames();
        const bool toolBars = view()->isToolBarWindow(window);
        const QString position = window->toolBarPosition();
        auto docked = [&](Qt::ToolBarArea area, const QString& word) {
            return frames.frameAt(area) || (toolBars && position == word);
        };
        m_LeftMargin = docked(Qt::LeftToolBarArea, values::left) ? 4 : 8;
        m_RightMargin = docked(Qt::RightToolBarArea, values::right) ? 4 : 8;
        m_TopMargin = 8;
        m_BottomMargin = 4;
        if (docked(Qt::TopToolBarArea, values::top)) {
            // The grid's top row keeps its 8 pixels: a row keeps the largest spacing it was given.
            m_Grid->addRowSpacing(0, m_TopMargin);
            m_TopMargin = 3;
        }
        for (ActionFrame* frame : frames.sideFrames()) {
            const bool right = frame->position() == Qt::RightToolBarArea;
            frame->setTopMargin(m_TopMargin);
            frame->setBottomMargin(m_BottomMargin);
            frame->setRightMargin(right ? 6 : 4);
            frame->setLeftMargin(right ? 6 : 8);
        }
    }
    m_Grid->addColumnSpacing(0, m_LeftMargin);
    m_Grid->addColumnSpacing(2, m_RightMargin);
    m_Grid->addRowSpacing(0, m_TopMargin);
    m_Grid->addRowSpacing(2, m_BottomMargin);
}

// Placement and size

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
    // The form is the top of the window's layout: nothing above it takes space.
    m_Grid->activate();
}

void FormNode::show()
{
    if (!hasWidget())
        return;
    QWidget* outer = outerFormWidget();
    widget()->show();
    outer->show();
    if (WindowNode* window = windowNode())
        window->setFormWidget(outer);
}

void FormNode::hide()
{
    if (!hasWidget())
        return;
    QWidget* outer = outerFormWidget();
    outer->hide();
    if (QGridLayout* grid = parentGridLayout())
        grid->removeWidget(outer);
}

void FormNode::widgetsCreated()
{
    WindowNode* window = windowNode();
    FMainWindow* main = window ? window->mainWindow() : nullptr;
    if (!main) {
        outerFormWidget()->adjustSize();
        return;
    }
    if (!isHidden())
        window->setFormWidget(outerFormWidget());
    const auto* frame = qobject_cast<QMdiSubWindow*>(main->parentWidget());
    const QMdiSubWindow* active = frame && frame->mdiArea() ? frame->mdiArea()->activeSubWindow() : nullptr;
    // The window takes the size of its first form unless it is shown or maximized already.
    if (main->isVisible() || main->isMaximized() || main->mustMaximize() || (active && active->isMaximized()))
        outerFormWidget()->adjustSize();
    else
        window->takeNaturalSize();
}

// Attributes and look

void FormNode::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::hidden) {
        if (value == values::one)
            hideTree();
        else
            showTree();
    } else if (name == attrs::image) {
        view()->loadImage(this, value, true, true, false, false);
    } else if (name == attrs::version) {
        checkFormVersion(this);
    }
}

void FormNode::setImage(const QPixmap& pixmap, const QString& name, bool background)
{
    if (background) {
        Node::setImage(pixmap, name, background);
        return;
    }
    // Any other picture of a form is its window's icon.
    if (parent() && parent()->hasWidget())
        parent()->widget()->setWindowIcon(QIcon(pixmap));
}

void FormNode::applyFontAndBackground()
{
    if (m_ScrollView)
        applyFontAndBackgroundTo(m_ScrollView);
    else
        Node::applyFontAndBackground();
}

void FormNode::setColors(const ColorSpec& text, const ColorSpec& background)
{
    if (m_ScrollView)
        applyColorsTo(m_ScrollView, text, background);
    else
        Node::setColors(text, background);
}

void FormNode::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    if (m_ScrollView) {
        m_ScrollView->setAutoFillBackground(false);
        if (inherited)
            letBackgroundShowThrough();
        else
            applyBackgroundPixmapTo(m_ScrollView->viewport(), pixmap, false);
    }
    Node::setBackgroundPixmap(pixmap, inherited);
}

void FormNode::letBackgroundShowThrough()
{
    // The viewport and the widget of a scroll area paint their own background, from their own
    // origin: the window's picture must show through both, lined up with the window.
    m_ScrollView->setAutoFillBackground(false);
    m_ScrollView->viewport()->setAutoFillBackground(false);
    widget()->setAutoFillBackground(false);
}

// Keeping the focus in view

void FormNode::ensureVisible(Node* node)
{
    if (!m_ScrollView || !node || !node->hasWidget())
        return;
    const KeepInViewTarget shown = keepInViewTarget(node);
    // A field under a node without a widget (an unknown tag) is built outside the form's widgets: it
    // is not in this view, and positions can only be mapped within one widget tree.
    if (!shown.widget || shown.rect.isEmpty() || !m_ScrollView->viewport()->isAncestorOf(shown.widget))
        return;
    const QRect target(shown.widget->mapTo(m_ScrollView->viewport(), shown.rect.topLeft()), shown.rect.size());
    const QSize viewSize = m_ScrollView->viewport()->size();
    QScrollBar* horizontal = m_ScrollView->horizontalScrollBar();
    QScrollBar* vertical = m_ScrollView->verticalScrollBar();
    // The row of a Matrix drawn in a table keeps its place unless it left the view; a Table's row follows.
    const bool sideways = !shown.isRow || node->kind() != NodeKind::Matrix
                          || rowScrollsSideways(target.x(), target.width(), viewSize.width());
    if (horizontal->isVisible() && sideways)
        horizontal->setValue(horizontal->value()
                             - keepInViewDelta(target.x(), target.width(), viewSize.width(), visibleMargin));
    if (vertical->isVisible())
        vertical->setValue(vertical->value()
                           - keepInViewDelta(target.y(), target.height(), viewSize.height(), visibleMargin));
}

// Form versions

void checkFormVersion(FormNode* form)
{
    const QString name = form->attribute(attrs::name);
    // A form whose name is not one key part has no key of its own: its clean-up would reach other forms'
    // ("/" names the whole tree of versions).
    if (!NodeSettings::isKeyPart(name))
        return;
    const Node* window = form->parent();
    if (window && window->styleAttribute(styleAttrs::forceDefaultSettings) == values::one)
        return;
    const NodeSettings versions({QStringLiteral("Forms"), QStringLiteral("Versions")}, form);
    if (!versions.isUsed())
        return;
    const QString version = form->attribute(attrs::version);
    bool stored = false;
    const QString storedVersion = versions.read(name, QString(), &stored);
    if (!stored || storedVersion != version) {
        AppSettings* settings = AppSettings::instance();
        settings->removeTree(versions.key() + name);
        // The column settings of the form's tables are stored as "<form>.<table>...", the names escaped.
        const QString columns = QStringLiteral("/Forms/Table Columns/");
        const QString prefix = AppSettings::escapedKeyPart(name) + QLatin1Char('.');
        for (const QString& table : settings->subkeyList(columns)) {
            if (table.startsWith(prefix))
                settings->removeTree(columns + table);
        }
    }
    versions.write(name, version);
}
