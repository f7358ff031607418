// An extension module for the module-table tests: each entry appends its
// name to the file named by KESTREL_TEST_MODULE_LOG.

#include <cstdio>
#include <cstdlib>

namespace {
void record(const char* entry)
{
    const char* path = std::getenv("KESTREL_TEST_MODULE_LOG");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", entry);
        std::fclose(file);
    }
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) void initialize()
{
    record("initialize");
}

__attribute__((visibility("default"))) void finalize()
{
    record("finalize");
}
}
