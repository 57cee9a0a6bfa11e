// EnlightenSceneMapping: the real-time GI scene mapping of the lightmap
// settings: which renderer belongs to which GI system, how systems are packed
// into atlases, the probe sets and terrain chunks, plus (not stored) the
// scene ranges over the systems and the renderer index (renderer instance ID
// to record, sorted, duplicates removed with the lowest index kept).
//
// Its cross indices come from files: Validate checks them after a read.
// Main thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"

// Which slice of an array one loaded scene contributed (not stored).
struct SceneIndexRange
{
    SceneHandle scene = 0;
    int32_t first = 0;
    int32_t count = 0;
};

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem;
    int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class EnlightenSceneMapping
{
public:
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The system range of a scene (linear search); -1 when none.
    int32_t FindSceneRange(SceneHandle scene) const;
    // The range list becomes (scene, 0, system count) when there are
    // systems, and empty otherwise.
    void ResetSceneRanges(SceneHandle scene);
    void AddSceneRange(SceneHandle scene, int32_t first, int32_t count);
    // Appends another mapping as the systems of `scene`: a new range at the
    // current system count; its renderers, systems, atlases and terrain
    // chunks with their cross indices raised by the old counts (its probe
    // sets are not appended); the renderer index rebuilt.
    void AppendScene(SceneHandle scene, const EnlightenSceneMapping& other);
    // Removes the systems of a scene with their renderers, atlases and
    // terrain chunks, lowering later ranges and indices. Returns false when
    // the scene has no range. `shifts` is false when the removed range was
    // the last one; otherwise later atlases moved down by -atlasShift from
    // removedAtlasEnd on.
    bool RemoveSceneSystems(SceneHandle scene, bool& shifts, int32_t& removedAtlasEnd, int32_t& atlasShift);
    // Sorted by renderer instance ID, duplicates removed (lowest index kept).
    void RebuildRendererIndex();
    // The record of a renderer; null when absent.
    const EnlightenRendererInformation* FindRendererInformation(InstanceID renderer) const;

    // Lookups. Indices come from files: every one is checked, and a record
    // that points outside its array is treated as absent.
    // The first renderer of a system; null outside the systems.
    const EnlightenRendererInformation* GetSystemFirstRenderer(int32_t systemIndex) const;
    // The system's renderer count; 0 outside the systems.
    uint32_t GetSystemRendererCount(int32_t systemIndex) const;
    // The input hash of the renderer's system; zero when unknown.
    Hash128 GetRendererInputSystemHash(InstanceID renderer) const;
    // The array becomes the systems' radiosity hashes.
    void CollectRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    // Appends the probe-set hashes.
    void CollectProbeSetHashes(dynamic_array<Hash128>& hashes) const;
    static int32_t FindSceneRange(const dynamic_array<SceneIndexRange>& ranges, SceneHandle scene);
    // The terrain record whose first system's first renderer is `renderer`
    // (records with chunk counts <= 0 are skipped).
    bool FindTerrainChunkByRenderer(InstanceID renderer, int32_t& firstSystem, int32_t& chunksX,
                                    int32_t& chunksY) const;
    // For the terrain of the renderer: of its systems, the j-th one with the
    // input hash gives (1 / x, 1 / y, (j mod x) / x, (j div x) / y).
    bool GetTerrainChunkScaleOffset(Vector4f& scaleOffset, InstanceID renderer, const Hash128& systemHash) const;
    // The terrain record whose first system has the input hash.
    bool FindTerrainChunkBySystemHash(int32_t& chunksX, int32_t& chunksY, const Hash128& systemHash) const;
    // Linear search on the input hashes; -1 or null when absent.
    int32_t FindSystemIndexByHash(const Hash128& systemHash) const;
    const EnlightenSystemInformation* FindSystemByHash(const Hash128& systemHash) const;
    // The atlas of a system (null for a null system or a bad index).
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindAtlasBySystemHash(const Hash128& systemHash) const;
    // Removes the range at `position` with its systems, their renderers and
    // atlases (the span from the smallest to the largest atlas index) and
    // the terrain chunks starting in it, shifting later records. Returns
    // (-1, 0) when the range was the last of the list (or the position is
    // not a range), else (the first atlas index after the erased ones, the
    // negated erased atlas count) for renumbering atlas-indexed data.
    std::pair<int32_t, int32_t> RemoveSceneRange(int32_t position);

    // Whether every cross index is in range; on failure `reason` says why.
    bool Validate(const char*& reason) const;
    // Empties every array (the ranges and the renderer index too).
    void Clear();
    // Copies every array, the ranges and the renderer index included.
    void CopyFrom(const EnlightenSceneMapping& other);

    dynamic_array<EnlightenRendererInformation> m_Renderers{kMemRenderer};
    dynamic_array<EnlightenSystemInformation> m_Systems{kMemRenderer};
    dynamic_array<Hash128> m_Probesets{kMemRenderer};
    dynamic_array<SceneIndexRange> m_SystemSceneRanges{kMemRenderer};
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases{kMemRenderer};
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks{kMemRenderer};
    dynamic_array<std::pair<InstanceID, int32_t>> m_RendererIndex{kMemRenderer};
};

// The lightmap scale-offset owner of ComputeRendererLightmapST (the real-time
// GI runtime's object): its scale and offset (sx, sy, ox, oy) and whether it
// applies to a renderer record.
class EnlightenLightmapSTOwner
{
public:
    virtual ~EnlightenLightmapSTOwner() {}
    virtual bool AppliesTo(const EnlightenRendererInformation& renderer) const = 0;
    Vector4f scaleOffset;
};

// The renderer's ST in its system, unchanged without an owner or when the
// owner does not apply; otherwise (a / sx, b / sy, c - a * ox / sx,
// d - b * oy / sy).
Vector4f ComputeRendererLightmapST(const EnlightenLightmapSTOwner* owner, const EnlightenRendererInformation& renderer);

// Every live renderer (class Renderer and derived) that is not persistent.
void CollectGIRenderers(dynamic_array<Object*>& renderers);
