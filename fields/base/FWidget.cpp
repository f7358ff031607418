/*
 * Implements the base wrapper that node classes drive for every field: it holds the View, the
 * FormElement and the Decoration of one field, plus the QWidget and optional FLineEdit that
 * subclasses hand over through setWidgets. Most attribute changes only set dirty flags for
 * colours, font and alignment, which applyPendingChanges turns into palette, font and alignment
 * work at the end of an update. Cursor, password and maxLength changes go straight to the line
 * edit. Colours come from the element when it is a Value with its own color or reverse, else from
 * the decoration, and are combined with the active, highlighted and reversed states against the
 * application palette. User edits travel back as value changes queued on the View's event queue,
 * together with the reported cursor.
 */
#include "fields/base/FWidget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimerEvent>

#include "core/look/ColorSpec.h"
#include "core/look/FieldSizes.h"
#include "core/look/NodeLook.h"
#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/InputOrder.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/base/FormFieldNode.h"
#include "fields/base/ValueContainerNode.h"
#include "fields/edit/FLineEdit.h"

namespace {
// Without a "maxLength" (or with 0 or junk) a field takes this many characters.
constexpr int unlimitedLength = 32000;

// Sets both Window and Base, so the colour shows whichever role the widget paints its background
// with.
void setBackgroundColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}

// Sets both WindowText and Text, for labels and for editable text alike.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}
} // namespace

FWidget::FWidget(View* view, FormElement* element, Decoration* decoration)
    : m_View(view)
    , m_Element(element)
    , m_Decoration(decoration)
{}

FWidget::~FWidget() = default;

void FWidget::setWidgets(QWidget* widget, FLineEdit* lineEdit)
{
    // m_Widget is a QPointer, so it reads as null once the widget is destroyed; the line edit
    // pointer is a plain pointer.
    m_Widget = widget;
    m_LineEdit = lineEdit;
    if (widget)
        InputOrder::watch(widget, m_View);
}

Node* FWidget::lookNode() const
{
    // Prefers the element; without one it falls back to the decoration, which may also be null.
    return m_Element ? static_cast<Node*>(m_Element) : m_Decoration;
}

void FWidget::setFlag(Flag flag, bool on)
{
    if (on)
        m_Flags |= flag;
    else
        m_Flags &= ~quint32(flag);
}

void FWidget::attributeChanged(const QString& name, const QString& value)
{
    // Colour and font changes are only flagged here; nothing changes on screen until
    // applyPendingChanges runs.
    if (name == attrs::color || name == attrs::reverse) {
        setFlag(ColorsDirty, true);
    } else if (name == attrs::active) {
        setActive(value == values::one);
    } else if (name == attrs::bold || name == attrs::underline || name == attrs::fontPitch) {
        setFlag(FontDirty, true);
    } else if (name == attrs::comment) {
        if (m_Widget)
            m_Widget->setToolTip(plainToolTip(value));
    } else if (!m_LineEdit) {
        return;
    } else if (name == attrs::justify || name == attrs::numAlign) {
        setFlag(AlignmentDirty, true);
    } else if (name == attrs::cursor) {
        // Only a cursor that this program did not report itself moves the cursor.
        const QString reported = m_View->cursor();
        if (reported != cursorText(CursorSentinel::NotReported) && reported != value)
            m_LineEdit->setCursorPosition(value.toInt());
    } else if (name == attrs::isPassword) {
        m_LineEdit->setEchoMode(value == values::one ? QLineEdit::Password : QLineEdit::Normal);
    } else if (name == attrs::maxLength) {
        const int length = value.toInt();
        // For example, "10" gives 10, while "0", "-3" or "abc" all give 32000.
        m_LineEdit->setMaxSentLength(length > 0 ? length : unlimitedLength);
    }
}

void FWidget::setActive(bool active)
{
    const ActiveState state = active ? ActiveState::Active : ActiveState::Inactive;
    // Repeating the same state does nothing; the first call always applies, because the state
    // starts as NotSet.
    if (state == m_Active)
        return;
    m_Active = state;
    setFlag(ColorsDirty, true);
    // An inactive field is never editable; the dialog type's request survives.
    const bool requested = isReadOnlyRequested();
    // setReadOnly stores the combined value in the ReadOnly flag, so the flag is reset to the
    // requested value alone; otherwise a field made active again would stay read-only.
    setReadOnly(requested || !active);
    setFlag(ReadOnly, requested);
}

void FWidget::setReadOnly(bool readOnly)
{
    setFlag(ReadOnly, readOnly);
    // Line edits of the ComboBox and RipCOMBO kinds stay writable, and only the flag records the
    // state.
    const int kind = m_Decoration ? m_Decoration->kind() : 0;
    if (m_LineEdit && kind != NodeKind::ComboBox && kind != NodeKind::RipCOMBO)
        m_LineEdit->setReadOnly(readOnly);
}

void FWidget::setHighlighted(bool on)
{
    // An unchanged highlight returns early, so the colours are not marked stale for nothing.
    if (isHighlighted() == on)
        return;
    setFlag(Highlighted, on);
    setFlag(ColorsDirty, true);
    // Turning the highlight on always clears the selection; turning it off clears it only when
    // there is no element or the element is not current.
    if (m_LineEdit && (on || !m_Element || !m_Element->isCurrent()))
        m_LineEdit->deselect();
}

void FWidget::takeFocus()
{
    if (ViewServices* services = m_View->services())
        services->updateEditActions(m_Element, false);
    if (m_Widget) {
        // The widget is enabled before it takes focus, because Qt gives no focus to a disabled
        // widget.
        m_Widget->setEnabled(true);
        if (m_LineEdit) {
            m_LineEdit->setFocus();
            // Selects all only in a writable line edit when the View does not already hold this
            // element as its focus node; after a click through enterOnPress it does, so the cursor
            // stays where the user clicked.
            if (!m_LineEdit->isReadOnly() && m_View->focusInNode() != m_Element)
                m_LineEdit->selectAll();
        } else {
            m_Widget->setFocus();
        }
    }
    if (m_Element)
        m_Element->raiseEnclosingPages();
    updateAlignment();
}

void FWidget::takeFocusInPlace()
{
    // Unlike takeFocus, this updates no services, enables nothing, raises no pages and selects
    // nothing.
    updateAlignment();
    if (m_LineEdit)
        m_LineEdit->setFocus();
    else if (m_Widget)
        m_Widget->setFocus();
}

void FWidget::clearFocus()
{
    if (m_Widget)
        m_Widget->clearFocus();
    if (m_LineEdit) {
        // Losing focus clears the selection and puts the cursor at the start, then realigns, since
        // the alignment depends on whether the field is current.
        m_LineEdit->deselect();
        m_LineEdit->setCursorPosition(0);
    }
    updateAlignment();
}

// No-op default for subclasses that show pictures.
void FWidget::setImage(const QPixmap&, const QString&, bool)
{}

void FWidget::setIconSet(const QIcon&, const QPixmap&, const QString&)
{}

void FWidget::copy()
{
    if (m_LineEdit)
        m_LineEdit->copy();
}

void FWidget::cut()
{
    if (m_LineEdit)
        m_LineEdit->cut();
}

void FWidget::paste()
{
    if (m_LineEdit)
        m_LineEdit->paste();
}

bool FWidget::canPaste() const
{
    // Pasting needs a line edit that is not read-only.
    return m_LineEdit && !m_LineEdit->isReadOnly();
}

int FWidget::extraWidth() const
{
    // No extra width by default; widthHint counts this value twice.
    return 0;
}

bool FWidget::isTableCell() const
{
    return m_Element && m_Element->isTableCell();
}

void FWidget::sendValue()
{
    if (!m_LineEdit || !m_Element)
        return;
    // Queues the line edit's text as the element's value, then reports the cursor against the
    // decoration's parent when there is one, else against the element.
    m_View->eventQueue().queueAttributeChange(m_Element, attrs::value, m_LineEdit->text(), false);
    Node* owner = m_Decoration && m_Decoration->parent() ? m_Decoration->parent() : m_Element;
    m_View->setCursorPosition(owner, m_LineEdit->reportedCursor());
}

void FWidget::doOnChange()
{
    // A row of a table column or a matrix asks its container, a single field itself.
    bool asks = false;
    if (auto* field = dynamic_cast<FormFieldNode*>(m_Element))
        asks = field->hasOnChange();
    else if (const auto* rows =
                 m_Decoration ? dynamic_cast<const ValueContainerNode*>(m_Decoration->parent()) : nullptr)
        asks = rows->hasOnChange();
    // Sends the value only when the field or its row container asks for onChange.
    if (asks)
        sendValue();
}

void FWidget::itemAdded(Node*)
{}

void FWidget::itemRemoved(Node*)
{}

void FWidget::itemChanged(Node*, const QString&, const QString&)
{}

void FWidget::applyPendingChanges()
{
    // Each flag is cleared before its work, except alignment, which is cleared after
    // updateAlignment.
    if (m_Flags & ColorsDirty) {
        setFlag(ColorsDirty, false);
        applyColors();
    }
    if (m_Flags & FontDirty) {
        setFlag(FontDirty, false);
        if (Node* node = lookNode())
            node->applyFont(m_Widget);
        // After a font change the colours are applied to a line edit again.
        if (m_LineEdit)
            applyColors();
    }
    if (m_Flags & AlignmentDirty) {
        updateAlignment();
        setFlag(AlignmentDirty, false);
    }
}

void FWidget::applyColors()
{
    Node* node = lookNode();
    if (!m_Widget || !node)
        return;
    // When the look node has a background image, no background colour name is passed on.
    const QString background = node->styleAttribute(styleAttrs::backgroundImage).isEmpty()
                                   ? node->styleAttribute(styleAttrs::backgroundColor)
                                   : QString();
    updateColors(ColorSpec(node->styleAttribute(styleAttrs::textColor)), ColorSpec(background));
}

const Node* FWidget::colorSource() const
{
    return m_Element && m_Element->kind() == NodeKind::Value
                   && (m_Element->hasAttribute(attrs::color) || m_Element->hasAttribute(attrs::reverse))
               ? static_cast<const Node*>(m_Element)
               : m_Decoration;
}

bool FWidget::isReversed() const
{
    const Node* source = colorSource();
    return source && source->attribute(attrs::reverse) == values::one;
}

bool FWidget::paintsBackground(const ColorSpec& background) const
{
    return isReversed() || isHighlighted() || background.isValid() || m_LineEdit
           || (m_Decoration && m_Decoration->kind() == NodeKind::TextEdit);
}

void FWidget::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    if (!m_Widget)
        return;
    // What made the colours stale is in them now: the next end of an update has nothing to apply again.
    setFlag(ColorsDirty, false);
    const Node* source = colorSource();
    const QString colorName = source ? source->attribute(attrs::color) : QString();
    const bool reverse = isReversed();
    QColor fg;
    // When reversed, the colour name is turned into a background colour, which becomes the shown
    // background further down.
    if (reverse)
        fg = backgroundColorFor(colorName);
    else if (!colorName.isEmpty())
        fg = foregroundColorFor(colorName);
    // A style text colour applies only when no color attribute names one.
    if (colorName.isEmpty() && text.isValid())
        fg = text.color();
    // Table cells keep their palette; other widgets start from a reset palette, so colours from an
    // earlier call do not remain.
    if (!isTableCell()) {
        resetPalette(m_Widget);
        if (m_LineEdit)
            resetPalette(m_LineEdit);
    }
    const QPalette application = QApplication::palette();
    QColor bg;
    // Active and highlighted uses the selection colours; active otherwise uses the given
    // background or Base; inactive uses the given background or Window.
    if (!isInactive()) {
        if (isHighlighted()) {
            bg = application.color(QPalette::Active, QPalette::Highlight);
            fg = application.color(QPalette::Active, QPalette::HighlightedText);
        } else {
            bg = background.isValid() ? background.color() : application.color(QPalette::Active, QPalette::Base);
        }
    } else {
        bg = background.isValid() ? background.color() : application.color(QPalette::Active, QPalette::Window);
    }
    // "reverse" turns the colour into the background; a highlighted field keeps the selection colours.
    const QColor shownBackground = reverse && !isHighlighted() ? fg : bg;
    // Reversed text takes the application's Text colour.
    const QColor shownText = reverse && !isHighlighted() ? application.color(QPalette::Active, QPalette::Text) : fg;
    // With a line edit, the colours go onto the edit itself; the outer widget gets a background
    // below only when it is a separate widget.
    if (m_LineEdit) {
        if (shownText.isValid())
            setTextColor(m_LineEdit, shownText);
        if (shownBackground.isValid())
            setBackgroundColor(m_LineEdit, shownBackground);
    } else if (shownText.isValid()) {
        setTextColor(m_Widget, shownText);
    }
    // A widget that paints no background of its own keeps its palette: setting one would repaint it
    // for nothing, and a container's colour shows through it.
    if (shownBackground.isValid() && m_Widget != m_LineEdit && paintsBackground(background))
        setBackgroundColor(m_Widget, shownBackground);
}

void FWidget::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    if (!m_Widget)
        return;
    const auto* frame = qobject_cast<QFrame*>(m_Widget.data());
    // A QFrame takes only a pixmap of its own, never an inherited one.
    if (inherited && frame)
        return;
    QPalette palette = m_Widget->palette();
    palette.setBrush(QPalette::Window, pixmap);
    m_Widget->setPalette(palette);
    // Without autoFillBackground, Qt would not paint the Window brush.
    m_Widget->setAutoFillBackground(true);
}

void FWidget::setSelection(int start, int length)
{
    if (m_LineEdit)
        m_LineEdit->setSelection(start, length);
}

int FWidget::preferredWidth() const
{
    // -1 means no preferred width.
    return -1;
}

int FWidget::widthHint() const
{
    if (!m_Widget || !m_Decoration)
        return -1;
    // Converts the decoration's width in characters using the widget's font metrics, plus twice
    // extraWidth; with the base value of 0 nothing is added.
    return charsToPixelsWithMetrics(m_Decoration, m_Decoration->width(), m_Widget->fontMetrics(), 2 * extraWidth());
}

void FWidget::updateAlignment()
{
    if (!m_LineEdit || !m_Decoration)
        return;
    const Node* owner = m_Decoration->parent();
    const bool numeric = owner && owner->attribute(attrs::numAlign) == values::one;
    Qt::Alignment horizontal = Qt::AlignLeft;
    // While a writable field is being edited, justify is ignored: numeric fields align right,
    // others left. A numAlign field with center justify shows centred until it becomes current.
    if (m_Element && m_Element->isCurrent() && !m_LineEdit->isReadOnly()) {
        if (numeric)
            horizontal = Qt::AlignRight;
    } else if (m_Decoration->hasAttribute(attrs::justify)) {
        const QString justify = m_Decoration->attribute(attrs::justify);
        if (justify == values::right)
            horizontal = Qt::AlignRight;
        else if (justify == values::center)
            horizontal = Qt::AlignHCenter;
    } else if (numeric && m_Decoration->kind() != NodeKind::ComboBox) {
        horizontal = Qt::AlignRight;
    }
    m_LineEdit->setAlignment(horizontal | Qt::AlignVCenter);
}

void FWidget::resetValue()
{
    // Replays the element's stored value through attributeChanged, so the widget shows that value
    // again.
    if (m_Element)
        m_Element->attributeChanged(attrs::value, m_Element->attribute(attrs::value));
}

void FWidget::copyToClipboard()
{
    if (m_LineEdit)
        QApplication::clipboard()->setText(m_LineEdit->text());
}

void FWidget::scheduleResetValue()
{
    // Restarting drops any pending reset, so several requests in one pass lead to a single reset.
    if (m_ResetTimer != -1)
        killTimer(m_ResetTimer);
    m_ResetTimer = startTimer(0);
}

void FWidget::timerEvent(QTimerEvent* event)
{
    // Other timers go on to QObject.
    if (event->timerId() != m_ResetTimer) {
        QObject::timerEvent(event);
        return;
    }
    killTimer(m_ResetTimer);
    m_ResetTimer = -1;
    resetValue();
}

bool FWidget::enterOnPress(QObject* watched, QEvent* event, bool unlessHighlighted)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    // A press that does not enter here goes on to the base filter; one that does must not enter twice.
    if (!press || !m_Element || m_Element->isCurrent() || (unlessHighlighted && isHighlighted())
        || watched != m_LineEdit)
        return FWidget::eventFilter(watched, event);
    // The focus node is set before userEntered, so takeFocus sees this element as already focused
    // and does not select all.
    m_View->setFocusInNode(m_Element);
    // The click's x position becomes the character position passed to userEntered.
    m_Element->userEntered(m_LineEdit->positionAt(int(static_cast<QMouseEvent*>(event)->position().x())));
    // The debug click still has its say.
    return m_Element->handleDebugClick(m_LineEdit, static_cast<QMouseEvent*>(event));
}

bool FWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only single presses are handled; double clicks and all other events go on unchanged.
    if (event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    Node* node = lookNode();
    auto* widget = qobject_cast<QWidget*>(watched);
    // A handled debug click consumes the press.
    if (node && widget && node->handleDebugClick(widget, static_cast<QMouseEvent*>(event)))
        return true;
    // A click on a row of a stepped Matrix moves the Matrix to that row.
    if (m_Element && m_Decoration && m_Decoration->parent() && m_Decoration->parent()->kind() == NodeKind::Matrix
        && !m_Element->isTableCell())
        m_Element->userEntered(0);
    // Otherwise the press is never consumed, so the widget still handles it.
    return false;
}

bool FWidget::handleContextMenu(QEvent* event, bool* debugClicked)
{
    if (isTableCell())
        return false;
    // A pending debug click only clears its flag; otherwise the View opens the context menu.
    if (debugClicked && *debugClicked)
        *debugClicked = false;
    else
        m_View->execContextMenu(this, static_cast<QContextMenuEvent*>(event));
    return true;
}

QWidget* FWidget::innerEditWidget() const
{
    // The line edit, or null for widgets without one.
    return m_LineEdit;
}

bool FWidget::isPassword() const
{
    // False when there is no decoration.
    return m_Decoration && m_Decoration->attribute(attrs::isPassword) == values::one;
}
