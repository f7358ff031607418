#pragma once
// The MDI workspace of a container application. Its keys switch between the
// applications of the container, each shown by its current window, and it
// keeps the focused field in view.

#include <QMdiArea>

class QMdiSubWindow;
class View;

class FWorkspace : public QMdiArea
{
    Q_OBJECT
public:
    FWorkspace(QWidget* parent, const QString& name, View* view);

    View* view() const { return m_View; }
    // Where a window that nothing places opens: from the origin down and right, a title bar at a time,
    // at the first place where no other window's corner lies and where it fits; the origin when none.
    QPoint cascadePlace(const QMdiSubWindow* frame, QPoint origin) const;

public Q_SLOTS:
    void ensureVisible();
    void goToNextWindow();
    void goToPreviousWindow();

private:
    // The container's View followed by its children's, in attach order.
    QList<View*> ring() const;
    // Steps from the active window's application through the ring until one shows its current window here.
    void goToWindow(int step);

    View* m_View;
};
