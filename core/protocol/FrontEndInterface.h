#ifndef KESTREL_FRONTENDINTERFACE_H
#define KESTREL_FRONTENDINTERFACE_H
/*
 * The record of callbacks through which the front-call functions of an
 * extension module exchange parameters and results with Kestrel. Plain C, so
 * that modules written in C or C++ include it alone.
 *
 * A module exports, with C linkage, any number of front-call functions
 *     int function(const frontEndInterface* frontEnd);
 * returning a negative number on failure (names beginning with an underscore
 * are never called), and
 *     void initialize(void);   called once, after the module is loaded
 * which marks the library as a module (it may do nothing), and optionally
 *     void finalize(void);     called before it is unloaded
 * Export nothing else: no front call reaches the rest.
 *
 * Parameters wait on a value stack, the first parameter deepest: a function
 * pops them last first. It pushes its results first to last; the value pushed
 * first becomes returned value 1.
 *
 * Buffers: before popString and getFrontEndEnv, set *length to the size of
 * the buffer in bytes. No more than that is written, the terminating NUL
 * included; a longer text is cut at a character boundary so that it fits. A
 * size of 0 or less leaves the buffer untouched. Afterwards *length tells
 * the bytes written without the NUL, except that popString tells the full
 * length of a value that did not fit (at most 32767): a length that is not
 * below the size of the buffer means the value was cut.
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct frontEndInterface
{
    /* The number of parameters and of expected results of the call. */
    short (*getParamCount)(void);
    short (*getReturnCount)(void);
    /* Empty stack: nothing is written. Text that is no number reads as 0. */
    void (*popInteger)(int* value, short* isNull);
    void (*pushInteger)(int value, short isNull);
    /* A null value writes *length = 0 and leaves the buffer untouched. */
    void (*popString)(char* buffer, short* length, short* isNull);
    /* A negative length takes the text up to its NUL. */
    void (*pushString)(const char* text, short length, short isNull);
    /* "frontEndPath" is the client's program directory; other names have no
       value, which gives an empty text. */
    void (*getFrontEndEnv)(const char* name, char* buffer, short* length);
} frontEndInterface;

typedef int (*frontCallFunction)(const frontEndInterface* frontEnd);

#ifdef __cplusplus
}
#endif

#endif
