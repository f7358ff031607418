#pragma once
// The tasks that the application server opens for one application: the
// application of a shortcut and every task opened from it or from its tasks
// share one budget. A server that holds as many tasks as it may never keeps
// another application from opening its own.

class TaskBudget
{
public:
    // The most tasks of one application that run at once.
    static constexpr int maximumTasks = 64;

    // A place for one more task; false when the application has none left.
    bool take()
    {
        if (m_Running >= maximumTasks)
            return false;
        ++m_Running;
        return true;
    }
    // A task that had a place ended.
    void giveBack()
    {
        if (m_Running > 0)
            --m_Running;
    }

private:
    int m_Running = 0;
};
