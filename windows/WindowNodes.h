#pragma once

// Registers the node classes of windows, containers, menus and actions with the node factory.
void registerWindowNodeClasses();
