#pragma once
// Asks the workstation user whether to trust a host and user as one local
// account, one question at a time, and one client address at a time (the
// name shown may be any the address's owner gives it): while a question of
// an address is open or waits its turn, the same pair for the same account
// waits for its answer and takes it without a question of its own (a pair
// accepted meanwhile is trusted, one refused meanwhile is refused), and
// anything else from that address is turned away at once, for its host's
// load. After the user
// refused an address, its network (its /24, or all of loopback) is refused
// without a question for a while, whatever it names, so that a peer with
// many addresses does not raise a box for each of them. Few clients wait in
// the gate at once, so that clients nobody trusts yet never hold the threads
// trusted ones need; beyond them clients are turned away at once, for load.
// Every wait ends at the stop with No.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

class TrustList;
struct LocalAccount;

// Puts the question to the user and waits for the answer: true for Yes. It
// returns false when the stop comes first. The account is the local one the
// client asked to act as, which a Yes grants the pair.
using Prompt = std::function<bool(const std::string& host, const std::string& user, const std::string& account,
                                  std::stop_token stop)>;

class PromptGate
{
public:
    // Clients that may wait in the gate at once, besides the one asked about.
    static constexpr int mostWaiting = 7;

    PromptGate(TrustList& trust, Prompt prompt, int refusedHostQuietMs);

    enum class Answer {
        Trusted,
        Accepted,
        AcceptedNotSaved,
        // The user said No, to this question or, a while ago, to one of the
        // address's network; or nobody can be asked.
        Refused,
        // Not asked for load: the address has a question of its own open or
        // waiting, and this is another; or too many wait, one of the
        // address's own among them.
        HostBusy,
        // Not asked for load: too many questions of other addresses wait.
        Busy
    };

    // Trusted when the list trusts the pair as the account by the time it is
    // this caller's turn; else the user's answer, the accepted pair added to
    // the list and its file for that account (AcceptedNotSaved when the file
    // could not be written), or why the user was not asked. The address is
    // the client's as dotted text; the host, the name asked about.
    Answer ask(const std::string& address, const std::string& host, const std::string& user,
               const LocalAccount& account, std::stop_token stop);
    // Callers waiting for their turn or for another's answer.
    int waiting() const;

private:
    using Clock = std::chrono::steady_clock;

    // A question of an address, open or waiting for its turn.
    struct Pending
    {
        std::uint64_t id;
        std::string address;
        std::string host;
        std::string user;
        std::string account;
    };
    struct Refusal
    {
        std::string network;
        Clock::time_point until;
    };

    const Pending* pendingOf(const std::string& address) const;
    bool isPending(std::uint64_t id) const;
    bool refusedRecently(const std::string& address);
    // Waits for the pair's question that is already pending; the answer it got.
    Answer awaitAnswer(std::unique_lock<std::mutex>& lock, std::uint64_t id, const std::string& host,
                       const std::string& user, const LocalAccount& account, std::stop_token stop);
    // Asks in turn; called with the pair's question pending.
    Answer askInTurn(std::unique_lock<std::mutex>& lock, const std::string& address, const std::string& host,
                     const std::string& user, const LocalAccount& account, std::stop_token stop);
    void finish(std::uint64_t id);
    Answer askUser(const std::string& host, const std::string& user, const LocalAccount& account, std::stop_token stop);

    TrustList& m_Trust;
    Prompt m_Prompt;
    Clock::duration m_RefusedHostQuiet;
    mutable std::mutex m_Mutex;
    std::condition_variable_any m_Changed;
    bool m_Asking = false;
    int m_Waiting = 0;
    std::uint64_t m_NextId = 0;
    std::vector<Pending> m_Pending;
    std::vector<Refusal> m_Refusals;
};
