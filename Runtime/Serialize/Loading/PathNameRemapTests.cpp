/*
 * Checks the table through its public methods: the first test follows one path through adding,
 * ignored overwriting, removal and re-adding, the second the sort order and look-ups over several
 * paths.
 */
#include "Runtime/Serialize/Loading/PathNameRemap.h"

#include <gtest/gtest.h>

TEST(Serialize_PathNameRemap, FirstEntryStaysUntilRemoved)
{
    PathRemapTable table;
    table.Set("library/quarn default resources", "/app/Data/quarn default resources");
    table.Set("Library/Quarn Default Resources", "/elsewhere");
    std::string diskPath;
    ASSERT_TRUE(table.Find("LIBRARY/quarn DEFAULT resources", diskPath));
    EXPECT_EQ("/app/Data/quarn default resources", diskPath);

    table.Set("LIBRARY/QUARN DEFAULT RESOURCES", "");
    EXPECT_FALSE(table.Find("library/quarn default resources", diskPath));
    // The same disk path was ignored above while the first entry existed; now that it is removed,
    // it is taken.
    table.Set("library/quarn default resources", "/elsewhere");
    ASSERT_TRUE(table.Find("library/quarn default resources", diskPath));
    EXPECT_EQ("/elsewhere", diskPath);

    // Removing what is not there changes nothing.
    table.Set("level0", nullptr);
    EXPECT_EQ(1u, table.Size());
}

TEST(Serialize_PathNameRemap, EntriesStaySortedCaseInsensitively)
{
    PathRemapTable table;
    const char* paths[] = {"level1", "Level0", "globalgamemanagers", "LEVEL", "b", "A"};
    for (const char* path : paths)
        table.Set(path, (std::string("/disk/") + path).c_str());
    ASSERT_EQ(6u, table.Size());
    // Plain byte order would put "LEVEL" and "Level0" before "b"; ignoring case puts them after
    // "globalgamemanagers". "LEVEL" precedes "Level0" because it is a prefix of it.
    const char* sorted[] = {"A", "b", "globalgamemanagers", "LEVEL", "Level0", "level1"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(sorted[i], table.GetEntry(i).first);
    std::string diskPath;
    for (const char* path : paths)
    {
        ASSERT_TRUE(table.Find(path, diskPath)) << path;
        EXPECT_EQ(std::string("/disk/") + path, diskPath);
    }
    // "level" matches the entry spelled "LEVEL", so a hit must give that entry's disk path.
    EXPECT_FALSE(table.Find("level", diskPath) && diskPath != "/disk/LEVEL");
    EXPECT_FALSE(table.Find("level2", diskPath));
    EXPECT_FALSE(table.Find(nullptr, diskPath));
}
