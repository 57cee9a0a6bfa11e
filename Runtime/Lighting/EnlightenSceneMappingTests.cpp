/*
 * Checks EnlightenSceneMapping against small scenes built by hand, in three stages: lookups in one
 * scene, terrain and lightmap arithmetic, then merging and removing scenes. The helpers append
 * records straight to the mapping's arrays, so the renderer index has to be rebuilt before a
 * lookup by ID can see them. Records refer to one another by array position, and most expected
 * values are such positions worked out from the layout that MakeMappingScene sets up. The merge
 * test is one long sequence in which each step relies on the state the step before it left.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Hashes made from different values differ only in their first byte, so equal values give equal
// hashes.
Hash128 HashOf(uint8_t value)
{
    Hash128 hash;
    hash.bytes[0] = value;
    hash.bytes[15] = 0xA5;
    return hash;
}

// Leaves m_RendererIndex untouched; RebuildRendererIndex must run before the new record can be
// found by its ID.
void AddMappingRenderer(EnlightenSceneMapping& mapping, InstanceID id, int32_t system, Vector4f st = Vector4f())
{
    EnlightenRendererInformation renderer;
    renderer.renderer.SetInstanceID(id);
    renderer.systemId = system;
    renderer.dynamicLightmapSTInSystem = st;
    mapping.m_Renderers.push_back(renderer);
}

void AddMappingSystem(EnlightenSceneMapping& mapping, uint32_t first, uint32_t size, int32_t atlas, uint8_t hash)
{
    EnlightenSystemInformation system;
    system.rendererIndex = first;
    system.rendererSize = size;
    system.atlasIndex = atlas;
    system.inputSystemHash = HashOf(hash);
    // Keeps the two hashes of a system apart: the system hashed 1 gets the radiosity hash 101, so
    // a lookup reading the wrong field fails. The sum is narrowed to a byte and would wrap for
    // hashes above 155.
    system.radiositySystemHash = HashOf(hash + 100);
    mapping.m_Systems.push_back(system);
}

void AddMappingAtlas(EnlightenSceneMapping& mapping, int32_t firstSystem)
{
    EnlightenSystemAtlasInformation atlas;
    atlas.firstSystemId = firstSystem;
    mapping.m_SystemAtlases.push_back(atlas);
}

// A scene: renderers 10, 11 (system 0, atlas 0), a terrain of 2 x 2 chunk
// systems 1-4 whose first renderer is 20 (atlas 1), systems hashed 1..5.
EnlightenSceneMapping MakeMappingScene(InstanceID base)
{
    // Only the instance IDs depend on base. Scenes built with different bases have the same hashes
    // and the same local indices, which lets the merge test tell renumbering from copying.
    EnlightenSceneMapping mapping;
    // The one renderer with a lightmap scale and offset of its own; the last part of the terrain
    // test divides it by an owner's.
    AddMappingRenderer(mapping, base + 10, 0, Vector4f(0.5f, 0.25f, 0.1f, 0.2f));
    AddMappingRenderer(mapping, base + 11, 0);
    for (int i = 0; i < 4; ++i)
        AddMappingRenderer(mapping, base + 20 + i, 1 + i);
    AddMappingSystem(mapping, 0, 2, 0, 1);
    // Renderers 0 and 1 belong to system 0, so system 1 + i starts at renderer 2 + i. System 3,
    // for example, owns renderer 4 (ID base + 23 - 1 = base + 22) and has the hash 4.
    for (int i = 0; i < 4; ++i)
        AddMappingSystem(mapping, 2 + i, 1, 1, (uint8_t)(2 + i));
    AddMappingAtlas(mapping, 0);
    AddMappingAtlas(mapping, 1);
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{1, 2, 2});
    mapping.m_Probesets.push_back(HashOf(77));
    mapping.RebuildRendererIndex();
    return mapping;
}
}  // namespace

TEST(Lighting_EnlightenSceneMapping, IndexKeepsTheFirstOfEqualIDsAndLookupsCheckTheirIndices)
{
    EnlightenSceneMapping mapping = MakeMappingScene(0);
    AddMappingRenderer(mapping, 11, 3);  // a second record for renderer 11
    AddMappingRenderer(mapping, 5, 4);
    mapping.RebuildRendererIndex();
    // Eight records but seven distinct IDs: the second record of 11 gets no entry.
    ASSERT_EQ(7u, mapping.m_RendererIndex.size());
    // The index is ordered by ID, not by insertion: 5 was added last and comes first.
    EXPECT_EQ(5, mapping.m_RendererIndex[0].first);
    ASSERT_NE(nullptr, mapping.FindRendererInformation(11));
    EXPECT_EQ(0, mapping.FindRendererInformation(11)->systemId) << "the first record of the ID";
    EXPECT_EQ(nullptr, mapping.FindRendererInformation(12));

    EXPECT_EQ(HashOf(1), mapping.GetRendererInputSystemHash(10));
    // Renderer 21 is in system 2, whose hash is 3.
    EXPECT_EQ(HashOf(3), mapping.GetRendererInputSystemHash(21));
    EXPECT_EQ(Hash128(), mapping.GetRendererInputSystemHash(99));
    EXPECT_EQ(20, mapping.GetSystemFirstRenderer(1)->renderer.GetInstanceID());
    // There are five systems, so 5 is the first index past the end.
    EXPECT_EQ(nullptr, mapping.GetSystemFirstRenderer(5));
    EXPECT_EQ(nullptr, mapping.GetSystemFirstRenderer(-1));
    EXPECT_EQ(2u, mapping.GetSystemRendererCount(0));
    EXPECT_EQ(0u, mapping.GetSystemRendererCount(9));
    // Far beyond the eight renderers, so the lookup has to check the index before using it.
    mapping.m_Systems[4].rendererIndex = 1000;  // from a bad file
    EXPECT_EQ(nullptr, mapping.GetSystemFirstRenderer(4));

    EXPECT_EQ(3, mapping.FindSystemIndexByHash(HashOf(4)));
    EXPECT_EQ(-1, mapping.FindSystemIndexByHash(HashOf(9)));
    EXPECT_EQ(&mapping.m_Systems[3], mapping.FindSystemByHash(HashOf(4)));
    EXPECT_EQ(&mapping.m_SystemAtlases[1], mapping.FindAtlasBySystemHash(HashOf(4)));
    EXPECT_EQ(nullptr, mapping.FindAtlasBySystemHash(HashOf(9)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlas(nullptr));

    dynamic_array<Hash128> hashes;
    // An entry put in beforehand shows how each collector treats its output: the radiosity one
    // replaces the contents (5 hashes, not 6), the probe set one appends to them.
    hashes.push_back(HashOf(50));
    mapping.CollectRadiositySystemHashes(hashes);
    ASSERT_EQ(5u, hashes.size());
    EXPECT_EQ(HashOf(101), hashes[0]);
    mapping.CollectProbeSetHashes(hashes);
    ASSERT_EQ(6u, hashes.size());
    EXPECT_EQ(HashOf(77), hashes[5]);
}

TEST(Lighting_EnlightenSceneMapping, TerrainChunksAndLightmapScaleOffsets)
{
    EnlightenSceneMapping mapping = MakeMappingScene(0);
    int32_t first = -1, x = 0, y = 0;
    ASSERT_TRUE(mapping.FindTerrainChunkByRenderer(20, first, x, y));
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, x);
    EXPECT_EQ(2, y);
    EXPECT_FALSE(mapping.FindTerrainChunkByRenderer(21, first, x, y)) << "only the first system's first renderer";

    Vector4f scaleOffset;
    struct Case
    {
        uint8_t hash;
        Vector4f expected;
    };
    // The chunk number is the system index minus the record's first system, with x running
    // fastest. Hash 4 is system 3, chunk 2, so x = 0 and y = 1; with two chunks per axis that
    // gives scale 0.5 and offset (0, 0.5).
    const Case cases[] = {{2, Vector4f(0.5f, 0.5f, 0, 0)},
                          {3, Vector4f(0.5f, 0.5f, 0.5f, 0)},
                          {4, Vector4f(0.5f, 0.5f, 0, 0.5f)},
                          {5, Vector4f(0.5f, 0.5f, 0.5f, 0.5f)}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 20, HashOf(c.hash)));
        EXPECT_EQ(c.expected, scaleOffset) << int(c.hash);
    }
    // Hash 1 belongs to system 0, which lies before the terrain's systems.
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 20, HashOf(1)));
    EXPECT_TRUE(mapping.FindTerrainChunkBySystemHash(x, y, HashOf(2)));
    // Hash 3 is a chunk of this terrain, but the search by hash matches only the record's first
    // system.
    EXPECT_FALSE(mapping.FindTerrainChunkBySystemHash(x, y, HashOf(3)));

    // Records with chunk counts <= 0 are skipped; a record running past the
    // systems stops at their end.
    mapping.m_TerrainChunks[0].numChunksInY = 0;
    EXPECT_FALSE(mapping.FindTerrainChunkByRenderer(20, first, x, y));
    EXPECT_FALSE(mapping.FindTerrainChunkBySystemHash(x, y, HashOf(2)));
    // Claims a million chunks where only systems 1 to 4 follow; a hash that none of them has makes
    // the search run to the end.
    mapping.m_TerrainChunks[0] = EnlightenTerrainChunksInformation{1, 1000, 1000};
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 20, HashOf(9)));

    struct Owner : EnlightenLightmapSTOwner
    {
        bool applies = true;
        bool AppliesTo(const EnlightenRendererInformation&) const override { return applies; }
    } owner;
    owner.scaleOffset = Vector4f(0.5f, 2.0f, 0.1f, 0.4f);
    const EnlightenRendererInformation& renderer = mapping.m_Renderers[0];
    EXPECT_EQ(renderer.dynamicLightmapSTInSystem, ComputeRendererLightmapST(nullptr, renderer));
    const Vector4f st = ComputeRendererLightmapST(&owner, renderer);
    // The result undoes the owner's transform, so that applying the owner's first and this one
    // second gives the renderer's own again. Scale is 0.5 / 0.5 = 1 and 0.25 / 2 = 0.125; offset
    // is 0.1 - 1 * 0.1 = 0 and 0.2 - 0.125 * 0.4 = 0.15.
    EXPECT_FLOAT_EQ(1.0f, st.x);
    EXPECT_FLOAT_EQ(0.125f, st.y);
    EXPECT_FLOAT_EQ(0.1f - 0.5f * 0.1f / 0.5f, st.z);
    EXPECT_FLOAT_EQ(0.2f - 0.25f * 0.4f / 2.0f, st.w);
    owner.applies = false;
    EXPECT_EQ(renderer.dynamicLightmapSTInSystem, ComputeRendererLightmapST(&owner, renderer));
}

TEST(Lighting_EnlightenSceneMapping, MergingAndRemovingScenesRenumbersTheLaterRecords)
{
    EnlightenSceneMapping mapping = MakeMappingScene(0);
    mapping.ResetSceneRanges(1);
    ASSERT_EQ(1u, mapping.m_SystemSceneRanges.size());
    EXPECT_EQ(5, mapping.m_SystemSceneRanges[0].count);

    mapping.AppendScene(2, MakeMappingScene(100));
    ASSERT_EQ(2u, mapping.m_SystemSceneRanges.size());
    EXPECT_EQ(5, mapping.m_SystemSceneRanges[1].first);
    ASSERT_EQ(12u, mapping.m_Renderers.size());
    // The first scene holds 6 renderers, 5 systems and 2 atlases, and these counts are what the
    // appended indices grow by. Renderer 8 is the second scene's record 2, whose system 1 became
    // 6.
    EXPECT_EQ(5 + 1, mapping.m_Renderers[8].systemId);
    EXPECT_EQ(6u + 2, mapping.m_Systems[6].rendererIndex);
    EXPECT_EQ(2 + 1, mapping.m_Systems[6].atlasIndex);
    EXPECT_EQ(5 + 1, mapping.m_SystemAtlases[3].firstSystemId);
    EXPECT_EQ(5 + 1, mapping.m_TerrainChunks[1].firstSystemId);
    EXPECT_EQ(1u, mapping.m_Probesets.size()) << "probe sets are not merged";
    int32_t first = -1, x = 0, y = 0;
    // Found without a rebuild here, so AppendScene has to bring the renderer index up to date
    // itself.
    ASSERT_TRUE(mapping.FindTerrainChunkByRenderer(120, first, x, y));
    EXPECT_EQ(6, first);

    // A mapping without systems adds a range of 0 systems; removing it
    // erases only the range.
    mapping.AppendScene(3, EnlightenSceneMapping());
    ASSERT_EQ(3u, mapping.m_SystemSceneRanges.size());
    EXPECT_EQ(0, mapping.m_SystemSceneRanges[2].count);
    // FindSceneRange takes the scene's number and returns its position in the list;
    // RemoveSceneRange takes that position.
    EXPECT_EQ(2, EnlightenSceneMapping::FindSceneRange(mapping.m_SystemSceneRanges, 3));
    EXPECT_EQ(std::make_pair(-1, 0), mapping.RemoveSceneRange(2));
    EXPECT_EQ(2u, mapping.m_SystemSceneRanges.size());
    EXPECT_EQ(10u, mapping.m_Systems.size());

    // Removing the first scene shifts the second down.
    EXPECT_EQ(std::make_pair(2, -2), mapping.RemoveSceneRange(0));
    // The pair (2, -2) fits the atlases: two went, so atlas indices from 2 upwards drop by 2.
    ASSERT_EQ(6u, mapping.m_Renderers.size());
    ASSERT_EQ(5u, mapping.m_Systems.size());
    ASSERT_EQ(2u, mapping.m_SystemAtlases.size());
    ASSERT_EQ(1u, mapping.m_TerrainChunks.size());
    EXPECT_EQ(0, mapping.m_SystemSceneRanges[0].first);
    EXPECT_EQ(1, mapping.m_Renderers[2].systemId);
    // Was 8 in the merged mapping, less the 6 renderers removed.
    EXPECT_EQ(2u, mapping.m_Systems[1].rendererIndex);
    EXPECT_EQ(1, mapping.m_Systems[1].atlasIndex);
    EXPECT_EQ(1, mapping.m_SystemAtlases[1].firstSystemId);
    EXPECT_EQ(1, mapping.m_TerrainChunks[0].firstSystemId);
    EXPECT_EQ(nullptr, mapping.FindRendererInformation(10));
    ASSERT_NE(nullptr, mapping.FindRendererInformation(120));
    // Both scenes had a system with this hash, but ID 120 exists only in the second, so the path
    // from ID to system to hash must use the renumbered index.
    EXPECT_EQ(HashOf(2), mapping.GetRendererInputSystemHash(120));

    // The only range left: everything goes, (-1, 0).
    EXPECT_EQ(std::make_pair(-1, 0), mapping.RemoveSceneRange(0));
    EXPECT_TRUE(mapping.m_Renderers.empty());
    EXPECT_TRUE(mapping.m_Systems.empty());
    EXPECT_TRUE(mapping.m_SystemAtlases.empty());
    EXPECT_TRUE(mapping.m_TerrainChunks.empty());
    EXPECT_TRUE(mapping.m_SystemSceneRanges.empty());
    EXPECT_TRUE(mapping.m_RendererIndex.empty());
    EXPECT_EQ(std::make_pair(-1, 0), mapping.RemoveSceneRange(0)) << "no range there";
}
