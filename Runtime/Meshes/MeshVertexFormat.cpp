/*
 * Turns channel layouts into shared format objects and the device vertex declarations used to draw
 * them. A format cuts a request to the channels that can be served, builds a full channel table
 * and caches the declaration the device returns for it. AddDefaultStreams must append its buffers
 * in the order in which BuildChannelTable numbered them, which is why both take their channels
 * from DefaultStreamChannels. Static slots wait with a mask until ResolveStaticVertexFormats and
 * lose their format when the global manager is destroyed.
 */
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/VertexData.h"

namespace
{
MeshVertexFormatManager* s_Manager = nullptr;
// Borrowed pointers, so a registered slot has to outlive its place in the list. The list and its
// count need no dynamic initialisation, so static initialisers elsewhere can register in any
// order.
StaticVertexFormatSlot* s_Slots[StaticVertexFormatSlot::kMaxSlots];
int s_SlotCount = 0;

uint32_t PresentMask(const VertexChannelLayout& layout)
{
    uint32_t mask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (layout.channels[c].dimension != 0)
            mask |= 1u << c;
    }
    return mask;
}

// 1 + the highest stream a present channel uses; 0 when none is present.
int StreamCount(const VertexChannelLayout& layout)
{
    // Gaps count too: channels on streams 0 and 2 give 3, so streams numbered after them cannot
    // collide.
    int count = 0;
    for (const ChannelInfo& channel : layout.channels)
    {
        if (channel.dimension != 0)
            count = std::max(count, channel.stream + 1);
    }
    return count;
}

uint32_t DeviceSuppliedMask()
{
    return static_cast<uint32_t>(GetGraphicsCapabilities().vertexChannelMask);
}

// Normals and tangents read default group 1, every other channel group 0.
int DefaultGroupOf(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
}

int HighestBit(uint32_t mask)
{
    // Stays -1 for an empty mask, so loops up to the highest bit do not run.
    int highest = -1;
    for (int c = 0; c < 32; ++c)
    {
        if (mask & (1u << c))
            highest = c;
    }
    return highest;
}

bool IsUVChannel(int channel)
{
    return (kUVChannelMask & (1u << channel)) != 0;
}

// The channels of a request that read a default stream: in the cut set,
// absent from the layout and the extra layout, with no lower UV set to read
// instead, and supplied by the device.
uint32_t DefaultStreamChannels(uint32_t cut, uint32_t present, uint32_t extraPresent)
{
    uint32_t mask = 0;
    const uint32_t supplied = DeviceSuppliedMask();
    for (int c = 0; c <= HighestBit(cut); ++c)
    {
        const uint32_t bit = 1u << c;
        if ((cut & bit) == 0 || (present & bit) != 0 || (extraPresent & bit) != 0)
            continue;
        // The term bit - 1 selects the channels below this one. For channel 4 it is 15, and 15 &
        // 120 leaves 8, so a present channel 3 serves the request without a default stream.
        if (IsUVChannel(c) && (present & kUVChannelMask & (bit - 1)) != 0)
            continue;
        if ((supplied & bit) != 0)
            mask |= bit;
    }
    return mask;
}
}  // namespace

uint32_t CutRequestedChannels(uint32_t requestedChannels, uint32_t presentChannels)
{
    // UV channels stay even when absent because a lower UV set may stand in for them. Dropping
    // what cannot be served lets equivalent requests share one declaration: with 1 present and 134
    // supplied, 0xF01 is cut to 1.
    return requestedChannels & (presentChannels | DeviceSuppliedMask() | kUVChannelMask);
}

MeshVertexFormat::MeshVertexFormat(uint32_t number, const VertexChannelLayout& layout)
    : m_Number(number), m_ChannelMask(PresentMask(layout)), m_Layout(layout), m_Declarations(kMemGeometry)
{
}

VertexChannelLayout MeshVertexFormat::BuildChannelTable(uint32_t cut, const MeshVertexFormat* extra) const
{
    VertexChannelLayout table;
    std::memset(&table, 0, sizeof(table));
    int nextStream = std::max(1, StreamCount(m_Layout));
    uint32_t extraPresent = 0;
    if (extra != nullptr)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            ChannelInfo channel = extra->m_Layout.channels[c];
            if (channel.dimension == 0)
                continue;
            // The extra streams are renumbered to follow the mesh's: with one mesh stream, extra
            // streams 0 and 1 become 1 and 2, and the first default stream is 3.
            channel.stream = static_cast<uint8_t>(channel.stream + nextStream);
            table.channels[c] = channel;
            extraPresent |= 1u << c;
        }
        nextStream += StreamCount(extra->m_Layout);
    }

    const uint32_t defaults = DefaultStreamChannels(cut, m_ChannelMask, extraPresent);
    int groupStream[2] = {-1, -1};
    for (int c = 0; c <= HighestBit(cut); ++c)
    {
        const uint32_t bit = 1u << c;
        if ((extraPresent & bit) != 0)
            continue;
        if ((m_ChannelMask & bit) != 0)
        {
            table.channels[c] = m_Layout.channels[c];
            continue;
        }
        if ((cut & bit) == 0)
            continue;
        if (IsUVChannel(c))
        {
            bool found = false;
            // Searches downwards, so the nearest lower set is used: with channels 3 and 4 present,
            // channel 6 reads 4.
            for (int lower = c - 1; lower >= kShaderChannelTexCoord0 && !found; --lower)
            {
                if ((m_ChannelMask & (1u << lower)) != 0)
                {
                    table.channels[c] = m_Layout.channels[lower];
                    found = true;
                }
            }
            if (found)
                continue;
        }
        if ((defaults & bit) != 0)
        {
            const int group = DefaultGroupOf(c);
            if (groupStream[group] < 0)
                groupStream[group] = nextStream++;
            ChannelInfo& channel = table.channels[c];
            channel.stream = static_cast<uint8_t>(groupStream[group]);
            // Two 4-byte values share the 8 bytes of a default stream: normal or colour at 0, the
            // others at 4.
            channel.offset = c == kShaderChannelNormal || c == kShaderChannelColor ? 0 : 4;
            channel.format = static_cast<uint8_t>(VertexChannelFormat::Color);
            channel.dimension = 4;
        }
    }
    return table;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t requestedChannels, const MeshVertexFormat* extra)
{
    const uint32_t cut = CutRequestedChannels(requestedChannels, m_ChannelMask);
    // Format numbers start at 1, so 0 in the upper half means no extra layout. Cut set 5 with
    // extra format 2 gives 0x200000005.
    const uint64_t key = static_cast<uint64_t>(cut) | (static_cast<uint64_t>(extra != nullptr ? extra->m_Number : 0) << 32);
    CachedDeclaration* begin = m_Declarations.begin();
    CachedDeclaration* end = m_Declarations.end();
    CachedDeclaration* it =
        std::lower_bound(begin, end, key, [](const CachedDeclaration& entry, uint64_t k) { return entry.key < k; });
    if (it != end && it->key == key)
        return it->declaration;
    // Nothing is cached without a device, so a later call can still build the declaration.
    if (!HasGfxDevice())
        return nullptr;
    const VertexChannelLayout table = BuildChannelTable(cut, extra);
    VertexDeclaration* declaration = GetGfxDevice().LookupVertexLayout(table);
    // Kept as an index because push_back may move the array and invalidate the iterator. The
    // rotate then brings the new last entry to its sorted place: keys 2, 5, 9 and a new 4 become
    // 2, 4, 5, 9.
    const size_t position = static_cast<size_t>(it - begin);
    m_Declarations.push_back(CachedDeclaration{key, declaration});
    std::rotate(m_Declarations.begin() + position, m_Declarations.end() - 1, m_Declarations.end());
    return declaration;
}

void MeshVertexFormat::AddDefaultStreams(GfxVertexStream* streams, int& inOutStreamCount, int vertexCount,
                                         uint32_t requestedChannels, uint32_t availableChannels,
                                         const MeshVertexFormat* extra) const
{
    if (!HasGfxDevice())
        return;
    // The mask passed in has to match the one the declaration was built with, and the stream count
    // must already include the mesh's and the extra layout's streams, or the buffers land on other
    // numbers than the table names. Up to two entries are appended.
    const uint32_t cut = CutRequestedChannels(requestedChannels, availableChannels);
    const uint32_t defaults = DefaultStreamChannels(cut, availableChannels, extra != nullptr ? extra->m_ChannelMask : 0);
    bool added[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((defaults & (1u << c)) == 0)
            continue;
        const int group = DefaultGroupOf(c);
        if (added[group])
            continue;
        added[group] = true;
        GfxVertexStream& stream = streams[inOutStreamCount++];
        stream.buffer = GetGfxDevice().GetDefaultVertexStream(group, vertexCount);
        stream.stride = GfxDevice::kDefaultStreamStride;
        stream.padding = 0;
    }
}

bool MeshVertexFormatManager::LayoutLess::operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
{
    // The unused fields of absent channels take part as well, so layouts have to be zeroed before
    // they are filled.
    return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
}

MeshVertexFormatManager::MeshVertexFormatManager() : m_LastNumber(0) {}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
        QUARN_DELETE(entry.second, kMemGeometry);
}

MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelLayout& layout)
{
    auto it = m_Formats.find(layout);
    if (it != m_Formats.end())
        return it->second;
    MeshVertexFormat* format = QUARN_NEW(MeshVertexFormat, kMemGeometry)(++m_LastNumber, layout);
    m_Formats.emplace(layout, format);
    return format;
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    if (s_Manager == nullptr)
        s_Manager = QUARN_NEW(MeshVertexFormatManager, kMemDefault)();
    return *s_Manager;
}

void DestroyMeshVertexFormatManager()
{
    QUARN_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
    // The formats died with the manager, so the slots must not keep pointing at them. They can be
    // resolved again through a new manager, which numbers from 1.
    for (int i = 0; i < s_SlotCount; ++i)
        s_Slots[i]->format = nullptr;
}

bool StaticVertexFormatSlot::Register(StaticVertexFormatSlot& slot, uint32_t channelMask)
{
    slot.channelMask = channelMask;
    slot.format = nullptr;
    if (s_SlotCount >= kMaxSlots)
    {
        DebugLog("Too many static vertex format slots", 0, __FILE__, __LINE__, kLogModeAssert);
        return false;
    }
    s_Slots[s_SlotCount++] = &slot;
    return true;
}

void ResolveStaticVertexFormats()
{
    for (int i = 0; i < s_SlotCount; ++i)
    {
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        BuildChannelLayoutFromMask(s_Slots[i]->channelMask, DefaultVertexChannelFormats, layout.channels);
        s_Slots[i]->format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
}

int GetStaticVertexFormatSlotCount()
{
    return s_SlotCount;
}

void TruncateStaticVertexFormatSlots(int count)
{
    // The list can shrink here but not grow; a slot dropped from its end is no longer resolved or
    // reset.
    if (count >= 0 && count < s_SlotCount)
        s_SlotCount = count;
}
