/*
 * Exercises the autorelease pool through gtest with small named objects whose release function
 * writes their names to a log, so release order can be compared as a list of strings. Opening a
 * pool makes it the current one, ShellAutorelease hands objects to the current pool, and the end
 * of the pool's scope releases them. The second test runs with no pool in place and checks the
 * refusal and the logged message.
 */
#include "Kits/Shell/ShellAutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
struct ReleaseLog
{
    std::vector<std::string> released;
};

struct Named
{
    ReleaseLog* log;
    std::string name;
    bool autoreleaseAnother;
};

Named* s_LateObject = nullptr;

// Matches the release-function form ShellAutorelease takes. The late object is handed over from
// inside a release, while the pool is draining, and the pointer is then cleared so it is handed
// over once.
void ReleaseNamed(void* object)
{
    Named* named = static_cast<Named*>(object);
    named->log->released.push_back(named->name);
    if (named->autoreleaseAnother && s_LateObject != nullptr)
    {
        ShellAutorelease(&ReleaseNamed, s_LateObject);
        s_LateObject = nullptr;
    }
}

TEST(ShellKit_AutoreleasePool, NestedPoolsReleaseTheirOwnObjectsInReverseOrderWhenTheyClose)
{
    // The log and the objects are declared outside the pools' scopes because closing a pool calls
    // ReleaseNamed on pointers to them.
    ReleaseLog log;
    Named a{&log, "a", false}, b{&log, "b", false}, c{&log, "c", false}, d{&log, "d", false};
    Named late{&log, "late", false};
    Named trigger{&log, "trigger", true};
    {
        ShellAutoreleasePool outer;
        EXPECT_EQ(ShellAutoreleasePool::Current(), &outer);
        ShellAutorelease(&ReleaseNamed, &a);
        ShellAutorelease(&ReleaseNamed, &b);
        {
            ShellAutoreleasePool inner;
            ShellAutorelease(&ReleaseNamed, &c);
            void* block = ShellAutoreleaseAllocate(64, kMemDefault);
            EXPECT_NE(block, nullptr);
            // Two entries: c and the 64-byte block. The block has no name, so the log later shows
            // only "c".
            EXPECT_EQ(inner.GetObjectCount(), 2u);
        }
        EXPECT_EQ(log.released, (std::vector<std::string>{"c"}));
        EXPECT_EQ(ShellAutoreleasePool::Current(), &outer);
        // An object released by the pool may autorelease another: the same
        // drain releases it.
        s_LateObject = &late;
        ShellAutorelease(&ReleaseNamed, &trigger);
        ShellAutorelease(&ReleaseNamed, &d);
    }
    // The outer pool holds a, b, trigger, d. Released from the end: d, then trigger, which adds
    // late; late comes next, ahead of the older b and a.
    EXPECT_EQ(log.released, (std::vector<std::string>{"c", "d", "trigger", "late", "b", "a"}));
    EXPECT_EQ(ShellAutoreleasePool::Current(), nullptr);
}

TEST(ShellKit_AutoreleasePool, WithoutAPoolNothingIsTakenAndTheMisuseIsLogged)
{
    // A pool left open would take the objects, and the checks below would test the wrong case.
    ASSERT_EQ(ShellAutoreleasePool::Current(), nullptr);
    LogCapture capture;
    ReleaseLog log;
    Named a{&log, "a", false};
    EXPECT_FALSE(ShellAutorelease(&ReleaseNamed, &a));
    EXPECT_EQ(ShellAutoreleaseAllocate(16, kMemDefault), nullptr);
    EXPECT_TRUE(capture.Contains("An object was autoreleased with no pool in place - it leaks"));
    // A refused object is not released on the spot either.
    EXPECT_TRUE(log.released.empty());
}
}  // namespace
