#pragma once
// Every modal box of the client goes through one prompter, so that a test
// can answer boxes without a screen.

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
    virtual int ask(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                    int defaultButton, int escapeButton) = 0;

    // Runs a dialog of the client (the about box, the shortcut wizard)
    // modally and returns its result.
    virtual int exec(QDialog* dialog);

    // A box with one OK button.
    void inform(QWidget* parent, Icon icon, const QString& caption, const QString& text);

    static Prompter* instance();
    // Replaces the process-wide prompter (the previous one is not deleted);
    // null restores the one that shows real boxes.
    static void setInstance(Prompter* prompter);
};

// The prompter that shows real message boxes.
class BoxPrompter : public Prompter
{
public:
    int ask(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
            int defaultButton, int escapeButton) override;
};
