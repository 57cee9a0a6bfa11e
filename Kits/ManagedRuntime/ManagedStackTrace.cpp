/*
 * Resolves native return addresses of the calling thread to registered managed methods.
 * Registration appends to a shared table; a trace walks the stack, finds the start of the function
 * around each address through per-module symbol lists, then looks that start up in the table. The
 * symbol lists are read from a module's file when an address first falls in it and kept
 * afterwards. The table and the symbol cache each have their own mutex, and the two are not held
 * together, because the function start is found before the method lookup begins.
 */
#include "Kits/ManagedRuntime/ManagedStackTrace.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"

namespace mr
{
namespace
{
struct EntryPoint
{
    uintptr_t address;
    ManagedMethod* method;
};

struct EntryTable
{
    std::mutex mutex;
    std::vector<EntryPoint> entries;
    // True while entries are ordered by address. Registration clears it and the next lookup sorts,
    // so a run of registrations costs one sort instead of one each.
    bool sorted = true;
};

EntryTable& Entries()
{
    // Allocated once and never deleted, so a lookup or registration made during static destruction
    // still finds a live table.
    static EntryTable* table = new EntryTable();
    return *table;
}

// Half-open range: start belongs to the function, end is the first address after it.
struct FunctionRange
{
    uintptr_t start;
    uintptr_t end;
};

// Function symbols of one loaded module, at their run-time addresses.
struct ModuleSymbols
{
    std::vector<FunctionRange> functions;
};

std::mutex& SymbolMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::map<std::string, ModuleSymbols*>& SymbolCache()
{
    // Keyed by file path. Callers hold SymbolMutex while they use the map and the lists it points
    // to.
    static std::map<std::string, ModuleSymbols*>* cache = new std::map<std::string, ModuleSymbols*>();
    return *cache;
}

// Reads the symbol table (or, stripped, the dynamic one) of an ELF file.
void ReadFunctions(const char* path, uintptr_t base, ModuleSymbols& symbols)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat info;
    // The header fields are read straight from the mapping, so a file shorter than an ELF header
    // is turned away first.
    if (fstat(file, &info) != 0 || info.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr)))
    {
        close(file);
        return;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    // The mapping stays valid without the descriptor, so it can be closed at once.
    close(file);
    if (mapping == MAP_FAILED)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(mapping);
    const Elf64_Ehdr* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    const bool valid = memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_ident[EI_CLASS] == ELFCLASS64 &&
                       header->e_shentsize == sizeof(Elf64_Shdr) && header->e_shoff + uint64_t(header->e_shnum) * sizeof(Elf64_Shdr) <= size;
    if (valid)
    {
        const Elf64_Shdr* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
        // The full symbol table also names local functions, so it is tried first. The dynamic one
        // is read only when the first pass found no function.
        for (uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)})
        {
            for (uint16_t i = 0; i < header->e_shnum; ++i)
            {
                const Elf64_Shdr& section = sections[i];
                if (section.sh_type != wanted || section.sh_entsize != sizeof(Elf64_Sym) || section.sh_offset + section.sh_size > size)
                    continue;
                const Elf64_Sym* first = reinterpret_cast<const Elf64_Sym*>(bytes + section.sh_offset);
                const size_t count = section.sh_size / sizeof(Elf64_Sym);
                for (size_t s = 0; s < count; ++s)
                {
                    // A zero value marks a symbol defined in another module, and a zero size would
                    // give a range that contains no address.
                    if (ELF64_ST_TYPE(first[s].st_info) != STT_FUNC || first[s].st_value == 0 || first[s].st_size == 0)
                        continue;
                    // Symbol values are relative to the load base. With base 0x7f0000000000, value
                    // 0x1200 and size 0x40, the range runs from 0x7f0000001200 up to, not
                    // including, 0x7f0000001240.
                    const uintptr_t start = base + first[s].st_value;
                    symbols.functions.push_back(FunctionRange{start, start + first[s].st_size});
                }
            }
            if (!symbols.functions.empty())
                break;
        }
    }
    munmap(mapping, size);
    // FunctionStart searches this list by bisection, so it must be ordered by start.
    std::sort(symbols.functions.begin(), symbols.functions.end(),
              [](const FunctionRange& a, const FunctionRange& b) { return a.start < b.start; });
}

struct ModuleQuery
{
    uintptr_t address;
    std::string path;
    uintptr_t base;
    bool found;
};

// Callback for dl_iterate_phdr: returning 0 moves on to the next module, and 1 ends the walk once
// a loaded segment contains the address.
int FindModule(dl_phdr_info* info, size_t, void* data)
{
    ModuleQuery* query = static_cast<ModuleQuery*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (query->address >= start && query->address < start + segment.p_memsz)
        {
            // The main program is listed with an empty name, and /proc/self/exe opens its file
            // instead.
            query->path = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' ? info->dlpi_name : "/proc/self/exe";
            query->base = info->dlpi_addr;
            query->found = true;
            return 1;
        }
    }
    return 0;
}

// The start of the function containing the address; 0 when unknown.
uintptr_t FunctionStart(uintptr_t address)
{
    ModuleQuery query{address, std::string(), 0, false};
    dl_iterate_phdr(&FindModule, &query);
    if (query.found)
    {
        std::lock_guard<std::mutex> lock(SymbolMutex());
        // A path seen for the first time gets a null slot, which means "not read yet". A file that
        // could not be read leaves an empty list behind, so it is not opened again and its
        // addresses go to dladdr below.
        ModuleSymbols*& symbols = SymbolCache()[query.path];
        if (symbols == nullptr)
        {
            symbols = new ModuleSymbols();
            ReadFunctions(query.path.c_str(), query.base, *symbols);
        }
        const std::vector<FunctionRange>& functions = symbols->functions;
        // Finds the first function starting past the address, so the one before it is the only
        // candidate. With ranges 0x1000-0x1040 and 0x1100-0x1180, address 0x1120 gives 0x1100,
        // while 0x1050 lies past the end of its candidate and falls through to dladdr.
        auto after = std::upper_bound(functions.begin(), functions.end(), address,
                                      [](uintptr_t value, const FunctionRange& range) { return value < range.start; });
        if (after != functions.begin())
        {
            const FunctionRange& range = *(after - 1);
            if (address < range.end)
                return range.start;
        }
    }
    // dladdr can succeed with a null dli_saddr when it knows the module but no matching symbol, so
    // both results are tested.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_saddr != nullptr)
        return reinterpret_cast<uintptr_t>(info.dli_saddr);
    return 0;
}

ManagedMethod* LookUp(uintptr_t address)
{
    EntryTable& table = Entries();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.sorted)
    {
        // Stable, so when several methods share an address the one registered first stays first,
        // and lower_bound returns it.
        std::stable_sort(table.entries.begin(), table.entries.end(),
                         [](const EntryPoint& a, const EntryPoint& b) { return a.address < b.address; });
        table.sorted = true;
    }
    auto found = std::lower_bound(table.entries.begin(), table.entries.end(), address,
                                  [](const EntryPoint& entry, uintptr_t value) { return entry.address < value; });
    // Only an exact start matches; an address inside a method's code gives null.
    if (found == table.entries.end() || found->address != address)
        return nullptr;
    return found->method;
}
}

void RegisterMethodEntryPoint(ManagedMethod* method)
{
    // The entry point must be set before registering; a method without one is ignored.
    if (method == nullptr || method->entryPoint == nullptr)
        return;
    EntryTable& table = Entries();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.entries.push_back(EntryPoint{reinterpret_cast<uintptr_t>(method->entryPoint), method});
    table.sorted = false;
}

void UnregisterMethodEntryPoint(ManagedMethod* method)
{
    // The entry point must still be set here, or the method's entries stay in the table. Removal
    // goes by method, so repeated registrations vanish together.
    if (method == nullptr || method->entryPoint == nullptr)
        return;
    EntryTable& table = Entries();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Removing keeps the order of the others, so a sorted table stays sorted.
    table.entries.erase(std::remove_if(table.entries.begin(), table.entries.end(),
                                       [method](const EntryPoint& entry) { return entry.method == method; }),
                        table.entries.end());
}

ManagedMethod* MethodFromEntryPoint(const void* address)
{
    return LookUp(reinterpret_cast<uintptr_t>(address));
}

// The result can exceed capacity, so callers must bound their reads by both. With out null the
// methods are only counted.
int StackTraceCurrentMethods(ManagedMethod** out, int capacity, int skipFrames)
{
    // Frames beyond the innermost 256 are not seen.
    void* frames[256];
    const int frameCount = backtrace(frames, 256);
    int found = 0;
    // Frame 0 is this function.
    for (int i = 1 + (skipFrames > 0 ? skipFrames : 0); i < frameCount; ++i)
    {
        // A return address points after the call; the call itself lies one byte before.
        const uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]) - 1;
        // A call may be the last instruction of its function, and its return address would then
        // belong to the next one; the address one byte back stays in the caller.
        const uintptr_t start = FunctionStart(address);
        ManagedMethod* method = start != 0 ? LookUp(start) : nullptr;
        if (method == nullptr)
            continue;
        if (found < capacity && out != nullptr)
            out[found] = method;
        ++found;
    }
    return found;
}

std::string StackTraceCurrent(int skipFrames)
{
    ManagedMethod* methods[256];
    // The extra frame skipped is this function's own, so skipFrames counts from its caller.
    const int count = StackTraceCurrentMethods(methods, 256, skipFrames + 1);
    std::string text;
    for (int i = 0; i < count && i < 256; ++i)
    {
        char name[512];
        ClassGetFullName(methods[i]->klass, name, sizeof(name));
        text.append(name).append(":").append(methods[i]->name).append("\n");
    }
    return text;
}
}
