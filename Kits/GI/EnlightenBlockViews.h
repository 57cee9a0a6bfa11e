#pragma once

// Checked views over the kit's blocks (EnlightenBlocks.h). A view parses a
// block once: its type, its element counts against its length, and every
// index it holds against the count it names, so the solve can trust it.

#include "Kits/GI/EnlightenBlocks.h"
#include "Kits/GI/EnlightenData.h"

namespace Enlighten
{
// u32 count, then count elements of elementSize bytes; the count must be
// `expected` unless that is UINT32_MAX.
bool ParseCountedBlock(const DataBlock& block, BlockType type, u32 expected, size_t elementSize, u32& outCount,
                       const void*& outElements);

struct WeightListView
{
    u32 rows = 0;
    const u32* offsets = nullptr;
    const WeightEntry* entries = nullptr;

    // Rows must be `expectedRows`, offsets start at 0 and never decrease,
    // and every entry's index lies below indexLimit.
    bool Parse(const DataBlock& block, BlockType type, u32 expectedRows, u32 indexLimit);
    u32 RowBegin(u32 row) const { return offsets[row]; }
    u32 RowEnd(u32 row) const { return offsets[row + 1]; }
};

// The input workspace's points, sky transfer, information and point texels,
// checked together.
struct InputWorkspaceView
{
    u32 pointCount = 0;
    const InputPoint* points = nullptr;
    const float* skyTransfer = nullptr;  // pointCount x 9
    SystemInfo info = {};
    const u32* pointTexels = nullptr;

    bool Parse(const InputWorkspace& workspace);
};

// The radiosity core's form factors and texel weights for a system of
// pointCount points.
struct RadSystemCoreView
{
    s32 outputWidth = 0;
    s32 outputHeight = 0;
    WeightListView formFactors;
    WeightListView texelWeights;

    bool Parse(const RadSystemCore& core, u32 pointCount);
};

struct ClusterAlbedoView
{
    AlbedoLayout layout = {};
    WeightListView weights;

    bool Parse(const ClusterAlbedoWorkspaceMaterialData& data, u32 pointCount);
};

struct RadProbeSetCoreView
{
    u32 probeCount = 0;
    const u32* entryOffsets = nullptr;  // probeCount + 1
    const ProbeEntry* entries = nullptr;
    u32 entryCount = 0;
    const float* skyTransfer = nullptr;  // probeCount x 81

    bool Parse(const RadProbeSetCore& core);
};

const s32 kMaxOutputSide = 4096;
}  // namespace Enlighten
