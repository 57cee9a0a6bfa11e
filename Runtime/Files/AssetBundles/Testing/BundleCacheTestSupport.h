// Test support for the bundle cache: a fixture whose application library
// folder lies in a fresh temporary folder (so the cache root is
// <temp>/data/quarn3d/Library/QuarnCache), with a clock the test sets, and
// builders of cache trees: bundle folders with valid, damaged or missing
// information files, cache information files and temporary folders.
#pragma once

#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace BundleCacheTest
{
    inline uint64_t& ClockValue()
    {
        static uint64_t now = 0;
        return now;
    }

    inline uint64_t TestClock() { return ClockValue(); }

    // A fixed "now" well above the expiration delay.
    const uint64_t kTestNow = 1700000000ull;

    class Fixture : public FilesTest::FileSystemFixture
    {
    protected:
        void SetUp() override
        {
            FilesTest::FileSystemFixture::SetUp();
            const char* xdg = std::getenv("XDG_DATA_HOME");
            m_HadXdg = xdg != nullptr;
            if (m_HadXdg)
                m_SavedXdg = xdg;
            setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
            ShellForgetPaths();
            ClockValue() = kTestNow;
            m_PreviousClock = SetBundleCacheClock(&TestClock);
            m_CacheRoot = GetCacheRootPath();
            ASSERT_EQ(m_CacheRoot, Path("data/quarn3d/Library/QuarnCache"));
            m_Shared = m_CacheRoot + "/Shared";
            ASSERT_TRUE(CreateDirectoryRecursive(m_Shared));
        }

        void TearDown() override
        {
            SetBundleCacheClock(m_PreviousClock);
            if (m_HadXdg)
                setenv("XDG_DATA_HOME", m_SavedXdg.c_str(), 1);
            else
                unsetenv("XDG_DATA_HOME");
            ShellForgetPaths();
            FilesTest::FileSystemFixture::TearDown();
        }

        // A bundle folder under Shared with an archive of dataSize bytes and
        // an information file naming "__data" with the last-use time.
        std::string AddBundle(const std::string& name, uint64_t lastUse, size_t dataSize = 100)
        {
            const std::string folder = m_Shared + "/" + name;
            EXPECT_TRUE(CreateDirectoryRecursive(folder));
            FilesTest::WriteText(folder + "/__data", std::string(dataSize, 'd'));
            FilesTest::WriteText(folder + "/__info", "-1\n" + std::to_string(lastUse) + "\n1\n__data\n");
            return folder;
        }

        // A bundle folder whose information file holds the given text (or
        // none when info is null).
        std::string AddDamagedBundle(const std::string& name, const char* info, size_t dataSize = 100)
        {
            const std::string folder = m_Shared + "/" + name;
            EXPECT_TRUE(CreateDirectoryRecursive(folder));
            FilesTest::WriteText(folder + "/__data", std::string(dataSize, 'd'));
            if (info != nullptr)
                FilesTest::WriteText(folder + "/__info", info);
            return folder;
        }

        std::string m_CacheRoot;
        std::string m_Shared;

    private:
        BundleCacheClock m_PreviousClock = nullptr;
        std::string m_SavedXdg;
        bool m_HadXdg = false;
    };
}
