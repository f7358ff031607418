#pragma once
// Pixel sizes for the size words of the action panel, ring menu and start menu styles.

#include <QPair>
#include <QString>

// Width of action buttons ("actionPanelButtonSize", "ringMenuButtonSize").
int buttonSizeFromKeyword(const QString& word);
// Space between action buttons ("actionPanelButtonSpace", "ringMenuButtonSpace").
int buttonSpaceFromKeyword(const QString& word);
// The two sizes of the start menu's list ("startMenuSize").
QPair<int, int> startMenuSizeFromKeyword(const QString& word);
