#pragma once

// What this kit keeps inside the data blocks of its containers. Every block
// is little-endian, unpadded, and starts with its own element count, so a
// block can be checked against its length before anything reads it.
//
// Sparse tables ("weight lists") share one layout:
//   u32 rows; u32 offsets[rows + 1]; WeightEntry entries[offsets[rows]]
// where row r's entries are entries[offsets[r] .. offsets[r + 1]) and the
// offsets never decrease.
//
// Input workspace (iws), one system's points:
//   points        u32 count; InputPoint[count]
//   sky transfer  u32 count; float[count][9]: the irradiance a point gets
//                 from an environment given as 9 SH coefficients per channel
//                 is sum_k e_k * t_k (the cosine lobe already folded in, the
//                 part the room hides taken out)
//   system info   SystemInfo
//   point texels  u32 count; u32[count]: the output texel each point lies in
// Radiosity core (rsc):
//   form factors  weight list, a row per point: the share of the point's
//                 gathered light that comes from each other point
//   texel weights weight list, a row per output texel: the points it blends
//   bake stats    u32 count; BakeStatistic[count] (skipped at load)
// Cluster albedo material data (caw):
//   albedo layout AlbedoLayout
//   albedo weights weight list, a row per point: the albedo (and emission)
//                 texels it averages
// Probe-set core (rpc):
//   entry offsets u32 probes; u32 offsets[probes + 1]
//   entries       u32 count; ProbeEntry[count]: a point seen by the probe
//                 with the SH9 weights of its radiance
//   sky transfer  u32 probes; float[probes][81]: row-major 9 x 9 matrices,
//                 probe SH = M * environment SH (identity under open sky)
//   probe info    u32 probes; float[probes][4]: probe positions
//   bake stats    u32 count; BakeStatistic[count]

#include "Kits/GI/GeoCore.h"

namespace Enlighten
{
enum BlockType : Geo::u16
{
    kBlockPoints = 0x4701,
    kBlockSkyTransfer = 0x4702,
    kBlockSystemInfo = 0x4703,
    kBlockPointTexels = 0x4704,
    kBlockFormFactors = 0x4711,
    kBlockTexelWeights = 0x4712,
    kBlockBakeStatistics = 0x4713,
    kBlockAlbedoLayout = 0x4721,
    kBlockAlbedoWeights = 0x4722,
    kBlockProbeEntryOffsets = 0x4731,
    kBlockProbeEntries = 0x4732,
    kBlockProbeSkyTransfer = 0x4733,
    kBlockProbeInfo = 0x4734,
    kBlockProbeBakeStatistics = 0x4735,
};

struct InputPoint
{
    float position[3];
    float normal[3];
    float area;
    Geo::u32 quad;  // the baked quad the point came from
};
static_assert(sizeof(InputPoint) == 32, "points are 32 bytes");

struct SystemInfo
{
    Geo::u32 pointCount;
    Geo::u32 outputWidth;
    Geo::u32 outputHeight;
    Geo::u32 albedoWidth;
    Geo::u32 albedoHeight;
    Geo::u32 raysPerPoint;
    float boundsMin[3];
    float boundsMax[3];
};
static_assert(sizeof(SystemInfo) == 48, "system info is 48 bytes");

struct WeightEntry
{
    Geo::u32 index;
    float weight;
};

struct AlbedoLayout
{
    Geo::u32 pointCount;
    Geo::u32 albedoWidth;
    Geo::u32 albedoHeight;
    Geo::u32 reserved;
};

struct ProbeEntry
{
    Geo::u32 point;
    float sh[9];
};
static_assert(sizeof(ProbeEntry) == 40, "probe entries are 40 bytes");

struct BakeStatistic
{
    Geo::u32 rays;
    Geo::u32 skyRays;
};

const int kSHCoefficients = 9;
}  // namespace Enlighten
