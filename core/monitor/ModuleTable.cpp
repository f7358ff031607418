#include "core/monitor/ModuleTable.h"

#include <QLibrary>

#include "core/monitor/MonitorViewBase.h"

namespace {
const char* const initializeEntry = "initialize";
const char* const finalizeEntry = "finalize";
QString g_Directory;
} // namespace

ModuleTable::~ModuleTable()
{
    unloadAll();
}

bool ModuleTable::isPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!plain)
            return false;
    }
    return true;
}

QString ModuleTable::directory()
{
    return g_Directory.isEmpty() ? MonitorViewBase::getAppPath() : g_Directory;
}

void ModuleTable::setDirectory(const QString& path)
{
    g_Directory = path;
}

void ModuleTable::call(QLibrary* library, const char* entry)
{
    using Entry = void (*)();
    if (auto function = reinterpret_cast<Entry>(library->resolve(entry)))
        function();
}

QLibrary* ModuleTable::loaded(const QString& fileName)
{
    auto* library = new QLibrary(fileName);
    if (library->load())
        return library;
    delete library;
    return nullptr;
}

QLibrary* ModuleTable::load(const QString& name)
{
    if (QLibrary* library = m_Libraries.value(name))
        return library;
    if (!isPlainName(name))
        return nullptr;
    // The program's own directory first, then the system's library search
    // (the name holds no separator, so it stays a name there too). QLibrary
    // adds the "lib" prefix and the suffix itself.
    QLibrary* library = loaded(directory() + QLatin1Char('/') + name);
    if (!library)
        library = loaded(name);
    if (!library)
        return nullptr;
    m_Libraries.insert(name, library);
    call(library, initializeEntry);
    return library;
}

bool ModuleTable::unload(const QString& name)
{
    QLibrary* library = m_Libraries.take(name);
    if (!library)
        return false;
    call(library, finalizeEntry);
    const bool unloaded = library->unload();
    delete library;
    return unloaded;
}

void ModuleTable::unloadAll()
{
    for (const QString& name : m_Libraries.keys())
        unload(name);
}
