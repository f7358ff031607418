#pragma once
// The loaded extension modules by name. A module is loaded once per process
// and gets its "initialize" call then; "finalize" comes before it is unloaded.
// One file reached by several names (links to it) is one module: it is
// initialized once, and finalized once the last of its names is unloaded.
// Names come from the ZRE: only plain names (letters, digits, underscore)
// are accepted, so that no name reaches outside the places searched: the
// program's module directory first, then the system's library search. The
// first file found there that is a module is taken (see Module).

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class Module;

class ModuleTable
{
public:
    ModuleTable();
    ~ModuleTable();
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;

    // The loaded module, or null when the name is not plain or no module of
    // that name loads.
    Module* load(const QString& name);
    // False for a name that is not loaded; else the result of unloading.
    bool unload(const QString& name);
    bool isLoaded(const QString& name) const { return m_Names.contains(name); }
    void unloadAll();

    static bool isPlainName(const QString& name);
    // The directory modules are loaded from: the program's own.
    static QString directory();
    // Moves the module directory (tests); empty restores the program's.
    static void setDirectory(const QString& path);

private:
    static void call(const Module* module, const char* entry);
    static std::unique_ptr<Module> find(const QString& name);
    // The module already loaded from the same file, or null.
    Module* loadedFrom(const Module& module) const;

    // Each file once, in the order loaded; the names point into it.
    std::vector<std::unique_ptr<Module>> m_Files;
    QHash<QString, Module*> m_Names;
};
