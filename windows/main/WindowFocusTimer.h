#pragma once
// The one timer of the process that hands the keyboard focus back to the
// current window and its focus node once Qt has settled. Every request
// replaces the one before it, so only the latest runs; its window is held
// by a guarded pointer, so a window that goes away meanwhile is simply
// skipped.

#include <QObject>
#include <QPointer>
#include <QTimer>

class WindowNode;

class WindowFocusTimer : public QObject
{
    Q_OBJECT
public:
    // What the window does when the timer runs out.
    enum class Reset { Focus, Window };

    static WindowFocusTimer& instance();

    // Replaces the pending request; a null window only restarts the timer with nothing to run.
    void schedule(WindowNode* window, Reset reset, int delayMs);
    bool isPending() const { return m_Timer.isActive() && m_Window; }

private:
    WindowFocusTimer();
    void run();

    QTimer m_Timer;
    QPointer<WindowNode> m_Window;
    Reset m_Reset = Reset::Focus;
};
