/*
 * Keeps the flat arrays that tie renderers, GI systems, atlases and terrain chunks together, where
 * records refer to each other by array position and not by pointer. Adding or removing a scene
 * therefore has to renumber the cross indices of whatever stays. The scene ranges say which run of
 * systems came from which scene, and a sorted side index turns a renderer's instance ID into its
 * record. Neither is transferred, so after a read they have to be set up with ResetSceneRanges and
 * RebuildRendererIndex before scene or renderer lookups. Lookups by hash or terrain walk the
 * arrays directly.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <algorithm>
#include <climits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"

using LightingTransfer::TransferArray;

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    // A position in m_Systems, so AppendScene raises it and both removal methods lower it when
    // systems before it go away.
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    // Together with rendererSize this names a run in m_Renderers: index 5 with size 3 means
    // records 5, 6 and 7.
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    // A position in m_SystemAtlases, renumbered whenever atlases before it are removed.
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    // Besides pointing back into m_Systems, this decides ownership: RemoveSceneSystems drops an
    // atlas when its first system lies in the scene's range.
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    // The record covers numChunksInX * numChunksInY consecutive systems from this one on, row by
    // row along X, which is how GetTerrainChunkScaleOffset reads them.
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

// Only the five stored arrays pass through here. m_SystemSceneRanges and m_RendererIndex are
// derived data and keep their old contents during a read, so they must be rebuilt afterwards.
template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    TransferArray(transfer, m_Renderers, "m_Renderers", 48);
    TransferArray(transfer, m_Systems, "m_Systems", 52);
    TransferArray(transfer, m_Probesets, "m_Probesets", 16);
    TransferArray(transfer, m_SystemAtlases, "m_SystemAtlases", 24);
    TransferArray(transfer, m_TerrainChunks, "m_TerrainChunks", 12);
}

// The template bodies are in this source file and not in the header, so the instantiations needed
// elsewhere have to be made here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(EnlightenSceneMapping)

int32_t EnlightenSceneMapping::FindSceneRange(SceneHandle scene) const
{
    // The first match wins, so if a scene was added twice only its earlier range is found.
    for (size_t i = 0; i < m_SystemSceneRanges.size(); ++i)
    {
        if (m_SystemSceneRanges[i].scene == scene)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void EnlightenSceneMapping::ResetSceneRanges(SceneHandle scene)
{
    // Earlier ranges are dropped first, because the new one claims all systems for a single scene.
    m_SystemSceneRanges.clear();
    if (!m_Systems.empty())
        AddSceneRange(scene, 0, static_cast<int32_t>(m_Systems.size()));
}

// Takes the slice as given, with no check against m_Systems. RemoveSceneRange expects the list to
// be in system order, so ranges should be added in that order.
void EnlightenSceneMapping::AddSceneRange(SceneHandle scene, int32_t first, int32_t count)
{
    SceneIndexRange range;
    range.scene = scene;
    range.first = first;
    range.count = count;
    m_SystemSceneRanges.push_back(range);
}

// Copies each record, shifts its cross indices by the old array sizes and appends it. With 10
// systems, 30 renderers and 4 atlases present, an appended system with rendererIndex 5 and
// atlasIndex 1 is stored with 35 and 5, and a renderer of system 2 now names system 12. The other
// mapping is not changed, and it must not be this same object, since the loops would then walk
// arrays that they are growing.
void EnlightenSceneMapping::AppendScene(SceneHandle scene, const EnlightenSceneMapping& other)
{
    // All three bases are taken before the first push_back; read later, they would already count
    // appended records.
    const int32_t systemBase = static_cast<int32_t>(m_Systems.size());
    const uint32_t rendererBase = static_cast<uint32_t>(m_Renderers.size());
    const int32_t atlasBase = static_cast<int32_t>(m_SystemAtlases.size());
    // The range is added even when the other mapping has no systems, so the scene can still be
    // found and removed later.
    AddSceneRange(scene, systemBase, static_cast<int32_t>(other.m_Systems.size()));
    for (EnlightenRendererInformation renderer : other.m_Renderers)
    {
        renderer.systemId += systemBase;
        m_Renderers.push_back(renderer);
    }
    for (EnlightenSystemInformation system : other.m_Systems)
    {
        // Only positions in shared arrays move. The renderer count, atlas offsets and hashes do
        // not depend on where the system is stored.
        system.rendererIndex += rendererBase;
        system.atlasIndex += atlasBase;
        m_Systems.push_back(system);
    }
    for (EnlightenSystemAtlasInformation atlas : other.m_SystemAtlases)
    {
        atlas.firstSystemId += systemBase;
        m_SystemAtlases.push_back(atlas);
    }
    for (EnlightenTerrainChunksInformation chunks : other.m_TerrainChunks)
    {
        chunks.firstSystemId += systemBase;
        m_TerrainChunks.push_back(chunks);
    }
    // Has to come after the renderers are appended, as the index holds their final positions.
    RebuildRendererIndex();
}

namespace
{
// Removes the elements for which `removed` holds, keeping the order.
template<class T, class Predicate, class Adjust>
int32_t RemoveAndAdjust(dynamic_array<T>& data, Predicate removed, Adjust adjust)
{
    size_t kept = 0;
    for (size_t i = 0; i < data.size(); ++i)
    {
        if (removed(data[i]))
            continue;
        T element = data[i];
        adjust(element);
        data[kept++] = element;
    }
    const int32_t removedCount = static_cast<int32_t>(data.size() - kept);
    data.erase(data.begin() + kept, data.end());
    return removedCount;
}
}  // namespace

// Selects what to remove by system ID, so renderers, atlases and terrain chunks are matched one by
// one against the scene's half-open range [first, end). Example: with ranges (0, 2), (2, 3) and
// (5, 1), removing the middle one gives first 2 and end 5, so system 5 becomes 2 and the last
// range starts at 2. If atlases 1 and 2 went with it, removedAtlasEnd is 3 and atlasShift is -2.
// The probe sets are left alone.
bool EnlightenSceneMapping::RemoveSceneSystems(SceneHandle scene, bool& shifts, int32_t& removedAtlasEnd,
                                               int32_t& atlasShift)
{
    shifts = false;
    removedAtlasEnd = 0;
    atlasShift = 0;
    const int32_t rangeIndex = FindSceneRange(scene);
    if (rangeIndex < 0)
        return false;
    // A copy, because the entry is erased below while its count is still needed to lower the later
    // ranges.
    const SceneIndexRange range = m_SystemSceneRanges[static_cast<size_t>(rangeIndex)];
    const int32_t first = range.first;
    const int32_t end = range.first + range.count;
    auto inScene = [first, end](int32_t systemId) { return systemId >= first && systemId < end; };

    // The first removed renderer and atlas: everything before stays put.
    int32_t firstAtlas = static_cast<int32_t>(m_SystemAtlases.size());
    // Both first positions must be found before anything is removed, since compaction moves the
    // records. When nothing matches they stay at the array size and the removed count is 0, so no
    // index changes.
    for (size_t i = 0; i < m_SystemAtlases.size(); ++i)
    {
        if (inScene(m_SystemAtlases[i].firstSystemId))
        {
            firstAtlas = static_cast<int32_t>(i);
            break;
        }
    }
    uint32_t firstRenderer = static_cast<uint32_t>(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        if (inScene(m_Renderers[i].systemId))
        {
            firstRenderer = static_cast<uint32_t>(i);
            break;
        }
    }

    // Kept renderers before the range keep their system ID; those at or past its end drop by the
    // number of removed systems.
    const int32_t removedRenderers = RemoveAndAdjust(
        m_Renderers, [&](const EnlightenRendererInformation& r) { return inScene(r.systemId); },
        [&](EnlightenRendererInformation& r) {
            if (r.systemId >= end)
                r.systemId -= range.count;
        });
    const int32_t removedAtlases = RemoveAndAdjust(
        m_SystemAtlases, [&](const EnlightenSystemAtlasInformation& a) { return inScene(a.firstSystemId); },
        [&](EnlightenSystemAtlasInformation& a) {
            if (a.firstSystemId >= end)
                a.firstSystemId -= range.count;
        });
    RemoveAndAdjust(
        m_TerrainChunks, [&](const EnlightenTerrainChunksInformation& c) { return inScene(c.firstSystemId); },
        [&](EnlightenTerrainChunksInformation& c) {
            if (c.firstSystemId >= end)
                c.firstSystemId -= range.count;
        });
    // Systems carry no ID of their own, so the predicate counts positions instead. This pass comes
    // last because its adjustment needs the removed renderer and atlas counts.
    int32_t index = 0;
    RemoveAndAdjust(
        m_Systems, [&](const EnlightenSystemInformation&) { return inScene(index++); },
        [&](EnlightenSystemInformation& s) {
            // A single subtraction is enough only because a scene's renderers form one unbroken
            // run, as AppendScene lays them out. The same holds for the atlases below.
            if (s.rendererIndex >= firstRenderer)
                s.rendererIndex -= static_cast<uint32_t>(removedRenderers);
            if (s.atlasIndex >= firstAtlas)
                s.atlasIndex -= removedAtlases;
        });

    m_SystemSceneRanges.erase(m_SystemSceneRanges.begin() + rangeIndex, m_SystemSceneRanges.begin() + rangeIndex + 1);
    // Becomes true when some remaining range started at or after the removed end; only then does
    // the caller get an atlas shift to apply.
    bool later = false;
    for (SceneIndexRange& other : m_SystemSceneRanges)
    {
        if (other.first >= end)
        {
            other.first -= range.count;
            later = true;
        }
    }
    RebuildRendererIndex();
    if (later)
    {
        shifts = true;
        removedAtlasEnd = firstAtlas + removedAtlases;
        atlasShift = -removedAtlases;
    }
    return true;
}

// Must run after every change to the order or number of m_Renderers, because the index stores
// positions. Renderers with IDs 7, 3, 7 sort to (3, 1), (7, 0), (7, 2) and end as (3, 1), (7, 0).
void EnlightenSceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.clear();
    m_RendererIndex.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex.push_back(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i)));
    // The stable sort leaves equal IDs in ascending position, and unique keeps the first of each
    // group; that is what makes the lowest position win.
    std::stable_sort(m_RendererIndex.begin(), m_RendererIndex.end(),
                     [](const std::pair<InstanceID, int32_t>& a, const std::pair<InstanceID, int32_t>& b) {
                         return a.first < b.first;
                     });
    auto last = std::unique(m_RendererIndex.begin(), m_RendererIndex.end(),
                            [](const std::pair<InstanceID, int32_t>& a, const std::pair<InstanceID, int32_t>& b) {
                                return a.first == b.first;
                            });
    m_RendererIndex.erase(last, m_RendererIndex.end());
}

// Binary search over the sorted index, so it sees the renderers as they were at the last rebuild.
// The returned pointer goes into m_Renderers and holds only until that array changes.
const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(InstanceID renderer) const
{
    auto found = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), renderer,
                                  [](const std::pair<InstanceID, int32_t>& entry, InstanceID id) {
                                      return entry.first < id;
                                  });
    // lower_bound gives the first entry not below the ID, which may belong to a different, larger
    // one.
    if (found == m_RendererIndex.end() || found->first != renderer)
        return nullptr;
    return &m_Renderers[static_cast<size_t>(found->second)];
}

// Stops at the first bad index. On success reason is left untouched, so read it only after false;
// it points to a string literal and needs no freeing.
bool EnlightenSceneMapping::Validate(const char*& reason) const
{
    const int64_t systemCount = static_cast<int64_t>(m_Systems.size());
    const int64_t rendererCount = static_cast<int64_t>(m_Renderers.size());
    const int64_t atlasCount = static_cast<int64_t>(m_SystemAtlases.size());
    for (const EnlightenRendererInformation& renderer : m_Renderers)
    {
        if (renderer.systemId < 0 || renderer.systemId >= systemCount)
        {
            reason = "a renderer names a system that does not exist";
            return false;
        }
    }
    for (const EnlightenSystemInformation& system : m_Systems)
    {
        // Summed in 64 bits, as 4294967295 + 2 would wrap to 1 in 32 bits and pass. An empty run
        // that starts exactly at the renderer count is accepted.
        if (static_cast<int64_t>(system.rendererIndex) + static_cast<int64_t>(system.rendererSize) > rendererCount)
        {
            reason = "a system's renderers lie outside the renderer list";
            return false;
        }
        // A system always needs a real atlas: with no atlases even the default index 0 fails.
        if (system.atlasIndex < 0 || system.atlasIndex >= atlasCount)
        {
            reason = "a system names an atlas that does not exist";
            return false;
        }
    }
    for (const EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (atlas.firstSystemId < 0 || atlas.firstSystemId >= systemCount)
        {
            reason = "an atlas names a system that does not exist";
            return false;
        }
    }
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId < 0 || chunks.firstSystemId >= systemCount)
        {
            reason = "terrain chunks name a system that does not exist";
            return false;
        }
    }
    return true;
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SystemSceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererIndex.clear();
}

// The renderer index can be copied as it is, because it holds positions, which are equally right
// for the copied renderers.
void EnlightenSceneMapping::CopyFrom(const EnlightenSceneMapping& other)
{
    m_Renderers = other.m_Renderers;
    m_Systems = other.m_Systems;
    m_Probesets = other.m_Probesets;
    m_SystemSceneRanges = other.m_SystemSceneRanges;
    m_SystemAtlases = other.m_SystemAtlases;
    m_TerrainChunks = other.m_TerrainChunks;
    m_RendererIndex = other.m_RendererIndex;
}

// ---------------------------------------------------------------------------
// Lookups

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemFirstRenderer(int32_t systemIndex) const
{
    if (systemIndex < 0 || (size_t)systemIndex >= m_Systems.size())
        return nullptr;
    const uint32_t first = m_Systems[(size_t)systemIndex].rendererIndex;
    if (first >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[first];
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    if (systemIndex < 0 || (size_t)systemIndex >= m_Systems.size())
        return 0;
    return m_Systems[(size_t)systemIndex].rendererSize;
}

// Goes from the instance ID to the record through the sorted index, then by systemId to the
// system.
Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(InstanceID renderer) const
{
    const EnlightenRendererInformation* info = FindRendererInformation(renderer);
    if (info == nullptr || info->systemId < 0 || (size_t)info->systemId >= m_Systems.size())
        return Hash128();
    return m_Systems[(size_t)info->systemId].inputSystemHash;
}

void EnlightenSceneMapping::CollectRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    // Replaces the old contents, so entry i belongs to system i.
    hashes.resize_initialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size() && i < hashes.size(); ++i)
        hashes[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::CollectProbeSetHashes(dynamic_array<Hash128>& hashes) const
{
    for (const Hash128& hash : m_Probesets)
        hashes.push_back(hash);
}

// The same search as the member version, but on a list given by the caller.
int32_t EnlightenSceneMapping::FindSceneRange(const dynamic_array<SceneIndexRange>& ranges, SceneHandle scene)
{
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i].scene == scene)
            return static_cast<int32_t>(i);
    }
    return -1;
}

namespace
{

// Callers divide by these counts and take remainders, so a record passes only when both are
// positive.
bool HasChunks(const EnlightenTerrainChunksInformation& chunks)
{
    return chunks.numChunksInX > 0 && chunks.numChunksInY > 0;
}
}  // namespace

// A terrain is recognised by the first renderer of its first system. The output values are written
// only on success.
bool EnlightenSceneMapping::FindTerrainChunkByRenderer(InstanceID renderer, int32_t& firstSystem, int32_t& chunksX,
                                                       int32_t& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (!HasChunks(chunks))
            continue;
        const EnlightenRendererInformation* first = GetSystemFirstRenderer(chunks.firstSystemId);
        if (first != nullptr && first->renderer.GetInstanceID() == renderer)
        {
            firstSystem = chunks.firstSystemId;
            chunksX = chunks.numChunksInX;
            chunksY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

// Finds the chunk's place in the terrain grid and returns it as scale and offset. On a 4 by 2
// terrain, a match at j = 5 lies in column 1, row 1, which gives scale (0.25, 0.5) and offset
// (0.25, 0.5). On false, scaleOffset is unchanged.
bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(Vector4f& scaleOffset, InstanceID renderer,
                                                       const Hash128& systemHash) const
{
    int32_t first = 0, x = 0, y = 0;
    if (!FindTerrainChunkByRenderer(renderer, first, x, y))
        return false;
    // The product is taken in 64 bits because two large 32-bit counts could overflow.
    const int64_t count = (int64_t)x * (int64_t)y;
    for (int64_t j = 0; j < count; ++j)
    {
        const int64_t system = (int64_t)first + j;
        // Ends the walk at the last real system, however many chunks the record claims.
        if (system >= (int64_t)m_Systems.size())
            break;
        if (m_Systems[(size_t)system].inputSystemHash == systemHash)
        {
            scaleOffset = Vector4f(1.0f / (float)x, 1.0f / (float)y, (float)(j % x) / (float)x,
                                   (float)(j / x) / (float)y);
            return true;
        }
    }
    return false;
}

// Compares only the first system of each terrain, so the hash of a later chunk finds nothing.
bool EnlightenSceneMapping::FindTerrainChunkBySystemHash(int32_t& chunksX, int32_t& chunksY,
                                                         const Hash128& systemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (!HasChunks(chunks) || chunks.firstSystemId < 0 || (size_t)chunks.firstSystemId >= m_Systems.size())
            continue;
        if (m_Systems[(size_t)chunks.firstSystemId].inputSystemHash == systemHash)
        {
            chunksX = chunks.numChunksInX;
            chunksY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

// With duplicate hashes the lowest system index is returned.
int32_t EnlightenSceneMapping::FindSystemIndexByHash(const Hash128& systemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == systemHash)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystemByHash(const Hash128& systemHash) const
{
    const int32_t index = FindSystemIndexByHash(systemHash);
    return index < 0 ? nullptr : &m_Systems[(size_t)index];
}

// Accepting null lets FindAtlasBySystemHash pass on a failed search without a check of its own.
const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(
    const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || (size_t)system->atlasIndex >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[(size_t)system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindAtlasBySystemHash(const Hash128& systemHash) const
{
    return GetSystemAtlas(FindSystemByHash(systemHash));
}

// Unlike RemoveSceneSystems, this cuts renderers and atlases out as whole spans computed from the
// range's systems, and relies on list, systems, renderers and atlases all following the same scene
// order. The spans must be worked out before the first erase, since they are read from the systems
// about to go. The probe sets stay.
std::pair<int32_t, int32_t> EnlightenSceneMapping::RemoveSceneRange(int32_t position)
{
    if (position < 0 || (size_t)position >= m_SystemSceneRanges.size())
        return std::make_pair(-1, 0);
    const SceneIndexRange range = m_SystemSceneRanges[(size_t)position];
    // Judged by position in the list and before the erase, after which the list is shorter.
    const bool wasLast = (size_t)position + 1 == m_SystemSceneRanges.size();
    // The range's systems, cut to those that exist.
    const int64_t systemCount = (int64_t)m_Systems.size();
    // With 6 systems, a range of first 4 and count 5 gives f = 4 and n = 2; a range that starts at
    // 8 gives f = 6 and n = 0, so nothing but the range entry is erased.
    const int64_t f = std::clamp<int64_t>(range.first, 0, systemCount);
    const int64_t n = std::clamp<int64_t>((int64_t)range.first + range.count, f, systemCount) - f;

    int64_t rendererBegin = 0, rendererEnd = 0, atlasBegin = 0, atlasEnd = 0;
    if (n > 0)
    {
        const EnlightenSystemInformation& firstSystem = m_Systems[(size_t)f];
        const EnlightenSystemInformation& lastSystem = m_Systems[(size_t)(f + n - 1)];
        const int64_t rendererCount = (int64_t)m_Renderers.size();
        // The span runs from the first system's first renderer to the end of the last system's
        // run. Clamping the end to at least the begin keeps the erase below from getting a
        // reversed span.
        rendererBegin = std::min<int64_t>(firstSystem.rendererIndex, rendererCount);
        rendererEnd = std::clamp<int64_t>((int64_t)lastSystem.rendererIndex + lastSystem.rendererSize, rendererBegin,
                                          rendererCount);
        // The systems need not use atlases in ascending order, so all of them are scanned. Indices
        // 3, 2, 4 give the span [2, 5), and the method then returns (5, -3) if other ranges
        // follow.
        int64_t smallest = INT64_MAX, largest = INT64_MIN;
        for (int64_t s = f; s < f + n; ++s)
        {
            smallest = std::min<int64_t>(smallest, m_Systems[(size_t)s].atlasIndex);
            largest = std::max<int64_t>(largest, m_Systems[(size_t)s].atlasIndex);
        }
        const int64_t atlasCount = (int64_t)m_SystemAtlases.size();
        atlasBegin = std::clamp<int64_t>(smallest, 0, atlasCount);
        atlasEnd = std::clamp<int64_t>(largest + 1, atlasBegin, atlasCount);
    }
    const int32_t erasedRenderers = (int32_t)(rendererEnd - rendererBegin);
    const int32_t erasedAtlases = (int32_t)(atlasEnd - atlasBegin);
    const int32_t erasedSystems = (int32_t)n;

    m_Renderers.erase(m_Renderers.begin() + rendererBegin, m_Renderers.begin() + rendererEnd);
    m_Systems.erase(m_Systems.begin() + f, m_Systems.begin() + f + n);
    m_SystemSceneRanges.erase(m_SystemSceneRanges.begin() + position, m_SystemSceneRanges.begin() + position + 1);
    m_SystemAtlases.erase(m_SystemAtlases.begin() + atlasBegin, m_SystemAtlases.begin() + atlasEnd);

    for (EnlightenRendererInformation& renderer : m_Renderers)
    {
        // f + n is the old end of the range, so the comparison is made with numbers from before
        // the erase.
        if (renderer.systemId >= f + n)
            renderer.systemId -= erasedSystems;
    }
    // After the erase, position f holds the first system that followed the range, so earlier
    // systems are not touched.
    for (size_t s = (size_t)f; s < m_Systems.size(); ++s)
    {
        // The value is unsigned; subtracting at most itself stops it at 0 instead of wrapping
        // round.
        m_Systems[s].rendererIndex -= std::min<uint32_t>(m_Systems[s].rendererIndex, (uint32_t)erasedRenderers);
        m_Systems[s].atlasIndex -= erasedAtlases;
    }
    // The entry at this position is now the one that followed the erased range.
    for (size_t r = (size_t)position; r < m_SystemSceneRanges.size(); ++r)
        m_SystemSceneRanges[r].first -= erasedSystems;
    for (EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (atlas.firstSystemId >= f + n)
            atlas.firstSystemId -= erasedSystems;
    }
    // Compacts in place: chunks starting in the erased systems are dropped and later ones are
    // renumbered.
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation chunks = m_TerrainChunks[i];
        if (chunks.firstSystemId >= f && chunks.firstSystemId < f + n)
            continue;
        if (chunks.firstSystemId >= f + n)
            chunks.firstSystemId -= erasedSystems;
        m_TerrainChunks[kept++] = chunks;
    }
    m_TerrainChunks.erase(m_TerrainChunks.begin() + kept, m_TerrainChunks.end());
    RebuildRendererIndex();

    if (wasLast)
        return std::make_pair(-1, 0);
    return std::make_pair((int32_t)atlasEnd, -erasedAtlases);
}

// Takes the owner's scale and offset back out of the renderer's ST, so applying the owner's
// transform first and the result second gives the original ST again. With st (0.5, 0.5, 0.25, 0.5)
// and owner (0.5, 0.5, 0.25, 0.25) the result is (1, 1, 0, 0.25). Both owner scales are divisors
// and must not be zero.
Vector4f ComputeRendererLightmapST(const EnlightenLightmapSTOwner* owner, const EnlightenRendererInformation& renderer)
{
    const Vector4f& st = renderer.dynamicLightmapSTInSystem;
    if (owner == nullptr || !owner->AppliesTo(renderer))
        return st;
    const Vector4f& so = owner->scaleOffset;
    return Vector4f(st.x / so.x, st.y / so.y, st.z - st.x * so.z / so.x, st.w - st.y * so.w / so.y);
}

// Appends to the caller's array without clearing it; the pointers are plain references to live
// objects and pass no ownership.
void CollectGIRenderers(dynamic_array<Object*>& renderers)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfClass(CLASS_Renderer, found, false);
    for (Object* object : found)
    {
        if (object != nullptr && !object->IsPersistent())
            renderers.push_back(object);
    }
}
