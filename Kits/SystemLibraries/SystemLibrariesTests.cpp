#include <SDL.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

namespace
{
// Whether a shared object whose path holds `part` is loaded in this process.
bool IsLoaded(const char* part)
{
    struct Search
    {
        const char* part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->part) != nullptr)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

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
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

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

TEST_F(SystemLibraries_OnFirstUse, AMissingLibraryOrFunctionEndsTheProgramNamingIt)
{
    EXPECT_EXIT(
        {
            LibraryOnFirstUse missing("libquarn-no-such-library.so.7", "the missing-library test");
            missing.Symbol("AnyFunction");
        },
        testing::ExitedWithCode(127),
        "error: cannot open the shared library libquarn-no-such-library.so.7, which the missing-library test needs: "
        ".*libquarn-no-such-library.so.7");
    EXPECT_EXIT(
        {
            LibraryOnFirstUse curl("libcurl.so.4", "the missing-function test");
            curl.Symbol("curl_no_such_function");
        },
        testing::ExitedWithCode(127), "error: the shared library libcurl.so.4 has no symbol curl_no_such_function");
}

TEST(SystemLibraries_SDL2, CallsReachTheLibraryWithTheirArgumentsAndResults)
{
    ASSERT_EQ(SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"), SDL_TRUE);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS) & SDL_INIT_EVENTS, 0u);
    const Uint32 type = SDL_RegisterEvents(1);
    ASSERT_NE(type, static_cast<Uint32>(-1));

    SDL_Event pushed{};
    pushed.type = type;
    pushed.user.code = 1234;
    ASSERT_EQ(SDL_PushEvent(&pushed), 1) << SDL_GetError();
    SDL_Event taken{};
    ASSERT_EQ(SDL_PeepEvents(&taken, 1, SDL_GETEVENT, type, type), 1);
    EXPECT_EQ(taken.user.code, 1234);
    EXPECT_EQ(SDL_PeepEvents(&taken, 1, SDL_GETEVENT, type, type), 0);

    char copied[4];
    EXPECT_EQ(SDL_strlcpy(copied, "abcdef", sizeof(copied)), 6u);
    EXPECT_STREQ(copied, "abc");
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Each kind of option argument (a long, a pointer, a function, a curl_off_t,
// a blob) and the information pointer reach libcurl as the kind they are.
TEST(SystemLibraries_Curl, OptionsOfEveryArgumentKindReachTheTransfer)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quarn-system-libraries-" + std::to_string(getpid()) + ".txt");
    {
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
        CURL* curl = curl_easy_init();
        ASSERT_NE(curl, nullptr);
        std::string body;
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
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
        curl_blob authorities{const_cast<char*>(""), 0, CURL_BLOB_COPY};
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &authorities), CURLE_OK);
        EXPECT_EQ(curl_easy_setopt(curl, static_cast<CURLoption>(49999), 0L), CURLE_UNKNOWN_OPTION);

        ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
        EXPECT_EQ(body, c.body);
        curl_off_t length = -1;
        EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length), CURLE_OK);
        EXPECT_EQ(length, c.length);
        curl_easy_cleanup(curl);
    }
    std::filesystem::remove(file);
}
