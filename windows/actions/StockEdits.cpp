#include "windows/actions/StockEdits.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "platform/ClipboardReader.h"
#include "windows/actions/EditMenus.h"
#include "windows/actions/UserPaste.h"

namespace {
using ClipboardReader::Source;

bool isOwn(const QWidget* widget)
{
    return dynamic_cast<const OwnPasteHandling*>(widget) != nullptr;
}

// The text edit of the widget: the widget itself, or the text edit whose viewport it is.
QAbstractScrollArea* textEditOf(QWidget* widget)
{
    const auto isTextEdit = [](QWidget* candidate) {
        return qobject_cast<QTextEdit*>(candidate) || qobject_cast<QPlainTextEdit*>(candidate);
    };
    if (isTextEdit(widget))
        return static_cast<QAbstractScrollArea*>(widget);
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget && isTextEdit(area) ? area : nullptr;
}

bool isEditable(const QWidget* edit)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(edit))
        return !line->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(edit))
        return rich->textInteractionFlags() & Qt::TextEditable;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(edit))
        return plain->textInteractionFlags() & Qt::TextEditable;
    return false;
}

// The edit widget of Qt's that takes what the receiver is given: the receiver, the text edit of a viewport,
// the edit line of a spin box or of an editable combo box. None for other widgets, for the client's own
// edits and for read-only ones (Qt reads nothing for those).
QWidget* stockEditOf(QWidget* receiver)
{
    QWidget* edit = receiver;
    if (auto* box = qobject_cast<QAbstractSpinBox*>(receiver))
        edit = box->isReadOnly() ? nullptr : EditMenus::lineEditOf(box);
    else if (auto* combo = qobject_cast<QComboBox*>(receiver))
        edit = combo->lineEdit();
    else if (QAbstractScrollArea* text = textEditOf(receiver))
        edit = text;
    return edit && !isOwn(edit) && isEditable(edit) ? edit : nullptr;
}

// Another program's text, once read, dropped where that program dropped it. Qt gives a drop only to the
// widget that took the drag's entry: it enters first.
void dropText(QWidget* target, const QPointF& position, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(position.toPoint(), Qt::CopyAction, &data, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(position, Qt::CopyAction, &data, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
}

QPoint spinBoxMenuPosition(const QAbstractSpinBox* box, const QContextMenuEvent* request)
{
    if (request->reason() == QContextMenuEvent::Mouse)
        return request->globalPos();
    return box->mapToGlobal(QPoint(request->pos().x(), 0)) + QPoint(box->width() / 2, box->height() / 2);
}
} // namespace

StockEdits::StockEdits()
    : QObject(qApp)
{
    qApp->installEventFilter(this);
    ClipboardReader::watchDrops();
}

void StockEdits::install()
{
    // Owned by the application object, so a test that makes a new one gets a new filter.
    static QPointer<StockEdits> filter;
    if (!filter)
        filter = new StockEdits;
}

bool StockEdits::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        return pasteByKey(receiver, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonRelease:
        return pasteSelection(receiver, static_cast<QMouseEvent*>(event));
    case QEvent::ContextMenu:
        return showMenu(receiver, static_cast<QContextMenuEvent*>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return judgeDrag(receiver, static_cast<QDragMoveEvent*>(event));
    case QEvent::Drop:
        return takeDrop(receiver, static_cast<QDropEvent*>(event));
    default:
        return false;
    }
}

bool StockEdits::pasteByKey(QWidget* receiver, const QKeyEvent* key)
{
    // A key typed while a paste is under way waits for it, as every key does.
    if (UserPaste::holdsKeys() || !key->matches(QKeySequence::Paste))
        return false;
    QWidget* edit = stockEditOf(receiver);
    if (!edit)
        return false;
    EditMenus::pasteInto(edit, Source::Clipboard);
    return true;
}

bool StockEdits::pasteSelection(QWidget* receiver, const QMouseEvent* release)
{
    if (release->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()
        || qobject_cast<QAbstractSpinBox*>(receiver) || qobject_cast<QComboBox*>(receiver))
        return false;
    QWidget* edit = stockEditOf(receiver);
    if (!edit)
        return false;
    // Qt's press put the edit line's cursor under the pointer already; a text edit's goes there now.
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->deselect();
    } else {
        const QPoint at = release->position().toPoint();
        if (auto* rich = qobject_cast<QTextEdit*>(edit))
            rich->setTextCursor(rich->cursorForPosition(at));
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
            plain->setTextCursor(plain->cursorForPosition(at));
    }
    EditMenus::pasteInto(edit, Source::Selection);
    return true;
}

bool StockEdits::showMenu(QWidget* receiver, const QContextMenuEvent* request)
{
    if (UserPaste::holdsKeys() && request->reason() == QContextMenuEvent::Keyboard)
        return false;
    QWidget* edit = stockEditOf(receiver);
    if (!edit || qobject_cast<QComboBox*>(receiver))
        return false;
    // A widget that shows no menu of its own (the edit line of a spin box) leaves it to its parent.
    QAbstractScrollArea* text = textEditOf(receiver);
    if ((text ? text : receiver)->contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
    QMenu* menu = nullptr;
    QPoint at = request->globalPos();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(receiver)) {
        menu = EditMenus::spinBoxMenu(box);
        at = spinBoxMenuPosition(box, request);
    } else if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        menu = EditMenus::lineEditMenu(line);
    } else {
        const QPoint position = text->viewport()->mapFromGlobal(at);
        if (auto* rich = qobject_cast<QTextEdit*>(edit))
            menu = EditMenus::textEditMenu(rich, position);
        else
            menu = EditMenus::textEditMenu(static_cast<QPlainTextEdit*>(edit), position);
    }
    // As Qt's own: shown without a loop of its own, gone when closed or with its edit.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
    return true;
}

bool StockEdits::judgeDrag(QWidget* receiver, QDragMoveEvent* drag)
{
    // A text edit asks a drag over it for its text, to know whether it is empty: another program's would be
    // read from it, whole, at every move. Whether it offers text is known without.
    QAbstractScrollArea* text = textEditOf(receiver);
    if (!text || !ClipboardReader::isOtherProgramsDrop(drag))
        return false;
    if (isEditable(text) && drag->mimeData()->hasText())
        drag->acceptProposedAction();
    else
        drag->ignore();
    return true;
}

bool StockEdits::takeDrop(QWidget* receiver, QDropEvent* drop)
{
    if (!qobject_cast<QLineEdit*>(receiver) && !textEditOf(receiver))
        return false;
    // A drag of the client's own, or a drop whose text was read already: the text is at hand.
    if (!ClipboardReader::isOtherProgramsDrop(drop)) {
        if (ClipboardReader::fits(drop->mimeData()->text()))
            return false;
        drop->ignore();
        return true;
    }
    // Another program's: its text is read as a paste, and dropped again once it is in.
    const QPointer<QWidget> target = receiver;
    const QPointF position = drop->position();
    const Qt::KeyboardModifiers modifiers = drop->modifiers();
    const bool reading = UserPaste::drop(receiver, [target, position, modifiers](const QString& text) {
        if (target)
            dropText(target, position, modifiers, text);
    });
    if (reading) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->ignore();
    }
    return true;
}
