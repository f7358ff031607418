#include "windows/menus/FMessageWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "core/tree/ControllerUI.h"
#include "core/tree/View.h"

FMessageWindow::FMessageWindow(View* view, QWidget* parent)
    : QMessageBox(parent)
    , m_View(view)
{
    // Texts from the ZRE are shown as they are.
    setTextFormat(Qt::PlainText);
}

void FMessageWindow::keyPressEvent(QKeyEvent* event)
{
    // The application's keys rule here, not the box's own (Escape does not dismiss it).
    m_View->eventQueue().handleKeyPress(event);
}

void FMessageWindow::closeEvent(QCloseEvent* event)
{
    // Qt's box would refuse the close without an escape button: it is an answer here.
    event->accept();
    done(closedResult);
}
