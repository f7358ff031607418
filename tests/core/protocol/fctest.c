/*
 * An extension module for the front-call tests, in plain C so that the
 * callback header is proved to be C. Each function checks nothing it does
 * not need; the tests drive it through FunctionCall nodes or directly.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/protocol/FrontEndInterface.h"

#define EXPORT __attribute__((visibility("default")))

enum { textCapacity = 1025, mostParameters = 32 };

/* Built once without them too: a module beside the program needs neither. */
#ifndef FCTEST_WITHOUT_INITIALIZE
/* Appends the entry's name to the file named by KESTREL_FCTEST_LOG. */
static void record(const char* entry)
{
    const char* path = getenv("KESTREL_FCTEST_LOG");
    FILE* file = path ? fopen(path, "a") : NULL;
    if (!file)
        return;
    fprintf(file, "%s\n", entry);
    fclose(file);
}

EXPORT void initialize(void)
{
    record("initialize");
}

EXPORT void finalize(void)
{
    record("finalize");
}
#endif

/* Pushes every parameter back as a string, in the order given, nulls kept. */
EXPORT int echo(const frontEndInterface* frontEnd)
{
    static char texts[mostParameters][textCapacity];
    short lengths[mostParameters];
    short nulls[mostParameters];
    const int count = frontEnd->getParamCount();
    if (count < 0 || count > mostParameters)
        return -1;
    for (int index = count - 1; index >= 0; --index) {
        texts[index][0] = 0;
        lengths[index] = textCapacity;
        nulls[index] = 0;
        frontEnd->popString(texts[index], &lengths[index], &nulls[index]);
    }
    for (int index = 0; index < count; ++index)
        frontEnd->pushString(texts[index], lengths[index], nulls[index]);
    return 0;
}

/* Reports failure after pushing one value. */
EXPORT int fail(const frontEndInterface* frontEnd)
{
    frontEnd->pushInteger(7, 0);
    return -1;
}

EXPORT int pushtwo(const frontEndInterface* frontEnd)
{
    frontEnd->pushString("first", -1, 0);
    frontEnd->pushString("second", -1, 0);
    return 0;
}

/* The same function exported under a second name. */
EXPORT int pushpair(const frontEndInterface* frontEnd) __attribute__((alias("pushtwo")));

/* Three bytes of a longer text, by length instead of a NUL. */
EXPORT int pushprefix(const frontEndInterface* frontEnd)
{
    frontEnd->pushString("abcdef", 3, 0);
    return 0;
}

/* Pops an integer and pushes it plus one, with its null flag. */
EXPORT int increment(const frontEndInterface* frontEnd)
{
    int value = 0;
    short isNull = 0;
    frontEnd->popInteger(&value, &isNull);
    frontEnd->pushInteger(value + 1, isNull);
    return 0;
}

/* Empties the stack; pushes the two counts and how many values there were. */
EXPORT int stack(const frontEndInterface* frontEnd)
{
    int depth = 0;
    for (;;) {
        int value = 0;
        short isNull = -1;
        frontEnd->popInteger(&value, &isNull);
        if (isNull == -1)
            break;
        ++depth;
    }
    frontEnd->pushInteger(frontEnd->getParamCount(), 0);
    frontEnd->pushInteger(frontEnd->getReturnCount(), 0);
    frontEnd->pushInteger(depth, 0);
    return 0;
}

/* The value of "frontEndPath", and 1 when another name gave an empty text. */
EXPORT int frontendpath(const frontEndInterface* frontEnd)
{
    char path[textCapacity];
    short length = sizeof path;
    frontEnd->getFrontEndEnv("frontEndPath", path, &length);
    char other[8] = "unset";
    short otherLength = sizeof other;
    frontEnd->getFrontEndEnv("noSuchName", other, &otherLength);
    frontEnd->pushString(path, length, 0);
    frontEnd->pushInteger(other[0] == 0 && otherLength == 0, 0);
    return 0;
}

/* A text of the popped size, longer than a 16-bit length can say. */
EXPORT int longtext(const frontEndInterface* frontEnd)
{
    int size = 0;
    short isNull = 0;
    frontEnd->popInteger(&size, &isNull);
    if (size < 0)
        return -1;
    char* text = malloc((size_t)size + 1);
    if (!text)
        return -1;
    memset(text, 'x', (size_t)size);
    text[size] = 0;
    frontEnd->pushString(text, -1, 0);
    free(text);
    return 0;
}

/* Receives a value in a heap buffer of exactly the given capacity (from the
   text source named by the function) and pushes what arrived and the length
   answered. A write past the buffer is caught by the sanitizer build. */
static int receive(const frontEndInterface* frontEnd, int fromStack)
{
    int capacity = 0;
    short isNull = 0;
    frontEnd->popInteger(&capacity, &isNull);
    if (capacity < 0 || capacity > 32767)
        return -1;
    char* buffer = malloc(capacity > 0 ? (size_t)capacity : 1);
    if (!buffer)
        return -1;
    buffer[0] = 0;
    short length = (short)capacity;
    if (fromStack)
        frontEnd->popString(buffer, &length, &isNull);
    else
        frontEnd->getFrontEndEnv("frontEndPath", buffer, &length);
    /* The length of a cut value is its full one: the text goes up to its NUL. */
    frontEnd->pushString(capacity > 0 ? buffer : "", -1, 0);
    frontEnd->pushInteger(length, 0);
    free(buffer);
    return 0;
}

EXPORT int capacity(const frontEndInterface* frontEnd)
{
    return receive(frontEnd, 1);
}

EXPORT int envcapacity(const frontEndInterface* frontEnd)
{
    return receive(frontEnd, 0);
}
