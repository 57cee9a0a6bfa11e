/*
 * Pins down three lookup families: tag text to ID and back, render queue text to number, and light
 * mode name to index to render path. The tag table belongs to the whole process and grows when an
 * unknown text is looked up, so the test for new IDs measures the count first instead of assuming
 * the built-in total. Queue and light mode checks run from tables.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(Shaders_ShaderTags, BuiltInTextsHaveFixedIDsAndLookUpWithoutCase)
{
    // The position in this list is the expected ID, so the order has to follow the built-in
    // constants: "QUEUE" stands at position 7 and must get ID 7.
    const char* const texts[] = {"LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex",          "VertexLM",
                                 "VertexLMRGBM", "true",       "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
                                 "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};
    for (int id = 0; id < kBuiltinShaderTagCount; ++id)
    {
        EXPECT_EQ(GetShaderTagID(texts[id]), id) << texts[id];
        EXPECT_STREQ(GetShaderTagName(id), texts[id]);
    }
    EXPECT_EQ(GetShaderTagID("queue"), kShaderTagQueue);
    EXPECT_EQ(GetShaderTagID("LightMode"), kShaderTagLightMode);
    EXPECT_EQ(GetShaderTagID("TRUE"), kShaderTagTrue);
}

TEST(Shaders_ShaderTags, NewTextsTakeTheNextIDsAndUnknownIDsHaveAPlaceholderName)
{
    const int32_t count = GetShaderTagCount();
    ASSERT_GE(count, kBuiltinShaderTagCount);
    // Both texts must be new to the process. One looked up earlier would keep its old ID, and the
    // equalities with count would fail.
    const int32_t first = GetShaderTagID("TagsTestRenderType");
    const int32_t second = GetShaderTagID("TagsTestOpaque");
    EXPECT_EQ(first, count);
    EXPECT_EQ(second, count + 1);
    EXPECT_EQ(GetShaderTagID("tagstestrendertype"), first) << "a known text in another case keeps its ID";
    EXPECT_STREQ(GetShaderTagName(first), "TagsTestRenderType") << "the first spelling is kept";
    EXPECT_EQ(GetShaderTagCount(), count + 2);

    EXPECT_STREQ(GetShaderTagName(999), "<unknown tag>");
    EXPECT_STREQ(GetShaderTagName(-1), "<unknown tag>");
}

TEST(Shaders_ShaderTags, RenderQueueTexts)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int32_t queue;
    };
    // An accepted number is the base of the name plus the offset: Geometry is 2000, so
    // "Geometry-10" gives 1990. The range check applies to the sum, not the offset: 1000 -
    // 2147484648 is exactly INT32_MIN and passes, while one less is refused.
    const Case cases[] = {
        {"Background", true, 1000},
        {"geometry", true, 2000},
        {"AlphaTest", true, 2450},
        {"Transparent", true, 3000},
        {"OVERLAY", true, 4000},
        {"Transparent+1", true, 3001},
        {"Geometry-10", true, 1990},
        {"Overlay-1", true, 3999},
        {"Geometry +5", true, 2005},            // blanks, a sign, then digits
        {"Geometry+ 5", false, -5},            // a blank after the sign ends the number
        {"Geometry 7", true, 2007},              // blanks before a number
        {"Transparent+", false, -5},            // nothing read after the name
        {"TransparentX", false, -5},
        {"Foo", false, -5},
        {"", false, -5},
        {"Geometr", false, -5},
        {"Geometry+2147483647", false, -5},      // the sum does not fit
        {"Background-2147484649", false, -5},
        {"Geometry+99999999999999999999", false, -5},
        {"Geometry+9223372036854775807", false, -5},   // the largest offset read: the sum overflows
        {"Background-2147484648", true, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        // Rejected rows expect this same -5, which shows that a failed parse leaves the caller's
        // value alone.
        int32_t queue = -5;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.accepted) << c.text;
        EXPECT_EQ(queue, c.queue) << c.text;
    }
}

TEST(Shaders_ShaderTags, LightModesAndTheRenderPathsTheyServe)
{
    const char* const names[] = {"ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE",
                                 "FORWARDADD",   "PREPASSBASE",  "PREPASSFINAL",    "SHADOWCASTER", "SHADOWCOLLECTOR",
                                 "DEFERRED",     "META",         "MOTIONVECTORS"};
    // A path of -1 means that no render path uses the mode. Modes may share a path, as VERTEXLM
    // and VERTEXLMRGBM do.
    const int32_t paths[] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5};
    // Rebuilds the mask from the single answers, so the constant cannot drift from the table:
    // modes 1 to 7, 10 and 12 give 0x14FE.
    uint32_t modesWithPath = 0;
    for (int mode = 0; mode < kShaderLightModeCount; ++mode)
    {
        EXPECT_STREQ(GetShaderLightModeName(mode), names[mode]);
        EXPECT_EQ(FindShaderLightMode(names[mode]), mode);
        EXPECT_EQ(GetLightModeRenderPath(mode), paths[mode]) << names[mode];
        if (GetLightModeRenderPath(mode) >= 0)
            modesWithPath |= 1u << mode;
    }
    EXPECT_EQ(modesWithPath, (uint32_t)kLightModesWithRenderPath);
    EXPECT_EQ(FindShaderLightMode("ForwardBase"), kLightModeForwardBase);
    EXPECT_EQ(FindShaderLightMode("shadowcaster"), kLightModeShadowCaster);
    EXPECT_EQ(FindShaderLightMode("Forward"), -1);
    // The 13 names end at index 12, so 13 is the first index outside the table.
    EXPECT_EQ(GetShaderLightModeName(13), nullptr);
    EXPECT_EQ(GetLightModeRenderPath(13), -1);
}
