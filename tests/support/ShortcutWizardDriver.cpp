/*
 * Fills the wizard's first page, then presses Next page by page. On each page it types placeholder
 * values into named line edits that are enabled and still empty. Finally it presses Finish and
 * returns the result the dialog ends with.
 */
#include "tests/support/ShortcutWizardDriver.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QWizard>

namespace {
void fillWhenEmpty(QWizard* wizard, const char* name, const QString& text)
{
    auto* field = wizard->currentPage()->findChild<QLineEdit*>(QString::fromLatin1(name));
    if (field && field->isEnabled() && field->text().isEmpty())
        field->setText(text);
}
} // namespace

namespace ShortcutWizardDriver {

int finish(QDialog* dialog, const QString& name, const QString& kind)
{
    auto* wizard = qobject_cast<QWizard*>(dialog);
    // The dialog must be a wizard with these children; a kind is the object name of a radio
    // button.
    wizard->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(name);
    wizard->findChild<QRadioButton*>(kind)->setChecked(true);
    if (!walkToEnd(wizard))
        return QDialog::Rejected;
    return clickFinish(wizard);
}

bool walkToEnd(QWizard* wizard)
{
    // A nextId() of -1 marks the last page.
    while (wizard->nextId() != -1) {
        fillWhenEmpty(wizard, "txtExec", QStringLiteral("/bin/true"));
        fillWhenEmpty(wizard, "txtUrl", QStringLiteral("http://127.0.0.1/"));
        fillWhenEmpty(wizard, "txtASHost", QStringLiteral("127.0.0.1"));
        fillWhenEmpty(wizard, "txtASPort", QStringLiteral("6394"));
        fillWhenEmpty(wizard, "txtASApplication", QStringLiteral("demo"));
        const int before = wizard->currentId();
        wizard->button(QWizard::NextButton)->click();
        // A page that refuses to validate keeps the current id, so stopping here avoids clicking
        // Next forever.
        if (wizard->currentId() == before)
            return false;
    }
    return true;
}

int clickFinish(QWizard* wizard)
{
    wizard->button(QWizard::FinishButton)->click();
    return wizard->result();
}

} // namespace ShortcutWizardDriver
