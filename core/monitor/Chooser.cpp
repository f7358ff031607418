#include "core/monitor/Chooser.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QWindow>
#include <memory>

#include "core/monitor/Prompter.h"

namespace {
DialogChooser g_DialogChooser;
Chooser* g_Chooser = nullptr;

// Runs a dialog made on the heap, counted as an open box. The application that it belongs to may end
// while it is open, and Qt's dialogs run loops of their own inside theirs (a box they ask, the printer's
// properties): deleted with its parent, the dialog would be pulled from under those loops. So it has no
// parent: it stands over the parent's window, is cancelled when the parent goes, and ends when its own
// loops have; it then counts as cancelled, whatever was answered inside.
template <typename Dialog, typename Accepted>
bool runDialog(Dialog* created, Accepted accepted)
{
    const std::unique_ptr<Dialog> dialog(created);
    const QPointer<QWidget> parent = dialog->parentWidget();
    if (parent) {
        dialog->setParent(nullptr, dialog->windowFlags());
        dialog->winId();
        if (QWindow* over = parent->window()->windowHandle())
            dialog->windowHandle()->setTransientParent(over);
        QObject::connect(parent, &QObject::destroyed, dialog.get(), &QDialog::reject);
    }
    const bool hadParent = parent;
    const Prompter::OpenBox open;
    const bool ok = dialog->exec() == QDialog::Accepted && (!hadParent || parent);
    if (ok)
        accepted(*dialog);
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
