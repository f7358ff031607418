#pragma once
// The loaded extension modules by name. A module is loaded once per process
// and gets its "initialize" call then; "finalize" comes before it is unloaded.
// Names come from the ZRE: only plain names (letters, digits, underscore)
// are accepted, so that no name reaches outside the places searched: the
// program's module directory first, then the system's library search.

#include <QHash>
#include <QString>

class QLibrary;

class ModuleTable
{
public:
    ModuleTable() = default;
    ~ModuleTable();
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;

    // The loaded library, or null when the name is not plain or no module
    // of that name loads.
    QLibrary* load(const QString& name);
    // False for a name that is not loaded; else the result of unloading.
    bool unload(const QString& name);
    bool isLoaded(const QString& name) const { return m_Libraries.contains(name); }
    void unloadAll();

    static bool isPlainName(const QString& name);
    // The directory modules are loaded from: the program's own.
    static QString directory();
    // Moves the module directory (tests); empty restores the program's.
    static void setDirectory(const QString& path);

private:
    static void call(QLibrary* library, const char* entry);
    // The library loaded from that file name, or null.
    static QLibrary* loaded(const QString& fileName);

    QHash<QString, QLibrary*> m_Libraries;
};
