/*
 * Wraps an editable QComboBox as a Doz choice field, with a read-only line edit that only displays
 * the chosen text. The choices are rebuilt from the "|"-separated "include" of includeOwner
 * whenever "include" or the dialog type changes, and showValue then selects the field's value
 * again. eventFilter routes clicks and keys to mousePress and keyPress, which open the popup, step
 * through the choices or type ahead. It also watches the popup view's Show and Hide events to keep
 * m_PopupOpen up to date.
 */
#include "fields/doz/FRipCOMBO.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>

#include "core/look/ColorSpec.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/doz/DozSupport.h"
#include "fields/edit/FLineEdit.h"

FRipCOMBO::FRipCOMBO(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    const QString name = element ? element->widgetName() : QString();
    m_Combo = new QComboBox(parent);
    m_Combo->setObjectName(name);
    m_Combo->setFocusPolicy(Qt::NoFocus);
    m_Combo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The box is editable so that a value matching no choice can still be shown as text. The line
    // edit installed below is read-only, so the user cannot type into it.
    m_Combo->setEditable(true);
    // Typed text never becomes a choice.
    m_Combo->setInsertPolicy(QComboBox::NoInsert);
    auto* edit = new FLineEdit(m_Combo, name + QStringLiteral("_Edit"), decoration, element, this);
    edit->setReadOnly(true);
    m_Combo->setLineEdit(edit);
    // The field's own type-ahead picks choices; Qt's completion would fight it.
    m_Combo->setCompleter(nullptr);
    edit->setFocusPolicy(Qt::NoFocus);
    setWidgets(m_Combo, edit);
    m_Combo->installEventFilter(this);
    edit->installEventFilter(this);
    // The popup's list view is filtered as well, but only for its Show and Hide events.
    m_Combo->view()->installEventFilter(this);
    // m_Construct is set before applyInclude below, so a Construct list starts with its empty
    // choice.
    if (Node* owner = element ? element->listOwner() : nullptr)
        m_Construct = owner->attribute(attrs::dialogType) == values::Construct;
    // The choices are there from the start, for a single field as for a row.
    if (const Node* owner = includeOwner())
        applyInclude(owner->attribute(attrs::include));
}

FRipCOMBO::~FRipCOMBO() = default;

Node* FRipCOMBO::includeOwner() const
{
    // For a row (NodeKind::Value), the decoration's parent holds "include". A Value row without
    // that parent falls back to the element.
    if (element() && element()->kind() == NodeKind::Value && decoration() && decoration()->parent())
        return decoration()->parent();
    return element();
}

QStringList FRipCOMBO::choices() const
{
    QStringList texts;
    for (int i = 0; i < m_Combo->count(); ++i)
        texts.append(m_Combo->itemText(i));
    return texts;
}

void FRipCOMBO::applyInclude(const QString& include)
{
    // The value is read before clear() changes the current item, and it is shown again afterwards.
    const QString shown = element() ? element()->attribute(attrs::value) : QString();
    {
        const QSignalBlocker blocker(m_Combo);
        m_Combo->clear();
        // A query may leave the field empty.
        if (m_Construct)
            m_Combo->addItem(QString());
        // SkipEmptyParts turns "A||B|" into the choices A and B. In a Construct list these follow
        // the empty first choice.
        m_Combo->addItems(include.split(QLatin1Char('|'), Qt::SkipEmptyParts));
    }
    showValue(shown);
}

void FRipCOMBO::showValue(const QString& value)
{
    const QSignalBlocker blocker(m_Combo);
    // A value that matches no choice is shown as edit text, and the current index stays where it
    // was.
    const int index = m_Combo->findText(value, Qt::MatchExactly);
    if (index >= 0)
        m_Combo->setCurrentIndex(index);
    else
        m_Combo->setEditText(value);
}

void FRipCOMBO::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::include) {
        applyInclude(value);
    } else if (name == attrs::value) {
        // A value that applyEnableFlag takes as an enable flag changes no choice.
        if (!doz::applyEnableFlag(m_Combo, value))
            showValue(value);
    } else if (name == attrs::active) {
        m_Combo->setEnabled(value == values::one);
    } else if (name == attrs::dialogType) {
        // Switching to or from Construct adds or drops the empty first choice, so the choices are
        // rebuilt.
        m_Construct = value == values::Construct;
        if (const Node* owner = includeOwner())
            applyInclude(owner->attribute(attrs::include));
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FRipCOMBO::openPopupIfEntered()
{
    // The user clicked the field while it was not current: the list opens once it is.
    if (element() && view()->focusInNode() == element() && !isFieldReadOnly())
        m_Combo->showPopup();
}

void FRipCOMBO::takeFocus()
{
    FWidget::takeFocus();
    openPopupIfEntered();
}

void FRipCOMBO::takeFocusInPlace()
{
    FWidget::takeFocusInPlace();
    openPopupIfEntered();
}

void FRipCOMBO::setHighlighted(bool on)
{
    // While the line edit is read-only, a current field stays highlighted even when on is false.
    FWidget::setHighlighted(on || (lineEdit()->isReadOnly() && element() && element()->isCurrent()));
}

void FRipCOMBO::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    FWidget::updateColors(text, background);
    QPalette palette;
    if (text.isValid()) {
        palette.setColor(QPalette::Text, text.color());
        palette.setColor(QPalette::WindowText, text.color());
    }
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background.color());
        palette.setColor(QPalette::Base, background.color());
    }
    // The popup list is a separate widget, so it gets its colors here. A ColorSpec that is not
    // valid leaves that palette role at its default.
    m_Combo->view()->setPalette(palette);
}

void FRipCOMBO::closePopup()
{
    // This slot runs from a zero-delay timer after the popup hides. m_PopupOpen is therefore
    // cleared only once the events queued at hiding have been handled, and mousePress sees those
    // events as made while the popup was open.
    m_PopupOpen = false;
}

void FRipCOMBO::setFocusHighlight(bool on)
{
    setHighlighted(on);
    refreshColors();
}

bool FRipCOMBO::mousePress(QMouseEvent* event)
{
    // With no element, a debug click or a field outside the current window, the press is swallowed
    // and nothing is done.
    if (!element() || element()->handleDebugClick(m_Combo, event) || !doz::isInCurrentWindow(*this))
        return true;
    view()->setFocusInNode(element());
    // A click on a field that is not current only enters it; takeFocus then opens the list through
    // openPopupIfEntered. A click on the current field opens the list unless it is already open or
    // the field is read-only.
    if (!element()->isCurrent())
        element()->userEntered(0);
    else if (!m_PopupOpen && !isFieldReadOnly())
        m_Combo->showPopup();
    // Every press is swallowed, so Qt's own popup handling never runs.
    return true;
}

bool FRipCOMBO::keyPress(QKeyEvent* event)
{
    if (view()->eventQueue().handleKeyPress(event) || isFieldReadOnly())
        return true;
    const int current = m_Combo->currentIndex();
    const QString typed = event->text();
    switch (event->key()) {
    case Qt::Key_Space:
        m_Combo->showPopup();
        return true;
    case Qt::Key_Left:
        // Left and Right move one choice at a time and stop at the ends: Left at index 0 stays at
        // 0.
        m_Combo->setCurrentIndex(qMax(0, current - 1));
        return true;
    case Qt::Key_Right:
        m_Combo->setCurrentIndex(qMin(m_Combo->count() - 1, current + 1));
        return true;
    default:
        break;
    }
    // Keys without text and control characters below space fall through to the box.
    if (typed.isEmpty() || typed.at(0) < QChar(0x20))
        return false;
    // TypeAhead gets every choice text, the current index and text, and the typed character. It
    // returns the index to select, or a negative number to keep the current one.
    const int found = m_TypeAhead.keyTyped(choices(), current, m_Combo->currentText(), typed);
    if (found >= 0)
        m_Combo->setCurrentIndex(found);
    // Printable keys are swallowed even when nothing matches, so they never reach the line edit.
    return true;
}

bool FRipCOMBO::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Combo->view()) {
        if (event->type() == QEvent::Show)
            m_PopupOpen = true;
        else if (event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, &FRipCOMBO::closePopup);
        return false;
    }
    if (watched != m_Combo && watched != lineEdit())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        // Releases, moves and context menus would let Qt act on the box outside mousePress, so
        // they are swallowed.
        return true;
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // A double click or the wheel may change the choice; only a read-only field blocks them.
        return isFieldReadOnly();
    case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Only an editable field changes its highlight on focus changes, and the event still
        // reaches the box.
        if (!isFieldReadOnly())
            setFocusHighlight(event->type() == QEvent::FocusIn);
        return false;
    default:
        return false;
    }
}
