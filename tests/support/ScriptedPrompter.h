#pragma once
// Answers the client's boxes from a script and remembers what was asked.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/monitor/Prompter.h"

struct AskedBox
{
    Prompter::Icon icon;
    QString caption;
    QString text;
    QStringList buttons;
};

class ScriptedPrompter : public Prompter
{
public:
    // Installs itself as the process-wide prompter for its lifetime; the
    // one it replaced answers again afterwards.
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // The next box is answered with the button of this text (such as "&Yes").
    void answer(const QString& buttonText) { m_Answers.append(buttonText); }

    // The next dialog is handed to the action while it is "open" (the test
    // fills it, or lets events arrive meanwhile); its result is the action's.
    // Without an action a dialog is rejected.
    void onDialog(std::function<int(QDialog*)> action) { m_DialogActions.append(std::move(action)); }
    // The object names of the dialogs run so far.
    const QStringList& dialogs() const { return m_Dialogs; }

    const QList<AskedBox>& asked() const { return m_Asked; }
    // Forgets the boxes asked, the dialogs run and the dialog answers not used.
    void clear()
    {
        m_Asked.clear();
        m_Dialogs.clear();
        m_DialogActions.clear();
    }

protected:
    int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                int defaultButton, int escapeButton) override;
    int runDialog(QDialog* dialog) override;

private:
    Prompter* m_Previous;
    QStringList m_Answers;
    QList<AskedBox> m_Asked;
    QList<std::function<int(QDialog*)>> m_DialogActions;
    QStringList m_Dialogs;
};

// Runs an event loop of its own a while in every box, as a real box does
// while the user reads it, and remembers how many boxes were open at once;
// a box that opens while another is open fails the running test.
class LoopingPrompter : public ScriptedPrompter
{
public:
    // Boxes open now, and the most that were open at once.
    int depth = 0;
    int deepest = 0;
    // Runs inside every box, before the little wait.
    std::function<void()> whileOpen;

protected:
    int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                int defaultButton, int escapeButton) override;
};
