/*
 * Reads the rcp command's single-letter options after "rcp " and takes the rest as the path: "rcp
 * -t -d /x" receives into the directory "/x".
 */
#include "modules/rshlink/rcp/RcpRequest.h"

std::optional<RcpRequest> RcpRequest::parse(const std::string& text)
{
    const std::string start = "rcp ";
    if (text.compare(0, start.size(), start) != 0)
        return std::nullopt;
    RcpRequest request;
    bool source = false;
    std::size_t position = start.size();
    while (position < text.size() && text[position] == '-') {
        const std::size_t end = position + 2;
        // Each option is a dash, a letter, then a blank or the end, so "-tr" is refused.
        if (end > text.size() || (end < text.size() && text[end] != ' '))
            return std::nullopt;
        switch (text[position + 1]) {
        case 't':
            request.sink = true;
            break;
        case 'f':
            source = true;
            break;
        case 'd':
            request.directoryRequired = true;
            break;
        case 'r':
            request.recursive = true;
            break;
        // -p is accepted and changes nothing.
        case 'p':
            break;
        default:
            return std::nullopt;
        }
        // At the end of the text the position stops at its size, leaving an empty path.
        position = std::min(end + 1, text.size());
    }
    if (!request.sink && !source)
        return std::nullopt;
    request.path = text.substr(position);
    return request;
}
