#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace
{
[[noreturn]] void EndProgram(const char* format, const char* a, const char* b, const char* c)
{
    std::fprintf(stderr, format, a, b, c);
    std::fflush(stderr);
    _exit(127);
}
}  // namespace

LibraryOnFirstUse::LibraryOnFirstUse(const char* fileName, const char* user) : m_FileName(fileName), m_User(user)
{
}

void LibraryOnFirstUse::Open()
{
    void* handle = dlopen(m_FileName, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        EndProgram("error: cannot open the shared library %s, which %s needs: %s\n", m_FileName, m_User,
                   reason != nullptr ? reason : "unknown reason");
    }
    m_Handle.store(handle, std::memory_order_release);
}

void* LibraryOnFirstUse::Symbol(const char* name)
{
    std::call_once(m_Opened, [this] { Open(); });
    void* handle = m_Handle.load(std::memory_order_acquire);
    dlerror();
    void* found = dlsym(handle, name);
    if (found == nullptr)
    {
        const char* reason = dlerror();
        EndProgram("error: the shared library %s has no symbol %s: %s\n", m_FileName, name,
                   reason != nullptr ? reason : "its value is null");
    }
    return found;
}

LibraryOnFirstUse& SDL2Library()
{
    static LibraryOnFirstUse library("libSDL2-2.0.so.0", "the windowed host, game controllers and audio devices");
    return library;
}

LibraryOnFirstUse& CurlLibrary()
{
    static LibraryOnFirstUse library("libcurl.so.4", "the URL transport");
    return library;
}
