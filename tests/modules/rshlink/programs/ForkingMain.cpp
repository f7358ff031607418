// A program that starts processes as fast as it can, for the tests of the
// end of a request's processes: it writes its process number to the first
// file, and then runs loops of at most so many turns side by side, each turn
// either starting its successor and ending ("chain": what the system lists
// of it is gone by the time it is acted on) or starting a child that lasts a
// second ("loop"). Every hundred turns it writes how far it came to the
// second file.
//
//   forking SESSIONFILE TURNSFILE chain|loop TURNS LOOPS

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr long reportEvery = 100;
// A successor runs on a stack of its own, and its predecessor may still be
// ending on the one before: the stacks are used in turn.
constexpr int stackCount = 64;
constexpr std::size_t stackSize = 64 * 1024;

const char* g_TurnsFile = nullptr;
long g_Turns = 0;
long g_Turn = 0;
char* g_Stacks = nullptr;

// Replaces the file with the number, so that a reader never sees half of it.
void put(const char* path, long number)
{
    const std::string fresh = std::string(path) + "." + std::to_string(getpid());
    if (FILE* file = std::fopen(fresh.c_str(), "w")) {
        std::fprintf(file, "%ld\n", number);
        std::fclose(file);
        std::rename(fresh.c_str(), path);
    }
}

void report()
{
    if (g_Turn % reportEvery == 0)
        put(g_TurnsFile, g_Turn);
}

// Each turn starts the successor, which shares this one's memory (so that it
// starts as fast as the system starts a process), and ends.
int chain(void*)
{
    while (++g_Turn <= g_Turns) {
        report();
        char* stack = g_Stacks + stackSize * std::size_t(g_Turn % stackCount + 1);
        if (clone(chain, stack, CLONE_VM | SIGCHLD, nullptr) > 0)
            _exit(0);
    }
    _exit(0);
}

void loop()
{
    while (++g_Turn <= g_Turns) {
        report();
        if (fork() == 0) {
            sleep(1);
            _exit(0);
        }
    }
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 6)
        return 2;
    g_TurnsFile = argv[2];
    g_Turns = std::atol(argv[4]);
    const long loops = std::atol(argv[5]);
    put(argv[1], getpid());
    for (long started = 1; started < loops && fork() != 0; ++started) {
    }
    if (std::strcmp(argv[3], "chain") != 0) {
        loop();
        return 0;
    }
    g_Stacks = static_cast<char*>(
        mmap(nullptr, stackSize * stackCount, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (g_Stacks == MAP_FAILED)
        return 1;
    return chain(nullptr);
}
