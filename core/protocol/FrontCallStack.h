#pragma once
// The state of the front call in progress, shared with extension modules:
// the parameter and return counts and the value stack, last in first out.
// Process-wide, since a module sees only the one constant callback record;
// calls run one at a time in the GUI thread, and the stack is emptied after
// every extension call.

#include <QList>
#include <QString>

#include "core/protocol/FrontEndInterface.h"

struct FrontCallValue
{
    enum Type : int { Integer = 0, String = 1 };
    Type type = Integer;
    // An integer is held as its decimal text.
    QString text;
    bool isNull = false;
};

class FrontCallStack
{
public:
    static void setCounts(int paramCount, int returnCount);
    static int paramCount();
    static int returnCount();

    static void pushInteger(int value, bool isNull);
    static void pushString(const QString& text, bool isNull);
    static bool isEmpty();
    // The top value is removed; an empty stack gives an integer null value.
    static FrontCallValue pop();
    static void clear();

    // The one callback record handed to every extension function.
    static const frontEndInterface* callbacks();
};
