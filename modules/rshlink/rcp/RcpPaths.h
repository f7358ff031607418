#pragma once
// The paths an rcp command names: "%NAME%" references replaced by the
// environment's values, and "?" and "*" in the last component matched
// against the entries of its directory, which is opened as the walk
// allows.

#include <string>
#include <vector>

class PathWalk;

namespace rcpPaths {

// A reference to a name that is not set stays as it is written.
std::string expandEnvironment(const std::string& text);
bool hasWildcards(const std::string& text);
// "?" stands for one byte, "*" for any run of bytes; nothing else is special.
bool matches(const std::string& pattern, const std::string& name);
// The expanded path alone when it holds no wildcard; else the matching
// entries of its directory (never "." or ".."), by name, each with the
// directory part as written. One that does not begin with "/" once
// expanded starts from the base directory. No match gives none.
std::vector<std::string> expandPath(const std::string& path, const std::string& base, const PathWalk& walk);
// The entries of an open directory by name, without "." and "..".
std::vector<std::string> entries(int directory);
// The text after the last "/".
std::string lastComponent(const std::string& path);
// A name a peer sends must be one component: not empty, ".", ".." and
// without "/" or NUL.
bool isOneComponent(const std::string& name);

} // namespace rcpPaths
