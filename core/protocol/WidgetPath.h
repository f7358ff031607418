#pragma once
// Widgets named by their path of object names, so that automated tests can
// name a window: "/" and the top-level widget's name, then "/" and the name
// of each child down to the widget.

#include <QString>

class QWidget;

// The path of the widget from its top-level widget down; empty for none.
QString objectPath(const QWidget* widget);
// The widget reached by following a path from the top-level widgets, or null.
QWidget* findWidgetByPath(const QString& path);
// The direct child widget of that name, or null.
QWidget* findChildWidget(const QWidget* parent, const QString& name);
