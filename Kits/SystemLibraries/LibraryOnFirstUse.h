#pragma once

// A shared library the program opens at its first call rather than at its
// start. The dynamic loader maps every library an executable names, with all
// the libraries those name, before main runs, and each of them then stays in
// the symbol scope every later library's relocations search. Libraries that
// only some runs call (SDL2 for the windowed host, game controllers and audio
// devices; libcurl for web transfers; OpenSSL's libcrypto for ciphers,
// digests and the network handshake; ICU's character data; the GLU
// tessellator; ENet; libpng, libjpeg and libastcenc for images; fontconfig
// and FreeType for fonts; libmpg123 and libvorbis for compressed sounds)
// are not named by the executable. Each of them also keeps the graphics
// driver, which the player opens at every start, from searching it and the
// libraries it brings for every one of the driver's symbols:
// Kits/SystemLibraries defines their functions under their own names, and
// each definition forwards to the library's function, found in the library
// opened on the first such call.
//
// The library is opened local to itself (it joins no global symbol scope).
// A library or function that cannot be found ends the program with a message
// that names the library, what needs it and the loader's reason, and the exit
// status of 127, as the dynamic loader itself ends a program whose library is
// missing at its start.
#include <atomic>
#include <mutex>

class LibraryOnFirstUse
{
public:
    // fileName: the name the library is opened by (its soname); user: what
    // needs it, for the message when it cannot be opened.
    LibraryOnFirstUse(const char* fileName, const char* user);
    LibraryOnFirstUse(const LibraryOnFirstUse&) = delete;
    LibraryOnFirstUse& operator=(const LibraryOnFirstUse&) = delete;

    // The library's function (or object) of that name; opens the library
    // first when it is not open yet. Safe to call from any thread. Never
    // returns null: a missing library or name ends the program.
    void* Symbol(const char* name);

    // Whether the library has been opened (by this object).
    bool IsOpen() const { return m_Handle.load(std::memory_order_acquire) != nullptr; }

    const char* FileName() const { return m_FileName; }

private:
    void Open();

    const char* m_FileName;
    const char* m_User;
    std::once_flag m_Opened;
    std::atomic<void*> m_Handle{nullptr};
};

// The libraries the program opens on first use.
LibraryOnFirstUse& SDL2Library();
LibraryOnFirstUse& CurlLibrary();
LibraryOnFirstUse& CryptoLibrary();
LibraryOnFirstUse& IcuLibrary();
LibraryOnFirstUse& GluLibrary();
LibraryOnFirstUse& EnetLibrary();
LibraryOnFirstUse& PngLibrary();
LibraryOnFirstUse& JpegLibrary();
LibraryOnFirstUse& AstcLibrary();
LibraryOnFirstUse& FontconfigLibrary();
LibraryOnFirstUse& FreeTypeLibrary();
LibraryOnFirstUse& Mpg123Library();
LibraryOnFirstUse& VorbisLibrary();

// The library's function `name`, of the type of the declared function
// `function` (the header's declaration), found once and kept.
#define QUARN_FIRST_USE_FUNCTION(library, function)                                                              \
    ([]() {                                                                                                      \
        static decltype(&function) const found =                                                                 \
            reinterpret_cast<decltype(&function)>((library).Symbol(#function));                                  \
        return found;                                                                                            \
    }())

// Defines the function `name` (declared by the library's header with this
// result and these parameters) as a forward to the library's function of
// that name; `arguments` names the parameters in order. The name is
// expanded before it is looked up, so a header that renames its functions
// by macro (ICU's version suffix) is looked up under the name it exports.
#define QUARN_FIRST_USE_FORWARD(library, result, name, parameters, arguments)                                    \
    result name parameters { return QUARN_FIRST_USE_FUNCTION(library, name) arguments; }
