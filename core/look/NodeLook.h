#pragma once
// The process-wide tables behind the look of nodes.

// Loads the program's named colours and the installed font families; once at
// start-up, after the application object exists and font substitutions are set.
void initLookTables();

class ColorSpec;
class QPixmap;
class QWidget;

// The colours of one widget of a node; widgets made of several parts give
// each part the same. Without a text colour the parent's is taken.
void applyColorsTo(QWidget* widget, const ColorSpec& text, const ColorSpec& background);
// Drops the widget's own palette so it inherits its parent's again.
void resetPalette(QWidget* widget);
// A background picture for one widget; an inherited one shows through from
// the ancestor that paints it.
void applyBackgroundPixmapTo(QWidget* widget, const QPixmap& pixmap, bool inherited);
// The picture the widget paints (or shows through) as its background; null when it has none.
QPixmap backgroundPixmapOf(const QWidget* widget);
