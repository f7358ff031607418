#pragma once
// Answers the daemon's questions by script: each question waits until the
// test gives an answer (or the daemon stops), so a test decides when a box
// "closes". Remembers what was asked and how many questions were open at once.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>

#include "modules/rshlink/daemon/PromptGate.h"

class ScriptedRshPrompt
{
public:
    // The function the daemon asks through.
    Prompt function();

    // The answer to the next question, now or when it comes.
    void answer(bool yes);
    // Questions asked so far, as host and user.
    QList<QPair<QString, QString>> asked() const;
    // The local accounts they named, in the same order.
    QStringList accounts() const;
    int open() const;
    int mostOpenAtOnce() const;
    // Questions that ended because the daemon stopped.
    int withdrawn() const;

private:
    bool ask(const std::string& host, const std::string& user, const std::string& account, std::stop_token stop);

    mutable std::mutex m_Mutex;
    std::condition_variable_any m_Changed;
    QList<bool> m_Answers;
    QList<QPair<QString, QString>> m_Asked;
    QStringList m_Accounts;
    int m_Open = 0;
    int m_MostOpen = 0;
    int m_Withdrawn = 0;
};
