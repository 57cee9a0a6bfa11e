// The world's name tables: every key and text present, texts unique within
// their table, and the layers fit the user layers the scene data numbers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Game/World/WorldNames.h"

// Runs the same checks over the four name tables in one loop, then asks TextOf for a missing and a
// null key, both of which must give null.
TEST(World_Names, TablesHoldUniqueTextsThatFitTheirRanges)
{
    const struct
    {
        const char* what;
        std::span<const worldnames::NameEntry> table;
        // The most entries the table may hold: for layers 32 - 8 = 24.
        size_t capacity;
    } tables[] = {
        {"layers", worldnames::Layers(), 32 - 8},
        {"tags", worldnames::Tags(), 10000},
        {"event types", worldnames::EventTypes(), 1000},
        {"messages", worldnames::Messages(), 1000},
    };
    for (const auto& entry : tables)
    {
        std::set<std::string> keys, texts;
        EXPECT_FALSE(entry.table.empty()) << entry.what;
        EXPECT_LE(entry.table.size(), entry.capacity) << entry.what;
        for (const worldnames::NameEntry& name : entry.table)
        {
            // These two stop the test at once, since building a std::string from a null pointer
            // below is undefined.
            ASSERT_NE(name.key, nullptr);
            ASSERT_NE(name.text, nullptr);
            EXPECT_NE(std::string(name.text), "") << entry.what << " " << name.key;
            EXPECT_TRUE(keys.insert(name.key).second) << entry.what << ": key " << name.key << " twice";
            EXPECT_TRUE(texts.insert(name.text).second) << entry.what << ": text " << name.text << " twice";
            // TextOf returns the first match, so an entry hidden behind an earlier one with the
            // same key would show its text here.
            EXPECT_STREQ(worldnames::TextOf(entry.table, name.key), name.text);
        }
    }
    EXPECT_EQ(worldnames::TextOf(worldnames::Layers(), "NoSuchLayer"), nullptr);
    EXPECT_EQ(worldnames::TextOf(worldnames::Tags(), nullptr), nullptr);
}
