/*
 * Turns an rcp path into the paths it names. Environment references are replaced, and a relative
 * result is joined to the base. Wildcards in the last component are matched against the sorted
 * entries of its directory, which PathWalk opens.
 */
#include "modules/rshlink/rcp/RcpPaths.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/rcp/PathWalk.h"

namespace rcpPaths {

std::string expandEnvironment(const std::string& text)
{
    std::string expanded;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('%', position);
        // A "%" with no closing one is copied as it stands, with all that follows it.
        const std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
        if (close == std::string::npos) {
            expanded.append(text, position, std::string::npos);
            break;
        }
        expanded.append(text, position, open - position);
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            expanded.append(value);
            // Scanning resumes after the reference, so an inserted value is never expanded again.
            position = close + 1;
        } else {
            // The closing mark may open the next reference.
            expanded.push_back('%');
            // With X unset and Y set, "%X%Y%" keeps "%X" and then replaces "%Y%"; "%%" names
            // nothing and is kept the same way.
            position = open + 1;
        }
    }
    return expanded;
}

bool hasWildcards(const std::string& text)
{
    return text.find_first_of("?*") != std::string::npos;
}

bool matches(const std::string& pattern, const std::string& name)
{
    // Greedy matching that backs up to the last "*".
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star's place and the name index it began at are kept for backing up.
            star = p++;
            starName = n;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more byte: "a*c" against "abbc" backs up twice
            // before "c" meets "c".
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> entries(int directory)
{
    std::vector<std::string> names;
    // A listing of its own: the directory's descriptor stays the caller's.
    const int own = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Once fdopendir succeeds the listing owns the copy and closedir closes it; otherwise the copy
    // is closed here.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(own < 0 ? nullptr : fdopendir(own), closedir);
    if (!listing) {
        if (own >= 0)
            close(own);
        return names;
    }
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Sorting in std::string order gives the matches in byte order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string lastComponent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> expandPath(const std::string& path, const std::string& base, const PathWalk& walk)
{
    std::string expanded = expandEnvironment(path);
    if (!expanded.empty() && expanded.front() != '/')
        expanded = (base.ends_with('/') ? base : base + '/') + expanded;
    // Wildcards in earlier components are taken literally, and a path without any is returned
    // whether it exists or not.
    if (!hasWildcards(lastComponent(expanded)))
        return {expanded};
    // Begins with "/" by now.
    const std::string prefix = expanded.substr(0, expanded.rfind('/') + 1);
    const std::string pattern = expanded.substr(prefix.size());
    std::vector<std::string> found;
    const OwnedDescriptor directory(walk.open(AT_FDCWD, prefix, O_RDONLY | O_DIRECTORY));
    // Names beginning with "." are listed too, so "*" matches them.
    for (const std::string& name : entries(directory.get())) {
        if (matches(pattern, name))
            found.push_back(prefix + name);
    }
    return found;
}

bool isOneComponent(const std::string& name)
{
    // The two-byte string puts NUL in the set; a plain literal would end at it.
    return !name.empty() && name != "." && name != ".."
           && name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

} // namespace rcpPaths
