// kestrel-pac: runs a proxy auto-configuration script for the client. The
// script is downloaded code that may never return; in a process of its own
// it can be stopped, which a thread cannot.
//
// Standard input: a line with the script's length in bytes, the script, then
// for each lookup a line with the URL and a line with the host. Standard
// output: for each lookup one line, the script's answer ("PROXY host:port;
// DIRECT"), empty when it gave none. It ends at the end of its input, and
// with the process that started it. A script that asks for more memory than
// any script needs gets none (its lookup gives no proxy).

#include <pacparser.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <string>

namespace {
// Larger scripts are not run (the client sends none).
constexpr std::size_t maximumScriptSize = 1024 * 1024;
// The address space of the whole process: a few times what it needs.
constexpr rlim_t maximumMemory = 128 * 1024 * 1024;

// The script's own complaints are not the user's business.
int quiet(const char*, va_list)
{
    return 0;
}

bool limit(int resource, rlim_t value)
{
    const rlimit bound{value, value};
    return setrlimit(resource, &bound) == 0;
}

bool readLength(std::size_t& length)
{
    std::string line;
    if (!std::getline(std::cin, line) || line.empty() || line.size() > 8)
        return false;
    length = 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + std::size_t(c - '0');
    }
    return length <= maximumScriptSize;
}

// One line of output: the answer without line breaks.
std::string oneLine(const char* answer)
{
    std::string text = answer ? answer : "";
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}
} // namespace

int main()
{
    // Killed with the client, whatever way it ends.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return 1;
    // No core file of a script that broke the engine either.
    if (!limit(RLIMIT_AS, maximumMemory) || !limit(RLIMIT_CORE, 0))
        return 1;
    std::size_t length = 0;
    if (!readLength(length))
        return 1;
    std::string script(length, '\0');
    if (!std::cin.read(script.data(), std::streamsize(length)))
        return 1;
    pacparser_set_error_printer(quiet);
    const bool ready = pacparser_init() && pacparser_parse_pac_string(script.c_str());
    std::string url;
    std::string host;
    while (std::getline(std::cin, url) && std::getline(std::cin, host)) {
        const char* answer = ready ? pacparser_find_proxy(url.c_str(), host.c_str()) : nullptr;
        std::cout << oneLine(answer) << '\n' << std::flush;
    }
    return 0;
}
