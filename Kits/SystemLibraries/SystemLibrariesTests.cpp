/*
 * Checks that the forwards open their libraries at the first call and carry arguments, results,
 * callbacks and jumps through unchanged. Tests of opening run in child processes, because a
 * library once opened stays mapped; each child prints its findings to stderr and reports them by
 * its exit status, and the parent compares both. The libpng, SDL2 and libcurl tests run in the
 * test process itself and do not depend on whether their library is already open. IsLoaded asks
 * the dynamic loader what is mapped, independently of IsOpen, which knows only its own object.
 */
#include <GL/glu.h>
#include <SDL.h>
#include <astcenc.h>
#include <csetjmp>
#include <curl/curl.h>
#include <enet/enet.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <gtest/gtest.h>
#include <link.h>
#include <mpg123.h>
#include <openssl/evp.h>
#include <png.h>
#include <unicode/uchar.h>
#include <unistd.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

namespace
{
// Whether a shared object whose path holds `part` is loaded in this process.
bool IsLoaded(const char* part)
{
    // dl_iterate_phdr takes a plain function pointer, so the lambda cannot capture anything; the
    // text to find and the answer travel through its data pointer in this struct.
    struct Search
    {
        const char* part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // The main program is usually listed with an empty name, which matches no non-empty
            // part.
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->part) != nullptr)
                s->found = true;
            // A nonzero result would stop the walk; 0 lets it go on through the remaining objects.
            return 0;
        },
        &search);
    return search.found;
}

// libcurl's write callback, with target set by CURLOPT_WRITEDATA. It must return the full number
// of bytes it was given, since libcurl treats a different count as a write error and ends the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}
}  // namespace

// A fresh process for each death test: its libraries are not opened yet,
// whatever the other tests of this program opened before.
class SystemLibraries_OnFirstUse : public testing::Test
{
protected:
    // The threadsafe style starts the test program again for the child. The fast style only forks,
    // and a forked child would inherit the libraries its parent had already mapped.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The steps must stay in this order: the state before any call, one SDL call, then one libcurl
// call. The middle check also shows that opening one library does not open the other.
TEST_F(SystemLibraries_OnFirstUse, ALibraryIsMappedAtItsFirstCallAndNotBefore)
{
    EXPECT_EXIT(
        {
            const bool before = IsLoaded("libSDL2") || IsLoaded("libcurl") || SDL2Library().IsOpen() ||
                                CurlLibrary().IsOpen();
            SDL_GetTicks();
            const bool sdlOnly = IsLoaded("libSDL2") && !IsLoaded("libcurl") && SDL2Library().IsOpen() &&
                                 !CurlLibrary().IsOpen();
            CURLU* url = curl_url();
            curl_url_cleanup(url);
            const bool both = IsLoaded("libcurl") && CurlLibrary().IsOpen() && url != nullptr;
            std::fprintf(stderr, "before %d sdl only %d both %d\n", before, sdlOnly, both);
            _exit(!before && sdlOnly && both ? 0 : 1);
        },
        testing::ExitedWithCode(0), "before 0 sdl only 1 both 1");
}

// Each library the kits call through this area: not mapped until one of its
// functions is called, then mapped, and the call's answer is the library's.
TEST_F(SystemLibraries_OnFirstUse, EachLibraryIsMappedAtItsFirstCallAndAnswersIt)
{
    struct Case
    {
        const char* mapped;  // part of the library's path
        // A pointer to the accessor, not to the object. Calling it builds the object but opens
        // nothing, so asking IsOpen before the first call does not disturb what is measured.
        LibraryOnFirstUse& (*library)();
        // Makes the first call into the library and compares the answer with a known one; the
        // lambdas capture nothing, so they convert to this plain pointer.
        bool (*call)();
    };
    const Case cases[] = {
        {"libcrypto", &CryptoLibrary,
         [] {
             unsigned char digest[EVP_MAX_MD_SIZE];
             unsigned int size = 0;
             // SHA-256 of "abc" begins ba 78 16 bf.
             return EVP_Digest("abc", 3, digest, &size, EVP_sha256(), nullptr) == 1 && size == 32 &&
                    digest[0] == 0xba && digest[1] == 0x78 && digest[2] == 0x16 && digest[3] == 0xbf;
         }},
        {"libicuuc", &IcuLibrary,
         [] {
             // U+00C9 and U+00E9 are the capital and small e with acute accent, a pair outside
             // ASCII, so the answer has to come from real character data.
             return u_toupper('a') == 'A' && u_tolower(0x00C9) == 0x00E9 &&
                    u_charType('7') == U_DECIMAL_DIGIT_NUMBER;
         }},
        {"libGLU", &GluLibrary,
         [] {
             GLUtesselator* tess = gluNewTess();
             if (tess == nullptr)
                 return false;
             // This call and the next return nothing to compare, so the answer tested is the
             // non-null tessellator from gluNewTess.
             gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
             gluDeleteTess(tess);
             return true;
         }},
        {"libenet", &EnetLibrary,
         [] {
             const bool initialized = enet_initialize() == 0;
             enet_deinitialize();
             return initialized;
         }},
        {"libpng16", &PngLibrary,
         [] {
             png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
             if (png == nullptr)
                 return false;
             // libpng sets the pointer behind the address to null, so the null checked next shows
             // that the address of this very variable reached the library.
             png_destroy_read_struct(&png, nullptr, nullptr);
             return png == nullptr;
         }},
        {"libjpeg", &JpegLibrary,
         [] {
             // The struct starts zeroed, so an error_exit that is not null was filled in by the
             // library.
             jpeg_error_mgr errors{};
             return jpeg_std_error(&errors) == &errors && errors.error_exit != nullptr;
         }},
        {"libastcenc", &AstcLibrary,
         [] {
             astcenc_config config{};
             return astcenc_config_init(ASTCENC_PRF_LDR, 6, 6, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY,
                                        &config) == ASTCENC_SUCCESS &&
                    config.block_x == 6 && config.block_y == 6;
         }},
        {"libfontconfig", &FontconfigLibrary,
         [] {
             FcPattern* pattern = FcPatternCreate();
             int weight = 0;
             // The weight goes in and is read back at index 0, the first value stored under that
             // name. The variable starts at 0, so 80 can only come from the pattern.
             const bool kept = FcPatternAddInteger(pattern, FC_WEIGHT, 80) &&
                               FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch && weight == 80;
             FcPatternDestroy(pattern);
             return kept;
         }},
        {"libfreetype", &FreeTypeLibrary,
         [] {
             // FT_New_Library brings no allocator of its own, so the test supplies one. The
             // library keeps a pointer to this record and uses it until FT_Done_Library has
             // finished, so the record must outlive it.
             FT_MemoryRec_ memory{};
             memory.alloc = [](FT_Memory, long size) { return std::malloc(static_cast<size_t>(size)); };
             memory.free = [](FT_Memory, void* block) { std::free(block); };
             memory.realloc = [](FT_Memory, long, long size, void* block) {
                 return std::realloc(block, static_cast<size_t>(size));
             };
             FT_Library library = nullptr;
             if (FT_New_Library(&memory, &library) != 0 || library == nullptr)
                 return false;
             // A library made by FT_New_Library has no modules until they are added here;
             // FT_Done_Library releases them again.
             FT_Add_Default_Modules(library);
             return FT_Done_Library(library) == 0;
         }},
        {"libmpg123", &Mpg123Library,
         [] {
             // mpg123_rates points this at a table inside the library, so there is nothing to
             // free. The test looks for one well-known rate instead of relying on the table's
             // order or length.
             const long* rates = nullptr;
             size_t count = 0;
             mpg123_rates(&rates, &count);
             for (size_t i = 0; i < count; ++i)
             {
                 if (rates[i] == 44100)
                     return true;
             }
             return false;
         }},
        {"libvorbis", &VorbisLibrary,
         [] {
             // Left uninitialized on purpose of the check: vorbis_info_init has to clear it before
             // the fields are read.
             vorbis_info info;
             vorbis_info_init(&info);
             const bool cleared = info.channels == 0 && info.rate == 0;
             vorbis_info_clear(&info);
             return cleared;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mapped);
        // Each case needs its own process because libraries bring others with them: fontconfig
        // brings FreeType, so in a shared process the libfreetype case would find its library
        // mapped before its first call.
        EXPECT_EXIT(
            {
                const bool before = IsLoaded(c.mapped) || c.library().IsOpen();
                const bool answered = c.call();
                const bool after = IsLoaded(c.mapped) && c.library().IsOpen();
                std::fprintf(stderr, "before %d answered %d after %d\n", before, answered, after);
                _exit(!before && answered && after ? 0 : 1);
            },
            testing::ExitedWithCode(0), "before 0 answered 1 after 1");
    }
}

// libpng reports an error by jumping out through the caller's jump buffer:
// png_error, png_longjmp and the buffer itself all pass through the forwards.
TEST(SystemLibraries_Png, AnErrorJumpsBackToTheCallersBuffer)
{
    // The handler returns without jumping, so png_error goes on to libpng's default handling,
    // which jumps through the caller's buffer.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                              [](png_structp, png_const_charp) {}, nullptr);
    ASSERT_NE(png, nullptr);
    // Changed between setjmp and the jump and read afterwards; without volatile its value would
    // then be indeterminate.
    volatile int reached = 0;
    // setjmp returns 0 on the first pass and nonzero after the jump. The expected path is 0, then
    // 1, then the jump into the else branch, which sets 3; a final 2 would mean that png_error had
    // returned.
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        reached = 1;
        png_error(png, "a deliberate error");
        reached = 2;
    }
    else if (reached == 1)
    {
        reached = 3;
    }
    EXPECT_EQ(reached, 3);
    png_destroy_write_struct(&png, nullptr);
}

TEST_F(SystemLibraries_OnFirstUse, AMissingLibraryOrFunctionEndsTheProgramNamingIt)
{
    // Opening fails before any name is looked up, so the function name plays no part. The expected
    // text is a regular expression whose end requires the loader's reason to name the library too.
    EXPECT_EXIT(
        {
            LibraryOnFirstUse missing("libquarn-no-such-library.so.7", "the missing-library test");
            missing.Symbol("AnyFunction");
        },
        testing::ExitedWithCode(127),
        "error: cannot open the shared library libquarn-no-such-library.so.7, which the missing-library test needs: "
        ".*libquarn-no-such-library.so.7");
    // This object is separate from CurlLibrary() and opens a library that exists, so the failure
    // comes from the name lookup. That message names the library and the function but not the
    // user.
    EXPECT_EXIT(
        {
            LibraryOnFirstUse curl("libcurl.so.4", "the missing-function test");
            curl.Symbol("curl_no_such_function");
        },
        testing::ExitedWithCode(127), "error: the shared library libcurl.so.4 has no symbol curl_no_such_function");
}

TEST(SystemLibraries_SDL2, CallsReachTheLibraryWithTheirArgumentsAndResults)
{
    // Chosen before anything is initialized, because SDL reads this hint when it starts video; the
    // dummy driver needs no display.
    ASSERT_EQ(SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"), SDL_TRUE);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS) & SDL_INIT_EVENTS, 0u);
    // A newly registered type is shared with no other event, so the two reads below, limited to
    // this type, can meet only the event pushed here.
    const Uint32 type = SDL_RegisterEvents(1);
    ASSERT_NE(type, static_cast<Uint32>(-1));

    SDL_Event pushed{};
    pushed.type = type;
    pushed.user.code = 1234;
    // The result is 1 when the event was queued, 0 when a filter dropped it and negative on an
    // error.
    ASSERT_EQ(SDL_PushEvent(&pushed), 1) << SDL_GetError();
    SDL_Event taken{};
    ASSERT_EQ(SDL_PeepEvents(&taken, 1, SDL_GETEVENT, type, type), 1);
    EXPECT_EQ(taken.user.code, 1234);
    // Finds nothing because SDL_GETEVENT removed the event in the first read; a peek would have
    // left it in the queue.
    EXPECT_EQ(SDL_PeepEvents(&taken, 1, SDL_GETEVENT, type, type), 0);

    char copied[4];
    // The buffer holds three characters and the terminator, while the result is the full source
    // length of 6.
    EXPECT_EQ(SDL_strlcpy(copied, "abcdef", sizeof(copied)), 6u);
    EXPECT_STREQ(copied, "abc");
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Each kind of option argument (a long, a pointer, a function, a curl_off_t,
// a blob) and the information pointer reach libcurl as the kind they are.
TEST(SystemLibraries_Curl, OptionsOfEveryArgumentKindReachTheTransfer)
{
    // The process id in the name keeps test programs that run at the same time from sharing a
    // file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quarn-system-libraries-" + std::to_string(getpid()) + ".txt");
    {
        // The stream lives in its own block so that it is closed, and its ten bytes written out,
        // before libcurl reads the file.
        std::ofstream out(file, std::ios::binary);
        out << "0123456789";
    }
    const std::string url = "file://" + file.string();

    struct Case
    {
        const char* name;
        curl_off_t resumeFrom;  // a curl_off_t option, 0: not set
        long noBody;            // a long option, 0: not set
        const char* body;
        // The length libcurl reports for the transfer, not the size of the body received. Resuming
        // at 4 leaves 10 - 4 = 6 bytes for both; without a body nothing is received, yet the
        // length is still 10.
        curl_off_t length;
    };
    const Case cases[] = {
        {"whole file", 0, 0, "0123456789", 10},
        {"resumed at 4", 4, 0, "456789", 6},
        {"no body", 0, 1, "", 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new handle for each case, so that an offset or the no-body option set for one does not
        // carry over to the next.
        CURL* curl = curl_easy_init();
        ASSERT_NE(curl, nullptr);
        std::string body;
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
        // curl_easy_setopt is variadic, and libcurl reads the value as the type the option calls
        // for, so a value passed on as another kind would be misread.
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect), CURLE_OK);
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body), CURLE_OK);
        if (c.resumeFrom != 0)
        {
            EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, c.resumeFrom), CURLE_OK);
        }
        if (c.noBody != 0)
        {
            EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_NOBODY, c.noBody), CURLE_OK);
        }
        // CURL_BLOB_COPY makes libcurl take its own copy. A file transfer makes no TLS connection,
        // so this checks only that the option is accepted.
        curl_blob authorities{const_cast<char*>(""), 0, CURL_BLOB_COPY};
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &authorities), CURLE_OK);
        // libcurl has no option of this number, and its own error code must come back to the
        // caller.
        EXPECT_EQ(curl_easy_setopt(curl, static_cast<CURLoption>(49999), 0L), CURLE_UNKNOWN_OPTION);

        ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
        EXPECT_EQ(body, c.body);
        // Starts at -1, which matches no expected length, so a value that was never written would
        // fail the comparison.
        curl_off_t length = -1;
        EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length), CURLE_OK);
        EXPECT_EQ(length, c.length);
        curl_easy_cleanup(curl);
    }
    std::filesystem::remove(file);
}
