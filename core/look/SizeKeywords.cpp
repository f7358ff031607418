/*
 * Turns a size word into a button width, a button spacing and a start menu pair through one shared
 * table, so the three functions always agree on each word.
 */
#include "core/look/SizeKeywords.h"

#include <QHash>

#include "core/protocol/Names.h"

namespace {
struct Sizes
{
    int buttonSize;
    int buttonSpace;
    QPair<int, int> startMenuSize;
};

// Unknown and empty words.
constexpr Sizes otherSizes = {82, 6, {100, 160}};

Sizes sizesOf(const QString& word)
{
    static const QHash<QString, Sizes> table = {
        {values::shrink, {0, 6, {100, 160}}},  {values::none, {82, 0, {100, 160}}},
        {values::tiny, {30, 2, {60, 100}}},    {values::small, {50, 4, {80, 130}}},
        {values::medium, {70, 6, {100, 160}}}, {values::large, {90, 10, {120, 190}}},
        {values::huge, {110, 16, {150, 230}}},
    };
    // Words are matched exactly, in case too. Example: "tiny" gives 30, 2 and {60, 100}, while an
    // unknown word gets otherSizes, 82, 6 and {100, 160}.
    return table.value(word, otherSizes);
}
} // namespace

int buttonSizeFromKeyword(const QString& word)
{
    return sizesOf(word).buttonSize;
}

int buttonSpaceFromKeyword(const QString& word)
{
    return sizesOf(word).buttonSpace;
}

QPair<int, int> startMenuSizeFromKeyword(const QString& word)
{
    return sizesOf(word).startMenuSize;
}
