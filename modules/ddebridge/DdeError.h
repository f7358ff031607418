#pragma once
// The error codes of DDE conversations, numbered as applications know them
// from Windows, and their names as DDEError answers them.

#include <string_view>

enum class DdeError : unsigned {
    None = 0,
    AdvAckTimeout = 0x4000,
    Busy = 0x4001,
    DataAckTimeout = 0x4002,
    DllNotInitialized = 0x4003,
    DllUsage = 0x4004,
    ExecAckTimeout = 0x4005,
    InvalidParameter = 0x4006,
    LowMemory = 0x4007,
    MemoryError = 0x4008,
    NotProcessed = 0x4009,
    NoConvEstablished = 0x400a,
    PokeAckTimeout = 0x400b,
    PostMsgFailed = 0x400c,
    Reentrancy = 0x400d,
    ServerDied = 0x400e,
    SysError = 0x400f,
    UnadvAckTimeout = 0x4010,
    UnfoundQueueId = 0x4011,
};

// The name of a code ("DMLERR_BUSY"); empty for None and unknown codes.
std::string_view ddeErrorName(unsigned code);
