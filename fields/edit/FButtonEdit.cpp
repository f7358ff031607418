#include "fields/edit/FButtonEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>

#include "core/images/IconLooks.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/edit/EditWithButton.h"
#include "fields/edit/FLineEdit.h"
#include "fields/edit/FToolButton.h"

FButtonEditContainer::FButtonEditContainer(QWidget* parent, FButtonEdit* owner)
    : QFrame(parent)
    , m_Owner(owner)
{}

FButtonEdit::FButtonEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    const QString name = element ? element->widgetName() : QString();
    auto* container = new FButtonEditContainer(parent, this);
    container->setObjectName(name);
    m_Button = new FButtonEditToolButton(container, name + QLatin1Char('_') + objectNames::BUTTON, element);
    FLineEdit* lineEdit = layOutEditWithButton(container, m_Button, this, decoration, element);
    // Until a picture is named, the placeholder shows that the button opens something.
    m_Button->showPicture(ellipsisPixmap());
    setWidgets(container, lineEdit);

    if (decoration && element) {
        if (const Node* actionDefault = view->findActionDefault(element->form(), decoration->attribute(attrs::action)))
            attributeChanged(attrs::internalComment, actionDefault->attribute(attrs::comment));
    }
    connect(m_Button, &QToolButton::clicked, this, &FButtonEdit::clicked);
    if (element) {
        view->registerWidget(lineEdit, element);
        view->registerWidget(m_Button, element);
    }
}

FButtonEdit::~FButtonEdit()
{
    if (element() && lineEdit()) {
        view()->unregisterWidget(lineEdit());
        view()->unregisterWidget(m_Button);
    }
}

void FButtonEdit::attributeChanged(const QString& name, const QString& value)
{
    const QSignalBlocker blocker(lineEdit());
    if (name == attrs::internalActive) {
        m_Button->setEnabled(!isInactive() && value == values::one);
    } else if (name == attrs::value) {
        if (lineEdit()->text() != lineEdit()->shownText(value))
            lineEdit()->setText(value);
    } else if (name == attrs::comment) {
        lineEdit()->setToolTip(value);
        if (m_Button->toolTip().isEmpty())
            m_Button->setToolTip(value);
    } else if (name == attrs::internalComment) {
        m_Button->setToolTip(value.isEmpty() && decoration() ? decoration()->attribute(attrs::comment) : value);
    } else if (name == attrs::image) {
        // The ellipsis stands in until the picture arrives.
        m_Button->showPicture(ellipsisPixmap());
        if (element())
            view()->loadImage(element(), value);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FButtonEdit::setIconSet(const QIcon& icons, const QPixmap&, const QString& name)
{
    m_Button->showPicture(icons);
    m_Button->setImageName(name);
    m_Button->setMinimumHeight(m_Button->sizeHint().height());
}

void FButtonEdit::takeFocus()
{
    FWidget::takeFocus();
    fireWaitingPress();
}

void FButtonEdit::takeFocusInPlace()
{
    FWidget::takeFocusInPlace();
    fireWaitingPress();
}

void FButtonEdit::setHighlighted(bool on)
{
    FWidget::setHighlighted(on);
    if (on)
        fireWaitingPress();
}

void FButtonEdit::fireWaitingPress()
{
    if (!element() || view()->clickedButtonNode() != element())
        return;
    view()->setClickedButtonNode(nullptr);
    triggerAction();
}

void FButtonEdit::triggerAction()
{
    if (decoration())
        view()->eventQueue().triggerAction(decoration()->attribute(attrs::internalActionName));
}

void FButtonEdit::clicked()
{
    if (!element())
        return;
    if (element()->isCurrent() || isHighlighted()) {
        triggerAction();
        return;
    }
    // The field must have the focus first: the action fires when the ZRE moves it there.
    view()->setClickedButtonNode(element());
    element()->userEntered(0);
}

bool FButtonEdit::canPaste() const
{
    if (!element())
        return false;
    if (element()->kind() == NodeKind::Value)
        return element()->listOwner()->attribute(attrs::dialogType) != values::DisplayArray;
    return !isInactive();
}

int FButtonEdit::extraWidth() const
{
    const auto* frame = qobject_cast<const QFrame*>(widget());
    return frame ? frame->frameWidth() : 0;
}

int FButtonEdit::preferredWidth() const
{
    return widthHint() + m_Button->sizeHint().width() - extraWidth();
}

bool FButtonEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == lineEdit()) {
        if (!isButtonKey(event) || !m_Button->isEnabled())
            return false;
        clicked();
        return true;
    }
    return enterOnPress(watched, event, true);
}
