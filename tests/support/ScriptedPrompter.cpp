#include "tests/support/ScriptedPrompter.h"

#include <QDialog>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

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
    // Reported at once: a client that nests boxes may not live to the test's own checks.
    if (depth > 1)
        QTest::qFail("a box opened while another was open", __FILE__, __LINE__);
    if (whileOpen)
        whileOpen();
    // An event loop of its own, as a real box runs: a box that opens from it lies on this one's stack.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    --depth;
    return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
}
