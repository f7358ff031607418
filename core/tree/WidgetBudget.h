#pragma once
// What one application may show and build. Qt paints a window's widgets by one nested call for
// every sibling that lies in the painted region, along the whole nesting, so the main thread's stack
// bounds the widgets of one window, however they are spread over containers. Building widgets
// holds every other application until the command is done, and Qt's own lists of timers and
// posted events make a command's time grow faster than its widgets: one command builds a bounded
// weight of them, and one application holds a bounded weight, which it takes as long to tear down.
// What a node builds besides its widgets weighs in the command's and the application's bounds too:
// menu entries and tool-bar separators (one per window that shows them), start-menu tree items, and
// its filing as an action or an action's view, with its keys. They are painted in no window.

#include <QHash>
#include <QString>

class Node;
class QWidget;

class WidgetBudget
{
public:
    // The stack one widget of a window may take while the window paints: Qt 6.4 takes about 290
    // bytes for an overlapping sibling and 600 for a widget nested in another. What the rest of
    // the client needs is kept apart.
    static constexpr qsizetype stackPerWidget = 1024;
    static constexpr qsizetype stackKept = 256 * 1024;
    // The stack the client asks for at start, within the hard limit.
    static constexpr qsizetype wantedStack = 64 * 1024 * 1024;
    // However much stack there is: far more than any form holds.
    static constexpr int maxWindowWidgets = 16384;
    // One command's widgets; a table or matrix (its views and timers) and a window (its frames, bars,
    // status bar and window of the window system) build as much as this many plain widgets.
    static constexpr int maxCommandWeight = 16384;
    static constexpr int heavyWidgetWeight = 32;
    // One application's widgets, in the same weights.
    static constexpr int maxApplicationWeight = 65536;

    WidgetBudget();

    // Raises the process's soft stack limit towards the wanted stack; run before anything else.
    static void raiseStackLimit();
    // The widgets one window may hold with the stack the main thread has now, or with that stack.
    static int windowWidgetsForStack();
    static int windowWidgetsFor(qsizetype stack);

    int windowWidgets() const { return m_WindowWidgets; }
    int applicationWeight() const { return m_ApplicationWeight; }
    void startCommand() { m_CommandWeight = 0; }
    // Files a widget of the node; returns why it is refused when it is past a bound.
    QString take(const QWidget* widget, const Node* node);
    void release(const QWidget* widget);
    // Files one more of what the node built besides its widgets; returns why it is refused when it is
    // past a bound.
    QString takeBuilt(const Node* node);
    // Gives back one of them, or all the node still holds when it goes.
    void releaseBuilt(const Node* node);
    void releaseNode(const Node* node);

private:
    QString excess() const;

    struct Filed
    {
        const Node* window;
        int weight;
    };

    const int m_WindowWidgets;
    int m_CommandWeight = 0;
    int m_ApplicationWeight = 0;
    QHash<const QWidget*, Filed> m_Filed;
    QHash<const Node*, int> m_WidgetsOf;
    QHash<const Node*, int> m_BuiltBy;
};
