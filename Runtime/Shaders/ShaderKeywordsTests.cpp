/*
 * Checks how keyword names get their indices, what a full registry answers, and how masks convert
 * to and from text. The registry tests build their own registry, so filling it up doesn't use up
 * process-wide indices. The mask text tests go through the process-wide registry, which must
 * already exist, and the names they introduce stay registered there until it is destroyed.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(Shaders_ShaderKeywordRegistry, BuiltinsHaveFixedIndicesAndNewNamesFollow)
{
    ShaderKeywordRegistry registry;
    EXPECT_EQ(registry.GetKeywordCount(), 29);
    // Asking for a built-in name must find it rather than add it; otherwise the first new name
    // below would not get index 29.
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
    {
        EXPECT_EQ(registry.GetKeywordIndex(kBuiltinShaderKeywordNames[i]), i) << kBuiltinShaderKeywordNames[i];
        EXPECT_STREQ(registry.GetKeywordName(i), kBuiltinShaderKeywordNames[i]);
    }
    EXPECT_EQ(registry.GetKeywordIndex("SPOT"), 0);
    EXPECT_EQ(registry.GetKeywordIndex("SHADOWS_SOFT"), kKeywordShadowsSoft);
    EXPECT_EQ(registry.GetKeywordIndex("ETC1_EXTERNAL_ALPHA"), 28);

    EXPECT_EQ(registry.GetKeywordIndex("QUARN_COLORSPACE_GAMMA"), 29);
    EXPECT_EQ(registry.GetKeywordIndex("QUARN_COLORSPACE_GAMMA"), 29) << "asked twice, registered once";
    EXPECT_EQ(registry.GetKeywordIndex("fog_exp"), 30) << "a name in another case is another keyword";
    EXPECT_EQ(registry.GetKeywordCount(), 31);
    EXPECT_STREQ(registry.GetKeywordName(30), "fog_exp");
    EXPECT_STREQ(registry.GetKeywordName(31), "") << "no name has it";
    EXPECT_STREQ(registry.GetKeywordName(-1), "");
}

TEST(Shaders_ShaderKeywordRegistry, AFullRegistryReportsEachNewNameOnceAndGivesNoIndex)
{
    ShaderKeywordRegistry registry;
    // Adds 99 names, for indices 29 to 127, which fills the registry exactly.
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(registry.GetKeywordIndex(("KW_" + std::to_string(i)).c_str()), i);
    // Forgets messages already logged once, so that an earlier report with the same text can't
    // suppress the ones expected here.
    ClearLogOnceMessages();

    LogCapture log;
    EXPECT_EQ(registry.GetKeywordIndex("ONE_TOO_MANY"), kInvalidShaderKeyword);
    EXPECT_EQ(registry.GetKeywordIndex("ONE_TOO_MANY"), kInvalidShaderKeyword);
    EXPECT_EQ(registry.GetKeywordIndex("ANOTHER"), kInvalidShaderKeyword);
    EXPECT_EQ(registry.GetKeywordIndex("SPOT"), 0) << "known names still answer";
    EXPECT_EQ(registry.GetKeywordCount(), kMaxShaderKeywords);

    // Three calls failed, but the repeated "ONE_TOO_MANY" gives the same text and is logged just
    // once.
    ASSERT_EQ(log.Size(), 2u) << "once per name";
    const std::string message = log.Messages()[0];
    const std::string head =
        "Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
        "You will have to delete some shaders or make them use less keywords.\n"
        "Keywords used in project now:";
    EXPECT_EQ(message.substr(0, head.size()), head);
    // Every registered name follows one blank, in byte order: "DIRECTIONAL"
    // before "KW_100" before "_EMISSION".
    const std::string names = message.substr(head.size());
    // Thirteen characters: the 11 letters of the name and a blank on each side. The closing blank
    // tells it apart from "DIRECTIONAL_COOKIE", which follows it.
    EXPECT_EQ(names.substr(0, 13), " DIRECTIONAL ");
    // Byte order and not numeric order: '1' sorts before '2', so 100 comes before 29.
    EXPECT_LT(names.find(" KW_100 "), names.find(" KW_29 "));
    EXPECT_LT(names.find(" SPOT "), names.find(" VERTEXLIGHT_ON"));
    // The underscore has a higher byte value than the capital letters, so this name comes last,
    // with no blank after it.
    EXPECT_EQ(names.substr(names.size() - 10), " _EMISSION");
    EXPECT_EQ(log.Types()[0], LogType_Error);
    EXPECT_NE(log.Messages()[1].find("keyword ANOTHER will be ignored"), std::string::npos);

    ShaderKeywordMask mask;
    mask.Enable(kInvalidShaderKeyword);
    EXPECT_TRUE(mask.IsEmpty()) << "a name without an index sets no bit";
    EXPECT_FALSE(mask.IsEnabled(kInvalidShaderKeyword));
}

TEST(Shaders_ShaderKeywordMask, BitsLiveInTwoWords)
{
    ShaderKeywordMask mask;
    // The first and last bit of each word: 0 and 63 land in word 0, 64 and 127 in word 1, which
    // gives both words the same value.
    for (int index : {0, 63, 64, 127})
        mask.Enable(index);
    EXPECT_EQ(mask.Count(), 4);
    EXPECT_EQ(mask.words[0], 0x8000000000000001ull);
    EXPECT_EQ(mask.words[1], 0x8000000000000001ull);
    EXPECT_TRUE(mask.IsEnabled(64));
    mask.Disable(63);
    EXPECT_FALSE(mask.IsEnabled(63));
    EXPECT_EQ(mask.Count(), 3);
    mask.Enable(128);
    mask.Enable(-5);
    EXPECT_EQ(mask.Count(), 3) << "indices outside 0-127 are skipped";

    ShaderKeywordMask other;
    other.Enable(5);
    other.Enable(64);
    // The mask holds 0, 64 and 127 here. Index 64 is in both masks, so only 5 is new and the count
    // becomes 4.
    mask.Union(other);
    EXPECT_EQ(mask.Count(), 4);
    EXPECT_TRUE(mask.IsEnabled(5));
}

TEST(Shaders_ShaderKeywordMask, TextsParseOnBlanksOnlyAndPrintSortedByBytes)
{
    // Stops here if an earlier test left the shader runtime shut down.
    ASSERT_NE(ShaderKeywordRegistry::Get(), nullptr) << "made at start-up";
    struct Case
    {
        const char* text;
        const char* printed;
        int count;
    };
    // Covers empty pieces, a repeated name, input out of order, and names that are prefixes of one
    // another. The counts are of distinct keywords, so "SPOT SPOT" gives 1.
    const Case cases[] = {
        {"", "", 0},
        {"   ", "", 0},
        {"  FOG_EXP   _EMISSION ", "FOG_EXP _EMISSION", 2},
        {"_EMISSION FOG_EXP", "FOG_EXP _EMISSION", 2},
        {"SPOT SPOT", "SPOT", 1},
        {"POINT\tSPOT", "POINT\tSPOT", 1},  // a tab is part of a name
        {"ZZ_KEYWORD_A ZZ_KEYWORD ZZ_KEYWORD_B", "ZZ_KEYWORD ZZ_KEYWORD_A ZZ_KEYWORD_B", 3},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordMask mask;
        // A bit set beforehand shows that parsing replaces the old content; if it merely added,
        // the empty text would give a count of 1.
        mask.Enable(3);
        mask.SetFromString(c.text);
        EXPECT_EQ(mask.Count(), c.count) << '"' << c.text << '"';
        EXPECT_EQ(mask.ToString(), c.printed) << '"' << c.text << '"';

        ShaderKeywordMask again;
        // This holds because a name registered from text can't contain a blank, so joining and
        // splitting are inverse to each other.
        again.SetFromString(mask.ToString().c_str());
        EXPECT_EQ(again, mask) << "the text form parses back to the same mask";
    }

    ShaderKeywordMask emission;
    emission.SetFromString("  FOG_EXP   _EMISSION ");
    // Bits 18 and 20, so word 0 is 0x140000; both indices are below 64 and word 1 stays zero.
    EXPECT_EQ(emission.words[0], (uint64_t(1) << kKeywordFogExp) | (uint64_t(1) << kKeywordEmission));
    EXPECT_EQ(emission.words[1], 0u);

    ShaderKeywordMask lower;
    // Case matters: the lower-case name gets an index of its own and leaves the built-in bit
    // clear.
    lower.SetFromString("fog_exp");
    EXPECT_FALSE(lower.IsEnabled(kKeywordFogExp));
}

TEST(Shaders_ShaderKeywordMask, JoinPutsOneBlankBetweenNames)
{
    // Starts with the empty list and then a single name, the two cases in which no blank may
    // appear.
    dynamic_array<const char*> names;
    EXPECT_EQ(JoinKeywordNames(names), "");
    names.push_back("B");
    EXPECT_EQ(JoinKeywordNames(names), "B");
    names.push_back("A_LONGER_NAME");
    names.push_back("C");
    EXPECT_EQ(JoinKeywordNames(names), "B A_LONGER_NAME C") << "list order, not sorted";
}
