#pragma once
// Asks the workstation user whether to trust a host and user, one question
// at a time. Whoever waited while a pair was answered takes that answer
// without a question of its own: a pair accepted meanwhile is trusted, one
// refused meanwhile is refused. Every wait ends at the stop with No.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

class TrustList;

// Puts the question to the user and waits for the answer: true for Yes. It
// returns false when the stop comes first.
using Prompt = std::function<bool(const std::string& host, const std::string& user, std::stop_token stop)>;

class PromptGate
{
public:
    PromptGate(TrustList& trust, Prompt prompt);

    enum class Answer { Trusted, Accepted, AcceptedNotSaved, Refused };

    // Trusted when the list trusts the pair by the time it is this caller's
    // turn; else the user's answer, the accepted pair added to the list and
    // its file (AcceptedNotSaved when the file could not be written).
    Answer ask(const std::string& host, const std::string& user, std::stop_token stop);
    // Callers waiting for their turn.
    int waiting() const;

private:
    struct Refusal
    {
        std::string host;
        std::string user;
        std::uint64_t round;
    };

    bool refusedSince(const std::string& host, const std::string& user, std::uint64_t round) const;
    Answer askUser(const std::string& host, const std::string& user, std::stop_token stop);

    TrustList& m_Trust;
    Prompt m_Prompt;
    mutable std::mutex m_Mutex;
    std::condition_variable_any m_Turn;
    bool m_Asking = false;
    int m_Waiting = 0;
    // Questions answered so far; the refusals among them that a waiter may
    // still take, kept while anyone waits.
    std::uint64_t m_Round = 0;
    std::vector<Refusal> m_Refusals;
};
