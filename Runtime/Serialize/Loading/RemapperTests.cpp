#include "Runtime/Serialize/Loading/Remapper.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <map>

#include "Runtime/Core/Testing/LogCapture.h"

TEST(Serialize_Remapper, FileObjectsGetEvenIDsInOrderOfFirstRequest)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(2, remapper.GetOrCreate(SerializedObjectKey(0, 5)));
    EXPECT_EQ(4, remapper.GetOrCreate(SerializedObjectKey(1, 5)));
    EXPECT_EQ(2, remapper.GetOrCreate(SerializedObjectKey(0, 5)));
    EXPECT_EQ(6, remapper.GetOrCreate(SerializedObjectKey(0, -7)));
    EXPECT_EQ(0, remapper.GetOrCreate(SerializedObjectKey(-1, 5)));

    SerializedObjectKey key;
    ASSERT_TRUE(remapper.Find(4, key));
    EXPECT_EQ(SerializedObjectKey(1, 5), key);
    EXPECT_FALSE(remapper.Find(8, key));
    EXPECT_EQ(SerializedObjectKey(-1, 0), key);

    // Removed IDs are never handed out again.
    remapper.Remove(2);
    EXPECT_FALSE(remapper.Find(2, key));
    EXPECT_EQ(8, remapper.GetOrCreate(SerializedObjectKey(0, 5)));
    EXPECT_EQ(8, remapper.GetHighestInstanceID());
}

TEST(Serialize_Remapper, RemoveFileTakesOnlyThatFilesKeys)
{
    InstanceIDRemapper remapper;
    remapper.GetOrCreate(SerializedObjectKey(0, 1));
    remapper.GetOrCreate(SerializedObjectKey(1, std::numeric_limits<int64_t>::min()));
    remapper.GetOrCreate(SerializedObjectKey(1, 3));
    remapper.GetOrCreate(SerializedObjectKey(1, std::numeric_limits<int64_t>::max()));
    remapper.GetOrCreate(SerializedObjectKey(2, 1));

    dynamic_array<InstanceID> removed(kMemTempAlloc);
    remapper.RemoveFile(1, &removed);
    ASSERT_EQ(3u, removed.size());
    EXPECT_EQ(4, removed[0]);
    EXPECT_EQ(6, removed[1]);
    EXPECT_EQ(8, removed[2]);
    EXPECT_EQ(2u, remapper.Size());
    SerializedObjectKey key;
    EXPECT_TRUE(remapper.Find(2, key));
    EXPECT_TRUE(remapper.Find(10, key));
    EXPECT_FALSE(remapper.Find(6, key));
    remapper.RemoveFile(7, nullptr);
    EXPECT_EQ(2u, remapper.Size());
}

TEST(Serialize_Remapper, RepeatedRequestsKeepTheirIDsUntilRemovedAmongManyKeys)
{
    // Many more keys than the remapper remembers lately, asked for in
    // rounds with removals between them: each answer is the ID the key got
    // first until that ID is removed (alone or with its file), then a new
    // one, checked against a plain map of what was handed out.
    InstanceIDRemapper remapper;
    std::map<SerializedObjectKey, InstanceID> expected;
    InstanceID highest = 0;
    const auto ask = [&](const SerializedObjectKey& key) {
        auto found = expected.find(key);
        if (found == expected.end())
            found = expected.emplace(key, highest += 2).first;
        EXPECT_EQ(found->second, remapper.GetOrCreate(key)) << key.serializedFileIndex << "/" << key.pathID;
    };
    for (int round = 0; round < 4; ++round)
    {
        for (int32_t file = 0; file < 3; ++file)
        {
            for (int64_t pathID = 1; pathID <= 300; pathID += 1 + round)
                ask(SerializedObjectKey(file, pathID));
        }
        // The same few keys again and again, as the references of a read.
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            for (int64_t pathID = 1; pathID <= 16; ++pathID)
                ask(SerializedObjectKey(2, pathID * 7));
        }
        if (round == 1)
        {
            remapper.RemoveFile(1, nullptr);
            for (auto it = expected.begin(); it != expected.end();)
                it = it->first.serializedFileIndex == 1 ? expected.erase(it) : std::next(it);
        }
        if (round == 2)
        {
            for (int64_t pathID : {7, 14, 21, 300})
            {
                const auto found = expected.find(SerializedObjectKey(2, pathID));
                ASSERT_NE(found, expected.end());
                remapper.Remove(found->second);
                expected.erase(found);
            }
        }
    }
    EXPECT_EQ(expected.size(), remapper.Size());
    EXPECT_EQ(highest, remapper.GetHighestInstanceID());
}

TEST(Serialize_Remapper, ReservedRangeIsArithmeticAndLeavesNoEntries)
{
    InstanceIDRemapper remapper;
    remapper.GetOrCreate(SerializedObjectKey(0, 1));
    InstanceID first = 0;
    ASSERT_TRUE(remapper.ReserveRange(3, 10, first));
    EXPECT_EQ(4, first);
    EXPECT_EQ(24, remapper.GetHighestInstanceID());
    EXPECT_EQ(4, remapper.GetOrCreate(SerializedObjectKey(3, 0)));
    EXPECT_EQ(14, remapper.GetOrCreate(SerializedObjectKey(3, 5)));
    EXPECT_EQ(24, remapper.GetOrCreate(SerializedObjectKey(3, 10)));
    EXPECT_EQ(1u, remapper.Size());
    SerializedObjectKey key;
    ASSERT_TRUE(remapper.Find(14, key));
    EXPECT_EQ(SerializedObjectKey(3, 5), key);

    // Path IDs the range was not made for get ordinary IDs instead of
    // landing on someone else's.
    EXPECT_EQ(26, remapper.GetOrCreate(SerializedObjectKey(3, 11)));
    EXPECT_EQ(28, remapper.GetOrCreate(SerializedObjectKey(3, -1)));

    remapper.ClearReservedRange();
    EXPECT_FALSE(remapper.HasReservedRange());
    EXPECT_FALSE(remapper.Find(14, key));
    EXPECT_EQ(30, remapper.GetOrCreate(SerializedObjectKey(3, 5)));
}

TEST(Serialize_Remapper, RangesThatWouldOverflowAreRefused)
{
    LogCapture log;
    InstanceIDRemapper remapper;
    InstanceID first = 0;
    EXPECT_FALSE(remapper.ReserveRange(0, int64_t(1) << 40, first));
    EXPECT_FALSE(remapper.HasReservedRange());
    EXPECT_TRUE(log.Contains("No instance IDs are left"));
    ASSERT_TRUE(remapper.ReserveRange(0, (std::numeric_limits<InstanceID>::max() - 2) / 2, first));
    remapper.ClearReservedRange();
    EXPECT_EQ(0, remapper.GetOrCreate(SerializedObjectKey(1, 1)));
    EXPECT_EQ(0u, remapper.Size());
}
