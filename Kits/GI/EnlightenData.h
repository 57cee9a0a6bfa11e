#pragma once

// The kit's precomputed objects and their block containers: the input
// workspace (points of a system), the radiosity core (its form factors and
// output-texel weights), the probe-set core (probe weights) and the cluster
// albedo material data (albedo weights), plus the visibility data. Each lives
// in a file as
//   magic u32 0xAD105174, version u32, a fixed header, then its data blocks
//   {block type u16, solver type u16, length s32, length bytes}
// little-endian and unpadded. What the blocks hold is this kit's own (see
// EnlightenBlocks.h); the containers take them as they stand.
//
// Readers return null for a bad magic (with the kit's "invalid data format"
// message of the kind), for another version (silently) and for truncated or
// unreadable data (the "corrupt data" message; the cluster albedo reader has
// none and accepts a file that ends early). Every length from a file is
// checked against the bytes the stream has left before anything is
// allocated, so a length that cannot be there fails its reader.
//
// Objects come from the allocation hook (16-byte aligned for probe-set
// cores, 8 for the others; block data 16) and go back with their Release
// function, which takes the blocks first.

#include "Kits/GI/GeoCore.h"

namespace Geo
{
// A 128-bit identifier, two 64-bit words as they lie in the file.
struct GeoGuid
{
    u64 A;
    u64 B;
};
}  // namespace Geo

namespace Enlighten
{
using Geo::s32;
using Geo::s64;
using Geo::u16;
using Geo::u32;
using Geo::u64;
using Geo::u8;

const u32 kContainerMagic = 0xAD105174u;
const u32 kInputWorkspaceVersion = 16;
const u32 kRadSystemCoreVersion = 37;
const u32 kRadProbeSetCoreVersion = 30;
const u32 kClusterAlbedoVersion = 12;

// The solver a block was built for. The files of this engine carry
// kSolverPlatform; the others name the kit's other solvers.
enum SolverType
{
    kSolverPlatform = -1,
    kSolverReference = 0,
    kSolverSse = 1,
    kSolverNeo = 5,
};

// One data block in memory: null data when the length is below 1.
struct DataBlock
{
    void* m_DataStart;
    s32 m_Length;
    u16 m_BlockType;
    u16 m_SolverType;
};

// Selection masks: a bit per block, as the tables in the readers give.
const u32 kAllBlocks = 0xFFFFFFFFu;

struct InputWorkspace
{
    Geo::GeoGuid m_SystemId;     // header: 16 bytes
    DataBlock m_Points;          // always
    DataBlock m_SkyTransfer;     // mask bit 1
    DataBlock m_SystemInfo;      // mask bit 3
    DataBlock m_PointTexels;     // mask bit 4
};

struct RadSystemCoreHeader
{
    Geo::GeoGuid m_SystemId;
    s32 m_OutputWidth;   // byte 16
    s32 m_OutputHeight;  // byte 20
    u32 m_PointCount;
    u32 m_TexelCount;
    u32 m_Reserved[4];
};
static_assert(sizeof(RadSystemCoreHeader) == 48, "the radiosity core header is 48 bytes");

struct RadSystemCore
{
    RadSystemCoreHeader m_Header;
    DataBlock m_FormFactors;    // always
    DataBlock m_TexelWeights;   // mask bit 2
    DataBlock m_BakeStatistics; // mask bit 0 (the engine loads without it)
};

struct RadProbeSetCoreHeader
{
    Geo::GeoGuid m_ProbeSetId;
    Geo::GeoGuid m_SystemId;  // the GUID of the system whose points the entries name
    u32 m_ProbeCount;
    u32 m_EntryCount;
    u32 m_Reserved[22];
};
static_assert(sizeof(RadProbeSetCoreHeader) == 128, "the probe-set core header is 128 bytes");

struct alignas(16) RadProbeSetCore
{
    RadProbeSetCoreHeader m_Header;
    DataBlock m_EntryOffsets;   // mask bit 0
    DataBlock m_Entries;        // mask bit 3
    DataBlock m_SkyTransfer;    // mask bit 1
    DataBlock m_ProbeInfo;      // mask bit 2
    DataBlock m_BakeStatistics; // mask bit 4
};

struct ClusterAlbedoWorkspaceMaterialData
{
    Geo::GeoGuid m_SystemId;   // header: 16 bytes
    DataBlock m_AlbedoLayout;  // always
    DataBlock m_AlbedoWeights; // always
};

// The visibility data of a system: one allocation of m_Length bytes after the
// length itself.
struct VisibilityData
{
    s32 m_Length;
    s32 m_Reserved[3];
    u8* GetData() { return reinterpret_cast<u8*>(this + 1); }
    const u8* GetData() const { return reinterpret_cast<const u8*>(this + 1); }
};

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, u32 mask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, u32 mask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, u32 mask);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
VisibilityData* ReadVisibilityData(Geo::IGeoStream& stream);

// Writers (the bake tool's): every block of the object, in file order; true
// when the stream took all of it.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& object);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& object);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& object);
bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& object);
bool WriteVisibilityData(Geo::IGeoStream& stream, const void* data, s32 length);

// Objects made in memory (all identifiers all ones, blocks empty).
InputWorkspace* CreateInputWorkspace();
RadSystemCore* CreateRadSystemCore();
RadProbeSetCore* CreateRadProbeSetCore();
ClusterAlbedoWorkspaceMaterialData* CreateClusterAlbedoWorkspaceMaterialData();
VisibilityData* CreateVisibilityData(const void* data, s32 length);
// Copies length bytes into a fresh block; false when it cannot be allocated.
bool SetBlockData(DataBlock& block, u16 blockType, u16 solverType, const void* data, s32 length);
void FreeBlock(DataBlock& block);

// Each frees the object's blocks, then the object; null is ignored.
void ReleaseInputWorkspace(InputWorkspace* object);
void ReleaseRadSystemCore(RadSystemCore* object);
void ReleaseRadProbeSetCore(RadProbeSetCore* object);
void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* object);
void ReleaseVisibilityData(VisibilityData* data);

// The solver field of an object's first block (kSolverReference for none).
s32 GetSolverType(const InputWorkspace* object);
s32 GetSolverType(const RadSystemCore* object);
s32 GetSolverType(const RadProbeSetCore* object);
}  // namespace Enlighten
