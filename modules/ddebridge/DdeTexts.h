#pragma once
// How texts change between the application and the DDE server.

#include <cstddef>
#include <string>
#include <string_view>

// A poked value as the server gets it: every backslash followed by "n"
// becomes a line feed, then every backslash followed by "t" a tab.
std::string expandPokeEscapes(std::string_view value);

// A peeked answer as the application gets it: what fits a buffer of capacity
// bytes with its NUL, up to the first NUL; a closing CR LF of a text longer
// than two characters goes, then a CR LF at the end goes and every other
// CR LF becomes one blank.
std::string peekedText(std::string_view answer, std::size_t capacity);
