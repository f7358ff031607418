#include "modules/rshlink/serve/NameService.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "modules/rshlink/daemon/PeerNames.h"

namespace nameService {

namespace {
// Lookups under way at once; the next address waits for one to end.
constexpr int mostAtOnce = 128;
// The resolver needs little of the usual stack of a thread.
constexpr std::size_t lookupStack = 256 * 1024;
// A line longer than an address is none.
constexpr std::size_t longestLine = INET_ADDRSTRLEN;

std::mutex g_Output;
std::mutex g_Running;
std::condition_variable g_Ended;
int g_Lookups = 0;

void answer(std::string line)
{
    const std::lock_guard lock(g_Output);
    for (std::size_t written = 0; written < line.size();) {
        const ssize_t count = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // Nobody takes the answers any more.
        if (count <= 0)
            _exit(0);
        written += std::size_t(count);
    }
}

struct Lookup
{
    sockaddr_in address{};
    std::string text;
};

void* lookUp(void* argument)
{
    const std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(argument));
    std::string name = peerNames::confirmedName(lookup->address);
    // A line feed would end the answer early; a blank makes the name one that
    // no client is let in by, as the name itself is.
    std::replace(name.begin(), name.end(), '\n', ' ');
    answer(lookup->text + (name.empty() ? std::string() : " " + name) + "\n");
    {
        const std::lock_guard lock(g_Running);
        --g_Lookups;
    }
    g_Ended.notify_one();
    return nullptr;
}

void start(const std::string& text, const pthread_attr_t& attributes)
{
    auto lookup = std::make_unique<Lookup>();
    lookup->address.sin_family = AF_INET;
    if (inet_pton(AF_INET, text.c_str(), &lookup->address.sin_addr) != 1)
        return;
    lookup->text = text;
    {
        std::unique_lock lock(g_Running);
        g_Ended.wait(lock, [] { return g_Lookups < mostAtOnce; });
        ++g_Lookups;
    }
    pthread_t thread;
    if (pthread_create(&thread, &attributes, lookUp, lookup.get()) == 0) {
        lookup.release();
        return;
    }
    {
        const std::lock_guard lock(g_Running);
        --g_Lookups;
    }
    answer(text + "\n");
}
} // namespace

void run()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, lookupStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    std::string line;
    char piece[1024];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, piece, sizeof piece);
        if (count < 0 && errno == EINTR)
            continue;
        // The lookups under way end with the process.
        if (count <= 0)
            _exit(0);
        for (const char c : std::string_view(piece, std::size_t(count))) {
            if (c != '\n') {
                if (line.size() <= longestLine)
                    line += c;
                continue;
            }
            if (line.size() <= longestLine)
                start(line, attributes);
            line.clear();
        }
    }
}

} // namespace nameService
