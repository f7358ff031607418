/*
 * Edits a working copy of a terminal shortcut's connection strings in a sortable tree list. Each
 * row's order column holds its rule's index in m_Working, so row(), selectedPosition() and the
 * renumbering in removeString() and move() find rules by that number rather than by display index,
 * which changes when the user sorts by another column. run() copies the rules and rebuilds the
 * rows; the slots then keep list and copy in step, with CSMgtEdit collecting each rule's values.
 */
#include "shell/shortcuts/CSManagement.h"

#include <array>

#include "core/monitor/Prompter.h"

namespace {
// Indexed by action code, so the order must follow ConnectionString's action values;
// QT_TRANSLATE_NOOP only marks the texts, and actionText() translates them on request.
constexpr std::array<const char*, CSManagement::actionCount> actionTexts{
    QT_TRANSLATE_NOOP("CSManagement", "Ask the user a value and return it"),
    QT_TRANSLATE_NOOP("CSManagement", "Display message"),
    QT_TRANSLATE_NOOP("CSManagement", "Ask for a password"),
    QT_TRANSLATE_NOOP("CSManagement", "Send the password"),
    QT_TRANSLATE_NOOP("CSManagement", "Send the command"),
    QT_TRANSLATE_NOOP("CSManagement", "Return a defined string"),
    QT_TRANSLATE_NOOP("CSManagement", "Ignore the string"),
    QT_TRANSLATE_NOOP("CSManagement", "Send the login"),
    QT_TRANSLATE_NOOP("CSManagement", "Gets the port forwarded number"),
    QT_TRANSLATE_NOOP("CSManagement", "Show the terminal"),
    QT_TRANSLATE_NOOP("CSManagement", "Hide the terminal"),
    QT_TRANSLATE_NOOP("CSManagement", "Terminate the terminal"),
};

enum Column { OrderColumn, StringColumn, ActionColumn };

// A row of the list; its position sorts as a number (10 after 9).
class RuleRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // The order column compares right-justified to nine characters: "9" becomes eight spaces and
    // 9, and it sorts before "10" with seven spaces, since a space sorts before any digit. Other
    // columns use the default text comparison.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : OrderColumn;
        if (column != OrderColumn)
            return QTreeWidgetItem::operator<(other);
        return sortKey(*this) < sortKey(other);
    }

private:
    static QString sortKey(const QTreeWidgetItem& row) { return row.text(OrderColumn).rightJustified(9); }
};

int position(const QTreeWidgetItem* row)
{
    return row->text(OrderColumn).toInt();
}

void setPosition(QTreeWidgetItem* row, int position)
{
    row->setText(OrderColumn, QString::number(position));
}
} // namespace

void takeParentIcon(QDialog* dialog)
{
    if (!dialog->testAttribute(Qt::WA_SetWindowIcon) && dialog->parentWidget())
        dialog->setWindowIcon(dialog->parentWidget()->windowIcon());
}

CSManagement::CSManagement(QWidget* parent)
    : QDialog(parent)
    , m_Edit(this)
{
    setupUi(this);
    m_Edit.hide();
    List->setSortingEnabled(true);
    List->sortByColumn(OrderColumn, Qt::AscendingOrder);
    connect(btnAdd, &QPushButton::clicked, this, &CSManagement::addString);
    connect(btnEdit, &QPushButton::clicked, this, &CSManagement::editString);
    connect(btnDelete, &QPushButton::clicked, this, &CSManagement::removeString);
    connect(btnUp, &QPushButton::clicked, this, &CSManagement::up);
    connect(btnDown, &QPushButton::clicked, this, &CSManagement::down);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString CSManagement::actionText(int action)
{
    if (action < 0 || action >= actionCount)
        return QString();
    return QCoreApplication::translate("CSManagement", actionTexts.at(action));
}

int CSManagement::run(const ConnectionStrings& rules)
{
    takeParentIcon(this);
    m_Working = rules;
    // Rows from an earlier run are dropped and rebuilt one per rule in list order, so positions
    // start at 0.
    List->clear();
    for (const ConnectionString& rule : std::as_const(m_Working))
        addRow(rule);
    return Prompter::instance()->exec(this);
}

void CSManagement::addRow(const ConnectionString& rule)
{
    auto* added = new RuleRow;
    // Read before the row is added, so the count equals the rule's index in m_Working: the third
    // rule gets 2.
    setPosition(added, List->topLevelItemCount());
    showRule(added, rule);
    List->addTopLevelItem(added);
}

void CSManagement::showRule(QTreeWidgetItem* row, const ConnectionString& rule) const
{
    row->setText(StringColumn, rule.expected);
    row->setText(ActionColumn, actionText(rule.action));
}

QTreeWidgetItem* CSManagement::row(int position) const
{
    // A linear search by stored position, because the display index differs once the list is
    // sorted by string or action.
    for (int index = 0; index < List->topLevelItemCount(); ++index)
        if (::position(List->topLevelItem(index)) == position)
            return List->topLevelItem(index);
    return nullptr;
}

int CSManagement::selectedPosition() const
{
    const QList<QTreeWidgetItem*> selected = List->selectedItems();
    if (selected.isEmpty())
        return -1;
    const int at = position(selected.constFirst());
    return at >= 0 && at < m_Working.size() ? at : -1;
}

void CSManagement::addString()
{
    if (m_Edit.run(nullptr) != QDialog::Accepted)
        return;
    ConnectionString rule;
    m_Edit.storeInto(rule);
    m_Working.append(rule);
    addRow(rule);
}

void CSManagement::editString()
{
    const int at = selectedPosition();
    // The edit dialog is prefilled from the stored rule; a cancel leaves both copy and row
    // unchanged.
    if (at < 0 || m_Edit.run(&m_Working.at(at)) != QDialog::Accepted)
        return;
    m_Edit.storeInto(m_Working[at]);
    showRule(row(at), m_Working.at(at));
}

void CSManagement::removeString()
{
    const int at = selectedPosition();
    if (at < 0)
        return;
    m_Working.removeAt(at);
    // Deleting the item takes it out of the tree; the loop then shifts later positions down by
    // one, so removing 1 from 0,1,2,3 turns rows 2 and 3 into 1 and 2.
    delete row(at);
    for (int index = 0; index < List->topLevelItemCount(); ++index) {
        QTreeWidgetItem* following = List->topLevelItem(index);
        if (position(following) > at)
            setPosition(following, position(following) - 1);
    }
}

void CSManagement::up()
{
    move(-1);
}

void CSManagement::down()
{
    move(1);
}

void CSManagement::move(int step)
{
    const int at = selectedPosition();
    const int to = at + step;
    if (at < 0 || to < 0 || to >= m_Working.size())
        return;
    m_Working.move(at, to);
    // Fetched before renumbering: once the neighbour is set to at, two rows carry at and row(at)
    // could return either. Moving 2 up swaps the positions of rows 2 and 1.
    QTreeWidgetItem* selected = row(at);
    setPosition(row(to), at);
    setPosition(selected, to);
    // Re-sorts by the current column and order, so an order-column view shows the swap.
    List->sortItems(List->sortColumn(), List->header()->sortIndicatorOrder());
}
