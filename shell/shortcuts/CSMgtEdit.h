#pragma once
// The dialog for one connection string: the expected text, the action, the
// fields the action takes (labelled and shown by action) and the once-only
// flag. The list dialog owns one and reuses it.

#include <QDialog>

#include "shell/shortcuts/ConnectionString.h"
#include "ui_CSMgtEditTemplate.h"

class CSMgtEdit : public QDialog, private Ui::CSMgtEditTemplate
{
    Q_OBJECT
public:
    explicit CSMgtEdit(QWidget* parent);

    // Shows the rule, or an empty one of action 0 when none is given, and
    // runs the dialog modally.
    int run(const ConnectionString* rule);

    QString expected() const;
    int action() const;
    // Field 1 to 3 by index 0 to 2, hidden ones included.
    QString field(int index) const;
    bool once() const;
    // Puts what the dialog holds into the rule: always three fields; what the
    // rule's stored form kept stays.
    void storeInto(ConnectionString& rule) const;

public Q_SLOTS:
    void changeCombo(int action);

private:
    QLineEdit* fieldEdit(int index) const;
    QLabel* fieldLabel(int index) const;
};
