/*
 * Finds the module's visible box titled "RSH Authentication" among the top-level widgets, and
 * builds the trust file's path from the program's directory through "../etc".
 */
#include "tests/modules/rshlink/ModuleWindows.h"

#include <QApplication>
#include <QMessageBox>

QMessageBox* promptBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->windowTitle() == QStringLiteral("RSH Authentication"))
            return box;
    }
    return nullptr;
}

QString programTrustFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../etc/.rhosts");
}
