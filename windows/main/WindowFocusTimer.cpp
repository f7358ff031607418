/*
 * A single timer object, made on first use and parented to the application object, runs only the
 * latest scheduled reset.
 */
#include "windows/main/WindowFocusTimer.h"

#include <QCoreApplication>
#include <utility>

#include "windows/main/WindowNode.h"

WindowFocusTimer& WindowFocusTimer::instance()
{
    // Made once with the application object, which deletes it at the end.
    static QPointer<WindowFocusTimer> timer;
    if (!timer) {
        timer = new WindowFocusTimer;
        timer->setParent(QCoreApplication::instance());
    }
    return *timer;
}

WindowFocusTimer::WindowFocusTimer()
{
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, &WindowFocusTimer::run);
}

void WindowFocusTimer::schedule(WindowNode* window, Reset reset, int delayMs)
{
    m_Window = window;
    m_Reset = reset;
    m_Timer.start(delayMs);
}

void WindowFocusTimer::run()
{
    // The guarded window is taken and cleared before the reset runs, so a reset that schedules
    // again is not lost, and a deleted window does nothing.
    WindowNode* window = std::exchange(m_Window, nullptr);
    if (!window)
        return;
    if (m_Reset == Reset::Focus)
        window->resetCurrentFocus();
    else
        window->resetCurrentWindow();
}
