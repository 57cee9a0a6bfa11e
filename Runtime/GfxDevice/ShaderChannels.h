#pragma once

// Shader channels, vertex channel layouts and the map from a program's vertex
// input slots to channels. Channels 0-7: position, normal, colour, texture
// coordinates 0-3, tangent; a channel mask has bit n set for channel n.

#include <cstdint>

enum ShaderChannel : int32_t
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

// The channel named in shader source ("VERTEX", "NORMAL", "COLOR", "TEXCOORD",
// "TEXCOORD1" to "TEXCOORD3", "TANGENT"), matched after upper-casing ASCII
// letters; -1 for any other name (so "TEXCOORD0" and "POSITION" give -1).
int ShaderChannelFromName(const char* name);

// Where one channel sits in the vertex streams. Dimension 0 = channel absent.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;

    bool IsValid() const { return dimension != 0; }
};
static_assert(sizeof(ChannelInfo) == 4, "channel records are 4 bytes");

// One ChannelInfo per channel, in channel order; the key of the vertex
// declaration cache, compared byte-wise.
struct VertexChannelLayout
{
    ChannelInfo channels[kShaderChannelCount];
};
static_assert(sizeof(VertexChannelLayout) == 32, "channel layouts are 32 bytes");

// A program's vertex-input map: which channel each of the 28 input slots
// reads (-1 = slot unused), the mask of used slots and the mask of read
// channels.
struct ShaderChannelBindings
{
    enum { kInputSlotCount = 28 };

    uint32_t inputSlotMask;
    uint32_t channelMask;
    int8_t slotChannels[kInputSlotCount];

    ShaderChannelBindings() { Clear(); }

    // Both masks 0, every slot -1.
    void Clear();
    // Slot -1 records only that the channel is read; otherwise the slot reads
    // the channel and its bit is set. A slot outside 0-27 is ignored.
    void Bind(int channel, int slot);
};
