#pragma once
// Runs a client's command as "shell -c command" and ends all it started
// once the shell has ended or the daemon lets go of the request (the end of
// the life pipe). As the subreaper of what the command starts, it gets every
// process that was left behind by its parent, also those that left the
// command's session and process group, and ends them with their own
// children.

#include <string>
#include <sys/types.h>

class CommandSupervisor
{
public:
    CommandSupervisor(std::string shell, std::string command);

    // The exit status of the process.
    int run();

private:
    pid_t startShell() const;
    // True when the shell ended, with its status; false when the daemon let
    // go of the request first.
    static bool waitForShell(pid_t shell, int& status);
    // Kills every process below this one and reaps them, until none is left
    // or the time is up.
    static void endDescendants();

    std::string m_Shell;
    std::string m_Command;
};
