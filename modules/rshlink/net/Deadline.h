#pragma once
// The time left of a bounded wait on a peer, as poll takes it.

#include <chrono>

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds until the deadline, rounded up, and 0 once it has passed.
inline int remainingMs(Deadline deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

inline Deadline deadlineIn(int milliseconds)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}
