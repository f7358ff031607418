/*
 * Builds a group's outer widget: a grid whose middle cell holds the titled box, and a box whose
 * contents sit in a vertical layout with a small margin. FGroupFrame creates both the box and the
 * grid in its constructor, so box() and grid() are set for the object's whole life. The spacing
 * setters add room only to the outer rows and columns 0 and 2, never to the box's cell. The
 * minimum size is fixed once, at the first show.
 */
#include "windows/layouts/FGroupFrame.h"

#include <QVBoxLayout>

#include "windows/layouts/FGridLayout.h"

namespace {
// The outer rows and columns keep their spacing; the box takes the rest.
constexpr int boxStretch = 1000;
// Between the box's frame and the children.
constexpr int contentsMargin = 2;
} // namespace

FGroupBox::FGroupBox(QWidget* parent, const QString& name)
    : QGroupBox(parent)
{
    setObjectName(name);
}

void FGroupBox::setTitle(const QString& text)
{
    QString title = text;
    // Each ampersand is doubled on a copy, so "A & B" becomes "A && B", which QGroupBox draws as a
    // single ampersand with no shortcut.
    QGroupBox::setTitle(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void FGroupBox::setContents(QWidget* contents)
{
    // Constructing the layout with the box as parent installs it on the box.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(contentsMargin, contentsMargin, contentsMargin, contentsMargin);
    layout->addWidget(contents);
}

FGroupFrame::FGroupFrame(QWidget* parent, const QString& name, const Node* owner)
    : QWidget(parent)
    , m_Grid(nullptr)
    , m_Box(nullptr)
{
    setObjectName(name);
    m_Box = new FGroupBox(this, QStringLiteral("%1_GroupBox").arg(name));
    m_Grid = new FGridLayout(this, QStringLiteral("FGroupFrameGrid"), owner, 3, 3, 0, -1);
    m_Grid->addWidget(m_Box, 1, 1);
    // The outer rows and columns keep the default stretch of 0, so against 1000 they keep only
    // their spacing.
    m_Grid->setRowStretch(1, boxStretch);
    m_Grid->setColumnStretch(1, boxStretch);
}

void FGroupFrame::setTitle(const QString& title)
{
    m_Box->setTitle(title);
}

void FGroupFrame::setLeftSpacing(int width)
{
    m_Grid->addColumnSpacing(0, width);
}

void FGroupFrame::setRightSpacing(int width)
{
    m_Grid->addColumnSpacing(2, width);
}

void FGroupFrame::setTopSpacing(int height)
{
    m_Grid->addRowSpacing(0, height);
}

void FGroupFrame::setBottomSpacing(int height)
{
    m_Grid->addRowSpacing(2, height);
}

void FGroupFrame::showEvent(QShowEvent* event)
{
    // The frame keeps the size its contents asked for when it first showed.
    if (m_MinimumWidth < 0 || m_MinimumHeight < 0) {
        // The members start at -1, so only the first show reads the hint; later changes of the
        // contents leave this minimum as it is.
        const QSize hint = minimumSizeHint();
        m_MinimumWidth = hint.width();
        m_MinimumHeight = hint.height();
        setMinimumSize(hint);
    }
    QWidget::showEvent(event);
}
