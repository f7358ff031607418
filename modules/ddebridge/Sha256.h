#pragma once
// SHA-256 of a byte string, as lower-case hex: the one hash that every
// Linux program can compute (sha256sum), so servers find their socket names
// without this module.

#include <string>
#include <string_view>

std::string sha256Hex(std::string_view bytes);
