#include "tests/support/ScriptedPrompter.h"

#include <QDialog>
#include <QTest>

ScriptedPrompter::ScriptedPrompter()
    : m_Previous(Prompter::instance())
{
    Prompter::setInstance(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    Prompter::setInstance(m_Previous);
}

int ScriptedPrompter::showBox(QWidget*, Icon icon, const QString& caption, const QString& text,
                              const QStringList& buttons, int defaultButton, int)
{
    m_Asked.append({icon, caption, text, buttons});
    if (m_Answers.isEmpty())
        return defaultButton;
    const int index = int(buttons.indexOf(m_Answers.takeFirst()));
    return index >= 0 ? index : defaultButton;
}

int ScriptedPrompter::runDialog(QDialog* dialog)
{
    m_Dialogs.append(dialog->objectName());
    if (m_DialogActions.isEmpty())
        return QDialog::Rejected;
    return m_DialogActions.takeFirst()(dialog);
}

int LoopingPrompter::showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                             const QStringList& buttons, int defaultButton, int escapeButton)
{
    deepest = qMax(deepest, ++depth);
    if (whileOpen)
        whileOpen();
    QTest::qWait(20);
    --depth;
    return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
}
