#pragma once
// The font a node's widget gets from its presentation attributes.

#include <QFont>
#include <QStringList>

class Node;

// Builds the list of installed font families from Qt's font database; once at start-up.
void loadFontFamilies();
// The installed families, lower-cased; loadFontFamilies fills it from the font database.
void setInstalledFontFamilies(const QStringList& families);
// Whether the family is in the installed list (in any case).
bool isFontFamilyInstalled(const QString& family);

// base with the node's "fontPitch", "bold" and "underline" and its style
// attributes for family, size, weight, style and decoration applied.
QFont styledFont(const QFont& base, const Node* node);
