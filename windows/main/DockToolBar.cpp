/*
 * Paints a tool bar over a tiled picture of its own, or over nothing so the window's picture shows
 * through, and draws only the handle on top. Without either, it paints as a plain QToolBar.
 */
#include "windows/main/DockToolBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>

DockToolBar::DockToolBar(QWidget* parent)
    : QToolBar(parent)
{}

void DockToolBar::setShowsWindowPicture(bool shows)
{
    // An unchanged value skips the repaint.
    if (shows == m_ShowsWindowPicture)
        return;
    m_ShowsWindowPicture = shows;
    update();
}

void DockToolBar::setPicture(const QPixmap& picture)
{
    m_Picture = picture;
    update();
}

void DockToolBar::paintEvent(QPaintEvent* event)
{
    if (m_Picture.isNull() && !m_ShowsWindowPicture) {
        QToolBar::paintEvent(event);
        return;
    }
    // The picture in place of the style's panel; only the handle is drawn over it.
    QPainter painter(this);
    if (!m_Picture.isNull())
        painter.drawTiledPixmap(rect(), m_Picture);
    QStyleOptionToolBar option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
    // The handle is drawn only when the style gives it a valid rectangle.
    if (option.rect.isValid())
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}
