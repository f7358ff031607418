/*
 * Edits a field's multi-line value under the field's rules, which come from the decoration and the
 * element. All entering text passes through admitted(): typed keys, input-method commits, drops,
 * and clipboard pastes that UserPaste reads aside. The value the ZRE gave is kept in m_Value, and
 * the document's modified flag decides whether editorText() returns it or the edited text. Sizes
 * are worked out in characters and lines. doSetSizePolicy() must run before sizeHint() can use the
 * stretch rules, and it fixes initialSizeHint() once it has run.
 */
#include "fields/edit/FMultiLineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDebug>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <optional>

#include "core/look/FieldSizes.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FTextEdit.h"
#include "fields/edit/PlainTextValue.h"
#include "fields/edit/SentText.h"
#include "platform/ClipboardReader.h"
#include "windows/actions/EditMenus.h"

FMultiLineEdit::FMultiLineEdit(QWidget* parent, const QString& name, const Decoration* decoration, FormElement* element)
    : QTextEdit(parent)
    , m_Decoration(decoration)
    , m_Element(element)
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The View gives the focus; the editor never takes it by itself.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTextEdit::cursorPositionChanged, this, &FMultiLineEdit::updateLocalActionViews);
    connect(this, &QTextEdit::selectionChanged, this, &FMultiLineEdit::updateLocalActionViews);
    // Data is shown as it is: markup counts only where the style asks for rich text.
    m_RichText = element && element->styleAttribute(styleAttrs::textFormat) == values::html;
    setAcceptRichText(m_RichText);
}

FMultiLineEdit::~FMultiLineEdit() = default;

const Decoration* FMultiLineEdit::decoration() const
{
    // A decoration removed on its own is forgotten by the field widget: it is read through it.
    if (!m_Element)
        return m_Decoration;
    const FWidget* field = m_Element->fieldWidget();
    return field ? field->decoration() : nullptr;
}

QString FMultiLineEdit::editorText() const
{
    // The editor would give the value back changed (line breaks, no-break spaces): what the user
    // did not edit goes back as it came.
    if (!document()->isModified())
        return m_Value;
    // Plain text is put back together by PlainTextValue from the last ZRE value and the raw
    // document text, so the editor's line breaks and no-break spaces are not sent as typed
    // characters.
    return m_RichText ? toHtml() : PlainTextValue::fromEditor(m_Value, document()->toRawText());
}

void FMultiLineEdit::setEditorText(const QString& text)
{
    // A value the editor shows already leaves the text, the cursor and the selection alone.
    const bool shown = m_RichText ? text == m_Value && !document()->isModified()
                                  : PlainTextValue::isShownBy(text, document()->toRawText());
    if (!shown) {
        if (m_RichText)
            setHtml(text);
        else
            setPlainText(text);
    }
    m_Value = text;
    // Clearing the flag makes editorText() return m_Value again until the user's next edit.
    document()->setModified(false);
}

int FMultiLineEdit::textLength() const
{
    // QTextDocument counts one more character than the text holds, for the final paragraph
    // separator. Each paragraph break counts as one character, so "ab", a break and "c" give 4.
    return document()->characterCount() - 1;
}

QString FMultiLineEdit::cursorParagraph() const
{
    // The block number and the position in the block are exposed as strings through the Q_PROPERTY
    // declarations.
    return QString::number(textCursor().blockNumber());
}

QString FMultiLineEdit::cursorPosition() const
{
    return QString::number(textCursor().positionInBlock());
}

QString FMultiLineEdit::stretch() const
{
    return decoration() ? decoration()->attribute(attrs::stretch) : QString();
}

bool FMultiLineEdit::isCurrent() const
{
    return m_Element && m_Element->isCurrent();
}

void FMultiLineEdit::followInsertMode()
{
    // This runs before each insertion, so a change of the View's insert mode takes effect on the
    // next key. Without an element, the editor keeps its current mode.
    if (m_Element)
        setOverwriteMode(!m_Element->view()->insertMode());
}

QString FMultiLineEdit::admitted(const QString& text) const
{
    // Characters the connection's codec cannot send are dropped first, so the shift and the length
    // cut only see sendable text.
    QString result = refuseUnsendable(text, connectionCodec(m_Element));
    const QString shift = decoration() ? decoration()->attribute(attrs::shift) : QString();
    if (shift == values::up)
        result = result.toUpper();
    else if (shift == values::down)
        result = result.toLower();
    const int maxLength = decoration() ? int(decoration()->attribute(attrs::maxLength).toUInt()) : 0;
    // Construct dialogs skip the length limit entirely.
    const bool construct = m_Element && m_Element->listOwner()->attribute(attrs::dialogType) == values::Construct;
    if (maxLength > 0 && !construct) {
        // The selection is replaced, so its characters free room. With maxLength 10, 8 characters
        // of text and 2 selected, room is 10 - 8 + 2 = 4. With nothing selected and 12 characters
        // of text, the result is clamped to 0.
        const int room = qMax(0, maxLength - textLength() + int(textCursor().selectedText().size()));
        // Never half of a surrogate pair.
        result.truncate(room > 0 && room < result.size() && result.at(room - 1).isHighSurrogate() ? room - 1 : room);
    }
    return result;
}

void FMultiLineEdit::insertByRules(const QString& text)
{
    followInsertMode();
    const QString allowed = admitted(text);
    // Text cut down to nothing is not inserted at all.
    if (!allowed.isEmpty())
        insertPlainText(allowed);
}

void FMultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    followInsertMode();
    const QString text = event->text();
    // Only printable keys without Control or Meta are filtered. Control codes, Delete and
    // shortcuts go to QTextEdit unchanged.
    const bool typed = !text.isEmpty() && text.at(0) >= QChar(0x20) && text.at(0) != QChar(0x7f)
                       && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!typed) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const QString allowed = admitted(text);
    // A key the rules refuse entirely is accepted, so it does not travel up to the parent.
    if (allowed.isEmpty()) {
        event->accept();
        return;
    }
    // Qt's own handling keeps overwrite mode and the undo steps of typing.
    QKeyEvent shifted(event->type(), event->key(), event->modifiers(), allowed, event->isAutoRepeat(),
                      ushort(event->count()));
    QTextEdit::keyPressEvent(&shifted);
    event->setAccepted(shifted.isAccepted());
}

void FMultiLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Preedit-only events pass unchanged. Only the committed text is checked, so composition stays
    // visible while it is being typed.
    if (event->commitString().isEmpty() || isReadOnly()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent admittedEvent(event->preeditString(), event->attributes());
    admittedEvent.setCommitString(admitted(event->commitString()), event->replacementStart(),
                                  event->replacementLength());
    QTextEdit::inputMethodEvent(&admittedEvent);
}

std::optional<ClipboardReader::Source> FMultiLineEdit::clipboardSource(const QMimeData* source) const
{
    QClipboard* clipboard = QApplication::clipboard();
    // A source is matched by pointer identity with the clipboard's own mime data, so a drag's data
    // never counts as a paste.
    if (source == clipboard->mimeData(QClipboard::Clipboard))
        return ClipboardReader::Source::Clipboard;
    if (clipboard->supportsSelection() && source == clipboard->mimeData(QClipboard::Selection))
        return ClipboardReader::Source::Selection;
    return std::nullopt;
}

bool FMultiLineEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Asking the clipboard's data for its formats waits for the program that holds it: whether it holds
    // text shows when it is read.
    return clipboardSource(source) || QTextEdit::canInsertFromMimeData(source);
}

void FMultiLineEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source)
        return;
    // A paste of the clipboard (by key or menu) or of what is selected (by the middle button): its owner
    // may hang, so the text is read aside and entered when it arrives.
    if (const std::optional<ClipboardReader::Source> pasted = clipboardSource(source)) {
        // The text is entered later, in the callback. Returning here leaves the editor unchanged
        // for now.
        pasteFrom(*pasted);
        return;
    }
    // A drop, or other mime data, is inserted as plain text even in a rich-text editor.
    insertByRules(source->text());
}

void FMultiLineEdit::pasteFrom(ClipboardReader::Source source)
{
    UserPaste::paste(this, source, [this](const QString& text) {
        // Read-only is checked again when the text arrives, because it may have changed while the
        // read was pending.
        if (!isReadOnly())
            insertByRules(text);
    });
}

void FMultiLineEdit::focusInEvent(QFocusEvent* event)
{
    // The connection only exists while the editor has focus, so the edit actions (paste among
    // them) follow clipboard changes. UniqueConnection keeps repeated focus-ins from stacking
    // connections.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &FMultiLineEdit::updateLocalActionViews,
            Qt::UniqueConnection);
    QTextEdit::focusInEvent(event);
    updateLocalActionViews();
}

void FMultiLineEdit::focusOutEvent(QFocusEvent* event)
{
    disconnect(QApplication::clipboard(), &QClipboard::dataChanged, this, &FMultiLineEdit::updateLocalActionViews);
    QTextEdit::focusOutEvent(event);
    updateLocalActionViews();
}

void FMultiLineEdit::updateLocalActionViews()
{
    if (!m_Element)
        return;
    if (ViewServices* services = m_Element->view()->services())
        services->updateEditActions(m_Element, textCursor().hasSelection());
}

void FMultiLineEdit::copyField()
{
    QApplication::clipboard()->setText(editorText());
}

void FMultiLineEdit::mousePressEvent(QMouseEvent* event)
{
    // A Control+right press marks the context menu that follows it to be swallowed by
    // contextMenuEvent.
    if (event->button() == Qt::RightButton && event->modifiers() == Qt::ControlModifier)
        m_SuppressContextMenu = true;
    QTextEdit::mousePressEvent(event);
    // A press on the current field takes back the focus it lost, because the focus policy is
    // NoFocus.
    if (isCurrent() && !hasFocus())
        setFocus();
}

void FMultiLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double-click word selection happens only in the current field.
    if (isCurrent())
        QTextEdit::mouseDoubleClickEvent(event);
}

void FMultiLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!isCurrent())
        return;
    // A drag of the selected text runs a loop of its own in here, and the text edit goes on with itself
    // after it: the runtime's commands, which may remove it, wait until the drag ended.
    std::optional<Controller::InputHold> hold;
    if (event->buttons() & Qt::LeftButton)
        hold.emplace(m_Element->view()->controller());
    QTextEdit::mouseMoveEvent(event);
}

QMenu* FMultiLineEdit::createPopupMenu()
{
    View* view = m_Element ? m_Element->view() : nullptr;
    // An "active" attribute of zero on the list owner gives the reduced menu: the application's
    // actions, then "Copy Field". The edit menu is left out.
    if (view && m_Element->listOwner()->attribute(attrs::active) == values::zero) {
        auto* menu = new QMenu(this);
        view->actionRegistry().buildActionPopup(menu);
        if (!menu->isEmpty())
            menu->addSeparator();
        menu->addAction(menuTexts::copyField, this, &FMultiLineEdit::copyField);
        return menu;
    }
    // The menu's paste entry goes through pasteFrom, so it reads the clipboard aside like a key
    // paste.
    QMenu* menu = EditMenus::textEditMenu(this, {}, {[this] { pasteFrom(ClipboardReader::Source::Clipboard); }, {}});
    if (view) {
        menu->addSeparator();
        view->actionRegistry().buildActionPopup(menu);
    }
    return menu;
}

void FMultiLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The flag is consumed by exactly one menu request.
    if (m_SuppressContextMenu) {
        m_SuppressContextMenu = false;
        event->accept();
        return;
    }
    // The text edit may be gone when the menu closes: nothing of it is touched after.
    View::execMenu(m_Element ? m_Element->view() : nullptr, createPopupMenu(), event->globalPos());
}

int FMultiLineEdit::scrollBarAllowance() const
{
    const QString bars = decoration() ? decoration()->attribute(attrs::scrollBars) : QString();
    // A horizontal bar takes away one bar height from the text area, and minimumSizeHint adds it
    // to the height floor.
    return bars == values::horizontal || bars == values::both ? horizontalScrollBar()->sizeHint().height() : 0;
}

int FMultiLineEdit::getBorderWidth() const
{
    int width = lineWidth() + frameWidth();
    const QString bars = decoration() ? decoration()->attribute(attrs::scrollBars) : QString();
    if (bars == values::vertical || bars == values::both)
        width += verticalScrollBar()->sizeHint().width() / 2;
    return width;
}

void FMultiLineEdit::doSetSizePolicy()
{
    // The floor is one line, plus any horizontal bar, plus 8 pixels.
    const int minHeight = fontMetrics().lineSpacing() + scrollBarAllowance() + 8;
    const QString how = stretch();
    Node* owner = m_Element ? static_cast<Node*>(m_Element) : nullptr;
    if (how == values::both) {
        // The arguments give which axes stretch, so the element can reserve room for them in its
        // parent.
        if (owner)
            owner->reserveSpaceInParent(true, true, true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setMinimumHeight(minHeight);
    } else if (how == values::x) {
        if (owner)
            owner->reserveSpaceInParent(true, false, true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    } else if (how == values::y) {
        if (owner)
            owner->reserveSpaceInParent(false, true, true);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Ignored);
        setMinimumHeight(minHeight);
    } else {
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    // The current size becomes the fixed size on the axes that do not stretch. initialSizeHint()
    // then caches the first hint computed under the new policy.
    m_FixedSize = size();
    m_SizePolicySet = true;
    initialSizeHint();
}

QSize FMultiLineEdit::sizeHint() const
{
    // Before doSetSizePolicy, m_FixedSize is still invalid, so only the minimum can be given.
    if (!m_SizePolicySet)
        return minimumSizeHint();
    const QString how = stretch();
    const QSize minimum = minimumSizeHint();
    if (how == values::both)
        return minimum;
    if (how == values::x)
        return {minimum.width(), m_FixedSize.height()};
    if (how == values::y)
        return {m_FixedSize.width(), minimum.height()};
    return m_FixedSize;
}

QSize FMultiLineEdit::initialSizeHint() const
{
    // This is computed once and then kept, even if sizeHint() changes later. FTextEdit stores it
    // for an editor the user never resized.
    if (!m_InitialHint.isValid())
        m_InitialHint = sizeHint();
    return m_InitialHint;
}

QSize FMultiLineEdit::minimumSizeHint() const
{
    const auto* field = m_Element ? dynamic_cast<FTextEdit*>(m_Element->fieldWidget()) : nullptr;
    if (!field) {
        qDebug("Warning : fte is (null) in FMultiLineEdit::minimumSizeHint()");
        return QTextEdit::minimumSizeHint();
    }
    const int lineSpacing = fontMetrics().lineSpacing();
    const int floor = lineSpacing + scrollBarAllowance() + 8;
    const int chars = decoration() ? decoration()->width() : 0;
    const int lines = decoration() ? decoration()->height() : 0;
    int width = charsToPixelsWithMetrics(decoration(), chars, fontMetrics(), 2 * getBorderWidth());
    // The width never goes below twelve font heights. A 2-character field with 15-pixel font
    // height still gets 180 pixels.
    width = qMax(width, qMax(2 * frameWidth(), 12 * fontMetrics().height()));
    // Three lines at a line spacing of 16 give 56. That is above the floor of 24 with no
    // horizontal bar, so 56 is used.
    int height = lines * lineSpacing + 8;
    const QString how = stretch();
    // A size the user left behind only replaces the stretching axes. With stretch "x", only the
    // stored width is taken.
    if (how != values::none && field->hasStoredSize()) {
        const QSize stored = field->storedSize();
        if (how != values::y)
            width = stored.width();
        if (how != values::x)
            height = stored.height();
    }
    return {width, qMax(height, floor)};
}
