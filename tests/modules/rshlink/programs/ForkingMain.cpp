// A program that forks as fast as it can, for the tests of the end of a
// request's processes: it writes its process number to the first file, and
// then runs loops of at most so many turns side by side, each turn either
// starting its successor and ending ("chain": what the system lists of it is
// gone by the time it is acted on) or starting a child that lasts a second
// ("loop"). Every hundred turns it writes how far it came to the second file.
//
//   forking SESSIONFILE TURNSFILE chain|loop TURNS LOOPS

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
constexpr long reportEvery = 100;

// Replaces the file with the number, so that a reader never sees half of it.
void put(const std::string& path, long number)
{
    const std::string fresh = path + "." + std::to_string(getpid());
    if (FILE* file = std::fopen(fresh.c_str(), "w")) {
        std::fprintf(file, "%ld\n", number);
        std::fclose(file);
        std::rename(fresh.c_str(), path.c_str());
    }
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 6)
        return 2;
    const std::string turnsFile = argv[2];
    const bool chain = std::strcmp(argv[3], "chain") == 0;
    const long turns = std::atol(argv[4]);
    const long loops = std::atol(argv[5]);
    put(argv[1], getpid());
    for (long loop = 1; loop < loops && fork() != 0; ++loop) {
    }
    for (long turn = 1; turn <= turns; ++turn) {
        const pid_t child = fork();
        if (chain && child > 0)
            _exit(0);
        if (!chain && child == 0) {
            sleep(1);
            _exit(0);
        }
        if (turn % reportEvery == 0)
            put(turnsFile, turn);
    }
    return 0;
}
