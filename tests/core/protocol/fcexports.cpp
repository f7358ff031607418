// An extension module built as libraries usually are, with everything
// visible: besides its one front call it exports data, a class's type name,
// the weak copies of a template's members, a unique static of inline code, a
// C++ function, a weak function and the entries the client calls itself. A
// front call naming any of those must be refused; run, they end the client.

#include <string>
#include <typeinfo>
#include <vector>

#include "core/protocol/FrontEndInterface.h"

#define EXPORT __attribute__((visibility("default")))

extern "C" {
EXPORT int counter = 7;
// Declared extern first, so that the constant is seen outside.
EXPORT extern const char banner[];
const char banner[] = "not code";
}

struct EXPORT Shape
{
    virtual ~Shape() = default;
    virtual int corners() const { return 3; }
};

// Every member of a template, as weak copies.
template class std::vector<int>;

inline int& calls()
{
    static int count = 0;
    return count;
}

// A C++ function whose parameter is no callback record.
EXPORT int describe(std::string& text)
{
    const Shape shape{};
    text = typeid(shape).name();
    return int(text.size());
}

extern "C" {
EXPORT void initialize()
{}

EXPORT void finalize()
{}

EXPORT int internalStart(const char*, short)
{
    return 0;
}

// The one front call: pushes the text it made.
EXPORT int entry(const frontEndInterface* frontEnd)
{
    std::string text;
    describe(text);
    frontEnd->pushString(text.c_str(), -1, 0);
    ++calls();
    return 0;
}

// Takes the callback record, but as a weak symbol any other library may
// replace: no entry of this module.
EXPORT __attribute__((weak)) int weakentry(const frontEndInterface* frontEnd)
{
    frontEnd->pushInteger(1, 0);
    return 0;
}
}
