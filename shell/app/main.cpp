#include <QApplication>

#include "shell/app/Startup.h"

int main(int argc, char** argv)
{
    allowStartWithoutDisplay(argc, argv);
    QApplication application(argc, argv);
    endDisplayFallback();
    return runKestrel(application, argc, argv);
}
