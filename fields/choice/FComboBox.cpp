/*
 * Puts an editable QComboBox on a form, with entries that mirror the decoration's Item children,
 * and maps between an Item's name and the text it shows. TvlQComboBox sizes itself from its widest
 * entry and caps its width once shown. FComboBox keeps m_ItemIds parallel to the entries, rebuilds
 * them when the dialog type changes, and follows Items being added, removed or renamed. It filters
 * the mouse, key, focus and menu events of the box, its edit line and its popup list, so a field
 * that is not current is entered before it can change. sendValue queues a value only after
 * m_Changed marks a change.
 */
#include "fields/choice/FComboBox.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FLineEdit.h"

namespace {
// A debug click on a combo box is followed by a context-menu event that must open no menu.
bool debugClickHappened = false;

// The style adds its frame and arrow to the contents size, so the result is the whole box.
QSize comboSizeFor(const QComboBox* combo, const QSize& contents)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo);
}
} // namespace

TvlQComboBox::TvlQComboBox(QWidget* parent, const QString& name, FComboBox* owner)
    : QComboBox(parent)
    , m_Fixed(owner->decoration() && owner->decoration()->attribute(attrs::sizePolicy) == values::fixed)
    , m_Owner(owner)
{
    setObjectName(name);
    setInsertPolicy(QComboBox::NoInsert);
}

TvlQComboBox::~TvlQComboBox()
{
    // The owner's filter reads this box: it must not see the events of the edit line and the list
    // while they go with it, when this box's own parts are gone already.
    if (!m_Owner)
        return;
    removeEventFilter(m_Owner);
    if (QLineEdit* edit = lineEdit())
        edit->removeEventFilter(m_Owner);
    view()->removeEventFilter(m_Owner);
}

QSize TvlQComboBox::minimumSizeHint() const
{
    const int preferred = m_Owner ? m_Owner->preferredWidth() : 0;
    if (m_Fixed)
        return {preferred, QComboBox::sizeHint().height()};
    // The height is the font height, at least 14, plus 2. Example: a 12-pixel font gives 16.
    const int height = qMax(fontMetrics().height(), 14) + 2;
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fontMetrics().horizontalAdvance(itemText(i)));
    // The widest entry text is wrapped in the style's frame and never drops below the owner's
    // preferred width.
    const int width = comboSizeFor(this, {widest, height}).width();
    return {qMax(width, preferred), height};
}

QSize TvlQComboBox::sizeHint() const
{
    // The size hint equals the minimum, so a layout gets no larger wish from the hint.
    return minimumSizeHint();
}

QString TvlQComboBox::itemList() const
{
    // The separator is added only after non-empty text, so leading empty entries vanish. Example:
    // entries "", "A", "B" give "A|B".
    QString list;
    for (int i = 0; i < count(); ++i) {
        if (!list.isEmpty())
            list += QLatin1Char('|');
        list += itemText(i);
    }
    return list;
}

void TvlQComboBox::setMaxWidth()
{
    // The cap is the larger of the current width and the minimum hint.
    setMaximumWidth(qMax(minimumSizeHint().width(), width()));
}

void TvlQComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    if (m_Owner && !m_Owner->isTableCell())
        QTimer::singleShot(100, this, &TvlQComboBox::setMaxWidth);
}

FComboBox::FComboBox(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    const QString name = element ? element->widgetName() : QString();
    m_Combo = new TvlQComboBox(parent, name, this);
    m_Combo->setFocusPolicy(Qt::NoFocus);
    // A table cell may also grow in height; elsewhere the height stays fixed.
    if (isTableCell())
        m_Combo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    else
        m_Combo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The box is always editable so its line can show a value no entry has. A read-only line
    // limits the user to picking.
    m_Combo->setEditable(true);
    auto* edit = new FLineEdit(m_Combo, name + QStringLiteral("_Edit"), decoration, element, this);
    edit->setReadOnly(true);
    m_Combo->setLineEdit(edit);
    // Our own type-ahead picks entries; Qt's completion would fight it.
    m_Combo->setCompleter(nullptr);
    edit->setFocusPolicy(Qt::NoFocus);
    // The popup list gets the widget name plus "_LIST".
    m_Combo->view()->setObjectName(name + QStringLiteral("_LIST"));
    setWidgets(m_Combo, edit);

    connect(m_Combo, &QComboBox::editTextChanged, this, &FComboBox::textChanged);
    // Another entry with the same text is a change as well: it names another Item.
    connect(m_Combo, &QComboBox::currentIndexChanged, this, [this] { textChanged(lineEdit()->text()); });
    connect(m_Combo, qOverload<int>(&QComboBox::activated), this, &FComboBox::activated);
    m_Combo->installEventFilter(this);
    edit->installEventFilter(this);
    // Filtering the list lets the box track whether the popup is open.
    m_Combo->view()->installEventFilter(this);

    // A row carries no dialog type of its own: its container does.
    if (element && element->kind() == NodeKind::Value && decoration && decoration->parent())
        attributeChanged(attrs::dialogType, decoration->parent()->attribute(attrs::dialogType));
    else if (!element || !element->hasAttribute(attrs::dialogType))
        rebuildItems();
}

FComboBox::~FComboBox() = default;

bool FComboBox::editLineReadOnly() const
{
    // The read-only state of the line is the mode switch: picking entries or typing free text.
    return lineEdit()->isReadOnly();
}

QStringList FComboBox::entryTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_Combo->count(); ++i)
        texts.append(m_Combo->itemText(i));
    return texts;
}

void FComboBox::rebuildItems()
{
    // Signals stay blocked so rebuilding neither marks a change nor sends a value.
    const QSignalBlocker blocker(m_Combo);
    m_ItemIds.clear();
    m_Combo->clear();
    const Node* owner = decoration() ? decoration()->parent() : nullptr;
    // An empty entry exists with a read-only line in Construct mode, with no owner, or when the
    // owner is not notNull.
    m_HasEmptyEntry = (editLineReadOnly() && m_Construct) || !owner || owner->attribute(attrs::notNull) != values::one;
    if (m_HasEmptyEntry)
        m_Combo->addItem(QString());
    if (!decoration())
        return;
    for (Node* child : decoration()->children())
        itemAdded(child);
}

void FComboBox::attributeChanged(const QString& name, const QString& value)
{
    const QSignalBlocker blocker(m_Combo);
    if (name == attrs::active) {
        m_Combo->setEnabled(value == values::one);
    } else if (name == attrs::internalActive) {
        const bool active = !isInactive() && value == values::one;
        setActive(active);
        m_Combo->setEnabled(active);
    } else if (name == attrs::dialogType) {
        m_Construct = value == values::Construct;
        // The value is re-applied after rebuilding so the matching entry is selected among the new
        // entries.
        rebuildItems();
        if (element())
            element()->applyAttribute(attrs::value);
        // Only Construct mode with queryEditable turns the line into free text, and the focus
        // highlight is then dropped.
        if (m_Construct && decoration() && decoration()->attribute(attrs::queryEditable) == values::one) {
            lineEdit()->setReadOnly(false);
            setHighlighted(false);
            refreshColors();
        } else {
            lineEdit()->setReadOnly(true);
        }
    } else if (name == attrs::value) {
        // The entry of the Item the value names, also where another Item shows the same text.
        const QString text = decoration() ? decoration()->displayText(value) : value;
        // Finding by name first picks the right entry when Items share a text. Example: Items "r1"
        // and "r2" both show "Red"; the value "r2" selects r2's entry, not the first "Red".
        int index = entryOfItemNamed(value);
        if (index < 0)
            index = m_Combo->findText(text, Qt::MatchExactly);
        if (index >= 0)
            m_Combo->setCurrentIndex(index);
        else
            m_Combo->setEditText(text);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FComboBox::itemAdded(Node* item)
{
    // Non-Items and Items already listed are ignored, so an id appears only once.
    if (item->kind() != NodeKind::Item || m_ItemIds.contains(item->id()))
        return;
    const QSignalBlocker blocker(m_Combo);
    // Inserting may change the edit text, so the shown text is saved here and restored below.
    const QString shown = lineEdit()->text();
    m_ItemIds.append(item->id());
    const QString text = item->attribute(attrs::text);
    if (m_HasEmptyEntry)
        m_Combo->insertItem(m_Combo->count() - 1, text);
    else
        m_Combo->addItem(text);
    if (decoration() && decoration()->attribute(attrs::sizePolicy) == attrs::dynamic)
        m_Combo->setMinimumWidth(m_Combo->sizeHint().width());
    m_Combo->setEditText(shown);
    scheduleResetValue();
}

void FComboBox::itemRemoved(Node* item)
{
    const qsizetype index = m_ItemIds.indexOf(item->id());
    if (index < 0)
        return;
    const QSignalBlocker blocker(m_Combo);
    // The index into m_ItemIds is also the entry index, because the empty entry comes after all
    // Items.
    m_Combo->removeItem(int(index));
    m_ItemIds.removeAt(index);
    // Removing the Item that the value names clears the shown text.
    if (element() && item->attribute(attrs::name) == element()->attribute(attrs::value))
        m_Combo->setEditText(QString());
    scheduleResetValue();
}

void FComboBox::itemChanged(Node* item, const QString& name, const QString& value)
{
    const qsizetype index = m_ItemIds.indexOf(item->id());
    // Only text changes of listed Items matter.
    if (name != attrs::text || index < 0)
        return;
    const QSignalBlocker blocker(m_Combo);
    m_Combo->setItemText(int(index), value);
}

void FComboBox::sendValue()
{
    // Nothing is sent unless the text or entry changed since focus was taken.
    if (!m_Changed || !element() || !decoration())
        return;
    const QString text = lineEdit()->text();
    // The chosen entry names its Item, also where several Items show the same text.
    if (const Node* chosen = chosenItem()) {
        view()->eventQueue().queueAttributeChange(element(), attrs::value, chosen->attribute(attrs::name), false);
        return;
    }
    QString value = text;
    // Free text takes the name of the first Item showing exactly that text; if none matches, the
    // text itself is sent.
    for (const Node* child : decoration()->children()) {
        if (child->kind() != NodeKind::Item)
            continue;
        const QString itemText = child->attribute(attrs::text);
        if (itemText == text || (itemText.isEmpty() && text.isEmpty())) {
            value = child->attribute(attrs::name);
            break;
        }
    }
    view()->eventQueue().queueAttributeChange(element(), attrs::value, value, false);
}

const Node* FComboBox::chosenItem() const
{
    const int index = m_Combo->currentIndex();
    // Null when the index lies past the Items (the empty entry) or the line was edited away from
    // the entry's text.
    if (index < 0 || index >= m_ItemIds.size() || m_Combo->itemText(index) != lineEdit()->text())
        return nullptr;
    return view()->nodeById(m_ItemIds.at(index));
}

int FComboBox::entryOfItemNamed(const QString& name) const
{
    for (qsizetype index = 0; index < m_ItemIds.size(); ++index) {
        // Ids are resolved through the view each time; an id with no node is skipped.
        const Node* item = view()->nodeById(m_ItemIds.at(index));
        if (item && item->attribute(attrs::name) == name)
            return int(index);
    }
    return -1;
}

void FComboBox::textChanged(const QString&)
{
    m_Changed = true;
    doOnChange();
}

void FComboBox::activated()
{
    // In free-text mode, picking an entry selects the whole line so the next typing replaces it.
    if (!editLineReadOnly())
        lineEdit()->selectAll();
}

void FComboBox::closePopup()
{
    m_PopupOpen = false;
    // Runs deferred from the list's Hide, so the popup has finished closing before focus returns
    // to the line.
    if (!editLineReadOnly() && element() && element()->isCurrent())
        lineEdit()->setFocus();
}

void FComboBox::setFocusHighlight(bool on)
{
    setHighlighted(on);
    refreshColors();
}

void FComboBox::takeFocus()
{
    // Each focus starts with no change recorded.
    m_Changed = false;
    FWidget::takeFocus();
    // In picking mode, once this element holds the view's focus and may be changed, the popup
    // opens instead of focusing the line.
    if (editLineReadOnly() && view()->focusInNode() == element() && !isFieldReadOnly()) {
        m_Combo->showPopup();
        return;
    }
    lineEdit()->setFocus();
    if (!isFieldReadOnly() && editLineReadOnly())
        setFocusHighlight(true);
}

void FComboBox::takeFocusInPlace()
{
    if (!editLineReadOnly()) {
        lineEdit()->setFocus();
    } else if (m_Combo->view()->isVisible()) {
        m_Combo->view()->setFocus();
    } else {
        lineEdit()->setFocus();
        if (view()->focusInNode() == element() && !isFieldReadOnly())
            m_Combo->showPopup();
    }
}

void FComboBox::clearFocus()
{
    lineEdit()->deselect();
    setFocusHighlight(false);
}

void FComboBox::copy()
{
    lineEdit()->copy();
}

void FComboBox::paste()
{
    if (!editLineReadOnly())
        lineEdit()->paste();
}

int FComboBox::preferredWidth() const
{
    // The width hint plus the style's frame around 0×5 contents, which is the arrow and borders.
    return widthHint() + comboSizeFor(m_Combo, {0, 5}).width();
}

bool FComboBox::mousePress(QObject* watched, QMouseEvent* event)
{
    // The flag tells the context-menu event that follows to open nothing.
    if (element() && element()->handleDebugClick(m_Combo, event)) {
        debugClickHappened = true;
        return true;
    }
    const bool onEditableLine = watched == lineEdit() && !editLineReadOnly();
    // On a current field an editable line takes the press itself. Any other press is swallowed,
    // and a writable left click opens the popup unless it is already open.
    if (!element() || element()->isCurrent()) {
        if (onEditableLine)
            return false;
        if (!m_PopupOpen && !isFieldReadOnly() && event->button() == Qt::LeftButton)
            m_Combo->showPopup();
        return true;
    }
    // A field that is not current is entered at the character under the mouse's x position.
    element()->userEntered(lineEdit()->positionAt(int(event->position().x())));
    // A click on an editable line enters the element without moving the view's focus node.
    if (event->button() == Qt::LeftButton && !onEditableLine)
        view()->setFocusInNode(element());
    return true;
}

bool FComboBox::keyPress(QKeyEvent* event)
{
    // The edit line applies the key bindings itself before it takes the key.
    if (!editLineReadOnly()) {
        // A read-only field swallows the key; otherwise the line takes it and a change is
        // recorded.
        if (isFieldReadOnly())
            return true;
        m_Changed = true;
        return false;
    }
    // The event queue gets the key first, then a read-only field swallows it.
    if (view()->eventQueue().handleKeyPress(event) || isFieldReadOnly())
        return true;
    const QString shown = lineEdit()->text();
    const int current = m_Combo->currentIndex();
    // The walk starts from the current entry only while the line shows its text; otherwise it
    // starts at -1. Example: with 5 entries and start -1, Down selects min(4, 0) = 0 and Up
    // selects max(0, -2) = 0.
    const bool currentShown = current >= 0 && m_Combo->itemText(current) == shown;
    const int start = currentShown ? current : -1;
    const int key = event->key();
    const bool alt = event->modifiers() == Qt::AltModifier;
    if (key == Qt::Key_Space || (alt && (key == Qt::Key_Up || key == Qt::Key_Down))) {
        m_Combo->showPopup();
    } else if (key == Qt::Key_Up || key == Qt::Key_Left) {
        m_Combo->setCurrentIndex(qMax(0, start - 1));
    } else if (key == Qt::Key_Down || key == Qt::Key_Right) {
        m_Combo->setCurrentIndex(qMin(m_Combo->count() - 1, start + 1));
    } else if (!event->text().isEmpty() && event->text().at(0) >= QChar(0x20)) {
        const int found = m_TypeAhead.keyTyped(entryTexts(), start, shown, event->text());
        if (found >= 0)
            m_Combo->setCurrentIndex(found);
    } else {
        // Other keys go on to the box.
        return false;
    }
    return true;
}

bool FComboBox::forwardContextMenu(QContextMenuEvent* event)
{
    // The guarded pointer goes null if the line is deleted while its menu runs, so the old policy
    // is restored only when the line still exists.
    const QPointer<QLineEdit> edit = lineEdit();
    QContextMenuEvent forwarded(event->reason(), edit->mapFrom(m_Combo, event->pos()), event->globalPos(),
                                event->modifiers());
    event->accept();
    // The box keeps the edit line from menus of its own; for this one it takes it.
    const Qt::ContextMenuPolicy policy = edit->contextMenuPolicy();
    edit->setContextMenuPolicy(Qt::DefaultContextMenu);
    QCoreApplication::sendEvent(edit, &forwarded);
    if (edit)
        edit->setContextMenuPolicy(policy);
    return true;
}

bool FComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Combo->view()) {
        // Focus leaving the list closes the popup.
        if (event->type() == QEvent::FocusOut)
            m_Combo->hidePopup();
        else if (event->type() == QEvent::Show)
            m_PopupOpen = true;
        else if (event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, &FComboBox::closePopup);
        return false;
    }
    if (watched != m_Combo && watched != lineEdit())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(watched, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // In picking mode, releases and moves are swallowed so QComboBox acts only on the presses
        // let through.
        return editLineReadOnly();
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Double clicks and wheel turns are swallowed on read-only or non-current fields, so they
        // cannot change the entry.
        return isFieldReadOnly() || (element() && !element()->isCurrent());
    case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Focus highlighting applies only to a writable field in picking mode.
        if (!isFieldReadOnly() && editLineReadOnly())
            setFocusHighlight(event->type() == QEvent::FocusIn);
        return false;
    case QEvent::ContextMenu:
        // The edit line opens its own menu.
        if (watched == lineEdit())
            return false;
        // The shared handler has the first say; otherwise the menu is forwarded to the edit line.
        return handleContextMenu(event, &debugClickHappened)
               || forwardContextMenu(static_cast<QContextMenuEvent*>(event));
    default:
        return false;
    }
}
