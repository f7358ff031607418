#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>

class QWidget;

// Real input on the X server of an x11 test, through xdotool: key presses and clicks go through the
// window system, so their order, focus and grabs are those a person gets. Every call waits until
// xdotool has delivered and the client has processed what arrived.
namespace XInput {

// Runs xdotool with the arguments; false when it failed.
bool run(const QStringList& arguments);
// Types the text key by key, `delayMs` between keys.
bool type(const QString& text, int delayMs = 12);
// Gives every character of the text that the keymap lacks a key of its own, for the server's life.
// xdotool would otherwise lend a key to such a character only while typing it, and a fast typist's
// key can arrive after the key was taken back: it then types nothing.
bool mapCharacters(const QString& text);
// Presses one or more keys in xdotool's names ("Tab", "ctrl+c", "KP_Decimal").
bool keys(const QStringList& names, int delayMs = 12);
// Moves the pointer to the widget-relative position and clicks the button (1 left, 2 middle, 3 right).
bool click(QWidget* widget, QPoint position, int button = 1, int repeat = 1);
// The same at a position of the screen; buttons 4 and 5 turn the wheel.
bool clickAt(QPoint position, int button = 1, int repeat = 1);
// Gives the widget's window the input focus the way a window manager would.
bool activate(QWidget* widget);
// Presses the left button at one widget-relative position, moves the pointer to the other and lets go.
bool drag(QWidget* widget, QPoint from, QPoint to);
// The same with any button, between two positions of the screen.
bool dragAt(QPoint from, QPoint to, int button = 1);
// Asks the widget's window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool closeByWindowManager(QWidget* widget);
// The 32-bit items of a property of the widget's native window, as the window manager reads them;
// empty when the window has no such property.
QList<quint32> windowProperty(QWidget* widget, const char* name);
// The same for the screen's root window, where a window manager announces itself.
QList<quint32> screenProperty(const char* name);
// Whether a window of any program exists on the display.
bool windowExists(quint32 window);
// The screen's pixels under the widget, as drawn on the X server.
QImage grab(QWidget* widget);
// Processes events until the X server has nothing more for the client.
void settle();

// A top-level window that the X server shows, of any program on the display.
struct TopLevel
{
    quint32 id = 0;
    QRect geometry;
    QString title;
    // The process that made it, as the window says (_NET_WM_PID); 0 when it does not say.
    qint64 pid = 0;
};
// The viewable top-level windows of the screen, from the bottom of the stack up.
QList<TopLevel> topLevels();
// Gives a window of any program the input focus, as a window manager would, without waiting for it.
bool focusWindow(quint32 window);
// Puts a window of any program on top of the others.
bool raiseWindow(quint32 window);
// Asks a window of any program to close, as a window manager's close button does, without waiting for it.
bool closeWindow(quint32 window);

} // namespace XInput
