#include "core/monitor/ModuleTable.h"

#include "core/monitor/Module.h"
#include "core/monitor/MonitorViewBase.h"

namespace {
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

void ModuleTable::call(Module* module, const char* entry)
{
    using Entry = void (*)();
    if (auto function = reinterpret_cast<Entry>(module->entry(entry)))
        function();
}

Module* ModuleTable::load(const QString& name)
{
    if (Module* module = m_Modules.value(name))
        return module;
    if (!isPlainName(name))
        return nullptr;
    // The program's own directory first, then the system's library search
    // (the name holds no separator, so it stays a name there too). QLibrary
    // adds the "lib" prefix and the suffix itself.
    std::unique_ptr<Module> module = Module::load(directory() + QLatin1Char('/') + name);
    if (!module)
        module = Module::load(name);
    if (!module)
        return nullptr;
    Module* loaded = module.release();
    m_Modules.insert(name, loaded);
    call(loaded, Module::initializeEntry);
    return loaded;
}

bool ModuleTable::unload(const QString& name)
{
    Module* module = m_Modules.take(name);
    if (!module)
        return false;
    call(module, Module::finalizeEntry);
    const bool unloaded = module->unload();
    delete module;
    return unloaded;
}

void ModuleTable::unloadAll()
{
    for (const QString& name : m_Modules.keys())
        unload(name);
}
