#pragma once
// What the command text from "rcp -" on asks for: "rcp", a blank, options
// of one dash, one letter and a blank each, then the path. Combined or
// unknown letters, or neither -t nor -f, leave the text to the shell.

#include <optional>
#include <string>

struct RcpRequest
{
    // -t receives into the path (also with -f), -f sends it.
    bool sink = false;
    // -d: the target must be a directory.
    bool directoryRequired = false;
    // -r: directories with their content.
    bool recursive = false;
    std::string path;

    static std::optional<RcpRequest> parse(const std::string& text);
};
