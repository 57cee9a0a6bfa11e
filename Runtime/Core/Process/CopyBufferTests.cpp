#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Process/CopyBuffer.h"

TEST(Core_CopyBuffer, StartsEmptyAndReturnsCopies)
{
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer("copied text");
    std::string copy = GetSystemCopyBuffer();
    EXPECT_EQ(copy, "copied text");
    copy[0] = 'X';
    EXPECT_EQ(GetSystemCopyBuffer(), "copied text");
    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");
}

TEST(Core_CopyBuffer, ConcurrentUseSeesWholeValues)
{
    const std::string a(1000, 'a');
    const std::string b(2000, 'b');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
            {
                SetSystemCopyBuffer((i + t) % 2 ? a : b);
                const std::string seen = GetSystemCopyBuffer();
                EXPECT_TRUE(seen == a || seen == b);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    SetSystemCopyBuffer("");
}
