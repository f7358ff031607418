#include "modules/ddebridge/DdeError.h"

#include <array>

namespace {
constexpr unsigned firstCode = unsigned(DdeError::AdvAckTimeout);
// In the order of their codes, from firstCode up.
constexpr std::array<std::string_view, 18> names = {
    "DMLERR_ADVACKTIMEOUT",       "DMLERR_BUSY",
    "DMLERR_DATAACKTIMEOUT",      "DMLERR_DLL_NOT_INITIALIZED",
    "DMLERR_DLL_USAGE",           "DMLERR_EXECACKTIMEOUT",
    "DMLERR_INVALIDPARAMETER",    "DMLERR_LOW_MEMORY",
    "DMLERR_MEMORY_ERROR",        "DMLERR_NOTPROCESSED",
    "DMLERR_NO_CONV_ESTABLISHED", "DMLERR_POKEACKTIMEOUT",
    "DMLERR_POSTMSG_FAILED",      "DMLERR_REENTRANCY",
    "DMLERR_SERVER_DIED",         "DMLERR_SYS_ERROR",
    "DMLERR_UNADVACKTIMEOUT",     "DMLERR_UNFOUND_QUEUE_ID",
};
static_assert(firstCode + names.size() - 1 == unsigned(DdeError::UnfoundQueueId));
} // namespace

std::string_view ddeErrorName(unsigned code)
{
    if (code < firstCode || code - firstCode >= names.size())
        return {};
    return names[code - firstCode];
}
