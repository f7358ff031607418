#include "shell/Startup.h"

#include <QApplication>

#include "fields/FieldNodes.h"
#include "windows/WindowNodes.h"

int runKestrel(QApplication& application, int, char**)
{
    registerWindowNodeClasses();
    registerFieldNodeClasses();
    return application.exec();
}
