/*
 * Turns the raw bytes of data blocks into typed pointers, after checking each block's type and its
 * exact length against the count stored in it. Two parsers do the shared work: one for a count
 * followed by fixed-size elements, one for weight lists. The views call them in an order where an
 * earlier block supplies the count a later one must match. Nothing is copied but the two small
 * info structs, so the pointers lead into the blocks and die with them. A view may be partly
 * filled when its parse returns false.
 */
#include "Kits/GI/EnlightenBlockViews.h"

#include <cstring>

namespace Enlighten
{
bool ParseCountedBlock(const DataBlock& block, BlockType type, u32 expected, size_t elementSize, u32& outCount,
                       const void*& outElements)
{
    // A block that was skipped at load or is empty has null data and fails here. The minimum
    // length also turns away negative lengths before the cast below.
    if (block.m_DataStart == nullptr || block.m_BlockType != type || block.m_Length < 4)
        return false;
    u32 count = 0;
    std::memcpy(&count, block.m_DataStart, 4);
    if (expected != UINT32_MAX && count != expected)
        return false;
    // The product is taken in 64 bits so that a huge count cannot wrap round to a matching length.
    // Three u32 elements need exactly 4 + 3 * 4 = 16 bytes; trailing bytes are refused too.
    if (4u + static_cast<u64>(count) * elementSize != static_cast<u64>(block.m_Length))
        return false;
    outCount = count;
    outElements = static_cast<const u8*>(block.m_DataStart) + 4;
    return true;
}

// The fields are set after the last check, so a failed parse leaves the view as it was. Two rows
// with three entries take 4 + 3 * 4 + 3 * 8 = 40 bytes.
bool WeightListView::Parse(const DataBlock& block, BlockType type, u32 expectedRows, u32 indexLimit)
{
    // Eight bytes is the smallest list: a row count of zero and its single offset.
    if (block.m_DataStart == nullptr || block.m_BlockType != type || block.m_Length < 8)
        return false;
    const u8* bytes = static_cast<const u8*>(block.m_DataStart);
    u32 count = 0;
    std::memcpy(&count, bytes, 4);
    if (count != expectedRows)
        return false;
    // Widened before the addition, since a count of UINT32_MAX plus one would be zero in 32 bits.
    const u64 offsetBytes = (static_cast<u64>(count) + 1) * 4;
    // The offset table must fit before it is read; the entry total is known only from its last
    // element.
    if (4 + offsetBytes > static_cast<u64>(block.m_Length))
        return false;
    // Blocks are 16-byte aligned and the offsets start at byte 4.
    const u32* rowOffsets = reinterpret_cast<const u32*>(bytes + 4);
    if (rowOffsets[0] != 0)
        return false;
    // Starting at zero, never decreasing and ending at the total together keep every row's range
    // inside the entries.
    for (u32 r = 0; r < count; ++r)
    {
        if (rowOffsets[r + 1] < rowOffsets[r])
            return false;
    }
    const u64 total = rowOffsets[count];
    if (4 + offsetBytes + total * sizeof(WeightEntry) != static_cast<u64>(block.m_Length))
        return false;
    const WeightEntry* list = reinterpret_cast<const WeightEntry*>(bytes + 4 + offsetBytes);
    for (u64 e = 0; e < total; ++e)
    {
        if (list[e].index >= indexLimit)
            return false;
    }
    rows = count;
    offsets = rowOffsets;
    entries = list;
    return true;
}

// The points block sets the count, and the sky transfer, system info and point texels must agree
// with it.
bool InputWorkspaceView::Parse(const InputWorkspace& workspace)
{
    u32 count = 0;
    const void* elements = nullptr;
    if (!ParseCountedBlock(workspace.m_Points, kBlockPoints, UINT32_MAX, sizeof(InputPoint), count, elements))
        return false;
    pointCount = count;
    points = static_cast<const InputPoint*>(elements);
    // One element is a point's nine floats, 36 bytes, so two points make a block of 4 + 72 = 76
    // bytes.
    if (!ParseCountedBlock(workspace.m_SkyTransfer, kBlockSkyTransfer, pointCount, sizeof(float) * kSHCoefficients,
                           count, elements))
        return false;
    skyTransfer = static_cast<const float*>(elements);
    const DataBlock& infoBlock = workspace.m_SystemInfo;
    // This block has no leading count; it is the bare struct, so its length must equal the
    // struct's size.
    if (infoBlock.m_DataStart == nullptr || infoBlock.m_BlockType != kBlockSystemInfo ||
        infoBlock.m_Length != static_cast<s32>(sizeof(SystemInfo)))
        return false;
    std::memcpy(&info, infoBlock.m_DataStart, sizeof(SystemInfo));
    // Output sides must be 1 to 4096, while albedo sides of zero pass here.
    if (info.pointCount != pointCount || info.outputWidth == 0 || info.outputHeight == 0 ||
        info.outputWidth > static_cast<u32>(kMaxOutputSide) || info.outputHeight > static_cast<u32>(kMaxOutputSide) ||
        info.albedoWidth > static_cast<u32>(kMaxOutputSide) || info.albedoHeight > static_cast<u32>(kMaxOutputSide))
        return false;
    if (!ParseCountedBlock(workspace.m_PointTexels, kBlockPointTexels, pointCount, sizeof(u32), count, elements))
        return false;
    pointTexels = static_cast<const u32*>(elements);
    // With both sides capped at 4096 the product is at most 16777216, which fits in 32 bits.
    const u32 texels = info.outputWidth * info.outputHeight;
    for (u32 p = 0; p < pointCount; ++p)
    {
        if (pointTexels[p] >= texels || points[p].quad == UINT32_MAX)
            return false;
    }
    return true;
}

// Form factors have a row per point and texel weights a row per output texel, but the entries of
// both index points.
bool RadSystemCoreView::Parse(const RadSystemCore& core, u32 pointCount)
{
    const RadSystemCoreHeader& header = core.m_Header;
    // The header's sides are signed, so zero and negative values must go before the casts below.
    if (header.m_OutputWidth <= 0 || header.m_OutputHeight <= 0 || header.m_OutputWidth > kMaxOutputSide ||
        header.m_OutputHeight > kMaxOutputSide || header.m_PointCount != pointCount)
        return false;
    const u32 texels = static_cast<u32>(header.m_OutputWidth) * static_cast<u32>(header.m_OutputHeight);
    if (header.m_TexelCount != texels)
        return false;
    if (!formFactors.Parse(core.m_FormFactors, kBlockFormFactors, pointCount, pointCount))
        return false;
    if (!texelWeights.Parse(core.m_TexelWeights, kBlockTexelWeights, texels, pointCount))
        return false;
    outputWidth = header.m_OutputWidth;
    outputHeight = header.m_OutputHeight;
    return true;
}

bool ClusterAlbedoView::Parse(const ClusterAlbedoWorkspaceMaterialData& data, u32 pointCount)
{
    const DataBlock& block = data.m_AlbedoLayout;
    if (block.m_DataStart == nullptr || block.m_BlockType != kBlockAlbedoLayout ||
        block.m_Length != static_cast<s32>(sizeof(AlbedoLayout)))
        return false;
    std::memcpy(&layout, block.m_DataStart, sizeof(AlbedoLayout));
    if (layout.pointCount != pointCount || layout.albedoWidth == 0 || layout.albedoHeight == 0 ||
        layout.albedoWidth > static_cast<u32>(kMaxOutputSide) || layout.albedoHeight > static_cast<u32>(kMaxOutputSide))
        return false;
    // Here the rows are points and the entries index albedo texels. The sides were bounded above,
    // so the product cannot overflow.
    return weights.Parse(data.m_AlbedoWeights, kBlockAlbedoWeights, pointCount, layout.albedoWidth * layout.albedoHeight);
}

// The last offset tells how many entries the next block must hold, so the offsets have to be
// checked first.
bool RadProbeSetCoreView::Parse(const RadProbeSetCore& core)
{
    const DataBlock& offsetBlock = core.m_EntryOffsets;
    if (offsetBlock.m_DataStart == nullptr || offsetBlock.m_BlockType != kBlockProbeEntryOffsets ||
        offsetBlock.m_Length < 8)
        return false;
    u32 probes = 0;
    std::memcpy(&probes, offsetBlock.m_DataStart, 4);
    if (probes != core.m_Header.m_ProbeCount ||
        4 + (static_cast<u64>(probes) + 1) * 4 != static_cast<u64>(offsetBlock.m_Length))
        return false;
    const u32* offsets = reinterpret_cast<const u32*>(static_cast<const u8*>(offsetBlock.m_DataStart) + 4);
    if (offsets[0] != 0)
        return false;
    for (u32 p = 0; p < probes; ++p)
    {
        if (offsets[p + 1] < offsets[p])
            return false;
    }
    u32 count = 0;
    const void* elements = nullptr;
    if (!ParseCountedBlock(core.m_Entries, kBlockProbeEntries, offsets[probes], sizeof(ProbeEntry), count, elements))
        return false;
    entries = static_cast<const ProbeEntry*>(elements);
    entryCount = count;
    // Each probe has a 9 x 9 matrix, 81 floats or 324 bytes.
    if (!ParseCountedBlock(core.m_SkyTransfer, kBlockProbeSkyTransfer, probes, sizeof(float) * 81, count, elements))
        return false;
    skyTransfer = static_cast<const float*>(elements);
    probeCount = probes;
    entryOffsets = offsets;
    return true;
}
}  // namespace Enlighten
