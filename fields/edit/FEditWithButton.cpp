#include "fields/edit/EditWithButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include "core/protocol/Names.h"
#include "fields/base/FWidget.h"
#include "fields/edit/FLineEdit.h"

FLineEdit* layOutEditWithButton(QFrame* container, QToolButton* button, FWidget* owner, Decoration* decoration,
                                FormElement* element)
{
    const QString name = container->objectName();
    auto* layout = new QHBoxLayout(container);
    layout->setObjectName(name + QStringLiteral("_Layout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    container->setFocusPolicy(Qt::NoFocus);
    container->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    container->setLineWidth(2);
    container->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);

    auto* lineEdit = new FLineEdit(container, name + QLatin1Char('_') + objectNames::FIELD, decoration, element, owner);
    lineEdit->setFrame(false);
    lineEdit->installEventFilter(owner);
    lineEdit->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(lineEdit);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addWidget(button);
    return lineEdit;
}

bool isButtonKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::AltModifier;
}
