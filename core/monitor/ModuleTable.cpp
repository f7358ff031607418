#include "core/monitor/ModuleTable.h"

#include "core/monitor/Module.h"
#include "core/monitor/MonitorViewBase.h"

namespace {
QString g_Directory;
} // namespace

ModuleTable::ModuleTable() = default;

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

void ModuleTable::call(const Module* module, const char* entry)
{
    using Entry = void (*)();
    if (auto function = reinterpret_cast<Entry>(module->entry(entry)))
        function();
}

std::unique_ptr<Module> ModuleTable::find(const QString& name)
{
    // The program's own directory first, then the system's library search
    // (the name holds no separator, so it stays a name there too). QLibrary
    // adds the "lib" prefix and the suffix itself. A file beside the program
    // was put there as a module; what the search finds must prove it is one.
    if (std::unique_ptr<Module> placed = Module::load(directory() + QLatin1Char('/') + name, Module::Proof::Placed))
        return placed;
    return Module::load(name, Module::Proof::InitializeEntry);
}

Module* ModuleTable::loadedFrom(const Module& module) const
{
    for (const std::unique_ptr<Module>& file : m_Files)
        if (file->mappedObject() == module.mappedObject())
            return file.get();
    return nullptr;
}

Module* ModuleTable::load(const QString& name)
{
    if (Module* module = m_Names.value(name))
        return module;
    if (!isPlainName(name))
        return nullptr;
    std::unique_ptr<Module> module = find(name);
    if (!module)
        return nullptr;
    // Another name of a file already loaded: the loader mapped it once, and
    // it was initialized then.
    if (Module* loaded = loadedFrom(*module)) {
        module->unload();
        m_Names.insert(name, loaded);
        return loaded;
    }
    Module* loaded = module.get();
    m_Files.push_back(std::move(module));
    m_Names.insert(name, loaded);
    call(loaded, Module::initializeEntry);
    return loaded;
}

bool ModuleTable::unload(const QString& name)
{
    Module* module = m_Names.take(name);
    if (!module)
        return false;
    for (const Module* other : std::as_const(m_Names))
        if (other == module)
            return true;
    call(module, Module::finalizeEntry);
    const bool unloaded = module->unload();
    std::erase_if(m_Files, [module](const std::unique_ptr<Module>& file) { return file.get() == module; });
    return unloaded;
}

void ModuleTable::unloadAll()
{
    for (const QString& name : m_Names.keys())
        unload(name);
}
