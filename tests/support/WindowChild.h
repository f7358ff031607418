#pragma once
// A widget found by its object name in one window: dialogs keep their own
// dialogs as children, and those use the same names ("btnOk", "List").

#include <QWidget>

// The widget of that name in the parent's window, not in a dialog of its own; none when there is none.
template <typename T>
T* windowChild(const QWidget* parent, const QString& name)
{
    for (T* found : parent->findChildren<T*>(name))
        if (found->window() == parent->window())
            return found;
    return nullptr;
}
