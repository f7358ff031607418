/*
 * Edits one connection-string rule: the expected string, an action chosen in a combo whose index
 * is the action code, up to maxFields parameter fields and a check box. The actionFields table
 * decides per action which fields show, their labels and the check box's text; actions not in it
 * show no fields. run() prefills or resets the form and runs it, and storeInto() then copies the
 * form into a rule.
 */
#include "shell/shortcuts/CSMgtEdit.h"

#include <array>

#include "core/monitor/Prompter.h"
#include "shell/shortcuts/CSManagement.h"

namespace {
// What an action asks for: the labels of the fields it shows (none past the
// first empty one), and whether its check box restarts the session.
struct ActionFields
{
    int action;
    std::array<const char*, ConnectionString::maxFields> labels;
    bool restart;
};

constexpr std::array<ActionFields, 5> actionFields{{
    {ConnectionString::AskValue,
     {QT_TRANSLATE_NOOP("CSMgtEdit", "Message displayed:"), QT_TRANSLATE_NOOP("CSMgtEdit", "Caption of the InputBox:"),
      QT_TRANSLATE_NOOP("CSMgtEdit", "Default value:")},
     false},
    {ConnectionString::DisplayMessage,
     {QT_TRANSLATE_NOOP("CSMgtEdit", "Message to display:"), QT_TRANSLATE_NOOP("CSMgtEdit", "Caption of the Message:"),
      nullptr},
     false},
    {ConnectionString::AskPassword,
     {QT_TRANSLATE_NOOP("CSMgtEdit", "Message displayed:"), QT_TRANSLATE_NOOP("CSMgtEdit", "Caption of the InputBox:"),
      nullptr},
     false},
    {ConnectionString::ReturnString, {QT_TRANSLATE_NOOP("CSMgtEdit", "String to return:"), nullptr, nullptr}, false},
    {ConnectionString::TerminateTerminal,
     {QT_TRANSLATE_NOOP("CSMgtEdit", "Message to display:"), QT_TRANSLATE_NOOP("CSMgtEdit", "Caption of the Message:"),
      nullptr},
     true},
}};
} // namespace

CSMgtEdit::CSMgtEdit(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Filled in code order so a combo index equals the action code, which run() and storeInto()
    // rely on.
    for (int action = 0; action < CSManagement::actionCount; ++action)
        cbAction->addItem(CSManagement::actionText(action));
    // activated fires only on a user's choice, not on setCurrentIndex(), so run() calls
    // changeCombo() itself.
    connect(cbAction, &QComboBox::activated, this, &CSMgtEdit::changeCombo);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CSMgtEdit::run(const ConnectionString* rule)
{
    takeParentIcon(this);
    // Cleared first, so a rule with fewer stored fields than maxFields leaves the rest empty
    // instead of showing the previous rule's text.
    for (int index = 0; index < ConnectionString::maxFields; ++index)
        fieldEdit(index)->clear();
    if (rule) {
        cbAction->setCurrentIndex(rule->action);
        changeCombo(rule->action);
        editString->setText(rule->expected);
        for (int index = 0; index < ConnectionString::maxFields && index < rule->fields.size(); ++index)
            fieldEdit(index)->setText(rule->fields.at(index));
        chkOnce->setChecked(rule->once);
    } else {
        cbAction->setCurrentIndex(ConnectionString::AskValue);
        changeCombo(ConnectionString::AskValue);
        btnOk->setDefault(true);
        editString->clear();
        editString->setFocus();
    }
    return Prompter::instance()->exec(this);
}

void CSMgtEdit::changeCombo(int action)
{
    // Reset before the lookup, so switching away from TerminateTerminal restores this text.
    chkOnce->setText(tr("Check it once"));
    const ActionFields* known = nullptr;
    for (const ActionFields& fields : actionFields)
        if (fields.action == action)
            known = &fields;
    for (int index = 0; index < ConnectionString::maxFields; ++index) {
        // An action missing from the table gets a null label for every field, hiding them all; a
        // label is translated in this class's context, which matches the QT_TRANSLATE_NOOP marks.
        const char* label = known ? known->labels.at(index) : nullptr;
        // A hidden field keeps its text: it is still stored.
        fieldLabel(index)->setVisible(label);
        fieldEdit(index)->setVisible(label);
        if (label)
            fieldLabel(index)->setText(tr(label));
    }
    if (known && known->restart)
        chkOnce->setText(tr("Restart Session"));
}

QString CSMgtEdit::expected() const
{
    return editString->text();
}

int CSMgtEdit::action() const
{
    return cbAction->currentIndex();
}

QString CSMgtEdit::field(int index) const
{
    return fieldEdit(index)->text();
}

bool CSMgtEdit::once() const
{
    return chkOnce->isChecked();
}

void CSMgtEdit::storeInto(ConnectionString& rule) const
{
    // An action this client has no text for stays as it was.
    if (action() >= 0)
        rule.action = action();
    rule.expected = expected();
    // Always stores maxFields entries, hidden ones included: a DisplayMessage rule keeps whatever
    // its third field holds.
    rule.fields.clear();
    for (int index = 0; index < ConnectionString::maxFields; ++index)
        rule.fields.append(field(index));
    rule.once = once();
}

QLineEdit* CSMgtEdit::fieldEdit(int index) const
{
    // Maps an index to the form's field edits; std::array::at throws std::out_of_range for an
    // index past maxFields.
    const std::array<QLineEdit*, ConnectionString::maxFields> edits{editField1, editField2, editField3};
    return edits.at(index);
}

QLabel* CSMgtEdit::fieldLabel(int index) const
{
    const std::array<QLabel*, ConnectionString::maxFields> labels{lblField1, lblField2, lblField3};
    return labels.at(index);
}
