/*
 * Terminal boxes built on the prompter. askText runs a text dialog through the prompter's exec and
 * gives its text only when accepted. inform passes straight to the prompter. informInTurn defers
 * inform through TermGate until no box is open or waiting.
 */
#include "shell/shortcuts/TermPrompts.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QPointer>

#include "shell/shortcuts/TermGate.h"

namespace termPrompts {

std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label, const QString& value,
                               bool masked)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(value);
    // A rejected or closed dialog gives nullopt, so an accepted empty text stays distinct from a
    // cancel.
    if (Prompter::instance()->exec(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void inform(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text)
{
    Prompter::instance()->inform(parent, icon, caption, text);
}

void informInTurn(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text)
{
    // A parent gone by then leaves the box without one.
    TermGate::whenFree(QCoreApplication::instance(), [parent = QPointer<QWidget>(parent), icon, caption, text] {
        inform(parent, icon, caption, text);
    });
}

} // namespace termPrompts
