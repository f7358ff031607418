/*
 * Pushes Qt's wait override cursor on the first set and pops it on the first restore after that,
 * ignoring repeats of either.
 */
#include "windows/main/BusyCursor.h"

#include <QApplication>

namespace {
bool g_Set = false;
} // namespace

void BusyCursor::set()
{
    if (g_Set)
        return;
    g_Set = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void BusyCursor::restore()
{
    if (!g_Set)
        return;
    g_Set = false;
    QApplication::restoreOverrideCursor();
}

bool BusyCursor::isSet()
{
    return g_Set;
}
