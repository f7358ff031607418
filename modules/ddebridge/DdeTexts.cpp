#include "modules/ddebridge/DdeTexts.h"

namespace {
constexpr std::string_view lineEnd = "\r\n";

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, start)) {
        result.append(text.substr(start, found - start));
        result.append(to);
        start = found + from.size();
    }
    result.append(text.substr(start));
    return result;
}

void dropLineEnd(std::string_view* text)
{
    if (text->size() >= lineEnd.size() && text->substr(text->size() - lineEnd.size()) == lineEnd)
        text->remove_suffix(lineEnd.size());
}
} // namespace

std::string expandPokeEscapes(std::string_view value)
{
    return replaceAll(replaceAll(value, "\\n", "\n"), "\\t", "\t");
}

std::string peekedText(std::string_view answer, std::size_t capacity)
{
    // The buffer keeps its last byte for the NUL that ends the text.
    std::string_view text = answer.substr(0, capacity > 0 ? capacity - 1 : 0);
    text = text.substr(0, text.find('\0'));
    if (text.size() > lineEnd.size())
        dropLineEnd(&text);
    dropLineEnd(&text);
    return replaceAll(text, lineEnd, " ");
}
