#pragma once
// The loaded extension modules by name. A module is loaded once per process
// and gets its "initialize" call then; "finalize" comes before it is unloaded.
// Names come from the ZRE: only plain names (letters, digits, underscore)
// are accepted, so that no name reaches outside the places searched: the
// program's module directory first, then the system's library search. The
// first file found there that is a module is taken (see Module).

#include <QHash>
#include <QString>

class Module;

class ModuleTable
{
public:
    ModuleTable() = default;
    ~ModuleTable();
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;

    // The loaded module, or null when the name is not plain or no module of
    // that name loads.
    Module* load(const QString& name);
    // False for a name that is not loaded; else the result of unloading.
    bool unload(const QString& name);
    bool isLoaded(const QString& name) const { return m_Modules.contains(name); }
    void unloadAll();

    static bool isPlainName(const QString& name);
    // The directory modules are loaded from: the program's own.
    static QString directory();
    // Moves the module directory (tests); empty restores the program's.
    static void setDirectory(const QString& path);

private:
    static void call(Module* module, const char* entry);

    QHash<QString, Module*> m_Modules;
};
