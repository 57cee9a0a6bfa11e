/*
 * Runs several threads against one store, each setting, reading and synchronising under its own
 * keys, then reopens the file to check that the last state of every thread was saved.
 */
#include "Kits/Shell/ShellUserDefaults.h"

#include <gtest/gtest.h>

#include <string>

#include "Kits/Shell/Testing/ShellTestSupport.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
    class Shell_UserDefaultsStress : public shelltest::TemporaryHomeTest
    {
    };

    // Input and result of one thread. Each thread has its own element, so allWritten needs no lock
    // and is read only after the join.
    struct DefaultsWriter
    {
        ShellUserDefaults* store;
        int index;
        bool allWritten = true;
    };
}

// Threads set, read and synchronise one store at once; every value of every
// thread reaches the disk and no write leaves a temporary behind.
TEST_F(Shell_UserDefaultsStress, ThreadsWritingAndSynchronizingTogether)
{
    const int kThreads = 4;
    const int kRounds = 20;
    const std::string path = m_Root + "/UserDefaults";
    ShellUserDefaults store(path);
    DefaultsWriter writers[kThreads];
    Thread threads[kThreads];
    for (int t = 0; t < kThreads; ++t)
    {
        writers[t].store = &store;
        writers[t].index = t;
        // Captures nothing, so it converts to the plain function pointer that Run takes; its state
        // arrives through data.
        threads[t].Run([](void* data) -> void* {
            DefaultsWriter& writer = *static_cast<DefaultsWriter*>(data);
            for (int round = 0; round < kRounds; ++round)
            {
                const std::string key = "t" + std::to_string(writer.index);
                writer.store->SetInteger(key, round);
                writer.store->SetString(key + "-r" + std::to_string(round), "v");
                ShellDefaultsValue value;
                // The call stands left of &&, so it still runs after an earlier failure.
                writer.allWritten = writer.store->ObjectForKey(key, value) && writer.allWritten;
                writer.allWritten = writer.store->Synchronize() && writer.allWritten;
            }
            return nullptr;
        }, &writers[t]);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    for (const DefaultsWriter& writer : writers)
        EXPECT_TRUE(writer.allWritten) << writer.index;

    ShellUserDefaults reopened(path);
    // Each thread leaves one counter key and 20 round keys: 4 * (20 + 1) = 84.
    EXPECT_EQ(reopened.GetCount(), static_cast<size_t>(kThreads * (kRounds + 1)));
    for (int t = 0; t < kThreads; ++t)
    {
        ShellDefaultsValue value;
        ASSERT_TRUE(reopened.ObjectForKey("t" + std::to_string(t), value));
        EXPECT_EQ(value.integer, kRounds - 1);
    }
    EXPECT_EQ(shelltest::ListTree(m_Root), (std::vector<std::string>{"UserDefaults", "home"}));
}
