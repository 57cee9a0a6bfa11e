/*
 * Shader channel names are matched to indices without regard to ASCII case, and the bindings keep
 * one bit mask for slots and one for channels beside a slot-to-channel table.
 */
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <cstring>

namespace
{
const char* const kShaderChannelNames[kShaderChannelCount] = {
    "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT",
};

// Longest channel name plus its terminator.
enum { kLongestChannelName = 10 };
}  // namespace

int ShaderChannelFromName(const char* name)
{
    if (name == nullptr)
        return -1;
    // A name longer than every channel name matches none; the upper-cased
    // copy only ever needs to hold a candidate.
    char upper[kLongestChannelName];
    size_t length = 0;
    for (; name[length] != '\0'; ++length)
    {
        if (length + 1 >= sizeof(upper))
            return -1;
        char c = name[length];
        upper[length] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    upper[length] = '\0';
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (std::strcmp(upper, kShaderChannelNames[channel]) == 0)
            return channel;
    }
    return -1;
}

void ShaderChannelBindings::Clear()
{
    inputSlotMask = 0;
    channelMask = 0;
    // Filling with -1 sets every byte, so each int8_t slot entry reads -1, meaning no channel.
    std::memset(slotChannels, -1, sizeof(slotChannels));
}

// A slot of -1 marks the channel as used without a slot. Any other slot out of range returns
// before either mask changes.
void ShaderChannelBindings::Bind(int channel, int slot)
{
    if (slot != -1)
    {
        if (slot < 0 || slot >= kInputSlotCount)
            return;
        slotChannels[slot] = (int8_t)channel;
        inputSlotMask |= 1u << slot;
    }
    if (channel >= 0 && channel < 32)
        channelMask |= 1u << channel;
}
