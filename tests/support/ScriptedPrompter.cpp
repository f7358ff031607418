#include "tests/support/ScriptedPrompter.h"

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
