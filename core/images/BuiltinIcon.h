#pragma once
// The client's own icon, compiled into the program: the default of the
// monitor window, the tray and the about box.

class QPixmap;

QPixmap builtinIcon();
