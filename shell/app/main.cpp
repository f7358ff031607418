#include <QApplication>

#include "shell/app/Startup.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return runKestrel(application, argc, argv);
}
