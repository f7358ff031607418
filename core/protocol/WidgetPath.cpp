/*
 * Builds and follows "/"-separated paths of object names. objectPath walks from a widget up
 * through its parents to its window. findWidgetByPath starts at the top-level widget named by the
 * first part, then descends one direct child per further part.
 */
#include "core/protocol/WidgetPath.h"

#include <QApplication>
#include <QWidget>

QString objectPath(const QWidget* widget)
{
    QString path;
    // The loop takes the first window it meets and then stops, so a dialog's path begins with its
    // own name even when the dialog has a parent.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        path.prepend(QLatin1Char('/') + widget->objectName());
    return path;
}

QWidget* findChildWidget(const QWidget* parent, const QString& name)
{
    return parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

QWidget* findWidgetByPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return nullptr;
    const QStringList names = path.mid(1).split(QLatin1Char('/'));
    QWidget* widget = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // When several top-level widgets share a name, the first listed wins.
        if (top->objectName() == names.first()) {
            widget = top;
            break;
        }
    }
    for (qsizetype step = 1; widget && step < names.size(); ++step)
        widget = findChildWidget(widget, names.at(step));
    return widget;
}
