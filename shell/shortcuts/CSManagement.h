#pragma once
// The list of a terminal shortcut's connection strings: shows them in their
// order with their action, and adds, edits, removes and reorders them. It
// works on its own copy of the rules, so a cancel leaves the caller's as
// they were; the caller takes workingList() after an accept.

#include <QDialog>

#include "shell/shortcuts/CSMgtEdit.h"
#include "shell/shortcuts/ConnectionString.h"
#include "ui_CSMgtTemplate.h"

class CSManagement : public QDialog, private Ui::CSMgtTemplate
{
    Q_OBJECT
public:
    static constexpr int actionCount = ConnectionString::TerminateTerminal + 1;

    explicit CSManagement(QWidget* parent);

    // The text of an action code; empty for a code without one.
    static QString actionText(int action);

    // Shows the rules and runs the dialog modally.
    int run(const ConnectionStrings& rules);
    const ConnectionStrings& workingList() const { return m_Working; }

public Q_SLOTS:
    void addString();
    void editString();
    void removeString();
    void up();
    void down();

private:
    void addRow(const ConnectionString& rule);
    void showRule(QTreeWidgetItem* row, const ConnectionString& rule) const;
    // The row at a position, or none.
    QTreeWidgetItem* row(int position) const;
    // The selected row's position, or -1.
    int selectedPosition() const;
    // Moves the selected rule by one place (-1 up, 1 down) when it can.
    void move(int step);

    CSMgtEdit m_Edit;
    ConnectionStrings m_Working;
};

// Gives a dialog without an icon of its own the icon of its parent.
void takeParentIcon(QDialog* dialog);
