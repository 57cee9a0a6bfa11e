/*
 * Opens a shared library when one of its names is first asked for, and looks names up in it.
 * Symbol runs Open once, reads the handle Open stored and gives it to dlsym; if either step fails,
 * EndProgram ends the process, so callers have no error to handle. Each accessor at the end holds
 * one object, so all forwards to a library share one handle. The handle is not closed here, which
 * keeps the pointers the forwards store valid.
 */
#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include <unicode/uvernum.h>

namespace
{
[[noreturn]] void EndProgram(const char* format, const char* a, const char* b, const char* c)
{
    std::fprintf(stderr, format, a, b, c);
    std::fflush(stderr);
    // _exit runs no atexit handlers or static destructors and flushes no streams, which is why
    // stderr is flushed first.
    _exit(127);
}
}  // namespace

LibraryOnFirstUse::LibraryOnFirstUse(const char* fileName, const char* user) : m_FileName(fileName), m_User(user)
{
}

void LibraryOnFirstUse::Open()
{
    // RTLD_LAZY leaves the library's own function references to be bound when they are first
    // called. RTLD_LOCAL means its names are found through this handle, not through a search of
    // the global scope.
    void* handle = dlopen(m_FileName, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        EndProgram("error: cannot open the shared library %s, which %s needs: %s\n", m_FileName, m_User,
                   reason != nullptr ? reason : "unknown reason");
    }
    // Stored with release because IsOpen reads the handle without passing the once flag; it sees
    // either null or a finished handle.
    m_Handle.store(handle, std::memory_order_release);
}

void* LibraryOnFirstUse::Symbol(const char* name)
{
    // Threads that arrive during the first call wait here until Open has returned.
    std::call_once(m_Opened, [this] { Open(); });
    void* handle = m_Handle.load(std::memory_order_acquire);
    // Clears an error left by an earlier call, so that the reason read below belongs to this
    // dlsym.
    dlerror();
    void* found = dlsym(handle, name);
    if (found == nullptr)
    {
        // A symbol can exist with a null value. dlsym then reports no error, and the message says
        // so instead.
        const char* reason = dlerror();
        EndProgram("error: the shared library %s has no symbol %s: %s\n", m_FileName, name,
                   reason != nullptr ? reason : "its value is null");
    }
    return found;
}

// The static is built when the accessor is first called, once even with several threads, so a call
// made while other statics are being initialized also works. Building it only stores the two
// strings.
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

LibraryOnFirstUse& CryptoLibrary()
{
    static LibraryOnFirstUse library("libcrypto.so.3", "ciphers, digests and the network handshake");
    return library;
}

// U_ICU_VERSION_SHORT is a string literal that the compiler joins to the one before it: if the
// headers define it as "74", the name is libicuuc.so.74.
LibraryOnFirstUse& IcuLibrary()
{
    // The soname carries the version the headers name (as do the functions).
    static LibraryOnFirstUse library("libicuuc.so." U_ICU_VERSION_SHORT, "the character data of letters and case");
    return library;
}

LibraryOnFirstUse& GluLibrary()
{
    static LibraryOnFirstUse library("libGLU.so.1", "the polygon tessellator");
    return library;
}

LibraryOnFirstUse& EnetLibrary()
{
    static LibraryOnFirstUse library("libenet.so.7", "the network kit");
    return library;
}

LibraryOnFirstUse& PngLibrary()
{
    static LibraryOnFirstUse library("libpng16.so.16", "PNG images");
    return library;
}

LibraryOnFirstUse& JpegLibrary()
{
    static LibraryOnFirstUse library("libjpeg.so.62", "JPEG images");
    return library;
}

LibraryOnFirstUse& AstcLibrary()
{
    static LibraryOnFirstUse library("libastcenc.so.3d", "ASTC texture blocks");
    return library;
}

LibraryOnFirstUse& FontconfigLibrary()
{
    static LibraryOnFirstUse library("libfontconfig.so.1", "the installed-font lookup");
    return library;
}

LibraryOnFirstUse& FreeTypeLibrary()
{
    static LibraryOnFirstUse library("libfreetype.so.6", "fonts");
    return library;
}

LibraryOnFirstUse& Mpg123Library()
{
    static LibraryOnFirstUse library("libmpg123.so.0", "MPEG audio samples");
    return library;
}

LibraryOnFirstUse& VorbisLibrary()
{
    static LibraryOnFirstUse library("libvorbis.so.0", "Vorbis audio samples");
    return library;
}
