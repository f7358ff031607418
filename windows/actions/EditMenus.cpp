/*
 * Builds context menus for line edits, rich and plain text edits and spin boxes. Each entry, such
 * as Undo, Cut, Paste or Select All, is enabled from the edit's current state. Labels are looked
 * up in the translation contexts of Qt's own widgets, with the platform's shortcut appended when
 * the platform shows shortcuts in menus. Callers may replace Cut and Paste through Operations; the
 * default paste goes through UserPaste and inserts into the edit when it is writable. Paste takes
 * its enabled state from ClipboardWatch rather than from reading the clipboard. Each menu is
 * parented to its edit and handed to the caller.
 */
#include "windows/actions/EditMenus.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <type_traits>

#include "windows/actions/ClipboardWatch.h"
#include "windows/actions/UserPaste.h"

namespace {
// Qt keeps a spin box's edit line and its steps to itself; a pointer to the member formed here reaches them.
class SpinBoxAccess : public QAbstractSpinBox
{
public:
    static QLineEdit* lineEditOf(const QAbstractSpinBox* box) { return (box->*(&SpinBoxAccess::lineEdit))(); }
    static StepEnabled stepsOf(const QAbstractSpinBox* box) { return (box->*(&SpinBoxAccess::stepEnabled))(); }
};

// An entry's text with its shortcut, where the platform shows shortcuts in menus.
QString withShortcut(const QString& text, QKeySequence::StandardKey key)
{
    // Either the application attribute or the style hint can switch shortcuts off. When both allow
    // them, Copy becomes the label, a tab, then the native text of the Copy key sequence.
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)
        || !QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return text;
    const QKeySequence sequence(key);
    // A standard key with no binding on this platform leaves the label unchanged.
    return sequence.isEmpty() ? text : text + QLatin1Char('\t') + sequence.toString(QKeySequence::NativeText);
}

QAction* addEntry(QMenu* menu, const QString& text, const char* name, bool enabled, QObject* context,
                  std::function<void()> slot)
{
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    // The same name serves as the object name and as the theme icon name. No icon is set when the
    // theme lacks that name.
    const QString iconName = QLatin1String(name);
    action->setObjectName(iconName);
    if (QIcon::hasThemeIcon(iconName))
        action->setIcon(QIcon::fromTheme(iconName));
    // Connected with the context object, so the slot stops being called once the edit is
    // destroyed.
    QObject::connect(action, &QAction::triggered, context, std::move(slot));
    return action;
}

// Paste is possible while the clipboard may hold text, also when that changes while the menu is open.
void addPaste(QMenu* menu, const QString& text, QObject* context, std::function<void()> paste)
{
    ClipboardWatch& watch = ClipboardWatch::instance();
    QAction* action = addEntry(menu, text, "edit-paste", watch.mayHoldText(), context, std::move(paste));
    // The action is the receiver, so this connection ends when the action is deleted along with
    // its menu.
    QObject::connect(&watch, &ClipboardWatch::mayHoldTextChanged, action, &QAction::setEnabled);
}

QString lineText(const char* text)
{
    return QCoreApplication::translate("QLineEdit", text);
}

QString textControlText(const char* text)
{
    return QCoreApplication::translate("QWidgetTextControl", text);
}

void insertInto(QWidget* edit, const QString& text)
{
    // A read-only edit ignores the text, and a widget of any other type gets nothing.
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        if (!line->isReadOnly())
            line->insert(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(edit)) {
        if (!rich->isReadOnly())
            rich->insertPlainText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
        if (!plain->isReadOnly())
            plain->insertPlainText(text);
    }
}

template <class Edit>
QMenu* textMenu(Edit* edit, const QPoint& position, const EditMenus::Operations& operations)
{
    const Qt::TextInteractionFlags flags = edit->textInteractionFlags();
    // Editable and selectable come from the interaction flags rather than a read-only property.
    // Because TextEditable is part of the selectable mask, editable implies selectable.
    const bool editable = flags & Qt::TextEditable;
    const bool selectable = flags & (Qt::TextEditable | Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    const bool selected = edit->textCursor().hasSelection();
    // Parented to the edit, so it is deleted with the edit if the caller has not deleted it first.
    auto* menu = new QMenu(edit);
    if (editable) {
        addEntry(menu, withShortcut(textControlText("&Undo"), QKeySequence::Undo), "edit-undo",
                 edit->document()->isUndoAvailable(), edit, [edit] { edit->undo(); });
        addEntry(menu, withShortcut(textControlText("&Redo"), QKeySequence::Redo), "edit-redo",
                 edit->document()->isRedoAvailable(), edit, [edit] { edit->redo(); });
        menu->addSeparator();
        addEntry(
            menu, withShortcut(textControlText("Cu&t"), QKeySequence::Cut), "edit-cut", selected, edit,
            operations.cut ? operations.cut : [edit] { edit->cut(); });
    }
    if (selectable)
        addEntry(menu, withShortcut(textControlText("&Copy"), QKeySequence::Copy), "edit-copy", selected, edit,
                 [edit] { edit->copy(); });
    // Only QTextEdit has anchorAt, so the link entry is compiled only for that type.
    if constexpr (std::is_same_v<Edit, QTextEdit>) {
        if (flags & (Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse)) {
            // The anchor under the menu position; an empty one disables the entry. The clipboard
            // takes ownership of the new QMimeData.
            const QString link = edit->anchorAt(position);
            addEntry(menu, textControlText("Copy &Link Location"), "link-copy", !link.isEmpty(), edit, [link] {
                auto* data = new QMimeData;
                data->setText(link);
                QGuiApplication::clipboard()->setMimeData(data);
            });
        }
    }
    if (editable) {
        addPaste(
            menu, withShortcut(textControlText("&Paste"), QKeySequence::Paste), edit,
            operations.paste ? operations.paste
                             : [edit] { EditMenus::pasteInto(edit, ClipboardReader::Source::Clipboard); });
        // Deletes through a copy of the cursor, then sets it back so the edit's own cursor and
        // selection reflect the removal.
        addEntry(menu, textControlText("Delete"), "edit-delete", selected, edit, [edit] {
            QTextCursor cursor = edit->textCursor();
            cursor.removeSelectedText();
            edit->setTextCursor(cursor);
        });
    }
    if (selectable) {
        menu->addSeparator();
        addEntry(menu, withShortcut(textControlText("Select All"), QKeySequence::SelectAll), "select-all",
                 !edit->document()->isEmpty(), edit, [edit] { edit->selectAll(); });
    }
    return menu;
}
} // namespace

QMenu* EditMenus::lineEditMenu(QLineEdit* edit, const Operations& operations)
{
    auto* menu = new QMenu(edit);
    // Uses the same object name as Qt's standard line-edit menu.
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool editable = !edit->isReadOnly();
    // In any echo mode other than Normal, such as password mode, Cut and Copy are disabled, so
    // hidden text is never copied from this menu.
    const bool shown = edit->echoMode() == QLineEdit::Normal;
    const bool selected = edit->hasSelectedText();
    if (editable) {
        addEntry(menu, withShortcut(lineText("&Undo"), QKeySequence::Undo), "edit-undo", edit->isUndoAvailable(), edit,
                 [edit] { edit->undo(); });
        addEntry(menu, withShortcut(lineText("&Redo"), QKeySequence::Redo), "edit-redo", edit->isRedoAvailable(), edit,
                 [edit] { edit->redo(); });
        menu->addSeparator();
        addEntry(
            menu, withShortcut(lineText("Cu&t"), QKeySequence::Cut), "edit-cut", selected && shown, edit,
            operations.cut ? operations.cut : [edit] { edit->cut(); });
    }
    addEntry(menu, withShortcut(lineText("&Copy"), QKeySequence::Copy), "edit-copy", selected && shown, edit,
             [edit] { edit->copy(); });
    if (editable) {
        addPaste(
            menu, withShortcut(lineText("&Paste"), QKeySequence::Paste), edit,
            operations.paste ? operations.paste : [edit] { pasteInto(edit, ClipboardReader::Source::Clipboard); });
        addEntry(menu, lineText("Delete"), "edit-delete", selected && !edit->text().isEmpty(), edit,
                 [edit] { edit->del(); });
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    addEntry(menu, withShortcut(lineText("Select All"), QKeySequence::SelectAll), "select-all",
             !edit->text().isEmpty() && edit->selectedText() != edit->text(), edit, [edit] { edit->selectAll(); });
    return menu;
}

QMenu* EditMenus::textEditMenu(QTextEdit* edit, const QPoint& position, const Operations& operations)
{
    return textMenu(edit, position, operations);
}

QMenu* EditMenus::textEditMenu(QPlainTextEdit* edit, const QPoint& position, const Operations& operations)
{
    return textMenu(edit, position, operations);
}

QMenu* EditMenus::spinBoxMenu(QAbstractSpinBox* box)
{
    // Called without Operations, so Cut and Paste fall back to the default line-edit behaviour.
    QMenu* menu = lineEditMenu(lineEditOf(box));
    // The box has a Select All of its own in place of its line's.
    menu->removeAction(menu->actions().constLast());
    auto* selectAll = new QAction(QCoreApplication::translate("QAbstractSpinBox", "&Select All"), menu);
    selectAll->setShortcut(QKeySequence::SelectAll);
    QObject::connect(selectAll, &QAction::triggered, box, &QAbstractSpinBox::selectAll);
    menu->addAction(selectAll);
    menu->addSeparator();
    // Read through the virtual stepEnabled, so the spin box subclass's own rule decides which step
    // entries are enabled.
    const QAbstractSpinBox::StepEnabled steps = SpinBoxAccess::stepsOf(box);
    QAction* up = menu->addAction(QCoreApplication::translate("QAbstractSpinBox", "&Step up"));
    up->setEnabled(steps.testFlag(QAbstractSpinBox::StepUpEnabled));
    // Each entry steps by one in its direction through stepBy, which applies the box's own bounds
    // and wrapping.
    QObject::connect(up, &QAction::triggered, box, [box] { box->stepBy(1); });
    QAction* down = menu->addAction(QCoreApplication::translate("QAbstractSpinBox", "Step &down"));
    down->setEnabled(steps.testFlag(QAbstractSpinBox::StepDownEnabled));
    QObject::connect(down, &QAction::triggered, box, [box] { box->stepBy(-1); });
    menu->addSeparator();
    return menu;
}

QLineEdit* EditMenus::lineEditOf(const QAbstractSpinBox* box)
{
    return SpinBoxAccess::lineEditOf(box);
}

void EditMenus::pasteInto(QWidget* edit, ClipboardReader::Source source)
{
    // The text reaches the edit only when UserPaste calls this callback, and insertInto then skips
    // read-only edits.
    UserPaste::paste(edit, source, [edit](const QString& text) { insertInto(edit, text); });
}
