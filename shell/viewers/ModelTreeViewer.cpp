/*
 * Shows a Controller's node tree in one tree widget and the chosen node's attributes in another.
 * On each choice of row it lists the attributes and starts a blink of the node's marks through
 * Highlighting. The chosen node is kept only as its IdRef text in m_CurrentId and looked up again
 * each time, so the viewer holds no Node pointer between calls. Each context-menu action is also a
 * Ctrl+key handled by TreeKeys on the tree. The window position is saved on destruction and
 * restored at the first show.
 */
#include "shell/viewers/ModelTreeViewer.h"
#include "ui_ModelTreeViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"
#include "fields/display/FLabel.h"
#include "shell/viewers/NodeMarks.h"
#include "shell/viewers/TreeKeys.h"
#include "windows/layouts/FBoxLayout.h"
#include "windows/layouts/FGridLayout.h"

namespace {
// Both keys are read at the first show and written when the viewer is destroyed.
const QString posXKey = QStringLiteral("/debugTreePosX");
const QString posYKey = QStringLiteral("/debugTreePosy");

// Adds one row per descendant, depth first, with the name in column 0 and the IdRef in column 1,
// the column that select searches.
void addRows(QTreeWidgetItem* row, const Node* node)
{
    for (const Node* child : node->children())
        addRows(new QTreeWidgetItem(row, {child->nodeName(), child->idRef()}), child);
}

// The value between double quotes with every blank shown as "_".
QString valueWithSpaces(const QString& value)
{
    // The copy is needed because replace works in place on a const argument. For example, a b
    // becomes "a_b".
    return QLatin1Char('"') + QString(value).replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('"');
}

// The node itself when it is a Window, else its nearest Window ancestor; null past the root.
Node* enclosingWindow(Node* node)
{
    // The walk stops at the UserInterface node, so a node outside every Window gives null, as does
    // a null start.
    for (; node && node->kind() != NodeKind::UserInterface; node = node->parent()) {
        if (node->kind() == NodeKind::Window)
            return node;
    }
    return nullptr;
}
} // namespace

ModelTreeViewer::ModelTreeViewer(Controller* owner)
    : m_Ui(std::make_unique<Ui::ModelTreeViewer>())
    , m_Owner(owner)
{
    m_Ui->setupUi(this);
    // Designer wants names of its own; both lists carry the name that test tools look for.
    m_Ui->attributeList->setObjectName(QStringLiteral("TreeView"));
    connect(m_Ui->TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* row) { modifyAttribute(row); });
    connect(m_Ui->TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* row = m_Ui->TreeView->itemAt(pos);
        // For a scroll area the requested position is in viewport coordinates, hence the mapping
        // through the viewport.
        slotRightPressed(row, m_Ui->TreeView->viewport()->mapToGlobal(pos), m_Ui->TreeView->columnAt(pos.x()));
    });
    auto* keys = new TreeKeys(m_Ui->TreeView);
    addMenuAction(keys, tr("&Copy Node String To Clipboard"), Qt::Key_C, &ModelTreeViewer::copyNodeToClipboard);
    addMenuAction(keys, tr("Toggle Visibility"), Qt::Key_V, &ModelTreeViewer::toggleVisible);
    addMenuAction(keys, tr("Toggle Z Order of Debug Grid"), Qt::Key_Z, &ModelTreeViewer::toggleZ);
    addMenuAction(keys, tr("Toggle Label debug"), Qt::Key_L, &ModelTreeViewer::toggleLabelDebug);
}

ModelTreeViewer::~ModelTreeViewer()
{
    // The tree is gone by now (the viewer outlives the View): only widgets may still be marked, and
    // the highlighting ends their marks as it goes.
    AppSettings* settings = AppSettings::instance();
    settings->writeValue(posXKey, x());
    settings->writeValue(posYKey, y());
}

void ModelTreeViewer::addMenuAction(TreeKeys* keys, const QString& text, Qt::Key key, void (ModelTreeViewer::*slot)())
{
    // The menu shows the key; the tree takes it.
    auto* action = new QAction(text, this);
    action->setShortcut(Qt::CTRL | key);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, slot);
    m_Actions.append(action);
    // The member pointer is captured by value, so the key calls the same function as its menu
    // entry.
    keys->add(key, [this, slot] { (this->*slot)(); });
}

void ModelTreeViewer::showNode(const QString& idRef)
{
    // Restored before it is activated and raised, so a minimized viewer comes back in front.
    showNormal();
    activateWindow();
    raise();
    m_Ui->TreeView->setFocus();
    refresh();
    // refresh keeps the old choice; only a non-empty idRef replaces it and starts a new blink.
    if (!idRef.isEmpty())
        modifyAttribute(select(idRef));
    setWindowTitle(caption());
}

QString ModelTreeViewer::caption() const
{
    QString text = QStringLiteral("Debug Tree, encoding: ") + m_Owner->encodingName();
    // Compression is named instead of encapsulation when both hold.
    if (!m_Owner->compression().isEmpty())
        text += QStringLiteral(", Compression enabled");
    else if (m_Owner->isEncapsulated())
        text += QStringLiteral(", Encapsulation enabled");
    return text;
}

void ModelTreeViewer::refresh()
{
    const QTreeWidgetItem* current = m_Ui->TreeView->currentItem();
    // Column 1 holds the IdRef. With no current row "0" is tried, which selects a row with IdRef 0
    // if the tree has one.
    const QString remembered = current ? current->text(1) : QStringLiteral("0");
    {
        // Blocked so that clearing cannot reach modifyAttribute, which would overwrite m_CurrentId
        // before the comparison below.
        const QSignalBlocker quiet(m_Ui->TreeView);
        m_Ui->TreeView->clear();
        if (const Node* root = m_Owner->view().rootNode())
            addRows(new QTreeWidgetItem(m_Ui->TreeView, {root->nodeName(), root->idRef()}), root);
    }
    QTreeWidgetItem* row = select(remembered);
    // Same node as before: only its attributes are relisted and a running blink goes on. Another
    // row ends the blink and starts the new node's; no row just empties the list and m_CurrentId.
    if (row && row->text(1) == m_CurrentId)
        listAttributes(currentNode());
    else
        modifyAttribute(row);
}

QTreeWidgetItem* ModelTreeViewer::select(const QString& idRef)
{
    const QList<QTreeWidgetItem*> rows = m_Ui->TreeView->findItems(idRef, Qt::MatchExactly | Qt::MatchRecursive, 1);
    // Only the first exact match in column 1 counts; value(0) gives null when there is none.
    QTreeWidgetItem* row = rows.value(0);
    if (!row)
        return nullptr;
    // Ancestors are expanded so that scrollToItem can show the row.
    for (QTreeWidgetItem* above = row->parent(); above; above = above->parent())
        above->setExpanded(true);
    // The caller decides whether choosing the row lists and highlights it.
    const QSignalBlocker quiet(m_Ui->TreeView);
    m_Ui->TreeView->setCurrentItem(row);
    m_Ui->TreeView->scrollToItem(row);
    return row;
}

Node* ModelTreeViewer::currentNode() const
{
    bool number = false;
    // An empty or non-numeric m_CurrentId gives null without asking the view.
    const int id = m_CurrentId.toInt(&number);
    return number ? m_Owner->view().nodeById(id) : nullptr;
}

void ModelTreeViewer::modifyAttribute(QTreeWidgetItem* row)
{
    // The list is emptied and m_CurrentId replaced even when no node is found, so an old node's
    // attributes never stay shown.
    m_Ui->attributeList->clear();
    m_CurrentId = row ? row->text(1) : QString();
    Node* node = currentNode();
    if (!node)
        return;
    listAttributes(node);
    // Unmarks the previous node and switches its box frames off before the new node's marks are
    // built.
    m_Highlighting.end();
    highlight(node);
}

void ModelTreeViewer::listAttributes(const Node* node)
{
    m_Ui->attributeList->clear();
    if (!node)
        return;
    for (const AttributeStore::Entry& entry : node->attributes()) {
        // Names starting with an underscore are left out.
        if (!entry.name.startsWith(QLatin1Char('_')))
            new QTreeWidgetItem(m_Ui->attributeList, {entry.name, entry.value, valueWithSpaces(entry.value)});
    }
}

void ModelTreeViewer::highlight(Node* node)
{
    // marksFor may return no marks: the blink then does not run, but the layout below is still
    // set.
    m_Highlighting.blink(marksFor(node));
    switch (node->kind()) {
    case NodeKind::Grid:
    case NodeKind::ScrollGrid:
    case NodeKind::Group:
        // qobject_cast gives null for a layout of another class; the grid then stays null and
        // toggleZ falls through to the box.
        m_Highlighting.setGrid(qobject_cast<FGridLayout*>(node->gridLayout()));
        break;
    case NodeKind::HBox:
    case NodeKind::VBox:
        m_Highlighting.setBox(qobject_cast<FBoxLayout*>(node->boxLayout()));
        break;
    default:
        break;
    }
}

void ModelTreeViewer::blink()
{
    // Runs one step at once, apart from the Highlighting's own timer.
    m_Highlighting.step();
}

void ModelTreeViewer::forgetNode(const Node* node)
{
    // Must come before the node is deleted: a cell mark holds a plain Value pointer, while widget
    // marks follow their widgets through QPointer.
    m_Highlighting.forget(node);
}

void ModelTreeViewer::slotRightPressed(QTreeWidgetItem* row, const QPoint& pos, int)
{
    if (!row)
        return;
    // Signals are not blocked here, so the clicked row is listed and highlighted before any menu
    // action reads currentNode.
    m_Ui->TreeView->setCurrentItem(row);
    // Built once, on first use, from the actions made in the constructor, with the viewer as
    // parent.
    if (!m_Menu) {
        m_Menu = new QMenu(this);
        m_Menu->addActions(m_Actions);
    }
    // Not exec(): the application, and this viewer with it, may end while the menu is open.
    m_Menu->popup(pos);
}

void ModelTreeViewer::copyNodeToClipboard()
{
    if (const Node* node = currentNode())
        QApplication::clipboard()->setText(QStringLiteral("%1 %2").arg(node->idRef(), node->nodeName()));
}

void ModelTreeViewer::toggleVisible()
{
    Node* node = currentNode();
    if (!node)
        return;
    // A hidden value equal to values::one becomes values::zero; any other value becomes
    // values::one.
    changeAsRuntime(node, attrs::hidden, node->attribute(attrs::hidden) == values::one ? values::zero : values::one);
    // Relisted so the new value shows at once.
    listAttributes(node);
}

void ModelTreeViewer::toggleZ()
{
    if (FGridLayout* grid = m_Highlighting.grid())
        grid->toggleZ();
    else if (FBoxLayout* box = m_Highlighting.box())
        box->toggleZ();
}

void ModelTreeViewer::toggleLabelDebug()
{
    // The flag flips even when no window is found, so the next toggle on a window applies the
    // flipped state.
    m_LabelDebug = !m_LabelDebug;
    const Node* window = enclosingWindow(currentNode());
    if (!window || !window->hasWidget())
        return;
    // Every FLabelImp below the window's widget, at any depth, gets the same state.
    const QList<FLabelImp*> labels = window->widget()->findChildren<FLabelImp*>();
    for (FLabelImp* label : labels)
        label->setDebug(m_LabelDebug);
}

void ModelTreeViewer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show restores the position; later shows keep where the window was put.
    if (!m_RestorePosition)
        return;
    m_RestorePosition = false;
    AppSettings* settings = AppSettings::instance();
    bool hasX = false;
    bool hasY = false;
    const int storedX = settings->readValue(posXKey, 0, &hasX).toInt();
    const int storedY = settings->readValue(posYKey, 0, &hasY).toInt();
    // Both coordinates must be stored, or the window keeps its default place.
    if (hasX && hasY)
        move(storedX, storedY);
}

bool ModelTreeViewer::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        m_Ui->TreeView->setFocus();
    return QMainWindow::event(event);
}
