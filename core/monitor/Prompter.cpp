/*
 * Counts open modal loops process-wide so that PromptQueue knows when a box is open. It also
 * routes every box and dialog through a replaceable prompter that defaults to real message boxes.
 * ask and exec hold an OpenBox around the virtual showBox and runDialog, and when the last one
 * ends, the queue is told so that waiting boxes can open. BoxPrompter builds a QMessageBox with
 * one action button per label and maps the clicked button back to its index.
 */
#include "core/monitor/Prompter.h"

#include "core/monitor/PromptQueue.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
BoxPrompter g_BoxPrompter;
Prompter* g_Prompter = nullptr;
// Nested boxes each add one; only the drop back to zero tells the queue.
int g_OpenBoxes = 0;

QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Information:
        return QMessageBox::Information;
    case Prompter::Warning:
        return QMessageBox::Warning;
    case Prompter::Critical:
        return QMessageBox::Critical;
    case Prompter::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enumeration.
    return QMessageBox::NoIcon;
}
} // namespace

Prompter::~Prompter() = default;

int Prompter::ask(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                  int defaultButton, int escapeButton)
{
    // The counter rises before the virtual call, so a test prompter that answers without a screen
    // is counted as an open box too.
    const OpenBox open;
    return showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
}

int Prompter::exec(QDialog* dialog)
{
    const OpenBox open;
    return runDialog(dialog);
}

void Prompter::inform(QWidget* parent, Icon icon, const QString& caption, const QString& text)
{
    ask(parent, icon, caption, text, {QStringLiteral("OK")}, 0, 0);
}

int Prompter::runDialog(QDialog* dialog)
{
    return dialog->exec();
}

bool Prompter::isBoxOpen()
{
    return g_OpenBoxes > 0;
}

Prompter::OpenBox::OpenBox()
{
    ++g_OpenBoxes;
}

Prompter::OpenBox::~OpenBox()
{
    // The boxes that waited for this one may open now.
    if (--g_OpenBoxes == 0)
        PromptQueue::instance().boxesClosed();
}

Prompter* Prompter::instance()
{
    return g_Prompter ? g_Prompter : &g_BoxPrompter;
}

void Prompter::setInstance(Prompter* prompter)
{
    g_Prompter = prompter;
}

int BoxPrompter::showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                         const QStringList& buttons, int defaultButton, int escapeButton)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    // Texts may come from a peer: never interpret them as markup.
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> pushButtons;
    // Button order follows the labels, so an index in pushButtons is the index the caller gave.
    for (const QString& label : buttons)
        pushButtons.append(box.addButton(label, QMessageBox::ActionRole));
    // Out-of-range indices are ignored, leaving that button unset instead of failing.
    if (defaultButton >= 0 && defaultButton < pushButtons.size())
        box.setDefaultButton(pushButtons.at(defaultButton));
    if (escapeButton >= 0 && escapeButton < pushButtons.size())
        box.setEscapeButton(pushButtons.at(escapeButton));
    box.exec();
    // A box closed without one of these buttons gives -1 from indexOf, so escapeButton is
    // returned; with buttons Yes and No and escape 1, closing the window returns 1.
    const int chosen = int(pushButtons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    return chosen >= 0 ? chosen : escapeButton;
}
