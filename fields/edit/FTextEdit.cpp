/*
 * Gives a form element a multi-line text field made of an FMultiLineEdit. It watches the editor's
 * keys, viewport presses, focus and first show through its event filter. Attribute changes from
 * the ZRE go to the editor with its signals blocked. sendValue() queues the edited text and the
 * cursor. The size a user gives the editor is written to per-form settings when the field is
 * destroyed. hasStoredSize() and storedSize() read it back for the editor's minimumSizeHint,
 * unless the window forces default settings or the field sits in a table column.
 */
#include "fields/edit/FTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include "core/look/ColorSpec.h"
#include "core/protocol/Names.h"
#include "core/settings/NodeSettings.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FMultiLineEdit.h"

namespace {
const QString widthEntry = QStringLiteral("width");
const QString heightEntry = QStringLiteral("height");

// The remembered sizes of text edits, beside the form's other settings.
NodeSettings sizeSettings(const FormElement* element, const QString& formKey)
{
    const Node* window = element ? element->windowNode() : nullptr;
    // Settings are grouped under the window node when there is one, otherwise under the element.
    return NodeSettings({QStringLiteral("Forms"), QStringLiteral("TextEdits"), formKey}, window ? window : element);
}
} // namespace

FTextEdit::FTextEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    // The key is computed once here, so the destructor writes under the same key the reads used.
    m_SettingsKey = settingsKey();
    m_InTableColumn = decoration && decoration->parent() && decoration->parent()->kind() == NodeKind::TableColumn;
    const QString name = element ? element->widgetName() : QString();
    m_Editor = new FMultiLineEdit(parent, name, decoration, element);
    setWidgets(m_Editor, nullptr);
    m_Editor->horizontalScrollBar()->setObjectName(name + QStringLiteral("_H_scroll"));
    m_Editor->verticalScrollBar()->setObjectName(name + QStringLiteral("_V_scroll"));
    m_Editor->viewport()->setObjectName(name + QStringLiteral("_Viewport"));
    m_Editor->installEventFilter(this);
    // Presses reach the viewport: the field hears of them there, in the text's own coordinates.
    m_Editor->viewport()->installEventFilter(this);
    m_Editor->setTabChangesFocus(false);
    const Node* window = element ? element->windowNode() : nullptr;
    m_SaveSize = window && window->styleAttribute(styleAttrs::forceDefaultSettings) != values::one;
    if (element && element->kind() == NodeKind::Value) {
        Node* owner = element->listOwner();
        // Matrix and table owners also see the viewport's events, after this field's own filter.
        if (owner && (owner->kind() == NodeKind::Matrix || owner->kind() == NodeKind::Table) && owner->object())
            m_Editor->viewport()->installEventFilter(owner->object());
    }
}

FTextEdit::~FTextEdit()
{
    if (m_InTableColumn || !m_SaveSize || !widget())
        return;
    // An editor the user did not resize keeps its first size hint, not what the layout gave it.
    const QSize size = m_Editor->size() == m_ShownSize ? m_Editor->initialSizeHint() : m_Editor->size();
    const NodeSettings settings = sizeSettings(element(), m_SettingsKey);
    settings.write(widthEntry, size.width());
    settings.write(heightEntry, size.height());
}

QString FTextEdit::settingsKey() const
{
    if (!element())
        return QString();
    QString key = element()->formName();
    if (const QString column = element()->attribute(attrs::colName); !column.isEmpty())
        key += QLatin1Char('.') + column;
    if (const QString tag = element()->attribute(attrs::tag); !tag.isEmpty())
        key += QLatin1Char('.') + tag;
    return key;
}

bool FTextEdit::hasStoredSize() const
{
    if (!m_SaveSize)
        return false;
    const NodeSettings settings = sizeSettings(element(), m_SettingsKey);
    bool width = false;
    bool height = false;
    settings.readInt(widthEntry, 0, &width);
    settings.readInt(heightEntry, 0, &height);
    // A size is only stored when both entries read as integers.
    return width && height;
}

QSize FTextEdit::storedSize() const
{
    if (!m_SaveSize)
        return {0, 0};
    const NodeSettings settings = sizeSettings(element(), m_SettingsKey);
    // A stored size from a damaged store never goes below nothing.
    return {qMax(0, settings.readInt(widthEntry, 0)), qMax(0, settings.readInt(heightEntry, 0))};
}

void FTextEdit::attributeChanged(const QString& name, const QString& value)
{
    // Blocking stops the editor's cursor and selection signals during ZRE updates, so
    // updateLocalActionViews does not run for them.
    const QSignalBlocker blocker(m_Editor);
    if (name == attrs::value) {
        m_Editor->setEditorText(value);
    } else if (name == attrs::cursor) {
        // The text is counted as the ZRE counts it: every paragraph break is one character.
        QTextCursor cursor = m_Editor->textCursor();
        // Cursor "50" on a 12-character text is clamped to 12, and a negative value to 0.
        cursor.setPosition(qBound(0, value.toInt(), m_Editor->textLength()));
        m_Editor->setTextCursor(cursor);
    } else if (name == attrs::scrollBars) {
        applyScrollBars(value);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FTextEdit::applyScrollBars(const QString& value)
{
    const bool vertical = value == values::vertical || value == values::both;
    const bool horizontal = value == values::horizontal || value == values::both;
    m_Editor->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_Editor->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (horizontal) {
        // With a horizontal bar, lines never wrap. A vertical-only bar with a known width wraps at
        // that many columns; otherwise lines wrap at the widget's width.
        m_Editor->setLineWrapMode(QTextEdit::NoWrap);
    } else if (value == values::vertical && decoration() && decoration()->width() > 0) {
        m_Editor->setLineWrapMode(QTextEdit::FixedColumnWidth);
        m_Editor->setLineWrapColumnOrWidth(decoration()->width());
    } else {
        m_Editor->setLineWrapMode(QTextEdit::WidgetWidth);
    }
    m_Editor->setWordWrapMode(QTextOption::WordWrap);
}

void FTextEdit::copy()
{
    m_Editor->copy();
}

void FTextEdit::cut()
{
    m_Editor->cut();
}

void FTextEdit::paste()
{
    m_Editor->paste();
}

bool FTextEdit::canPaste() const
{
    return !isReadOnlyRequested();
}

int FTextEdit::extraWidth() const
{
    return m_Editor->getBorderWidth();
}

void FTextEdit::sendValue()
{
    if (!element())
        return;
    const int position = m_Editor->textCursor().position();
    // The value is queued first, then the cursor as an absolute document position.
    view()->eventQueue().queueAttributeChange(element(), attrs::value, m_Editor->editorText(), false);
    view()->setCursorPosition(element(), position);
}

void FTextEdit::setReadOnly(bool readOnly)
{
    FWidget::setReadOnly(readOnly);
    m_Editor->setReadOnly(readOnly);
}

void FTextEdit::clearFocus()
{
    QTextCursor cursor = m_Editor->textCursor();
    // Only the selection is cleared; the cursor keeps its place.
    cursor.clearSelection();
    m_Editor->setTextCursor(cursor);
}

void FTextEdit::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    FWidget::updateColors(text, background);
    // The text area shows the field's background colour.
    QPalette palette = m_Editor->palette();
    // Base, the text area, takes the Window colour that FWidget::updateColors set, in every colour
    // group.
    const QColor shown = palette.color(QPalette::Active, QPalette::Window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, shown);
    m_Editor->setPalette(palette);
}

void FTextEdit::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    // An inherited background pixmap is ignored; only one set on this field itself is applied.
    if (!inherited)
        FWidget::setBackgroundPixmap(pixmap, inherited);
}

void FTextEdit::copyToClipboard()
{
    QApplication::clipboard()->setText(m_Editor->editorText());
}

bool FTextEdit::keyPress(QKeyEvent* event)
{
    ControllerUI& queue = view()->eventQueue();
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const Decoration* shown = decoration();
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        // A tab the editor takes waits behind the keys typed before it, like every other key.
        if (shown && shown->attribute(attrs::wantTabs) == values::one) {
            // While the queue is busy, it takes the tab as type-ahead, and the tab is not inserted
            // now.
            if (!queue.typeAheadIfBusy(event))
                m_Editor->insertByRules(QStringLiteral("\t"));
        } else {
            queue.handleKeyPress(event);
        }
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        if (shown && shown->attribute(attrs::wantReturns) == values::one) {
            if (queue.typeAheadIfBusy(event))
                return true;
            const int maxLength = int(shown->attribute(attrs::maxLength).toUInt());
            // A paragraph break counts as one character, so it is inserted only while the text is
            // below maxLength. A maxLength of 0 or less puts no limit on it.
            if (maxLength <= 0 || m_Editor->textLength() < maxLength)
                m_Editor->textCursor().insertBlock();
        } else {
            queue.handleKeyPress(event);
        }
        return true;
    }
    // Every other key is decided by the queue, and its answer is returned to the event filter.
    return queue.handleKeyPress(event);
}

void FTextEdit::mousePress(QMouseEvent* event)
{
    if (!element())
        return;
    // A press on the current field is left to the editor.
    if (element()->isCurrent())
        return;
    view()->setFocusInNode(element());
    // Viewport coordinates map straight to a document position, which the element receives as the
    // place the user entered.
    const int position = m_Editor->cursorForPosition(event->position().toPoint()).position();
    if (!isInactive())
        element()->userEntered(position);
}

bool FTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only the editor's own key presses are handled. keyPress() decides whether Qt still sees
        // the key.
        return watched == m_Editor && keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress: {
        if (watched != m_Editor->viewport())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (element() && element()->handleDebugClick(m_Editor, mouse)) {
            m_Editor->setSuppressContextMenu();
            // A debug click is consumed, and the context menu it would raise is suppressed as
            // well.
            return true;
        }
        mousePress(mouse);
        return false;
    }
    case QEvent::FocusIn:
        if (!m_FilterRenewed && watched == m_Editor) {
            // In front of the filters installed since construction.
            m_Editor->removeEventFilter(this);
            m_Editor->installEventFilter(this);
            m_FilterRenewed = true;
        }
        return false;
    case QEvent::Show:
        if (watched == m_Editor && !m_FirstShowDone) {
            m_FirstShowDone = true;
            const bool inTable = element() && element()->kind() == NodeKind::Value && element()->listOwner()
                                 && element()->listOwner()->kind() == NodeKind::Table;
            // A value editor in a table is sized by the table, so its size policy is not set here.
            if (!inTable)
                m_Editor->doSetSizePolicy();
            // This first shown size is what the destructor compares against to tell whether the
            // user resized the editor.
            m_ShownSize = m_Editor->size();
        }
        return false;
    default:
        return false;
    }
}
