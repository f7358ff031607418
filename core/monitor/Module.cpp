#include "core/monitor/Module.h"

#include <QFile>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

// The bit of a symbol's version that hides it from a lookup without a version.
constexpr ElfW(Versym) hiddenVersion = 0x8000;

// The dynamic symbol table of one loaded object, read where the loader
// mapped it, with the hash table the loader itself looks names up by.
class OwnSymbols
{
public:
    explicit OwnSymbols(const link_map* object)
        : m_Base(object->l_addr)
    {
        for (const ElfW(Dyn)* dynamic = object->l_ld; dynamic && dynamic->d_tag != DT_NULL; ++dynamic) {
            switch (dynamic->d_tag) {
            case DT_SYMTAB:
                m_Symbols = reinterpret_cast<const ElfW(Sym)*>(at(dynamic->d_un.d_ptr));
                break;
            case DT_STRTAB:
                m_Names = reinterpret_cast<const char*>(at(dynamic->d_un.d_ptr));
                break;
            case DT_STRSZ:
                m_NamesSize = dynamic->d_un.d_val;
                break;
            case DT_GNU_HASH:
                m_GnuHash = reinterpret_cast<const std::uint32_t*>(at(dynamic->d_un.d_ptr));
                break;
            case DT_HASH:
                m_Hash = reinterpret_cast<const std::uint32_t*>(at(dynamic->d_un.d_ptr));
                break;
            case DT_VERSYM:
                m_Versions = reinterpret_cast<const ElfW(Versym)*>(at(dynamic->d_un.d_ptr));
                break;
            default:
                break;
            }
        }
    }

    // The file's own symbol of that name, defined or not; null when it has none.
    const ElfW(Sym) * find(const char* name) const
    {
        if (!m_Symbols || !m_Names)
            return nullptr;
        if (m_GnuHash)
            return findByGnuHash(name);
        return m_Hash ? findByHash(name) : nullptr;
    }

    void* address(const ElfW(Sym) * symbol) const { return reinterpret_cast<void*>(m_Base + symbol->st_value); }

private:
    // The loader relocates the addresses in a writable dynamic section where
    // it stands; a read-only one keeps the file's offsets from the base.
    ElfW(Addr) at(ElfW(Addr) address) const { return address < m_Base ? m_Base + address : address; }

    // The symbol a plain name binds to: of a function kept in several versions (f@V1 beside the
    // default f@@V2), only the default; the older ones are hidden from a lookup without a version.
    bool named(std::uint32_t index, const char* name) const
    {
        const ElfW(Word) offset = m_Symbols[index].st_name;
        return offset < m_NamesSize && std::strcmp(m_Names + offset, name) == 0
               && !(m_Versions && (m_Versions[index] & hiddenVersion));
    }

    const ElfW(Sym) * findByGnuHash(const char* name) const
    {
        std::uint32_t hash = 5381;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
            hash = hash * 33 + *c;
        const std::uint32_t buckets = m_GnuHash[0];
        const std::uint32_t firstHashed = m_GnuHash[1];
        const std::uint32_t bloomWords = m_GnuHash[2];
        if (buckets == 0)
            return nullptr;
        const auto* bucket =
            reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const ElfW(Addr)*>(m_GnuHash + 4) + bloomWords);
        const std::uint32_t* chain = bucket + buckets;
        std::uint32_t index = bucket[hash % buckets];
        if (index < firstHashed)
            return nullptr;
        // A chain holds the symbols of one bucket; the lowest bit of a hash marks its last.
        for (;; ++index) {
            const std::uint32_t chained = chain[index - firstHashed];
            if ((chained | 1) == (hash | 1) && named(index, name))
                return m_Symbols + index;
            if (chained & 1)
                return nullptr;
        }
    }

    const ElfW(Sym) * findByHash(const char* name) const
    {
        std::uint32_t hash = 0;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
            hash = (hash << 4) + *c;
            const std::uint32_t high = hash & 0xf0000000;
            hash ^= high >> 24;
            hash &= ~high;
        }
        const std::uint32_t buckets = m_Hash[0];
        const std::uint32_t symbols = m_Hash[1];
        if (buckets == 0)
            return nullptr;
        const std::uint32_t* chain = m_Hash + 2 + buckets;
        // Bounded by the number of symbols, whatever the chain says.
        std::uint32_t steps = 0;
        for (std::uint32_t index = m_Hash[2 + hash % buckets]; index != STN_UNDEF && index < symbols && steps < symbols;
             index = chain[index], ++steps) {
            if (named(index, name))
                return m_Symbols + index;
        }
        return nullptr;
    }

    ElfW(Addr) m_Base;
    const ElfW(Sym) * m_Symbols = nullptr;
    const char* m_Names = nullptr;
    ElfW(Xword) m_NamesSize = 0;
    const std::uint32_t* m_GnuHash = nullptr;
    const std::uint32_t* m_Hash = nullptr;
    // The version of each symbol, where the file gives versions.
    const ElfW(Versym) * m_Versions = nullptr;
};

// A function the file defines and exports for anyone to bind: not a weak or
// unique one, which another library's copy may replace.
bool isOwnFunction(const ElfW(Sym) * symbol)
{
    const int visibility = ELF64_ST_VISIBILITY(symbol->st_other);
    return symbol->st_shndx != SHN_UNDEF && symbol->st_value != 0 && ELF64_ST_TYPE(symbol->st_info) == STT_FUNC
           && ELF64_ST_BIND(symbol->st_info) == STB_GLOBAL
           && (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
}

} // namespace

std::unique_ptr<Module> Module::load(const QString& fileName, Proof proof)
{
    std::unique_ptr<Module> module(new Module(fileName));
    if (!module->m_Library.load())
        return nullptr;
    module->m_Object = module->findMappedObject();
    if (!module->m_Object || (proof == Proof::InitializeEntry && !module->entry(initializeEntry))) {
        module->m_Library.unload();
        return nullptr;
    }
    return module;
}

const void* Module::findMappedObject() const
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

void* Module::entry(const char* name) const
{
    if (!m_Object)
        return nullptr;
    const OwnSymbols symbols(static_cast<const link_map*>(m_Object));
    const ElfW(Sym)* symbol = symbols.find(name);
    return symbol && isOwnFunction(symbol) ? symbols.address(symbol) : nullptr;
}

void* Module::frontCall(const QString& name) const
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
