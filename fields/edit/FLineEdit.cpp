/*
 * Implements the field's edit line on top of QLineEdit, so that every way text comes in follows
 * the field's rules. Typing, input methods, paste, middle-click selection, drops and the context
 * menu's paste and cut all end in insertText or, in picture mode, in pictureCharacter and
 * placeInPicture. Lengths are counted in the units the connection codec produces, not in
 * characters, and are held against m_MaxSentLength; auto-next fires when the limit is met. In
 * picture mode the typed positions of the picture are edited in place over a template of spaces,
 * and the cursor appears as a one-character selection painted in the base colours. Cursor requests
 * from the program pass through m_PendingCursor and reallySetCursor, which place the cursor only
 * while the element is current.
 */
#include "fields/edit/FLineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextCodec>

#include "core/protocol/Names.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"
#include "fields/edit/EditedStretch.h"
#include "fields/edit/SentText.h"
#include "platform/ClipboardReader.h"
#include "windows/actions/EditMenus.h"

namespace {
bool isTypedPosition(QChar position)
{
    // '#' takes a digit, 'A' a letter and 'X' any character. Every other picture character is
    // fixed.
    return position == QLatin1Char('#') || position == QLatin1Char('A') || position == QLatin1Char('X');
}

bool fits(QChar position, QChar character)
{
    if (position == QLatin1Char('#'))
        return character.isDigit();
    if (position == QLatin1Char('A'))
        return character.isLetter();
    // A fixed position accepts nothing.
    return position == QLatin1Char('X');
}

QString templateOf(const QString& picture)
{
    // For example, the picture ##/## gives the template made of two spaces, a slash and two
    // spaces.
    QString text = picture;
    for (QChar& position : text)
        if (isTypedPosition(position))
            position = QLatin1Char(' ');
    return text;
}

// The text a key types: a printable character without Control, Alt or Meta; empty for any other key.
// A character beyond the 16-bit plane comes as a surrogate pair and is typed all the same.
QString typedText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    // firstCodePoint judges a surrogate pair as the one character it encodes.
    return QChar::isPrint(firstCodePoint(text)) ? text : QString();
}

// A text or a character in the case the decoration's "shift" asks for.
template <class Text>
Text inShiftedCase(const Decoration* decoration, const Text& text)
{
    const QString shift = decoration ? decoration->attribute(attrs::shift) : QString();
    if (shift == values::up)
        return text.toUpper();
    if (shift == values::down)
        return text.toLower();
    return text;
}

// The length of the character at the position, in 16-bit units: a surrogate pair counts 2.
qsizetype characterLength(const QString& text, qsizetype position)
{
    // 0xFFFF is the last code point held in one 16-bit unit; any code point above it is stored as
    // a surrogate pair.
    return firstCodePoint(QStringView(text).mid(position)) > 0xFFFF ? 2 : 1;
}
} // namespace

FLineEdit::FLineEdit(QWidget* parent, const QString& name, Decoration* decoration, FormElement* element, FWidget* owner)
    : QLineEdit(parent)
    , m_Decoration(decoration)
    , m_Element(element)
    , m_Owner(owner)
    , m_TableCell(element && element->isTableCell())
{
    setObjectName(name);
    // Table cells grow in height too; other lines keep a fixed height.
    setSizePolicy(QSizePolicy::MinimumExpanding, m_TableCell ? QSizePolicy::MinimumExpanding : QSizePolicy::Fixed);
    // The field's own limit is checked in sent units; Qt's limit in characters stays out of the way.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::selectionChanged, this, &FLineEdit::updateLocalActionViews);
    connect(this, &QLineEdit::selectionChanged, this, &FLineEdit::changeSelectionColor);
    // Only the user's own edits move on to the next field: a text set by the ZRE, by the calendar or by
    // an Escape that restores it never does.
    connect(this, &QLineEdit::textEdited, this, &FLineEdit::onTextChanged);
    connect(&m_CursorTimer, &QTimer::timeout, this, &FLineEdit::reallySetCursor);
}

FLineEdit::~FLineEdit() = default;

Decoration* FLineEdit::decoration() const
{
    // When an owner exists its decoration is used, and the decoration given to the constructor is
    // not.
    return m_Owner ? m_Owner->decoration() : m_Decoration;
}

QSize FLineEdit::minimumSizeHint() const
{
    // Once the line has been shown, the size measured then is kept, so later changes in the
    // owner's width hint no longer resize it.
    if (m_FixedHint.width() >= 1 && m_FixedHint.height() >= 1)
        return m_FixedHint;
    int height = QLineEdit::sizeHint().height();
    if (!hasFrame())
        height += 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
    // Table cells and lines without an owner ask for no width and leave it to the layout.
    const int width = m_TableCell || !m_Owner ? 0 : m_Owner->widthHint();
    return {qMax(width, 0), height};
}

QSize FLineEdit::sizeHint() const
{
    return minimumSizeHint();
}

// Text from the program

QString FLineEdit::shownText(const QString& text) const
{
    const QString pictureText = picture();
    // A shorter text is padded with the rest of the template, so 12 in ##/## shows as 12 followed
    // by a slash and two spaces. Construct dialogs, and texts already as long as the picture, stay
    // as given.
    if (pictureText.isEmpty() || isConstruct() || text.size() >= pictureText.size())
        return text;
    return text + templateOf(pictureText).mid(text.size());
}

void FLineEdit::setText(const QString& text)
{
    const QString shown = shownText(text);
    QLineEdit::setText(shown);
    // The cursor returns to the start unless the line has the focus, or is a table cell, and shows
    // some text.
    if (!((hasFocus() || m_TableCell) && !shown.isEmpty()))
        QLineEdit::setCursorPosition(0);
}

void FLineEdit::setReadOnly(bool readOnly)
{
    m_ReadOnlyFlag = readOnly;
    QLineEdit::setReadOnly(readOnly);
}

void FLineEdit::setCursorPosition(int position)
{
    // Asking for the position the cursor already holds, as reportedCursor counts it, changes
    // nothing.
    if (position == reportedCursor())
        return;
    m_PendingCursor = position;
    reallySetCursor();
}

void FLineEdit::selectAll()
{
    // -1 means select all; reallySetCursor reads it that way.
    m_PendingCursor = -1;
    reallySetCursor();
}

void FLineEdit::reallySetCursor()
{
    {
        // Signals stay blocked while the cursor is placed, so the move does not raise
        // selectionChanged. The edit actions are updated once, after the blocker ends.
        const QSignalBlocker blocker(this);
        // A line whose element is not current keeps its cursor at the start, whatever position was
        // asked for.
        if (!m_Element || !m_Element->isCurrent()) {
            QLineEdit::setCursorPosition(0);
        } else {
            // qMin keeps -1 and clips a position beyond the text: 9 on a 5-character text gives 5.
            const int position = qMin(m_PendingCursor, int(text().size()));
            if (position == -1)
                QLineEdit::selectAll();
            else if (isPictureMode() && position < picture().size())
                showBlockCursor(nextTyped(position));
            else if (position != reportedCursor())
                QLineEdit::setCursorPosition(position);
        }
    }
    updateLocalActionViews();
}

void FLineEdit::deselect()
{
    // With an empty tree nothing happens, not even the update of the edit actions.
    if (!m_Element || m_Element->view()->isTreeEmpty())
        return;
    // Only the focused line really drops its selection. A table cell keeps its selection.
    if (window()->focusWidget() == this && !m_TableCell)
        QLineEdit::deselect();
    updateLocalActionViews();
}

// Lengths and shapes

int FLineEdit::sentLength(const QString& text) const
{
    // With a connection codec the length is the encoded byte count, so a character that needs two
    // bytes counts 2. Without a codec the length is in 16-bit units.
    if (QTextCodec* codec = connectionCodec(m_Element))
        return int(codec->fromUnicode(text).size());
    return int(text.size());
}

int FLineEdit::reportedCursor() const
{
    // A one-character selection in a picture is the block cursor, and Qt's cursor stands after it.
    // The block on 3 makes Qt report 4, so 3 is reported.
    if (!picture().isEmpty() && selectedText().size() == 1)
        return cursorPosition() - 1;
    return cursorPosition();
}

int FLineEdit::positionAt(int x)
{
    return cursorPositionAt(QPoint(x, height() / 2));
}

QString FLineEdit::picture() const
{
    return decoration() ? decoration()->attribute(attrs::picture) : QString();
}

bool FLineEdit::isConstruct() const
{
    // Construct dialogs get no picture padding and no auto-next.
    return m_Element && m_Element->listOwner()->attribute(attrs::dialogType) == values::Construct;
}

bool FLineEdit::isPictureMode() const
{
    if (picture().isEmpty() || !m_Element)
        return false;
    const QString dialogType = m_Element->listOwner()->attribute(attrs::dialogType);
    // Picture editing applies only to Input and InputArray dialogs. Elsewhere a picture only pads
    // the shown text.
    return dialogType == values::Input || dialogType == values::InputArray;
}

QChar FLineEdit::shiftedCharacter(QChar character) const
{
    // One position, one character: ß stays ß in capitals.
    return inShiftedCase(decoration(), character);
}

QString FLineEdit::shifted(const QString& text) const
{
    return inShiftedCase(decoration(), text);
}

// Text from the user

void FLineEdit::insert(const QString& text)
{
    insertText(text);
}

void FLineEdit::insertText(QString text)
{
    // Line breaks are dropped, so a pasted multi-line text becomes one line.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text = refuseUnsendable(text, connectionCodec(m_Element));
    bool full = false;
    {
        const QSignalBlocker blocker(this);
        // room is the sent length left once the selection is replaced: 8 units with 3 selected
        // gives 5.
        const int room = sentLength(this->text()) - sentLength(selectedText());
        const QString wanted = shifted(text);
        // Signals are blocked during the insert, so reaching the limit calls onTextChanged
        // directly afterwards.
        full = room + sentLength(wanted) >= m_MaxSentLength;
        // When the whole text does not fit, only the prefix that admitted allows goes in. With
        // limit 10 and room 8, a 3-unit text gives the first two one-unit characters.
        QLineEdit::insert(room + sentLength(wanted) <= m_MaxSentLength ? wanted : admitted(text, room));
    }
    if (full)
        onTextChanged(this->text());
}

QString FLineEdit::admitted(const QString& text, int room) const
{
    // The case shift comes first, so that what it adds (ß is SS in capitals) counts too; each
    // character goes whole or not at all: never half a multi-byte character or a surrogate pair.
    QString result;
    int length = room;
    for (qsizetype index = 0; index < text.size();) {
        const qsizetype size = characterLength(text, index);
        const QString character = shifted(text.mid(index, size));
        length += sentLength(character);
        // With limit 10 and room 9, a one-unit character enters and reaches 10. A two-unit
        // character after it would reach 12 and ends the loop.
        if (length > m_MaxSentLength)
            break;
        result += character;
        index += size;
    }
    return result;
}

void FLineEdit::enterText(const QString& text)
{
    if (isReadOnly())
        return;
    // In picture mode, pasted or dropped text is laid over the picture's positions.
    if (isPictureMode())
        picturePaste(text);
    else
        insertText(text);
}

void FLineEdit::keyPressEvent(QKeyEvent* event)
{
    // The view's event queue may take the key first; then the line leaves it alone.
    if (m_Element && m_Element->view()->eventQueue().handleKeyPress(event))
        return;
    // Paste and cut use the field's own versions rather than QLineEdit's.
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (isPictureMode()) {
        // Keys the picture does not handle go to Qt, and the result is brought back to the
        // picture's shape.
        if (!pictureKey(event))
            qtKeyKeepingPicture(event);
        return;
    }
    const QString typed = typedText(event);
    if (typed.isEmpty()) {
        // Keys that type nothing, such as moves, Backspace and shortcuts, go to Qt.
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isReadOnly())
        return;
    // Overwrite mode: the typed character takes the place of the one after the cursor.
    if (m_Element && !m_Element->view()->insertMode() && !hasSelectedText() && cursorPosition() < text().size())
        QLineEdit::setSelection(cursorPosition(), int(characterLength(text(), cursorPosition())));
    insertText(typed);
}

void FLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString committed = event->commitString();
    if (committed.isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The composed text enters by the field's rules; what is still being composed is Qt's.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    enterText(committed);
    // The rest of the event is handed to Qt with only the preedit string, so the committed text is
    // not entered twice.
    QLineEdit::inputMethodEvent(&composing);
}

void FLineEdit::mousePressEvent(QMouseEvent* event)
{
    // A left click first drops the selection, which may be the block cursor.
    if (event->button() == Qt::LeftButton)
        QLineEdit::deselect();
    QLineEdit::mousePressEvent(event);
    // When the element is not current, Qt's handling of the click stands.
    if (!m_Element || !m_Element->isCurrent())
        return;
    if (QApplication::focusWidget() != this)
        setFocus();
    // The cursor goes again where the click put it, by the rules: a click on a fixed character of a
    // picture shows the block on the next typed position.
    m_PendingCursor = reportedCursor();
    reallySetCursor();
}

void FLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Middle-click pasting applies only where the clipboard supports a selection. Every other
    // release goes to Qt.
    if (event->button() != Qt::MiddleButton || !QApplication::clipboard()->supportsSelection()) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    if (isReadOnly())
        return;
    QLineEdit::deselect();
    // The text goes in where the click landed.
    QLineEdit::setCursorPosition(cursorPositionAt(event->position().toPoint()));
    // What another program has selected is read aside, as the clipboard is for a paste.
    UserPaste::paste(this, ClipboardReader::Source::Selection, [this](const QString& text) { enterText(text); });
}

void FLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click selects only when the line has the focus and can be edited.
    if (QApplication::focusWidget() == this && !isReadOnly())
        QLineEdit::mouseDoubleClickEvent(event);
}

void FLineEdit::dropEvent(QDropEvent* event)
{
    // Read-only lines and drops that carry no text are refused.
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    QLineEdit::deselect();
    QLineEdit::setCursorPosition(cursorPositionAt(event->position().toPoint()));
    enterText(event->mimeData()->text());
    // Copy tells the source to keep its own text.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FLineEdit::paste()
{
    // The owner of the clipboard may hang: the text is read aside and entered when it arrives.
    UserPaste::paste(this, ClipboardReader::Source::Clipboard, [this](const QString& text) { enterText(text); });
}

void FLineEdit::cut()
{
    // Outside picture mode, or with nothing selected, Qt's cut applies.
    if (!isPictureMode() || !hasSelectedText()) {
        QLineEdit::cut();
        return;
    }
    QApplication::clipboard()->setText(selectedText());
    const int start = selectionStart();
    // In a picture, the cut positions go back to the template instead of closing up, so the fixed
    // characters stay in place.
    resetToTemplate(start, start + int(selectedText().size()));
    showBlockCursor(nextTyped(start));
}

void FLineEdit::onTextChanged(const QString& text)
{
    // Auto-next here serves editable, non-Construct fields without a picture. Pictures trigger it
    // from pictureCharacter.
    if (isReadOnly() || isConstruct() || !decoration() || !picture().isEmpty())
        return;
    // The next field is triggered only when the text fills the limit exactly, and autoNext is one.
    if (sentLength(text) == m_MaxSentLength && decoration()->attribute(attrs::autoNext) == values::one)
        triggerNextField();
}

void FLineEdit::triggerNextField()
{
    if (m_Element)
        m_Element->view()->eventQueue().triggerAction(keyWords::nextfield);
}

// Pictures

int FLineEdit::nextTyped(int from) const
{
    const QString pictureText = picture();
    // The search starts from position 0 at the lowest. In ##/##, starting from 2 gives 3; the
    // picture's size comes back when no typed position remains.
    for (int position = qMax(from, 0); position < pictureText.size(); ++position)
        if (isTypedPosition(pictureText.at(position)))
            return position;
    return int(pictureText.size());
}

int FLineEdit::previousTyped(int before) const
{
    const QString pictureText = picture();
    // In ##/##, searching before 3 gives 1. 0 comes back when no typed position lies before.
    for (int position = qMin(before, int(pictureText.size())) - 1; position >= 0; --position)
        if (isTypedPosition(pictureText.at(position)))
            return position;
    return 0;
}

int FLineEdit::picturePosition() const
{
    return hasSelectedText() ? selectionStart() : reportedCursor();
}

void FLineEdit::resetToTemplate(int start, int end)
{
    const QString shape = templateOf(picture());
    // The text is padded first so that every position in the range exists; positions beyond the
    // template are not touched.
    QString current = shownText(text());
    for (int position = qMax(start, 0); position < end && position < shape.size(); ++position)
        current[position] = shape.at(position);
    const QSignalBlocker blocker(this);
    QLineEdit::setText(current);
}

void FLineEdit::showBlockCursor(int position)
{
    const QSignalBlocker blocker(this);
    QPalette shown = palette();
    // The selection takes the base and text colours, so the one-character block draws like plain
    // text. The blocker keeps selectionChanged, and with it changeSelectionColor, from undoing
    // this.
    shown.setColor(QPalette::Active, QPalette::Highlight, shown.color(QPalette::Active, QPalette::Base));
    shown.setColor(QPalette::Active, QPalette::HighlightedText, shown.color(QPalette::Active, QPalette::Text));
    setPalette(shown);
    // At the end of the text there is no character to select, so a plain cursor shows.
    if (position < text().size())
        QLineEdit::setSelection(position, 1);
    else
        QLineEdit::setCursorPosition(position);
}

bool FLineEdit::pictureKey(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad modifier is ignored, so the keypad's arrows act like the main ones.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int size = int(picture().size());
    if (key == Qt::Key_Home) {
        showBlockCursor(nextTyped(0));
    } else if (key == Qt::Key_End) {
        QLineEdit::end(false);
    } else if (key == Qt::Key_A && modifiers == Qt::ControlModifier) {
        // Ctrl+A first restores the container's selection colours, so the whole text shows as
        // selected rather than as a block.
        changeSelectionColor();
        QLineEdit::selectAll();
    } else if ((key == Qt::Key_Right || key == Qt::Key_Left) && modifiers == Qt::NoModifier) {
        const int position = picturePosition();
        // Right goes to the next typed position after the current one; Left goes to the previous
        // typed position.
        showBlockCursor(key == Qt::Key_Right ? nextTyped(position + 1) : previousTyped(position));
    } else if (key == Qt::Key_Delete) {
        if (!isReadOnly() && (hasSelectedText() || cursorPosition() < size)) {
            const int start = hasSelectedText() ? selectionStart() : cursorPosition();
            const int end = hasSelectedText() ? start + int(selectedText().size()) : start + 1;
            // Clearing starts at the first typed position. Delete on the fixed slash of ##/##
            // clears nothing and moves the block to 3.
            const int first = nextTyped(start);
            resetToTemplate(first, end);
            showBlockCursor(first);
        }
    } else if (key == Qt::Key_Backspace) {
        if (isReadOnly())
            return true;
        // Backspace at the start with nothing selected goes to Qt.
        if (!hasSelectedText() && cursorPosition() == 0)
            return false;
        int start = 0;
        int end = 0;
        if (!hasSelectedText()) {
            end = cursorPosition();
            // In ##/## with the cursor at 3, previousTyped gives 1, so positions 1 and 2 go back
            // to the template and the slash stays.
            start = previousTyped(end);
        } else if (selectedText().size() == 1) {
            // On the block, the typed position before it is cleared, or position 0 when the block
            // is at the start.
            start = selectionStart() > 0 ? previousTyped(selectionStart()) : 0;
            end = start + 1;
        } else {
            start = selectionStart();
            end = start + int(selectedText().size());
        }
        resetToTemplate(start, end);
        showBlockCursor(start);
    } else if (const QString typed = typedText(event); !typed.isEmpty()) {
        if (!isReadOnly())
            pictureCharacter(typed);
    } else {
        return false;
    }
    return true;
}

void FLineEdit::pictureCharacter(const QString& typedText)
{
    const QString pictureText = picture();
    const int size = int(pictureText.size());
    int position = picturePosition();
    // A selection longer than the block is cleared first. A one-character selection is the block
    // itself.
    if (hasSelectedText() && selectedText().size() > 1)
        resetToTemplate(selectionStart(), selectionStart() + int(selectedText().size()));
    if (refuseUnsendable(typedText, connectionCodec(m_Element)).isEmpty())
        return;
    // A position holds one 16-bit character: a surrogate pair fits none. On a fixed character the
    // typed one goes to the next typed position, and must fit there as well.
    const QChar typed = shiftedCharacter(typedText.at(0));
    position = nextTyped(position);
    // Nothing is placed when the text has more than one unit, when no typed position is left, or
    // when the character does not fit there.
    if (typedText.size() != 1 || position >= size || !fits(pictureText.at(position), typed))
        return;
    QString current = shownText(text());
    current[position] = typed;
    {
        const QSignalBlocker blocker(this);
        QLineEdit::setText(current);
    }
    // Typing into position 4 of ##/## gives next 5, the picture's size. With autoNext one, the
    // next field follows.
    const int next = nextTyped(position + 1);
    showBlockCursor(next);
    if (next == size && decoration() && decoration()->attribute(attrs::autoNext) == values::one)
        triggerNextField();
}

void FLineEdit::picturePaste(const QString& pasted)
{
    QString incoming = pasted;
    incoming.remove(QLatin1Char('\r'));
    incoming.remove(QLatin1Char('\n'));
    placeInPicture(refuseUnsendable(incoming, connectionCodec(m_Element)), picturePosition());
}

void FLineEdit::placeInPicture(const QString& incoming, int position)
{
    const QString pictureText = picture();
    const QString shape = templateOf(pictureText);
    const int size = int(pictureText.size());
    // Text beyond the picture is cut off. Fixed positions, and typed positions holding a character
    // that does not fit, are reset to the template.
    QString current = shownText(text()).left(size);
    for (int index = 0; index < size; ++index)
        if (!fits(pictureText.at(index), current.at(index)) || !isTypedPosition(pictureText.at(index)))
            current[index] = shape.at(index);
    // A fixed position uses up an incoming character equal to it. Pasting 12/34 or 1234 into ##/##
    // from 0 both fill the four digits around the slash.
    for (qsizetype index = 0; index < incoming.size() && position < size;) {
        const QChar character = shiftedCharacter(incoming.at(index));
        const QChar shapeAt = pictureText.at(position);
        if (!isTypedPosition(shapeAt)) {
            if (character == shapeAt)
                ++index;
            ++position;
            continue;
        }
        // Half of a surrogate pair fits no position.
        if (character.isSurrogate() || !fits(shapeAt, character))
            break;
        current[position++] = character;
        ++index;
    }
    {
        const QSignalBlocker blocker(this);
        QLineEdit::setText(current);
    }
    showBlockCursor(nextTyped(position));
}

void FLineEdit::qtKeyKeepingPicture(QKeyEvent* event)
{
    // Qt acts from its cursor, which stands after the block: the block's own character is where
    // the user's cursor is. A key with Shift extends the selection as it is.
    const bool onBlock = !(event->modifiers() & Qt::ShiftModifier) && selectedText().size() == 1;
    const int block = selectionStart();
    if (onBlock) {
        const QSignalBlocker blocker(this);
        QLineEdit::setCursorPosition(block);
    }
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    const QString after = text();
    if (after == before) {
        // A key that neither edits nor moves leaves the block as it was.
        if (onBlock && !hasSelectedText() && cursorPosition() == block)
            showBlockCursor(block);
        return;
    }
    // What Qt removed goes back to the template; what it put there is placed by the picture rules.
    const EditedStretch stretch = EditedStretch::between(before, after);
    {
        const QSignalBlocker blocker(this);
        // The text before Qt's change is restored, so that the reset and the placing both work on
        // positions of the old text.
        QLineEdit::setText(before);
    }
    resetToTemplate(int(stretch.prefix), int(before.size() - stretch.suffix));
    placeInPicture(stretch.inserted(after), int(stretch.prefix));
}

// Selection, focus and menus

void FLineEdit::updateLocalActionViews()
{
    if (!m_Element)
        return;
    // A table cell reports its selection start and length to the element.
    if (m_TableCell)
        m_Element->setCursors(selectionStart(), int(selectedText().size()));
    // A read-only line does not update the edit actions.
    if (isReadOnly())
        return;
    if (ViewServices* services = m_Element->view()->services())
        services->updateEditActions(m_Element, hasSelectedText());
}

void FLineEdit::changeSelectionColor()
{
    const QWidget* container = parentWidget();
    if (!container)
        return;
    // The container's highlight colours replace the block's palette, so a real selection shows in
    // the usual colours.
    QPalette shown = palette();
    shown.setColor(QPalette::Active, QPalette::Highlight,
                   container->palette().color(QPalette::Active, QPalette::Highlight));
    shown.setColor(QPalette::Active, QPalette::HighlightedText,
                   container->palette().color(QPalette::Active, QPalette::HighlightedText));
    setPalette(shown);
}

void FLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // UniqueConnection stops repeated focus-ins from connecting twice. While focused, the edit
    // actions follow the clipboard.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &FLineEdit::updateLocalActionViews,
            Qt::UniqueConnection);
    updateLocalActionViews();
}

void FLineEdit::focusOutEvent(QFocusEvent* event)
{
    disconnect(QApplication::clipboard(), &QClipboard::dataChanged, this, &FLineEdit::updateLocalActionViews);
    QLineEdit::focusOutEvent(event);
}

void FLineEdit::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // The size is measured at each show and kept, so minimumSizeHint returns it from then on.
    m_FixedHint = minimumSizeHint();
}

QMenu* FLineEdit::createPopupMenu()
{
    View* view = m_Element ? m_Element->view() : nullptr;
    // The list owner counts as active unless its active attribute is zero.
    const bool active = m_Element && m_Element->listOwner()->attribute(attrs::active) != values::zero;
    if (view && active && decoration() && decoration()->actionContextMenu()) {
        // The menu's paste and cut go by the field's rules too.
        QMenu* menu = EditMenus::lineEditMenu(this, {[this] { paste(); }, [this] { cut(); }});
        menu->addSeparator();
        view->actionRegistry().buildActionPopup(menu);
        return menu;
    }
    auto* menu = new QMenu(this);
    // Otherwise the menu holds only what the view puts into its field menu for the owner.
    if (view)
        view->fillFieldMenu(menu, m_Owner);
    return menu;
}

void FLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The line edit may be gone when the menu closes: nothing of it is touched after.
    View::execMenu(m_Element ? m_Element->view() : nullptr, createPopupMenu(), event->globalPos());
}
