/*
 * Registers the core, window and field node classes, in that order, then runs the application's
 * event loop and returns its exit code.
 */
#include "shell/Startup.h"

#include <QApplication>

#include "core/CoreNodeClasses.h"
#include "fields/FieldNodes.h"
#include "windows/WindowNodes.h"

int runKestrel(QApplication& application, int, char**)
{
    registerCoreNodeClasses();
    registerWindowNodeClasses();
    registerFieldNodeClasses();
    return application.exec();
}
