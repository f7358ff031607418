#include "tests/support/ScriptedPrompter.h"

#include <QDialog>

ScriptedPrompter::ScriptedPrompter()
{
    Prompter::setInstance(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    Prompter::setInstance(nullptr);
}

int ScriptedPrompter::ask(QWidget*, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                          int defaultButton, int)
{
    m_Asked.append({icon, caption, text, buttons});
    if (m_Answers.isEmpty())
        return defaultButton;
    const int index = int(buttons.indexOf(m_Answers.takeFirst()));
    return index >= 0 ? index : defaultButton;
}

int ScriptedPrompter::exec(QDialog* dialog)
{
    m_Dialogs.append(dialog->objectName());
    if (m_DialogActions.isEmpty())
        return QDialog::Rejected;
    return m_DialogActions.takeFirst()(dialog);
}
