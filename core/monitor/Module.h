#pragma once
// A loaded extension module: its library and the object the loader mapped
// for it. A module offers only the functions its own file defines as
// entries. A lookup by name finds more: what the libraries the module uses
// define (the C library's abort among them), its data, and the weak or
// unique copies of template and inline code that every C++ library shares.
// Run, any of those ends the client or worse. So a name is looked up in the
// module's own symbol table, where every name the file exports stands, an
// alias of a function as well as the function's first name; of a function
// kept in several versions, the default one, as a program linked now binds it.
//
// A library beside the program was put there as a module. One that the
// system's library search found is a module only when it defines its own
// "initialize": a system library that a plain name happens to reach (the
// toolkit's own among them) is none.

#include <QLibrary>
#include <memory>

class Module
{
public:
    // The entries the client calls itself: none of them is a front call.
    static constexpr const char* initializeEntry = "initialize";
    static constexpr const char* finalizeEntry = "finalize";
    static constexpr const char* internalStartEntry = "internalStart";

    // Whether the file must prove it is a module by its own "initialize".
    enum class Proof { Placed, InitializeEntry };

    // The module in that file (a name QLibrary completes); null when it does
    // not load or is no module, in which case it is unloaded again.
    static std::unique_ptr<Module> load(const QString& fileName, Proof proof);

    // The address of a global function of that name that the module's file
    // defines itself; null for anything else.
    void* entry(const char* name) const;
    // An entry a peer may call: none the client calls itself, and none with
    // a name C reserves (front calls have C linkage and C names).
    void* frontCall(const QString& name) const;
    bool unload() { return m_Library.unload(); }
    // The object the loader mapped: the same for every name of one file.
    const void* mappedObject() const { return m_Object; }

private:
    explicit Module(const QString& fileName)
        : m_Library(fileName)
    {}
    // The loader's object for the loaded library, found under the name it
    // was opened by.
    const void* findMappedObject() const;

    QLibrary m_Library;
    const void* m_Object = nullptr;
};
