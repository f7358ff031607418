#include "core/protocol/FrontCallStack.h"

#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/monitor/MonitorViewBase.h"
#include "core/protocol/Names.h"
#include "core/settings/LocalPaths.h"

namespace {
int g_ParamCount = 0;
int g_ReturnCount = 0;
QList<FrontCallValue> g_Stack;

short toShort(int value)
{
    return short(qBound(SHRT_MIN, value, SHRT_MAX));
}

// Copies the bytes and a NUL into a buffer of capacity bytes and returns how
// many bytes it copied. A text that does not fit is cut before the first
// UTF-8 character that would not fit whole (the system's 8-bit encoding here).
qsizetype copyToBuffer(const QByteArray& bytes, char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    qsizetype count = std::min<qsizetype>(bytes.size(), capacity - 1);
    if (count < bytes.size()) {
        while (count > 0 && (uchar(bytes.at(count)) & 0xC0) == 0x80)
            --count;
    }
    std::memcpy(buffer, bytes.constData(), size_t(count));
    buffer[count] = '\0';
    return count;
}

// The callbacks of the record.
short getParamCount()
{
    return toShort(g_ParamCount);
}

short getReturnCount()
{
    return toShort(g_ReturnCount);
}

void popInteger(int* value, short* isNull)
{
    if (g_Stack.isEmpty())
        return;
    const FrontCallValue popped = g_Stack.takeLast();
    if (value)
        *value = popped.text.toInt();
    if (isNull)
        *isNull = popped.isNull ? 1 : 0;
}

void pushInteger(int value, short isNull)
{
    FrontCallStack::pushInteger(value, isNull != 0);
}

void popString(char* buffer, short* length, short* isNull)
{
    if (g_Stack.isEmpty())
        return;
    const FrontCallValue popped = g_Stack.takeLast();
    if (isNull)
        *isNull = popped.isNull ? 1 : 0;
    if (!length)
        return;
    if (popped.isNull || popped.text.isNull()) {
        *length = 0;
        return;
    }
    // A cut value answers its full length, so that a module can refuse it
    // instead of taking the part that fitted for the whole.
    const QByteArray bytes = toLocalBytes(popped.text, false);
    const qsizetype copied = copyToBuffer(bytes, buffer, *length);
    *length = copied < bytes.size() ? short(std::min<qsizetype>(bytes.size(), SHRT_MAX)) : short(copied);
}

void pushString(const char* text, short length, short isNull)
{
    if (isNull != 0 || !text) {
        FrontCallStack::pushString(QString(), true);
        return;
    }
    const QByteArray bytes = length < 0 ? QByteArray(text) : QByteArray(text, length);
    FrontCallStack::pushString(fromLocalBytes(bytes), false);
}

void getFrontEndEnv(const char* name, char* buffer, short* length)
{
    if (!length)
        return;
    QByteArray value;
    if (name && std::strcmp(name, frontCallWords::frontEndPath) == 0)
        value = toLocalBytes(MonitorViewBase::getAppPath(), false);
    *length = short(copyToBuffer(value, buffer, *length));
}

const frontEndInterface g_Callbacks = {getParamCount, getReturnCount, popInteger,    pushInteger,
                                       popString,     pushString,     getFrontEndEnv};
} // namespace

void FrontCallStack::setCounts(int paramCount, int returnCount)
{
    g_ParamCount = paramCount;
    g_ReturnCount = returnCount;
}

int FrontCallStack::paramCount()
{
    return g_ParamCount;
}

int FrontCallStack::returnCount()
{
    return g_ReturnCount;
}

void FrontCallStack::pushInteger(int value, bool isNull)
{
    g_Stack.append({FrontCallValue::Integer, QString::number(value), isNull});
}

void FrontCallStack::pushString(const QString& text, bool isNull)
{
    g_Stack.append({FrontCallValue::String, text, isNull});
}

bool FrontCallStack::isEmpty()
{
    return g_Stack.isEmpty();
}

FrontCallValue FrontCallStack::pop()
{
    return g_Stack.isEmpty() ? FrontCallValue{FrontCallValue::Integer, QString(), true} : g_Stack.takeLast();
}

void FrontCallStack::clear()
{
    g_Stack.clear();
}

const frontEndInterface* FrontCallStack::callbacks()
{
    return &g_Callbacks;
}
