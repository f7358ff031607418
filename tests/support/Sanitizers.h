#pragma once
// Whether this program was built with the address sanitizer (scripts/sanitize). A few tests meet
// what the sanitizer itself changes, not what the program does: they skip there, saying why.

namespace Sanitizers {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address = true;
#else
constexpr bool address = false;
#endif
#else
constexpr bool address = false;
#endif
} // namespace Sanitizers

// Skips the test function where the address sanitizer runs, for `why`.
#define KESTREL_SKIP_UNDER_SANITIZERS(why)                                                                             \
    do {                                                                                                               \
        if constexpr (Sanitizers::address)                                                                             \
            QSKIP("skipped under the sanitizers: " why);                                                               \
    } while (false)

// Why a test that needs an answer of the proxy-script runner skips there.
#define KESTREL_PAC_RUNNER_SANITIZED                                                                                   \
    "the proxy-script runner bounds its address space to 128 MB, in which the address sanitizer cannot start"
