/*
 * Builds the button edit: a line edit and a tool button in one frame, the button showing an
 * ellipsis until an image is delivered. attributeChanged sends each attribute to the line edit or
 * to the button, with the line edit's signals blocked, and passes any other attribute to FWidget.
 * setIconSet hands a loaded picture to the button, and pressButton triggers the action the
 * decoration names. While the field has a form element, both widgets are registered with the view,
 * and the destructor unregisters them.
 */
#include "fields/edit/FButtonEdit.h"

#include <QSignalBlocker>

#include "core/images/IconLooks.h"
#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FLineEdit.h"
#include "fields/edit/FToolButton.h"

FButtonEdit::FButtonEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FEditWithButton(view, element, decoration)
{
    auto* container = new FButtonEditContainer(parent, this);
    auto* button =
        new FButtonEditToolButton(container, container->objectName() + QLatin1Char('_') + objectNames::BUTTON, element);
    layOut(container, button);
    // Until a picture is named, the placeholder shows that the button opens something.
    button->showPicture(ellipsisPixmap());

    if (decoration && element) {
        // A matching action default's comment goes through the internal-comment path, where an
        // empty comment falls back to the decoration's own comment.
        if (const Node* actionDefault = view->findActionDefault(element->form(), decoration->attribute(attrs::action)))
            attributeChanged(attrs::internalComment, actionDefault->attribute(attrs::comment));
    }
    if (element) {
        view->registerWidget(lineEdit(), element);
        view->registerWidget(button, element);
    }
}

FButtonEdit::~FButtonEdit()
{
    // Unregistering mirrors the constructor, which registered the widgets only when there was an
    // element.
    if (element() && lineEdit()) {
        view()->unregisterWidget(lineEdit());
        view()->unregisterWidget(button());
    }
}

void FButtonEdit::attributeChanged(const QString& name, const QString& value)
{
    // While blocked, the line edit emits no signals for text set here.
    const QSignalBlocker blocker(lineEdit());
    if (name == attrs::internalActive) {
        // The button is enabled only while the field is not inactive and the value equals
        // values::one.
        button()->setEnabled(!isInactive() && value == values::one);
    } else if (name == attrs::value) {
        // setText is skipped when the line edit already shows this value.
        if (lineEdit()->text() != lineEdit()->shownText(value))
            lineEdit()->setText(value);
    } else if (name == attrs::comment) {
        lineEdit()->setToolTip(plainToolTip(value));
        // The field comment becomes the button's tip only while the button has none, so a tip set
        // earlier from the action default stays.
        if (button()->toolTip().isEmpty())
            button()->setToolTip(plainToolTip(value));
    } else if (name == attrs::internalComment) {
        button()->setToolTip(
            plainToolTip(value.isEmpty() && decoration() ? decoration()->attribute(attrs::comment) : value));
    } else if (name == attrs::image) {
        // The ellipsis stands in until the picture arrives.
        button()->showPicture(ellipsisPixmap());
        if (element())
            view()->loadImage(element(), value);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FButtonEdit::setIconSet(const QIcon& icons, const QPixmap&, const QString& name)
{
    button()->showImage(icons, name);
}

void FButtonEdit::setHighlighted(bool on)
{
    FWidget::setHighlighted(on);
    // Only switching the highlight on calls fireWaitingPress.
    if (on)
        fireWaitingPress();
}

void FButtonEdit::pressButton()
{
    if (decoration())
        view()->eventQueue().triggerAction(decoration()->attribute(attrs::internalActionName));
}

bool FButtonEdit::canPaste() const
{
    if (!element())
        return false;
    // A value in a list accepts pastes unless the list is a display array. Other elements accept
    // them while the field is active.
    if (element()->kind() == NodeKind::Value)
        return element()->listOwner()->attribute(attrs::dialogType) != values::DisplayArray;
    return !isInactive();
}

int FButtonEdit::preferredWidth() const
{
    // The button's width is added to the edit's width hint, less extraWidth.
    return widthHint() + button()->sizeHint().width() - extraWidth();
}
