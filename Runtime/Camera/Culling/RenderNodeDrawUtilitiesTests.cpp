/*
 * Checks the lightmap setup on its own, with hand-made settings data and no device. One test walks
 * a table of lightmap indices and modes and compares the keywords and five texture slots; the
 * other gives a slot a different accepted dimension and expects one logged error with the texture
 * still bound. The texture IDs are small distinct numbers, so a value that lands in the wrong slot
 * shows at once.
 */
#include "Runtime/Camera/Culling/RenderNodeDrawUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// The lightmap keywords that are on, in table order.
std::vector<std::string> LightmapKeywordsOn(const ShaderKeywordMask& keywords)
{
    std::vector<std::string> on;
    // Walks the enum range, so it relies on the lightmap keywords being contiguous; the table rows
    // list their expected names in this same order.
    for (int k = kKeywordLightmapOff; k <= kKeywordDynamicLightmapOn; ++k)
    {
        if (keywords.IsEnabled(k))
            on.push_back(kBuiltinShaderKeywordNames[k]);
    }
    return on;
}

TEST(Renderers_RenderNodeDrawUtilities, LightmapKeywordsAndTextures)
{
    // One entry per list makes index 0 valid and any higher index past the end. The object is
    // shared by all rows, which change only its two modes.
    SharedLightmapSettingsData* data = new SharedLightmapSettingsData();
    LightmapTextureIDs lightmap;
    lightmap.color = 11;
    lightmap.indirect = 12;
    data->m_LightmapTextureIDs.push_back(lightmap);
    DynamicLightmapTextureIDs dynamic;
    dynamic.ids[0] = 21;
    dynamic.ids[1] = 22;
    dynamic.ids[2] = 23;
    data->m_DynamicLightmapTextureIDs.push_back(dynamic);

    struct Case
    {
        uint32_t s;
        uint32_t d;
        int32_t mode;
        int32_t legacy;
        std::vector<std::string> keywords;
        GfxTextureId color, direction, dynamicLightmap, directionality, normal;
    };
    // The rows cover, in turn, no lightmap, static only by mode, legacy mode 2, an index past the
    // list, then dynamic only by mode. A 0 in a texture column means either not written or written
    // as 0.
    const Case cases[] = {
        {0xFFFE, 0xFFFF, 1, 1, {"LIGHTMAP_OFF", "DYNAMICLIGHTMAP_OFF"}, 0, 0, 0, 0, 0},
        {0xFFFF, 0xFFFF, 2, 1, {"LIGHTMAP_OFF", "DYNAMICLIGHTMAP_OFF"}, 0, 0, 0, 0, 0},
        {0, 0xFFFF, 1, 1, {"LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_OFF"}, 11, 12, 0, 0, 0},
        {0, 0xFFFF, 2, 1, {"LIGHTMAP_ON", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF"}, 11, 12, 0, 0, 0},
        {0, 0xFFFF, 0, 1, {"LIGHTMAP_ON", "DYNAMICLIGHTMAP_OFF"}, 11, 12, 0, 0, 0},
        {0, 0xFFFF, 1, 2, {"LIGHTMAP_ON", "DYNAMICLIGHTMAP_OFF"}, 11, 12, 0, 0, 0},
        {5, 0xFFFF, 1, 1, {"LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_OFF"}, 0, 0, 0, 0, 0},
        {0xFFFE, 0, 2, 1, {"LIGHTMAP_OFF", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_ON"}, 0, 0, 21, 22, 23},
        {0xFFFE, 0, 1, 1, {"LIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON"}, 0, 0, 21, 22, 0},
        {0xFFFE, 0, 0, 1, {"LIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON"}, 0, 0, 21, 0, 0},
    };
    for (const Case& c : cases)
    {
        data->m_LightmapsMode = c.mode;
        data->m_LegacyMode = c.legacy;
        ShaderPassContext state(kMemTempAlloc);
        // Every keyword of the pairs starts on: the call leaves one of each.
        for (int k = kKeywordLightmapOff; k <= kKeywordDynamicLightmapOn; ++k)
            state.keywords.Enable(k);
        // A fresh set for each row, so no texture left by the previous row can satisfy an
        // expectation.
        BuiltinShaderParamValues builtins;
        SetupLightmapKeywordsAndTextures(data, c.s, c.d, state, builtins);
        SCOPED_TRACE(testing::Message() << "s " << c.s << " d " << c.d << " mode " << c.mode << " legacy " << c.legacy);
        EXPECT_EQ(LightmapKeywordsOn(state.keywords), c.keywords);
        EXPECT_EQ(builtins.GetTextureParam(kShaderTexQuarnLightmap).textureId, c.color);
        EXPECT_EQ(builtins.GetTextureParam(kShaderTexQuarnLightmapInd).textureId, c.direction);
        EXPECT_EQ(builtins.GetTextureParam(kShaderTexQuarnDynamicLightmap).textureId, c.dynamicLightmap);
        EXPECT_EQ(builtins.GetTextureParam(kShaderTexQuarnDynamicDirectionality).textureId, c.directionality);
        EXPECT_EQ(builtins.GetTextureParam(kShaderTexQuarnDynamicNormal).textureId, c.normal);
    }
    // The settings data is a shared object, so it is given up through its own release rather than
    // a plain delete.
    data->ReleaseAndDelete();
}

TEST(Renderers_RenderNodeDrawUtilities, ALightmapOnASlotOfAnotherDimensionIsReportedAndStillBound)
{
    SharedLightmapSettingsData* data = new SharedLightmapSettingsData();
    LightmapTextureIDs lightmap;
    lightmap.color = 11;
    data->m_LightmapTextureIDs.push_back(lightmap);
    BuiltinShaderParamValues builtins;
    // Makes this slot disagree with the 2D dimension the setup passes. The indirect slot is left
    // as it was, so exactly one message is expected.
    builtins.GetWritableTextureParam(kShaderTexQuarnLightmap).acceptedDimension = 4;
    ShaderPassContext state(kMemTempAlloc);
    LogCapture log;
    SetupLightmapKeywordsAndTextures(data, 0, 0xFFFF, state, builtins);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Error assigning 2D texture to cubemap texture property "
                                                       "'quarn_Lightmap': Dimensions must match"});
    EXPECT_EQ(builtins.GetTextureParam(kShaderTexQuarnLightmap).textureId, 11u);
    data->ReleaseAndDelete();
}
}  // namespace
