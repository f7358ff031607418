/*
 * A single mutex guards the pending questions per address, the timed network refusals, the flag
 * for an open prompt and the count of blocked callers; m_Changed wakes the waiters whenever a
 * question ends. ask checks trust, then a recent refusal of the network, then the address's
 * pending question. A caller with the same pair as the pending question waits for that question in
 * awaitAnswer. Otherwise the caller registers a new Pending, and askInTurn waits until no prompt
 * is open, then releases the lock while askUser shows the prompt. Afterwards the entry is removed,
 * a refusal is recorded where needed, and all waiters are woken.
 */
#include "modules/rshlink/daemon/PromptGate.h"

#include <algorithm>
#include <arpa/inet.h>
#include <strings.h>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/daemon/TrustList.h"

namespace {
bool sameText(const std::string& a, const std::string& b)
{
    // Compares lengths first, then bytes without regard to ASCII case, so "Alpha" and "alpha"
    // count as the same name.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The network a refusal covers: the address's /24, and all of loopback,
// whose every address is the workstation's own; any other text stands for
// itself.
std::string networkOf(const std::string& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return address;
    const in_addr_t host = ntohl(parsed.s_addr);
    const bool loopback = (host >> 24) == 127;
    return std::to_string(host >> 24) + "."
           + (loopback ? std::string("*")
                       : std::to_string((host >> 16) & 0xFF) + "." + std::to_string((host >> 8) & 0xFF));
}
} // namespace

PromptGate::PromptGate(TrustList& trust, Prompt prompt, int refusedHostQuietMs)
    : m_Trust(trust)
    , m_Prompt(std::move(prompt))
    , m_RefusedHostQuiet(std::chrono::milliseconds(refusedHostQuietMs))
{}

const PromptGate::Pending* PromptGate::pendingOf(const std::string& address) const
{
    const auto found = std::find_if(m_Pending.begin(), m_Pending.end(),
                                    [&](const Pending& pending) { return pending.address == address; });
    return found == m_Pending.end() ? nullptr : &*found;
}

bool PromptGate::isPending(std::uint64_t id) const
{
    return std::any_of(m_Pending.begin(), m_Pending.end(), [id](const Pending& pending) { return pending.id == id; });
}

bool PromptGate::refusedRecently(const std::string& address)
{
    const Clock::time_point now = Clock::now();
    // Expired refusals are pruned on every check, so the list holds only live ones.
    std::erase_if(m_Refusals, [now](const Refusal& refusal) { return refusal.until <= now; });
    const std::string network = networkOf(address);
    return std::any_of(m_Refusals.begin(), m_Refusals.end(),
                       [&](const Refusal& refusal) { return refusal.network == network; });
}

PromptGate::Answer PromptGate::ask(const std::string& address, const std::string& host, const std::string& user,
                                   const LocalAccount& account, std::stop_token stop)
{
    std::unique_lock lock(m_Mutex);
    // Trust is checked first, so a trusted pair never waits and is never caught by a refusal of
    // its network.
    if (m_Trust.trusts(host, user, account))
        return Answer::Trusted;
    if (refusedRecently(address))
        return Answer::Refused;
    const Pending* pending = pendingOf(address);
    if (pending
        && (!sameText(pending->host, host) || !sameText(pending->user, user) || pending->account != account.name))
        return Answer::HostBusy;
    // The count includes callers waiting for their turn and callers waiting for another's answer;
    // the caller being prompted has already left the count.
    if (m_Waiting >= mostWaiting)
        return pending ? Answer::HostBusy : Answer::Busy;
    if (pending)
        return awaitAnswer(lock, pending->id, host, user, account, stop);
    // Ids start at 1 and are never reused, so a finished id never matches a later question from
    // the same address.
    const std::uint64_t id = ++m_NextId;
    m_Pending.push_back({id, address, host, user, account.name});
    const Answer answer = askInTurn(lock, address, host, user, account, stop);
    // Removed under the lock before the notify, so waiters in awaitAnswer find their id gone.
    finish(id);
    // A refusal caused by the stop does not start a quiet period for the network.
    if (answer == Answer::Refused && !stop.stop_requested())
        m_Refusals.push_back({networkOf(address), Clock::now() + m_RefusedHostQuiet});
    lock.unlock();
    m_Changed.notify_all();
    return answer;
}

PromptGate::Answer PromptGate::awaitAnswer(std::unique_lock<std::mutex>& lock, std::uint64_t id,
                                           const std::string& host, const std::string& user,
                                           const LocalAccount& account, std::stop_token stop)
{
    ++m_Waiting;
    // wait returns false when the stop came first, which yields Refused whatever was answered.
    // Otherwise the pair's trust is checked again to learn the outcome.
    const bool answered = m_Changed.wait(lock, stop, [this, id] { return !isPending(id); });
    --m_Waiting;
    return answered && m_Trust.trusts(host, user, account) ? Answer::Trusted : Answer::Refused;
}

PromptGate::Answer PromptGate::askInTurn(std::unique_lock<std::mutex>& lock, const std::string& address,
                                         const std::string& host, const std::string& user, const LocalAccount& account,
                                         std::stop_token stop)
{
    ++m_Waiting;
    // Only one prompt is open at a time, across all addresses.
    const bool myTurn = m_Changed.wait(lock, stop, [this] { return !m_Asking; });
    --m_Waiting;
    // Its network may have been refused while it waited.
    if (!myTurn || refusedRecently(address))
        return Answer::Refused;
    m_Asking = true;
    // The lock is released while the user decides, so that other callers can check trust, queue or
    // join meanwhile.
    lock.unlock();
    const Answer answer = askUser(host, user, account, stop);
    lock.lock();
    m_Asking = false;
    return answer;
}

void PromptGate::finish(std::uint64_t id)
{
    std::erase_if(m_Pending, [id](const Pending& pending) { return pending.id == id; });
}

int PromptGate::waiting() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Waiting;
}

PromptGate::Answer PromptGate::askUser(const std::string& host, const std::string& user, const LocalAccount& account,
                                       std::stop_token stop)
{
    // With no prompt function the answer is Refused. The stop is checked again so that a Yes
    // arriving after the stop adds nothing to the list.
    const bool yes = m_Prompt && m_Prompt(host, user, account.name, stop) && !stop.stop_requested();
    if (!yes)
        return Answer::Refused;
    return m_Trust.add(host, user, account.name) ? Answer::Accepted : Answer::AcceptedNotSaved;
}
