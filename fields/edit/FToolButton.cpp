/*
 * Tool buttons that keep an image name and their owning node and never take focus, sized for
 * button edits and date edits. A button edit's button asks the style for the size around its
 * picture, so its hints follow the icon size that showPicture sets; showImage then fixes its
 * minimum height to that hint.
 */
#include "fields/edit/FToolButton.h"

#include <QApplication>
#include <QStyleOptionToolButton>
#include <algorithm>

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
    const QSize picture = icon().isNull() ? QSize(12, 6) : iconSize().expandedTo(QSize(12, 6));
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, picture, this).expandedTo(QSize(0, 0));
}

void FButtonEditToolButton::showPicture(const QIcon& icons)
{
    // Sorted by area, smallest first, so the first size is the smallest pixmap; an icon with no
    // sizes keeps the current icon size.
    QList<QSize> sizes = icons.availableSizes(QIcon::Normal);
    std::sort(sizes.begin(), sizes.end(),
              [](QSize a, QSize b) { return a.width() * a.height() < b.width() * b.height(); });
    if (!sizes.isEmpty())
        setIconSize(sizes.constFirst());
    setIcon(icons);
}

void FButtonEditToolButton::showImage(const QIcon& icons, const QString& name)
{
    showPicture(icons);
    setImageName(name);
    setMinimumHeight(sizeHint().height());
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
