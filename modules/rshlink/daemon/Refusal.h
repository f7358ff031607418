#pragma once
// Why the daemon turns a client away, and what it tells the client: the
// byte 1 and a line with the true reason. Only a refused access is
// "Permission Denied"; a client refused for load is told so, and that it
// may try again.

#include <string>

enum class Refusal {
    // The client may not act as the local user it named.
    Denied,
    // Its host has too many connections waiting, or a question of its own
    // open.
    HostBusy,
    // Too many connections of other hosts wait.
    Busy,
    // Its host has as many requests running as it may, and none of them
    // has ended for a while.
    HostRunning,
    // As many requests run as the workstation runs at once, and none of
    // them has ended for a while.
    Running,
    // A string of its request is longer than the daemon takes.
    TooLong
};

inline std::string refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::Denied:
        break;
    case Refusal::HostBusy:
        return "\1too many connections from your host; try again\n";
    case Refusal::Busy:
        return "\1too many connections; try again\n";
    case Refusal::HostRunning:
        return "\1too many requests of your host are running; try again later\n";
    case Refusal::Running:
        return "\1too many requests are running; try again later\n";
    case Refusal::TooLong:
        return "\1request too long\n";
    }
    return "\1Permission Denied\n";
}
