#include "core/monitor/Chooser.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QPointer>
#include <QPrintDialog>

#include "core/monitor/Prompter.h"

namespace {
DialogChooser g_DialogChooser;
Chooser* g_Chooser = nullptr;

// Runs a dialog made on the heap, counted as an open box: when its parent
// goes while it is open (the application ended meanwhile) the dialog goes
// with it and counts as cancelled, instead of being deleted twice.
template <typename Dialog, typename Accepted>
bool runDialog(Dialog* created, Accepted accepted)
{
    QPointer<Dialog> dialog(created);
    const Prompter::OpenBox open;
    const bool ok = dialog->exec() == QDialog::Accepted && dialog;
    if (ok)
        accepted(*dialog);
    delete dialog.data();
    return ok;
}

QString chooseFile(QFileDialog* dialog)
{
    QString chosen;
    runDialog(dialog, [&chosen](QFileDialog& accepted) { chosen = accepted.selectedFiles().value(0); });
    return chosen;
}
} // namespace

Chooser::~Chooser() = default;

Chooser* Chooser::instance()
{
    return g_Chooser ? g_Chooser : &g_DialogChooser;
}

void Chooser::setInstance(Chooser* chooser)
{
    g_Chooser = chooser;
}

QString DialogChooser::openFileName(QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter)
{
    auto* dialog = new QFileDialog(parent, caption, start, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return chooseFile(dialog);
}

QString DialogChooser::saveFileName(QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter)
{
    auto* dialog = new QFileDialog(parent, caption, start, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return chooseFile(dialog);
}

QString DialogChooser::directoryName(QWidget* parent, const QString& caption, const QString& start)
{
    auto* dialog = new QFileDialog(parent, caption, start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return chooseFile(dialog);
}

bool DialogChooser::setUpPrinter(QWidget* parent, QPrinter* printer)
{
    return runDialog(new QPrintDialog(printer, parent), [](QPrintDialog&) {});
}

bool DialogChooser::chooseFont(QWidget* parent, QFont* font)
{
    return runDialog(new QFontDialog(*font, parent),
                     [font](QFontDialog& accepted) { *font = accepted.selectedFont(); });
}
