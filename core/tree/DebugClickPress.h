#pragma once
// The debug click (a right click with Ctrl, or with Ctrl and Shift, in
// debug mode) is looked for in presses. Qt makes the second of two quick
// clicks at one place a double click, and then withholds its press from the
// widgets: a debug click soon after another right click there would reach
// the widget only as its context menu, and the widget's own menu would open.
// One filter on the application hands such a press to its window again as
// a plain press, and drops the double click that Qt makes of it: a debug
// click is always a single click.

#include <QObject>

class DebugClickPress : public QObject
{
public:
    // Filters the application's events from now on; once, however often it is called.
    static void install();
    // Whether a click of the button with the modifiers held is a debug click.
    static bool isDebugClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DebugClickPress() = default;
};
