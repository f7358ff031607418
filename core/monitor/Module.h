#pragma once
// A loaded extension module: its library and the object the loader mapped
// for it. A module offers only the functions its own file defines as
// entries. A lookup by name finds more: what the libraries the module uses
// define (the C library's abort among them), its data, and the weak or
// unique copies of template and inline code that every C++ library shares.
// Run, any of those ends the client or worse.
//
// What is a module is decided by the file, wherever the library search found
// it: a library that defines its own "initialize". A system library that a
// plain name happens to reach (the toolkit's own among them) is none.

#include <QLibrary>
#include <memory>

class Module
{
public:
    // The entries the client calls itself: none of them is a front call.
    static constexpr const char* initializeEntry = "initialize";
    static constexpr const char* finalizeEntry = "finalize";
    static constexpr const char* internalStartEntry = "internalStart";

    // The module in that file (a name QLibrary completes); null when it does
    // not load or is no module, in which case it is unloaded again.
    static std::unique_ptr<Module> load(const QString& fileName);

    // The address of a global function of that name that the module's file
    // defines itself; null for anything else.
    void* entry(const char* name);
    // An entry a peer may call: none the client calls itself, and none with
    // a name C reserves (front calls have C linkage and C names).
    void* frontCall(const QString& name);
    bool unload() { return m_Library.unload(); }

private:
    explicit Module(const QString& fileName)
        : m_Library(fileName)
    {}
    // The loader's object for the loaded library, found under the name it
    // was opened by.
    const void* mappedObject() const;

    QLibrary m_Library;
    const void* m_Object = nullptr;
};
