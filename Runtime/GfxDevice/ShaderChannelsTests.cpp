/*
 * Pins down the name lookup and the slot map of the shader channels. Names run through a table of
 * spellings and expected numbers. One bindings object then goes through a fixed run of Bind calls
 * and a Clear, so what each check expects builds on the calls above it.
 */
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <gtest/gtest.h>

TEST(GfxDevice_ShaderChannels, NamesMatchWithoutCase)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    // The -1 rows show that the whole string must match: a doubled name, a trailing space and a
    // null pointer all give no channel.
    const Case cases[] = {
        {"VERTEX", 0},    {"normal", 1},    {"Color", 2},     {"TEXCOORD", 3},  {"texcoord1", 4},
        {"TexCoord2", 5}, {"TEXCOORD3", 6}, {"tangent", 7},   {"TEXCOORD0", -1}, {"POSITION", -1},
        {"", -1},         {"TEXCOORD4", -1}, {"VERTEXVERTEX", -1}, {"COLOR ", -1}, {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel, ShaderChannelFromName(c.name)) << (c.name ? c.name : "null");
}

TEST(GfxDevice_ShaderChannels, BindingsRecordSlotsAndChannels)
{
    ShaderChannelBindings bindings;
    EXPECT_EQ(0u, bindings.inputSlotMask);
    EXPECT_EQ(0u, bindings.channelMask);
    for (int8_t channel : bindings.slotChannels)
        EXPECT_EQ(-1, channel);

    bindings.Bind(2, -1);  // only the channel bit
    EXPECT_EQ(0u, bindings.inputSlotMask);
    EXPECT_EQ(1u << 2, bindings.channelMask);

    bindings.Bind(kShaderChannelTexCoord0, 4);
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelTangent, 27);
    EXPECT_EQ((1u << 0) | (1u << 4) | (1u << 27), bindings.inputSlotMask);
    // Channel 2 was bound without a slot, so it counts here (1 + 4 + 8 + 128 = 141) but adds no
    // bit to the slot mask.
    EXPECT_EQ((1u << 0) | (1u << 2) | (1u << 3) | (1u << 7), bindings.channelMask);
    EXPECT_EQ(kShaderChannelTexCoord0, bindings.slotChannels[4]);
    EXPECT_EQ(kShaderChannelTangent, bindings.slotChannels[27]);
    EXPECT_EQ(-1, bindings.slotChannels[1]);

    bindings.Bind(kShaderChannelNormal, 28);  // no such slot
    EXPECT_EQ((1u << 0) | (1u << 4) | (1u << 27), bindings.inputSlotMask);

    bindings.Clear();
    EXPECT_EQ(0u, bindings.inputSlotMask);
    EXPECT_EQ(0u, bindings.channelMask);
    EXPECT_EQ(-1, bindings.slotChannels[4]);
}
