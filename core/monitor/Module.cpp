#include "core/monitor/Module.h"

#include <QFile>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

std::unique_ptr<Module> Module::load(const QString& fileName)
{
    std::unique_ptr<Module> module(new Module(fileName));
    if (!module->m_Library.load())
        return nullptr;
    module->m_Object = module->mappedObject();
    if (!module->m_Object || !module->entry(initializeEntry)) {
        module->m_Library.unload();
        return nullptr;
    }
    return module;
}

const void* Module::mappedObject() const
{
    // QLibrary keeps its handle to itself. Asked for the name the library was
    // opened by, the loader answers with the object it mapped then, and loads
    // nothing.
    void* handle = ::dlopen(QFile::encodeName(m_Library.fileName()).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    link_map* object = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0)
        object = nullptr;
    ::dlclose(handle);
    return object;
}

void* Module::entry(const char* name)
{
    void* address = reinterpret_cast<void*>(m_Library.resolve(name));
    if (!address)
        return nullptr;
    Dl_info info{};
    void* object = nullptr;
    if (::dladdr1(address, &info, &object, RTLD_DL_LINKMAP) == 0 || object != m_Object)
        return nullptr;
    void* found = nullptr;
    if (::dladdr1(address, &info, &found, RTLD_DL_SYMENT) == 0 || !found)
        return nullptr;
    const auto* symbol = static_cast<const ElfW(Sym)*>(found);
    // The loader describes the address by the symbol it finds there first:
    // another name at the same place proves nothing about this one.
    const bool named = info.dli_sname && std::strcmp(info.dli_sname, name) == 0 && info.dli_saddr == address;
    return named && ELF64_ST_TYPE(symbol->st_info) == STT_FUNC && ELF64_ST_BIND(symbol->st_info) == STB_GLOBAL
               ? address
               : nullptr;
}

void* Module::frontCall(const QString& name)
{
    for (const char* own : {initializeEntry, finalizeEntry, internalStartEntry})
        if (name == QLatin1String(own))
            return nullptr;
    // C leaves names that begin with an underscore to the implementation:
    // C++ names (_Z...), the linker's (_end, __bss_start) and the start-up
    // code's (_init, _fini). A NUL would cut the name the loader sees.
    const QByteArray bytes = name.toUtf8();
    if (bytes.startsWith('_') || bytes.contains('\0'))
        return nullptr;
    return entry(bytes.constData());
}
