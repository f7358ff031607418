/*
 * Implements the scripted prompt as a queue of answers behind one mutex. Each question from the
 * daemon is recorded, then waits on the condition variable until answer has queued a reply, and
 * replies are taken in order.
 */
#include "tests/modules/rshlink/ScriptedRshPrompt.h"

Prompt ScriptedRshPrompt::function()
{
    // The lambda keeps this, so the object must outlive every use the daemon makes of it.
    return [this](const std::string& host, const std::string& user, const std::string& account, std::stop_token stop) {
        return ask(host, user, account, stop);
    };
}

bool ScriptedRshPrompt::ask(const std::string& host, const std::string& user, const std::string& account,
                            std::stop_token stop)
{
    std::unique_lock lock(m_Mutex);
    m_Asked.append({QString::fromStdString(host), QString::fromStdString(user)});
    m_Accounts.append(QString::fromStdString(account));
    m_MostOpen = std::max(m_MostOpen, ++m_Open);
    // False only when the daemon's stop is requested while no answer is queued. Answers given
    // before a question are taken at once: answer(true), answer(false), then two questions give
    // yes, then no.
    const bool answered = m_Changed.wait(lock, stop, [this] { return !m_Answers.isEmpty(); });
    --m_Open;
    if (!answered) {
        ++m_Withdrawn;
        return false;
    }
    return m_Answers.takeFirst();
}

void ScriptedRshPrompt::answer(bool yes)
{
    {
        const std::lock_guard lock(m_Mutex);
        m_Answers.append(yes);
    }
    // Wakes every waiting question after the lock is released; each one checks the queue again,
    // and the first to get the lock takes the answer.
    m_Changed.notify_all();
}

QList<QPair<QString, QString>> ScriptedRshPrompt::asked() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Asked;
}

QStringList ScriptedRshPrompt::accounts() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Accounts;
}

int ScriptedRshPrompt::open() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Open;
}

int ScriptedRshPrompt::mostOpenAtOnce() const
{
    const std::lock_guard lock(m_Mutex);
    return m_MostOpen;
}

int ScriptedRshPrompt::withdrawn() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Withdrawn;
}
