#pragma once
// The host names of the clients' addresses, looked up aside by a program of
// their own (see NameService), which the daemon asks without waiting. A
// request waits for its address's name at most the lookup's bound from when
// the name was asked for, as its connection arrived; a name that has not
// come by then counts as none, so that a name server that does not answer
// holds a request's thread no longer than that. An answer, a name or none,
// is kept for a while per address and then asked again; so is a question
// that was never answered. The daemon's thread starts the program, again
// after it ended, and reads its answers; any thread may wait for a name.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "modules/rshlink/net/OwnedDescriptor.h"

class ErrorLog;

class NameLookups
{
public:
    struct Limits
    {
        // How long a request may wait for a name from when it was asked for.
        int waitMs = 0;
        // How long an answer, or a question, is kept.
        int keepMs = 0;
    };

    // The program that looks the names up, with its arguments.
    NameLookups(std::vector<std::string> program, Limits limits, const ErrorLog& log);
    // Ends the program.
    ~NameLookups();
    NameLookups(const NameLookups&) = delete;
    NameLookups& operator=(const NameLookups&) = delete;

    // By the daemon's thread: asks for the address's name unless its answer
    // is kept or it has been asked for; never waits.
    void prepare(in_addr_t address);
    // The address's confirmed host name, or empty when it has none, or it
    // did not come within the wait, or the stop came first.
    std::string nameOf(in_addr_t address, std::stop_token stop);
    // By the daemon's thread: readable when the program has answered or
    // ended; -1 while it does not run.
    int descriptor() const { return m_Program.get(); }
    // By the daemon's thread: takes what the program answered.
    void takeAnswers();
    // By the daemon's thread: ends the program; no more names come.
    void end();

private:
    using Clock = std::chrono::steady_clock;

    struct Entry
    {
        Clock::time_point asked;
        // Set once answered: the name, empty for none.
        std::optional<std::string> name;
    };

    // Asks the program for the name, starting it where it does not run and
    // may (the daemon's thread only); false when it could not be asked.
    // Under the lock.
    bool ask(in_addr_t address, bool mayStart);
    bool startProgram();
    // The entry of the address that still holds, or null. Under the lock.
    const Entry* heldEntry(in_addr_t address, Clock::time_point now) const;
    void takeAnswer(const std::string& line);
    // Ends the program and what it was asked. Under the lock.
    void endProgram();

    std::vector<std::string> m_Command;
    Limits m_Limits;
    const ErrorLog& m_Log;
    mutable std::mutex m_Mutex;
    std::condition_variable_any m_Answered;
    std::unordered_map<in_addr_t, Entry> m_Entries;
    // The program's end of the conversation, and the program.
    OwnedDescriptor m_Program;
    pid_t m_Pid = -1;
    Clock::time_point m_Started;
    bool m_Complained = false;
    // What has come of an answer not ended yet.
    std::string m_Received;
};
