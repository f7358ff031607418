#pragma once
// Every modal box of the client goes through one prompter, so that a test
// can answer boxes without a screen, and so that the client knows when a box
// is open: boxes that peers and hand-overs raise (PromptQueue) wait until
// none is, one box at a time.

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class Prompter
{
public:
    enum Icon { Information, Warning, Critical, Question };

    virtual ~Prompter();

    // Shows a box with the given buttons (texts with their "&" marks) and
    // returns the index of the button chosen, or escapeButton when the box
    // was closed without a choice.
    int ask(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
            int defaultButton, int escapeButton);

    // Runs a dialog of the client (the about box, the shortcut wizard)
    // modally and returns its result.
    int exec(QDialog* dialog);

    // A box with one OK button.
    void inform(QWidget* parent, Icon icon, const QString& caption, const QString& text);

    static Prompter* instance();
    // Replaces the process-wide prompter (the previous one is not deleted);
    // null restores the one that shows real boxes.
    static void setInstance(Prompter* prompter);

    // True while a box or a modal dialog of the client runs its event loop.
    static bool isBoxOpen();

    // Counts a modal loop that the prompter does not run itself (the
    // choosers' dialogs) as an open box for its lifetime.
    class OpenBox
    {
    public:
        OpenBox();
        ~OpenBox();
        OpenBox(const OpenBox&) = delete;
        OpenBox& operator=(const OpenBox&) = delete;
    };

protected:
    // What ask and exec show; an open box is counted around them.
    virtual int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                        const QStringList& buttons, int defaultButton, int escapeButton) = 0;
    virtual int runDialog(QDialog* dialog);
};

// The prompter that shows real message boxes.
class BoxPrompter : public Prompter
{
protected:
    int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                int defaultButton, int escapeButton) override;
};
