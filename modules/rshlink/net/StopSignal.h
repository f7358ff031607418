#pragma once
// The end of one daemon run as every thread of it sees it: a stop token for
// waits on condition variables, and a descriptor that turns readable for
// waits on sockets and pipes. Each wait polls the descriptor beside what it
// waits for, so that stopping never waits for a peer or a command.

#include <stop_token>

class StopSignal
{
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // False when no descriptor could be made: the run cannot start.
    bool isValid() const { return m_Descriptor >= 0; }
    void request();
    bool requested() const { return m_Source.stop_requested(); }
    std::stop_token token() const { return m_Source.get_token(); }
    // Readable from the request on; it is never read, so it stays readable
    // for every waiter.
    int descriptor() const { return m_Descriptor; }
    // Waits up to the time for the stop; true when it came.
    bool waitFor(int milliseconds) const;

private:
    std::stop_source m_Source;
    int m_Descriptor = -1;
};
