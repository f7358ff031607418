#pragma once
// A tool bar docked in a main window. Where a picture is its background (its
// own, or its window's showing through), the style's panel does not cover it.

#include <QPixmap>
#include <QToolBar>

class DockToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit DockToolBar(QWidget* parent);

    // The window's picture shows through the bar, lined up with the window's.
    void setShowsWindowPicture(bool shows);
    bool showsWindowPicture() const { return m_ShowsWindowPicture; }
    // A picture of the bar's own, tiled from its corner; null for none.
    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_ShowsWindowPicture = false;
    QPixmap m_Picture;
};
