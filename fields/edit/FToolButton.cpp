#include "fields/edit/FToolButton.h"

#include <QApplication>
#include <QStyleOptionToolButton>

FToolButton::FToolButton(QWidget* parent, const QString& name, Node* owner)
    : QToolButton(parent)
    , m_OwnerNode(owner)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
}

FToolButton::~FToolButton() = default;

QSize FButtonEditToolButton::minimumSizeHint() const
{
    ensurePolished();
    QSize picture(12, 6);
    if (!icon().isNull())
        picture = picture.expandedTo(icon().pixmap(iconSize(), QIcon::Normal).deviceIndependentSize().toSize());
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, picture, this).expandedTo(QSize(0, 0));
}

QSize FButtonEditToolButton::sizeHint() const
{
    return minimumSizeHint();
}

QSize FDateEditToolButton::minimumSizeHint() const
{
    ensurePolished();
    return {20, 14};
}

QSize FDateEditToolButton::sizeHint() const
{
    return minimumSizeHint();
}
