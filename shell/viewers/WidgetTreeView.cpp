/*
 * A main window that lists the QObject tree below the owner View's root widget and shows the
 * chosen object's properties beside it. A hash maps each row to its object through a QPointer.
 * Every way of choosing a row (a click, refresh or a context menu) ends in modifyAttribute. That
 * call ends the running highlight and starts a new one for a widget, a grid layout or a box
 * layout. The tree's menu and its Control keys act on the current object, and the attribute menu
 * copies test-script lines built from that object's name and the chosen property.
 */
#include "shell/viewers/WidgetTreeView.h"
#include "ui_WidgetTreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QShortcut>

#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "shell/viewers/CopyLines.h"
#include "shell/viewers/ObjectProperties.h"
#include "shell/viewers/TreeKeys.h"
#include "windows/layouts/FBoxLayout.h"
#include "windows/layouts/FGridLayout.h"

WidgetTreeView::WidgetTreeView(View* owner)
    : m_Ui(std::make_unique<Ui::WidgetTreeView>())
    , m_Owner(owner)
    , m_TreeMenu(new QMenu(this))
    , m_AttributeMenu(new QMenu(this))
{
    m_Ui->setupUi(this);
    // Designer wants names of its own; both lists carry the name that test tools look for.
    m_Ui->attributeList->setObjectName(QStringLiteral("TreeView"));
    // The lambda takes only the new row; Qt drops the previous row that the signal also sends.
    connect(m_Ui->TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* row) { modifyAttribute(row); });
    connectMenu(m_Ui->TreeView, &WidgetTreeView::rightClickMenuTree);
    connectMenu(m_Ui->attributeList, &WidgetTreeView::rightClickMenuAttributes);

    // The first two actions are also bound to Control+V and Control+Z below.
    m_TreeMenu->addAction(tr("Toggle Visibility"), this, &WidgetTreeView::toggleVisible);
    m_TreeMenu->addAction(tr("Toggle Z-order of Grid Lines"), this, &WidgetTreeView::toggleZ);
    m_TreeMenu->addAction(tr("Copy object name to clipboard"), this, &WidgetTreeView::exportName);
    m_AttributeMenu->addAction(tr("Copy qa_check... to clipboard"), this, &WidgetTreeView::exportCheck);
    m_AttributeMenu->addAction(tr("Copy qa_getcl... to clipboard"), this, &WidgetTreeView::exportGet);

    // The tree becomes the filter's parent, so no pointer to it is kept here.
    auto* keys = new TreeKeys(m_Ui->TreeView);
    keys->add(Qt::Key_V, [this] { toggleVisible(); });
    keys->add(Qt::Key_Z, [this] { toggleZ(); });
    // The gesture that opens a viewer does nothing inside one: the shortcut takes the key.
    new QShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_D, this);
}

// Out of line: the form's class is complete only here. The highlighting ends its marks as it goes.
WidgetTreeView::~WidgetTreeView() = default;

// Turns a list's context-menu request into a call of the given member. The call gets the row under
// the pointer (null over empty space), the global point for the popup, and the column under the
// pointer's x.
void WidgetTreeView::connectMenu(QTreeWidget* list, void (WidgetTreeView::*slot)(QTreeWidgetItem*, const QPoint&, int))
{
    connect(list, &QWidget::customContextMenuRequested, this, [this, list, slot](const QPoint& pos) {
        (this->*slot)(list->itemAt(pos), list->viewport()->mapToGlobal(pos), list->columnAt(pos.x()));
    });
}

void WidgetTreeView::refresh(QWidget* selected)
{
    // Blocked so that clearing and refilling fire no currentItemChanged; the chosen row is handled
    // once, by hand, at the end.
    const QSignalBlocker quiet(m_Ui->TreeView);
    m_Ui->TreeView->clear();
    m_Objects.clear();
    // The old rows are deleted by clear, so a kept pointer would dangle in currentObject.
    m_CurrentRow = nullptr;
    const Node* root = m_Owner->rootNode();
    // With no root, or a root without a widget, the tree stays empty.
    if (root && root->hasWidget())
        addRow(nullptr, root->widget());
    // A null widget, or one that is not below the root, returns here with no row chosen.
    QTreeWidgetItem* row = selected ? m_Objects.key(selected) : nullptr;
    if (!row)
        return;
    // Opens every ancestor row so that the chosen one can be seen.
    for (QTreeWidgetItem* above = row->parent(); above; above = above->parent())
        above->setExpanded(true);
    m_Ui->TreeView->setCurrentItem(row);
    m_Ui->TreeView->scrollToItem(row);
    // Called directly because the tree's signals are still blocked here.
    modifyAttribute(row);
}

// Depth first: each object's row is followed by the rows of its children, in the order children()
// gives them. Layouts and other objects that are not widgets are listed as well.
void WidgetTreeView::addRow(QTreeWidgetItem* parent, QObject* object)
{
    const QStringList texts{QString::fromLatin1(object->metaObject()->className()), object->objectName()};
    auto* row = parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(m_Ui->TreeView, texts);
    // Rows are the keys: value() finds the object of a row, and key() finds the row of an object,
    // which refresh uses.
    m_Objects.insert(row, object);
    for (QObject* child : object->children())
        addRow(row, child);
}

QObject* WidgetTreeView::currentObject() const
{
    // A null row, a row not in the hash, or an object already destroyed all give null, because
    // QPointer turns null when its object is deleted.
    return m_Objects.value(m_CurrentRow);
}

void WidgetTreeView::modifyAttribute(QTreeWidgetItem* row)
{
    m_Ui->attributeList->clear();
    // The old marks end before the new row is taken, so even a null row leaves nothing lit.
    m_Highlighting.end();
    m_CurrentRow = row;
    QObject* object = currentObject();
    if (!object)
        return;
    // A widget blinks, while grid and box layouts have their frames set through the highlighting
    // instead. Any other object only lists its properties.
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        std::vector<std::unique_ptr<BlinkMark>> marks;
        marks.push_back(std::make_unique<WidgetMark>(widget));
        m_Highlighting.blink(std::move(marks));
    } else if (auto* grid = qobject_cast<FGridLayout*>(object)) {
        m_Highlighting.setGrid(grid);
    } else if (auto* box = qobject_cast<FBoxLayout*>(object)) {
        m_Highlighting.setBox(box);
    }
    // Properties are listed for every kind of object, including those that get no mark.
    for (const PropertyRow& property : objectProperties(object))
        new QTreeWidgetItem(m_Ui->attributeList, {property.first, property.second});
}

void WidgetTreeView::blink()
{
    // Each call advances the running highlight by one step.
    m_Highlighting.step();
}

void WidgetTreeView::rightClickMenuAttributes(QTreeWidgetItem* row, const QPoint& pos, int)
{
    // A right click on empty space opens no menu.
    if (!row)
        return;
    // The clicked row is made current first, because exportCheck and exportGet read the current
    // item of the list.
    m_Ui->attributeList->setCurrentItem(row);
    m_AttributeMenu->popup(pos);
}

void WidgetTreeView::rightClickMenuTree(QTreeWidgetItem* row, const QPoint& pos, int)
{
    if (!row)
        return;
    // Making the row current runs modifyAttribute through the signal, so the menu's actions act on
    // this row's object.
    m_Ui->TreeView->setCurrentItem(row);
    m_TreeMenu->popup(pos);
}

void WidgetTreeView::exportCheck()
{
    const QObject* object = currentObject();
    const QTreeWidgetItem* attribute = m_Ui->attributeList->currentItem();
    // Needs both an object and a chosen property row; the line is built from the object's name,
    // the property's name and its text.
    if (object && attribute)
        QApplication::clipboard()->setText(qaCheckLine(object->objectName(), attribute->text(0), attribute->text(1)));
}

void WidgetTreeView::exportGet()
{
    const QObject* object = currentObject();
    const QTreeWidgetItem* attribute = m_Ui->attributeList->currentItem();
    // Like exportCheck, but the line carries no value.
    if (object && attribute)
        QApplication::clipboard()->setText(qaGetLine(object->objectName(), attribute->text(0)));
}

void WidgetTreeView::exportName()
{
    if (const QObject* object = currentObject())
        QApplication::clipboard()->setText(object->objectName());
}

void WidgetTreeView::toggleVisible()
{
    // qobject_cast of null gives null, so doing this with no row, or on an object that is not a
    // widget, does nothing.
    if (auto* widget = qobject_cast<QWidget*>(currentObject()))
        widget->setVisible(!widget->isVisible());
}

void WidgetTreeView::toggleZ()
{
    QObject* object = currentObject();
    // Only a layout whose debug drawing is on is toggled; a grid is tried before a box.
    if (auto* grid = qobject_cast<FGridLayout*>(object); grid && grid->getDebug())
        grid->toggleZ();
    else if (auto* box = qobject_cast<FBoxLayout*>(object); box && box->getDebug())
        box->toggleZ();
}

bool WidgetTreeView::event(QEvent* event)
{
    // Each time the window becomes active, the tree takes the focus, so its Control keys work at
    // once.
    if (event->type() == QEvent::WindowActivate)
        m_Ui->TreeView->setFocus();
    return QMainWindow::event(event);
}
