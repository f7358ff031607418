#pragma once
// What the process holds of the window system, as Windows counts its user
// objects: here the native windows (top-levels, pop-ups, menus, tool tips).
// Child widgets are alien: drawn inside their window, they hold none.

namespace platform {
int windowSystemObjectCount();
} // namespace platform
