/*
 * Gives the fields that pair an edit line with a button their shared frame, layout and press
 * handling. layOut places a new line edit and the given button side by side in a margin-free
 * horizontal layout inside the frame, and registers the frame and the line as the field's widgets.
 * A press, from a click or from Alt+Up or Alt+Down in the line, calls pressButton at once when the
 * element is current or highlighted. Otherwise the view records the element as its clicked-button
 * node, and the press fires later from takeFocus or takeFocusInPlace if the view still holds that
 * node. layOut has to run before the filter sees a key press in the line, because the filter reads
 * m_Button.
 */
#include "fields/edit/FEditWithButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include "core/protocol/Names.h"
#include "core/tree/View.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FLineEdit.h"
#include "fields/edit/FToolButton.h"

namespace {
// Alt+Up or Alt+Down: the key that presses the button from the line edit.
bool isButtonKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The modifiers must be exactly Alt, so Alt+Shift+Up is not a press.
    return (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::AltModifier;
}
} // namespace

FEditWithButtonFrame::FEditWithButtonFrame(QWidget* parent, FEditWithButton* owner)
    : QFrame(parent)
    , m_Owner(owner)
{
    // Without an element the frame's name is empty, and so are the prefixes of the layout, line
    // edit and button names built from it.
    setObjectName(owner->element() ? owner->element()->widgetName() : QString());
}

FEditWithButton::FEditWithButton(View* view, FormElement* element, Decoration* decoration)
    : FWidget(view, element, decoration)
{}

void FEditWithButton::layOut(FEditWithButtonFrame* frame, FToolButton* button)
{
    m_Button = button;
    const QString name = frame->objectName();
    auto* layout = new QHBoxLayout(frame);
    layout->setObjectName(name + QStringLiteral("_Layout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frame->setFocusPolicy(Qt::NoFocus);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame->setLineWidth(2);
    frame->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);

    auto* lineEdit = new FLineEdit(frame, name + QLatin1Char('_') + objectNames::FIELD, decoration(), element(), this);
    // The line draws no frame of its own; the sunken frame around the line and the button is the
    // field's border.
    lineEdit->setFrame(false);
    lineEdit->installEventFilter(this);
    lineEdit->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(lineEdit);
    // The button keeps a fixed width, so any extra room goes to the line edit.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addWidget(button);
    setWidgets(frame, lineEdit);
    connect(button, &QToolButton::clicked, this, &FEditWithButton::clicked);
}

void FEditWithButton::takeFocus()
{
    FWidget::takeFocus();
    fireWaitingPress();
}

void FEditWithButton::takeFocusInPlace()
{
    FWidget::takeFocusInPlace();
    fireWaitingPress();
}

int FEditWithButton::extraWidth() const
{
    const auto* frame = qobject_cast<const QFrame*>(widget());
    // The extra width is 0 when the field's widget is not a QFrame.
    return frame ? frame->frameWidth() : 0;
}

void FEditWithButton::clicked()
{
    if (!element())
        return;
    if (element()->isCurrent() || isHighlighted())
        pressButton();
    else
        askForFocus();
}

void FEditWithButton::askForFocus()
{
    view()->setClickedButtonNode(element());
    element()->userEntered(0);
}

void FEditWithButton::fireWaitingPress()
{
    // Only the element that recorded the press fires it. Clearing the node first means a later
    // focus change fires nothing.
    if (!element() || view()->clickedButtonNode() != element())
        return;
    view()->setClickedButtonNode(nullptr);
    pressButton();
}

bool FEditWithButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == lineEdit()) {
        // Any other key, or the button key while the button is disabled, goes on to the line edit.
        if (!isButtonKey(event) || !m_Button->isEnabled())
            return false;
        clicked();
        return true;
    }
    // Every non-key event on the line, and every event on the button, goes through enterOnPress.
    return enterOnPress(watched, event, true);
}
