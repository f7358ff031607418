#include <QApplication>

#include "core/tree/WidgetBudget.h"
#include "shell/app/Startup.h"

int main(int argc, char** argv)
{
    // Before the stack is used: painting a window takes as much of it as the window has widgets.
    WidgetBudget::raiseStackLimit();
    allowStartWithoutDisplay(argc, argv);
    QApplication application(argc, argv);
    endDisplayFallback();
    return runKestrel(application, argc, argv);
}
