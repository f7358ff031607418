#pragma once
// A client's hold on its thread. While the thread still reads the client's
// request (its error channel, its four strings), the daemon may take the
// thread back for a connection that waits for one; once the request is read,
// the thread is the client's until it has been served. The client's thread
// and the daemon's both use it: whichever comes first wins.

#include <atomic>

class ThreadHold
{
public:
    // By the client's thread, before it answers the client: true when the
    // thread is the client's for good, false when it was taken back first
    // (the thread then says nothing more to the client).
    bool keep() { return leaveReading(State::Kept) || m_State == State::Kept; }
    // By the daemon's thread: true when the thread was still reading and is
    // now taken back.
    bool takeBack() { return leaveReading(State::TakenBack); }
    bool isReading() const { return m_State == State::Reading; }
    bool isTakenBack() const { return m_State == State::TakenBack; }

private:
    enum class State { Reading, Kept, TakenBack };

    bool leaveReading(State next)
    {
        State reading = State::Reading;
        return m_State.compare_exchange_strong(reading, next);
    }

    std::atomic<State> m_State = State::Reading;
};
