#include "modules/rshlink/daemon/PromptGate.h"

#include <algorithm>
#include <strings.h>

#include "modules/rshlink/daemon/TrustList.h"

namespace {
bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace

PromptGate::PromptGate(TrustList& trust, Prompt prompt)
    : m_Trust(trust)
    , m_Prompt(std::move(prompt))
{}

bool PromptGate::refusedSince(const std::string& host, const std::string& user, std::uint64_t round) const
{
    return std::any_of(m_Refusals.begin(), m_Refusals.end(), [&](const Refusal& refusal) {
        return refusal.round > round && sameText(refusal.host, host) && sameText(refusal.user, user);
    });
}

PromptGate::Answer PromptGate::ask(const std::string& host, const std::string& user, std::stop_token stop)
{
    std::unique_lock lock(m_Mutex);
    const std::uint64_t arrival = m_Round;
    ++m_Waiting;
    const bool myTurn = m_Turn.wait(lock, stop, [this] { return !m_Asking; });
    --m_Waiting;
    if (!myTurn || refusedSince(host, user, arrival)) {
        if (m_Waiting == 0 && !m_Asking)
            m_Refusals.clear();
        return Answer::Refused;
    }
    if (m_Trust.trusts(host, user))
        return Answer::Trusted;
    m_Asking = true;
    lock.unlock();
    const Answer answer = askUser(host, user, stop);
    lock.lock();
    m_Asking = false;
    ++m_Round;
    if (answer == Answer::Refused && m_Waiting > 0)
        m_Refusals.push_back({host, user, m_Round});
    if (m_Waiting == 0)
        m_Refusals.clear();
    lock.unlock();
    m_Turn.notify_all();
    return answer;
}

int PromptGate::waiting() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Waiting;
}

PromptGate::Answer PromptGate::askUser(const std::string& host, const std::string& user, std::stop_token stop)
{
    const bool yes = m_Prompt && m_Prompt(host, user, stop) && !stop.stop_requested();
    if (!yes)
        return Answer::Refused;
    return m_Trust.add(host, user) ? Answer::Accepted : Answer::AcceptedNotSaved;
}
