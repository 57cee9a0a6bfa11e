#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <algorithm>

#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"

using LightingTransfer::TransferArray;

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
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
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    TransferArray(transfer, m_Renderers, "m_Renderers", 48);
    TransferArray(transfer, m_Systems, "m_Systems", 52);
    TransferArray(transfer, m_Probesets, "m_Probesets", 16);
    TransferArray(transfer, m_SystemAtlases, "m_SystemAtlases", 24);
    TransferArray(transfer, m_TerrainChunks, "m_TerrainChunks", 12);
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(EnlightenSceneMapping)

int32_t EnlightenSceneMapping::FindSceneRange(SceneHandle scene) const
{
    for (size_t i = 0; i < m_SystemSceneRanges.size(); ++i)
    {
        if (m_SystemSceneRanges[i].scene == scene)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void EnlightenSceneMapping::ResetSceneRanges(SceneHandle scene)
{
    m_SystemSceneRanges.clear();
    if (!m_Systems.empty())
        AddSceneRange(scene, 0, static_cast<int32_t>(m_Systems.size()));
}

void EnlightenSceneMapping::AddSceneRange(SceneHandle scene, int32_t first, int32_t count)
{
    SceneIndexRange range;
    range.scene = scene;
    range.first = first;
    range.count = count;
    m_SystemSceneRanges.push_back(range);
}

void EnlightenSceneMapping::AppendScene(SceneHandle scene, const EnlightenSceneMapping& other)
{
    const int32_t systemBase = static_cast<int32_t>(m_Systems.size());
    const uint32_t rendererBase = static_cast<uint32_t>(m_Renderers.size());
    const int32_t atlasBase = static_cast<int32_t>(m_SystemAtlases.size());
    AddSceneRange(scene, systemBase, static_cast<int32_t>(other.m_Systems.size()));
    for (EnlightenRendererInformation renderer : other.m_Renderers)
    {
        renderer.systemId += systemBase;
        m_Renderers.push_back(renderer);
    }
    for (EnlightenSystemInformation system : other.m_Systems)
    {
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

bool EnlightenSceneMapping::RemoveSceneSystems(SceneHandle scene, bool& shifts, int32_t& removedAtlasEnd,
                                               int32_t& atlasShift)
{
    shifts = false;
    removedAtlasEnd = 0;
    atlasShift = 0;
    const int32_t rangeIndex = FindSceneRange(scene);
    if (rangeIndex < 0)
        return false;
    const SceneIndexRange range = m_SystemSceneRanges[static_cast<size_t>(rangeIndex)];
    const int32_t first = range.first;
    const int32_t end = range.first + range.count;
    auto inScene = [first, end](int32_t systemId) { return systemId >= first && systemId < end; };

    // The first removed renderer and atlas: everything before stays put.
    int32_t firstAtlas = static_cast<int32_t>(m_SystemAtlases.size());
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
    int32_t index = 0;
    RemoveAndAdjust(
        m_Systems, [&](const EnlightenSystemInformation&) { return inScene(index++); },
        [&](EnlightenSystemInformation& s) {
            if (s.rendererIndex >= firstRenderer)
                s.rendererIndex -= static_cast<uint32_t>(removedRenderers);
            if (s.atlasIndex >= firstAtlas)
                s.atlasIndex -= removedAtlases;
        });

    m_SystemSceneRanges.erase(m_SystemSceneRanges.begin() + rangeIndex, m_SystemSceneRanges.begin() + rangeIndex + 1);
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

void EnlightenSceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.clear();
    m_RendererIndex.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex.push_back(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i)));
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

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(InstanceID renderer) const
{
    auto found = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), renderer,
                                  [](const std::pair<InstanceID, int32_t>& entry, InstanceID id) {
                                      return entry.first < id;
                                  });
    if (found == m_RendererIndex.end() || found->first != renderer)
        return nullptr;
    return &m_Renderers[static_cast<size_t>(found->second)];
}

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
        if (static_cast<int64_t>(system.rendererIndex) + static_cast<int64_t>(system.rendererSize) > rendererCount)
        {
            reason = "a system's renderers lie outside the renderer list";
            return false;
        }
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
