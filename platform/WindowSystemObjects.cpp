#include "platform/WindowSystemObjects.h"

#include <QGuiApplication>
#include <QWindow>

namespace platform {
int windowSystemObjectCount()
{
    int count = 0;
    // A window holds a window-system object from its creation (first show)
    // until it is destroyed, shown or not.
    for (const QWindow* window : QGuiApplication::allWindows())
        if (window->handle())
            ++count;
    return count;
}
} // namespace platform
