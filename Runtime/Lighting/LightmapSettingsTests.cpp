/*
 * Exercises the lightmap settings end to end: the stored form and its earlier versions, the append
 * limit, the copy-on-write record, the decode vectors, and the merging, unloading and hand-over of
 * scenes. The fixture builds settings objects by hand, and the scene tests mostly call the hooks
 * directly with an AwakeQueue instead of loading anything. The colour space and GI runtime fakes
 * defined here install themselves in global slots when constructed and restore the previous
 * occupant when destroyed, so their scope decides what the code under test sees. Expected indices
 * follow from the counts given to the builders.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Testing/LightingTestSupport.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Textures/TextureHDRDecode.h"

using lightingtest::ByteWriter;
using lightingtest::MakeHash;

namespace
{
// The uint16_t parameters turn literals such as 0xFFFE into 16-bit pairs, so one expectation
// checks both indices of a renderer: the lightmap index first, the dynamic one second.
std::pair<uint16_t, uint16_t> Indices(uint16_t index, uint16_t dynamicIndex)
{
    return std::make_pair(index, dynamicIndex);
}

// GetActiveColorSpace answers `colorSpace` for the scope.
class ScopedLightmapColorSpace : public GraphicsDeviceQueryInterface
{
public:
    // Both previous occupants are captured by the initialisers, before the body installs the new
    // settings object. Reading the manager any later would save the replacement instead of the
    // original.
    explicit ScopedLightmapColorSpace(int32_t colorSpace)
        : m_Settings(new PlayerSettings(kMemBaseObject, ObjectCreationMode::CreateDefault)),
          m_PreviousSettings(GetManagerContext().GetManager(ManagerContext::kPlayerSettings)),
          m_PreviousDevice(SetGraphicsDeviceQueryInterface(this))
    {
        m_Settings->m_ActiveColorSpace = colorSpace;
        GetManagerContext().SetManager(ManagerContext::kPlayerSettings, m_Settings);
    }
    ~ScopedLightmapColorSpace() override
    {
        // The context gets its old manager back before the settings object is deleted, so it is
        // not left with a pointer to freed memory.
        GetManagerContext().SetManager(ManagerContext::kPlayerSettings, m_PreviousSettings);
        SetGraphicsDeviceQueryInterface(m_PreviousDevice);
        delete m_Settings;
    }
    bool HasGfxDevice() override { return true; }
    bool HasSRGBSupport() override { return true; }

private:
    PlayerSettings* m_Settings;
    Object* m_PreviousSettings;
    GraphicsDeviceQueryInterface* m_PreviousDevice;
};

// Stored layouts of earlier versions, written by their own routines.
struct LegacyGISettings
{
    static const char* GetTypeString() { return "GISettings"; }
    static constexpr bool kMightContainPPtr = false;
    // Several defaults differ on purpose from those of GISettings: environment mode 1 instead of
    // 0, baked lightmaps off instead of on, bounce 2 instead of 1. A field the reader skips would
    // therefore show up as a wrong value.
    int version = 2;
    bool hasDynamicEnvironment = false;
    bool dynamicEnvironment = false;
    uint32_t environmentLightingMode = 1;
    bool baked = false;
    bool realtime = true;
    float bounce = 2.0f;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(bounce, "m_BounceScale");
        // Version 1 has no environment mode word. It may carry the m_DynamicEnv flag below
        // instead, which the reader has to turn into a mode.
        if (version >= 2)
            transfer.Transfer(environmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(baked, "m_EnableBakedLightmaps");
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        // The optional flag sits before the alignment: with it three flag bytes are padded by one,
        // without it two are padded by two.
        if (hasDynamicEnvironment)
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        transfer.Align();
    }
};

struct LegacyLightmapSettings
{
    static const char* GetTypeString() { return "LightmapSettings"; }
    int version = 7;
    // Mode 0 and the CPU share of 60 both differ from what a fresh settings object has (1 and 25),
    // so a match after reading proves the value came from the bytes.
    int32_t lightmapsMode = 0;
    LegacyGISettings gi;
    int32_t cpuUsage = 60;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The scene mapping, the light probes and the lightmaps are left out of this layout. It
        // can only be read through its type tree, because the plain binary readers have no
        // description of the bytes and expect the full current field order.
        transfer.SetVersion(version);
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(gi, "m_GISettings");
        transfer.Transfer(cpuUsage, "m_RuntimeCPUUsage");
    }
};

// Records what the GI runtime is told.
class RecordingGIRuntime : public LightmapGIRuntimeServices
{
public:
    // Installation lasts as long as the object. Nested recorders have to end in reverse order, or
    // the slot would be left pointing at a destroyed one.
    RecordingGIRuntime() : m_Previous(SetLightmapGIRuntimeServices(this)) {}
    ~RecordingGIRuntime() override { SetLightmapGIRuntimeServices(m_Previous); }
    void SceneGIChanged(SceneHandle scene) override { calls.push_back("SceneGIChanged " + std::to_string(scene)); }
    void LoadSystems(const char* folder) override { calls.push_back(std::string("LoadSystems '") + folder + "'"); }
    std::vector<std::string> calls;

private:
    LightmapGIRuntimeServices* m_Previous;
};

class Lighting_LightmapSettings : public lightingtest::LightingTest
{
protected:
    // A settings object with every array filled once.
    LightmapSettings* MakeSmallSettings()
    {
        LightmapSettings* settings = Create<LightmapSettings>();
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        EnlightenRendererInformation renderer;
        renderer.renderer = PPtr<Object>::FromInstanceID(5);
        renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 0.0f);
        renderer.instanceHash = MakeHash(0x20);
        mapping.m_Renderers.push_back(renderer);
        EnlightenSystemInformation system;
        // The index fields that are not set here are 0, as SmallSettingsBytes shows. Renderer,
        // system, atlas and terrain chunk thus all refer to entry 0 of arrays with one element,
        // which keeps the mapping consistent when it is read back.
        system.rendererSize = 1;
        system.atlasOffsetX = 3;
        system.atlasOffsetY = 4;
        system.inputSystemHash = MakeHash(0x30);
        system.radiositySystemHash = MakeHash(0x40);
        mapping.m_Systems.push_back(system);
        mapping.m_Probesets.push_back(MakeHash(0x50));
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 128;
        atlas.atlasHash = MakeHash(0x60);
        mapping.m_SystemAtlases.push_back(atlas);
        EnlightenTerrainChunksInformation chunks;
        chunks.numChunksInX = 2;
        chunks.numChunksInY = 3;
        mapping.m_TerrainChunks.push_back(chunks);
        dynamic_array<LightmapData> lightmaps;
        lightmaps.push_back(Lightmap(11, 12));
        // The null indirect map covers a null reference inside the list; it is stored as 0 and
        // visited by the remap test like the others.
        lightmaps.push_back(Lightmap(13, 0));
        settings->AppendLightmaps(1, lightmaps);
        settings->SetLightmapsMode(2);
        GISettings& gi = settings->GetGISettings();
        // m_AlbedoBoost is not touched, so the third GI float in the expected bytes is its default
        // of 1.0.
        gi.m_BounceScale = 1.5f;
        gi.m_IndirectOutputScale = 2.0f;
        gi.m_TemporalCoherenceThreshold = 0.5f;
        gi.m_EnvironmentLightingMode = 1;
        gi.m_EnableRealtimeLightmaps = false;
        return settings;
    }

    static std::vector<uint8_t> SmallSettingsBytes(bool bigEndian)
    {
        // Spells out the stored order independently of the Transfer code: the five arrays of the
        // scene mapping, the probe reference, the lightmaps, the mode, the GI settings and the CPU
        // share. Arrays start with a 32-bit count. The scene ranges and the texture IDs do not
        // appear, so they are runtime state only. A change to the stored fields has to be repeated
        // here by hand.
        ByteWriter w(bigEndian);
        w.I32(1).Reference(5).F32(0.5f).F32(0.25f).F32(0.125f).F32(0.0f).I32(0).Hash(0x20);
        // After the count come rendererIndex 0, rendererSize 1, atlasIndex 0, the atlas offsets 3
        // and 4, and then the two hashes.
        w.I32(1).U32(0).U32(1).I32(0).I32(3).I32(4).Hash(0x30).Hash(0x40);
        w.I32(1).Hash(0x50);
        w.I32(1).I32(128).Hash(0x60).I32(0);
        w.I32(1).I32(0).I32(2).I32(3);
        w.Reference(0);
        w.I32(2).Reference(11).Reference(12).Reference(13).Reference(0);
        w.I32(2);
        // Four floats, the environment mode and two one-byte flags make 22 bytes; the alignment
        // adds two, giving 24.
        w.F32(1.5f).F32(2.0f).F32(1.0f).F32(0.5f).U32(1).U8(1).U8(0).Align();
        w.I32(25);
        return w.bytes;
    }

    static LightmapData Lightmap(InstanceID color, InstanceID indirect)
    {
        LightmapData data;
        data.m_Lightmap = PPtr<Texture2D>::FromInstanceID(color);
        data.m_IndirectLightmap = PPtr<Texture2D>::FromInstanceID(indirect);
        return data;
    }

    static dynamic_array<LightmapData> Lightmaps(size_t count, InstanceID first = 100)
    {
        // Only references are made, no textures: a count of 3 gives the colour IDs 100, 101 and
        // 102, each with a null indirect map. This keeps lists of 65000 entries cheap.
        dynamic_array<LightmapData> lightmaps;
        for (size_t i = 0; i < count; ++i)
            lightmaps.push_back(Lightmap(first + static_cast<InstanceID>(i), 0));
        return lightmaps;
    }

    // A settings object standing for a loaded scene's, with `systems` GI
    // systems of one atlas each.
    LightmapSettings* MakeSceneSettings(size_t lightmaps, int systems, int32_t mode = 1)
    {
        // The lightmaps are recorded under scene 0, and the systems get no scene range at all. A
        // test that needs proper ranges has to go through OnSceneLoaded or ResetSceneRanges first.
        // With a count of 0 no lightmap range is recorded either.
        LightmapSettings* settings = Create<LightmapSettings>();
        settings->AppendLightmaps(0, Lightmaps(lightmaps));
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        for (int i = 0; i < systems; ++i)
        {
            // Renderer i belongs to system i, and system i covers exactly that renderer and uses
            // atlas i. Since the local indices are known, any shift made by a merge or an unload
            // can be read straight from the result.
            EnlightenRendererInformation renderer;
            renderer.systemId = i;
            mapping.m_Renderers.push_back(renderer);
            EnlightenSystemInformation system;
            system.rendererIndex = static_cast<uint32_t>(i);
            system.rendererSize = 1;
            system.atlasIndex = i;
            mapping.m_Systems.push_back(system);
            EnlightenSystemAtlasInformation atlas;
            atlas.firstSystemId = i;
            mapping.m_SystemAtlases.push_back(atlas);
        }
        settings->SetLightmapsMode(mode);
        return settings;
    }

    template<class ReadTransfer>
    static void ReadObject(Object& object, const std::vector<uint8_t>& bytes)
    {
        // The transfer reads through this local source, so the source is declared first and
        // outlives it.
        MemoryCacheReader source(bytes.data(), bytes.size());
        ReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        // A runtime if would instantiate both calls for both transfer types; if constexpr keeps
        // only the call that takes this ReadTransfer.
        if constexpr (std::is_same_v<ReadTransfer, BinaryReadTransfer>)
            object.Transfer_BinaryRead(transfer);
        else
            object.Transfer_SwappedBinaryRead(transfer);
    }

    static void ReadObjectWithTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        // The tree has to be the one built for these bytes, since the reader finds the fields by
        // it. That is how a legacy layout with missing fields can be read into the current class.
        TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        object.Transfer_TypeTreeRead(transfer);
    }
};
}  // namespace

TEST_F(Lighting_LightmapSettings, StoredBytesMatchTheHandBuiltFormAndRoundTripInEveryReader)
{
    LightmapSettings* settings = MakeSmallSettings();
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*settings);
    EXPECT_EQ(bytes, SmallSettingsBytes(false));
    // The sum is 172 for the scene mapping, 12 for the probe reference, 4 + 2 * 24 = 52 for the
    // lightmaps, 4 for the mode, 24 for the GI settings and 4 for the CPU share. The flags are at
    // 260 and 261, the padding follows them.
    EXPECT_EQ(bytes.size(), 268u);
    // The two padding bytes after the flags are zero.
    EXPECT_EQ(bytes[262], 0);
    EXPECT_EQ(bytes[263], 0);

    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, kNoTransferOptions);
    LightmapSettings* binary = Create<LightmapSettings>();
    ReadObject<BinaryReadTransfer>(*binary, bytes);
    LightmapSettings* swapped = Create<LightmapSettings>();
    // This object is fed the big-endian form, yet it is written back in little-endian form below.
    // All three objects can therefore be compared with the same buffer.
    ReadObject<SwappedBinaryReadTransfer>(*swapped, SmallSettingsBytes(true));
    LightmapSettings* typed = Create<LightmapSettings>();
    ReadObjectWithTree(*typed, tree, bytes);
    for (LightmapSettings* read : {binary, swapped, typed})
    {
        EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);
        EXPECT_EQ(read->GetLightmapsMode(), 2);
        // The lookup index is not among the stored bytes, so finding renderer 5 shows that reading
        // rebuilt it. The miss for 6 shows that the lookup does not simply return the first entry.
        ASSERT_NE(read->GetEnlightenSceneMapping().FindRendererInformation(5), nullptr);
        EXPECT_EQ(read->GetEnlightenSceneMapping().FindRendererInformation(6), nullptr);
    }

    // The type tree: version 7, GISettings version 2, the flags of the
    // aligned fields.
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 7);
    EXPECT_NE(tree.Root().GetNode()->m_MetaFlag & kAnyChildUsesAlignBytesFlag, 0u);
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const std::string name = node.Name();
        if (name == "m_LightmapsMode")
        {
            EXPECT_EQ(node.GetNode()->m_ByteSize, 4);
            EXPECT_NE(node.GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
        }
        if (name == "m_GISettings")
        {
            EXPECT_EQ(node.GetNode()->m_Version, 2);
            EXPECT_NE(node.GetNode()->m_MetaFlag & kAnyChildUsesAlignBytesFlag, 0u);
        }
        if (name == "m_EnableRealtimeLightmaps")
            EXPECT_NE(node.GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
        if (name == "dynamicLightmapSTInSystem")
        {
            EXPECT_STREQ(node.Type(), "Vector4f");
            EXPECT_NE(node.GetNode()->m_MetaFlag & 0x200000u, 0u);
        }
        if (name == "m_Lightmap")
            EXPECT_STREQ(node.Type(), "PPtr<Texture2D>");
        if (name == "m_LightProbes")
            EXPECT_STREQ(node.Type(), "PPtr<LightProbes>");
    }

    // An empty renderer list is one zero count and an empty index.
    LightmapSettings* empty = Create<LightmapSettings>();
    const std::vector<uint8_t> emptyBytes = serializetest::WriteObjectBytes(*empty);
    // Five empty mapping arrays of 4 bytes each, the probe reference (12), the lightmap count (4),
    // the mode (4), the GI settings (24) and the CPU share (4) make 68 bytes.
    EXPECT_EQ(emptyBytes.size(), 4u * 5 + 12 + 4 + 4 + 24 + 4);
    ReadObject<BinaryReadTransfer>(*empty, emptyBytes);
    EXPECT_TRUE(empty->GetEnlightenSceneMapping().m_RendererIndex.empty());
}

TEST_F(Lighting_LightmapSettings, EarlierStoredVersionsAreConverted)
{
    struct Case
    {
        const char* name;
        int version;
        int giVersion;
        bool hasDynamicEnvironment;
        bool dynamicEnvironment;
        int32_t mode;
        uint32_t environment;
        bool baked;
        bool realtime;
    };
    // The stored mode is 0 in all rows, and the stored flags are baked off and real-time on; the
    // last four columns are the values expected after conversion. Version 3 yields mode 1 whatever
    // was stored, while version 4 keeps the 0. With GI version 1 the environment mode comes from
    // the flag: static gives 1, dynamic or no flag gives 0. Version 1 overrides both stored flags,
    // ending with baked on and real-time off.
    const Case cases[] = {
        {"version 3 sets mode 1", 3, 2, false, false, 1, 1, false, true},
        {"version 4 keeps mode 0", 4, 2, false, false, 0, 1, false, true},
        {"GI version 1 without the flag", 7, 1, false, false, 0, 0, false, true},
        {"GI version 1 with a static environment", 7, 1, true, false, 0, 1, false, true},
        {"GI version 1 with a dynamic environment", 7, 1, true, true, 0, 0, false, true},
        {"version 1: baked only", 1, 2, false, false, 1, 1, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LegacyLightmapSettings legacy;
        legacy.version = c.version;
        legacy.gi.version = c.giVersion;
        legacy.gi.hasDynamicEnvironment = c.hasDynamicEnvironment;
        legacy.gi.dynamicEnvironment = c.dynamicEnvironment;
        // Reaches the bytes only with GI version 2; version 1 does not write this field, so an
        // expected 1 there has to come from the static environment flag.
        legacy.gi.environmentLightingMode = 1;
        TypeTree tree;
        serializetest::BuildTypeTree(legacy, tree);
        const std::vector<uint8_t> bytes = serializetest::WriteBytes(legacy);
        LightmapSettings* settings = Create<LightmapSettings>();
        // Primed with 7, a value no row expects. If the conversion left the field alone, the 7
        // would remain and the check below would fail, even in the rows that expect the default of
        // 0.
        settings->GetGISettings().m_EnvironmentLightingMode = 7;
        ReadObjectWithTree(*settings, tree, bytes);
        EXPECT_EQ(settings->GetLightmapsMode(), c.mode);
        EXPECT_EQ(settings->GetGISettings().m_EnvironmentLightingMode, c.environment);
        EXPECT_EQ(settings->GetGISettings().m_EnableBakedLightmaps, c.baked);
        EXPECT_EQ(settings->GetGISettings().m_EnableRealtimeLightmaps, c.realtime);
        EXPECT_EQ(settings->GetGISettings().m_BounceScale, 2.0f);
        EXPECT_EQ(settings->GetRuntimeCPUUsage(), 60);
        EXPECT_EQ(settings->GetSharedData().m_LegacyMode, 1);
    }

    // Reset: the CPU share and the GI defaults.
    LightmapSettings* reset = Create<LightmapSettings>();
    reset->GetGISettings().m_AlbedoBoost = 4.0f;
    reset->Reset();
    EXPECT_EQ(reset->GetGISettings().m_AlbedoBoost, 1.0f);
    EXPECT_EQ(reset->GetRuntimeCPUUsage(), 25);
    EXPECT_EQ(reset->GetSharedData().m_LightmapsMode, 1);
    // A count of 1 means that Reset left the settings as the only holder of the record.
    EXPECT_EQ(reset->GetSharedData().GetRefCount(), 1);

    // Legacy mode word 2 is normalised by every transfer, the write included.
    LightmapSettings* settings = Create<LightmapSettings>();
    // The setter stores the word as it is; the conversion happens only in the transfer that
    // follows, although that transfer writes and does not read.
    settings->SetLegacyMode(2);
    serializetest::WriteObjectBytes(*settings);
    EXPECT_EQ(settings->GetSharedData().m_LegacyMode, 1);
    EXPECT_TRUE(settings->GetGISettings().m_EnableBakedLightmaps);
    // Both flags are true in a new object, so this one turning false shows that the write changed
    // the settings themselves.
    EXPECT_FALSE(settings->GetGISettings().m_EnableRealtimeLightmaps);
}

TEST_F(Lighting_LightmapSettings, InconsistentSceneMappingsAreLoggedAndLoadEmpty)
{
    struct Case
    {
        const char* name;
        void (*corrupt)(EnlightenSceneMapping&);
    };
    // The source mapping has one entry in each array, so 0 is the only valid index. The range row
    // asks for renderer 1 + 1 = 2 of 1. The size row is 0xFFFFFFFF, which would become -1 if the
    // check used signed numbers and could slip past an upper bound. The negative rows cover the
    // lower bound.
    const Case cases[] = {
        {"renderer system", [](EnlightenSceneMapping& m) { m.m_Renderers[0].systemId = 1; }},
        {"negative renderer system", [](EnlightenSceneMapping& m) { m.m_Renderers[0].systemId = -1; }},
        {"renderer range", [](EnlightenSceneMapping& m) { m.m_Systems[0].rendererIndex = 1; }},
        {"renderer size overflow", [](EnlightenSceneMapping& m) { m.m_Systems[0].rendererSize = 0xFFFFFFFFu; }},
        {"atlas", [](EnlightenSceneMapping& m) { m.m_Systems[0].atlasIndex = 1; }},
        {"atlas system", [](EnlightenSceneMapping& m) { m.m_SystemAtlases[0].firstSystemId = 2; }},
        {"terrain system", [](EnlightenSceneMapping& m) { m.m_TerrainChunks[0].firstSystemId = -3; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightmapSettings* source = MakeSmallSettings();
        c.corrupt(source->GetEnlightenSceneMapping());
        const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);
        // Created after the source has been written, so the single message counted below comes
        // from the read and not from building the corrupt data.
        LogCapture log;
        LightmapSettings* read = Create<LightmapSettings>();
        ReadObject<BinaryReadTransfer>(*read, bytes);
        EXPECT_EQ(log.Count("GI scene mapping is inconsistent"), 1);
        // One bad index discards the whole mapping, not just the entry at fault, so later code
        // never meets indices that lead out of the arrays.
        EXPECT_TRUE(read->GetEnlightenSceneMapping().m_Systems.empty());
        EXPECT_TRUE(read->GetEnlightenSceneMapping().m_Renderers.empty());
        EXPECT_EQ(read->GetEnlightenSceneMapping().FindRendererInformation(5), nullptr);
        // The rest of the settings still reads.
        EXPECT_EQ(read->GetLightmaps().size(), 2u);
        EXPECT_EQ(read->GetRuntimeCPUUsage(), 25);
    }
}

TEST_F(Lighting_LightmapSettings, AppendingStopsAtTheLightmapLimit)
{
    LightmapSettings* settings = Create<LightmapSettings>();
    ASSERT_TRUE(settings->AppendLightmaps(1, Lightmaps(65000)));
    {
        LogCapture log;
        // 65000 + 600 = 65600 is over 65533. The append is refused as a whole: no lightmap is
        // added up to the limit and no range is recorded for scene 2.
        EXPECT_FALSE(settings->AppendLightmaps(2, Lightmaps(600)));
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"Can't append 600 lightmaps, since that would exceed the 65533 lightmaps limit. "});
        EXPECT_EQ(settings->GetLightmaps().size(), 65000u);
        EXPECT_EQ(settings->GetLightmapSceneRanges().size(), 1u);
    }
    LogCapture log;
    // 65000 + 533 = 65533 reaches the limit exactly and is still accepted. The next append of a
    // single lightmap is refused.
    EXPECT_TRUE(settings->AppendLightmaps(2, Lightmaps(533)));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(settings->GetLightmaps().size(), 65533u);
    // Appending also rebuilds the texture IDs, so both lists keep the same length and a renderer's
    // index fits either one.
    EXPECT_EQ(settings->GetSharedData().m_LightmapTextureIDs.size(), 65533u);
    EXPECT_FALSE(settings->AppendLightmaps(3, Lightmaps(1)));
    // An empty list changes nothing.
    EXPECT_TRUE(settings->AppendLightmaps(4, Lightmaps(0)));
    // Two ranges, for scenes 1 and 2. Neither the refused append of scene 3 nor the empty one of
    // scene 4 left a range behind.
    EXPECT_EQ(settings->GetLightmapSceneRanges().size(), 2u);
}

TEST_F(Lighting_LightmapSettings, TextureIDsAreCopiedOnWriteAndMissingTexturesAreBlack)
{
    NullGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    lightingtest::ScopedBlackTexture black;
    Texture2D* color = Create<Texture2D>();
    Texture2D* indirect = Create<Texture2D>();
    // Guards the comparisons below: with an ID of 0 they could not tell a resolved texture from no
    // texture.
    ASSERT_NE(color->GetTextureID(), 0u);
    LightmapSettings* settings = Create<LightmapSettings>();
    dynamic_array<LightmapData> lightmaps;
    lightmaps.push_back(Lightmap(color->GetInstanceID(), indirect->GetInstanceID()));
    // Null, and a reference to something that is not there.
    lightmaps.push_back(Lightmap(0, 555));
    settings->AppendLightmaps(1, lightmaps);
    // This reference names the record, not the settings. Once the append below has made a copy, it
    // refers to the record that `held` keeps alive, and it must not be used after that record is
    // released.
    const SharedLightmapSettingsData& ids = settings->GetSharedData();
    ASSERT_EQ(ids.m_LightmapTextureIDs.size(), 2u);
    EXPECT_EQ(ids.m_LightmapTextureIDs[0].color, color->GetTextureID());
    EXPECT_EQ(ids.m_LightmapTextureIDs[0].indirect, indirect->GetTextureID());
    // 7 is the ID that the scoped black texture supplies. The null reference and the unresolvable
    // 555 both end up with it, so a render job does not see the difference.
    EXPECT_EQ(ids.m_LightmapTextureIDs[1].color, 7u);
    EXPECT_EQ(ids.m_LightmapTextureIDs[1].indirect, 7u);

    // A job holds the record: the rebuild after an append works on a copy.
    SharedLightmapSettingsData* held = settings->AcquireSharedData();
    settings->AppendLightmaps(2, lightmaps);
    EXPECT_EQ(held->m_LightmapTextureIDs.size(), 2u);
    EXPECT_EQ(settings->GetSharedData().m_LightmapTextureIDs.size(), 4u);
    EXPECT_EQ(settings->GetSharedData().m_LightmapTextureIDs[2].color, color->GetTextureID());
    EXPECT_NE(held, &settings->GetSharedData());
    // The settings gave up their reference when they moved to the copy, so the job's reference is
    // the last one and releasing it frees the old record.
    EXPECT_EQ(held->GetRefCount(), 1);
    LightmapSettings::ReleaseSharedData(held);

    // Without a holder the record is written in place.
    const SharedLightmapSettingsData* before = &settings->GetSharedData();
    const DynamicLightmapTextureIDs dynamic[2] = {{{1, 2, 3}}, {{4, 5, 6}}};
    settings->SetDynamicLightmapTextureIDs(dynamic, 2);
    EXPECT_EQ(&settings->GetSharedData(), before);
    EXPECT_EQ(settings->GetSharedData().m_DynamicLightmapTextureIDs[1].ids[2], 6u);
    // A count of 0 clears the list, and the null pointer is allowed with it because nothing is
    // read from it.
    settings->SetDynamicLightmapTextureIDs(nullptr, 0);
    EXPECT_TRUE(settings->GetSharedData().m_DynamicLightmapTextureIDs.empty());

    // Without the built-in textures a missing lightmap has no texture.
    SetBuiltinBlackTextureQuery(nullptr);
    // The IDs in the record are cached and do not follow the installed query; only a rebuild picks
    // up that it is gone.
    settings->UpdateLightmapTextureIDs();
    EXPECT_EQ(settings->GetSharedData().m_LightmapTextureIDs[1].color, 0u);
}

TEST_F(Lighting_LightmapSettings, DecodeValuesFollowTheFirstLightmapAndTheColorSpace)
{
    LightmapSettings* settings = Create<LightmapSettings>();
    // No lightmap: usage kind 0.
    EXPECT_EQ(settings->GetLightmapDecodeValues(), Vector4f(1.0f, 0.01f, 0.0f, 0.0f));
    Texture2D* texture = Create<Texture2D>();
    texture->SetUsageMode(2);
    texture->SetStoredColorSpace(1);
    dynamic_array<LightmapData> lightmaps;
    lightmaps.push_back(Lightmap(texture->GetInstanceID(), 0));
    settings->AppendLightmaps(1, lightmaps);
    // Runs only when no player settings are loaded in this process. The scoped classes below
    // install their own settings, so those checks do not depend on that.
    if (GetActiveColorSpace() == -1)
    {
        // Player settings not loaded: the stored colour space is not used.
        EXPECT_EQ(settings->GetLightmapDecodeValues(), GetTextureHDRDecodeValues(2, false));
        EXPECT_EQ(LightmapSettings::GetDynamicLightmapDecodeValues(), Vector4f(5.0f, 1.0f, 0.0f, 0.0f));
    }
    {
        ScopedLightmapColorSpace linear(1);
        // Colour space 1 is linear. Only here does the texture's stored colour space reach the
        // decode function, and it is 1, hence the true flag.
        EXPECT_EQ(settings->GetLightmapDecodeValues(), GetTextureHDRDecodeValues(2, true));
        EXPECT_EQ(LightmapSettings::GetDynamicLightmapDecodeValues(), Vector4f(5.0f, 1.0f, 0.0f, 0.0f));
        texture->SetStoredColorSpace(0);
        // The new stored colour space shows without any rebuild, because the decode values are
        // worked out from the texture on each call and are not kept in the shared record.
        EXPECT_EQ(settings->GetLightmapDecodeValues(), GetTextureHDRDecodeValues(2, false));
        // Set back to 1 so that the gamma case below means something: the flag is false there
        // although the stored value would ask for true.
        texture->SetStoredColorSpace(1);
    }
    {
        ScopedLightmapColorSpace gamma(0);
        EXPECT_EQ(settings->GetLightmapDecodeValues(), GetTextureHDRDecodeValues(2, false));
        EXPECT_EQ(LightmapSettings::GetDynamicLightmapDecodeValues(), Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f));
    }
}

TEST_F(Lighting_LightmapSettings, ThreeAdditiveScenesMergeAndUnloadOutOfOrder)
{
    lightingtest::FakeRendererIndices renderers;
    RecordingGIRuntime gi;
    LightmapSettings* current = MakeSceneSettings(2, 1);
    GetManagerContext().SetManager(ManagerContext::kLightmapSettings, current);
    basetest::TestBase* sceneOneRenderer = Create<basetest::TestBase>();
    renderers.Add(*sceneOneRenderer, 1, 0);

    AwakeQueue first(kMemTempAlloc);
    first.Add(*current);
    first.Add(*sceneOneRenderer);
    // Load mode 0 is not additive. The range that the builder recorded for scene 0 is replaced by
    // one for scene 1 covering both lightmaps, and the system gets its scene range as well.
    LightmapSettings::OnSceneLoaded(1, first, 0);
    ASSERT_EQ(current->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(current->GetLightmapSceneRanges()[0].count, 2);
    ASSERT_EQ(current->GetEnlightenSceneMapping().m_SystemSceneRanges.size(), 1u);

    // Scene 2: three lightmaps, two systems, a light-probe asset.
    LightmapSettings* second = MakeSceneSettings(3, 2);
    LightProbes* probes = Create<LightProbes>();
    second->SetLightProbes(probes);
    basetest::TestBase* shifted = Create<basetest::TestBase>();
    basetest::TestBase* reserved = Create<basetest::TestBase>();
    basetest::TestBase* notRenderer = Create<basetest::TestBase>();
    renderers.Add(*shifted, 1, 0);
    renderers.Add(*reserved, 0xFFFE, 0xFFFF);
    AwakeQueue secondObjects(kMemTempAlloc);
    // The settings sit in the middle of the queue, with a non-renderer before them and renderers
    // after them, so the merge has to search for them and must pass over objects that have no
    // lightmap indices.
    for (Object* object : std::initializer_list<Object*>{notRenderer, second, shifted, reserved})
        secondObjects.Add(*object);
    LightmapSettings::OnSceneLoaded(2, secondObjects, 1);
    // The current manager had 2 lightmaps and 1 atlas, so the loaded (1, 0) becomes (1 + 2, 0 + 1)
    // = (3, 1).
    EXPECT_EQ(renderers.indices[shifted->GetInstanceID()], Indices(3, 1));
    EXPECT_EQ(renderers.indices[reserved->GetInstanceID()], Indices(0xFFFE, 0xFFFF));
    EXPECT_EQ(current->GetLightmaps().size(), 5u);
    EXPECT_EQ(current->GetLightProbes(), probes);
    const EnlightenSceneMapping& mapping = current->GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.m_Systems.size(), 3u);
    // Entry 2 is the second system of scene 2. Its local renderer index 1 moves by the one
    // renderer already present, and its atlas index 1 by the one atlas, giving 2 for both.
    EXPECT_EQ(mapping.m_Systems[2].rendererIndex, 2u);
    EXPECT_EQ(mapping.m_Systems[2].atlasIndex, 2);
    EXPECT_EQ(mapping.m_Renderers[2].systemId, 2);
    EXPECT_EQ(mapping.m_SystemAtlases[1].firstSystemId, 1);

    // Scene 3: another mode (warned once, the current one stays).
    LightmapSettings* third = MakeSceneSettings(1, 1, 2);
    basetest::TestBase* last = Create<basetest::TestBase>();
    renderers.Add(*last, 0, 0);
    AwakeQueue thirdObjects(kMemTempAlloc);
    thirdObjects.Add(*third);
    thirdObjects.Add(*last);
    {
        LogCapture log;
        // A mode other than 0 and 1 is merged like an additive load. The differing lightmaps mode
        // only causes the warning; the lightmaps are merged anyway.
        LightmapSettings::OnSceneLoaded(3, thirdObjects, 5);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"The loaded level has a different lightmaps mode than the "
                                                           "current one. Current: 1. Loaded: 2. Will use: 1."});
    }
    EXPECT_EQ(current->GetLightmapsMode(), 1);
    // By now there are 5 lightmaps and 1 + 2 = 3 atlases, so (0, 0) becomes (5, 3).
    EXPECT_EQ(renderers.indices[last->GetInstanceID()], Indices(5, 3));
    EXPECT_EQ(current->GetLightmaps().size(), 6u);
    EXPECT_EQ(current->GetEnlightenSceneMapping().m_SystemAtlases.size(), 4u);

    // A persistent renderer is never shifted.
    basetest::TestBase* persistent = Create<basetest::TestBase>();
    persistent->SetIsPersistent(true);
    // Has the same indices as `last`, so the unload below would move it to (2, 1) if persistent
    // objects were not skipped.
    renderers.Add(*persistent, 5, 3);

    // Unloading the middle scene shifts the later scene's renderers back.
    LightmapSettings::OnSceneUnloaded(2);
    EXPECT_EQ(current->GetLightmaps().size(), 3u);
    // Scene 2 held lightmaps 2 to 4 and atlases 1 and 2. Indices from 5 and 3 on move by -3 and
    // -2, so (5, 3) becomes (2, 1).
    EXPECT_EQ(renderers.indices[last->GetInstanceID()], Indices(2, 1));
    // Index 1 lies before the removed range, so scene 1 keeps its indices.
    EXPECT_EQ(renderers.indices[sceneOneRenderer->GetInstanceID()], Indices(1, 0));
    EXPECT_EQ(renderers.indices[persistent->GetInstanceID()], Indices(5, 3));
    EXPECT_EQ(renderers.indices[reserved->GetInstanceID()], Indices(0xFFFE, 0xFFFF));
    ASSERT_EQ(current->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(current->GetLightmapSceneRanges()[1].first, 2);
    ASSERT_EQ(current->GetEnlightenSceneMapping().m_Systems.size(), 2u);
    // The mapping has to be shifted along with the renderers: the system of scene 3 had atlas
    // index and renderer index 3, and both drop to 1 after two systems, renderers and atlases are
    // gone.
    EXPECT_EQ(current->GetEnlightenSceneMapping().m_Systems[1].atlasIndex, 1);
    EXPECT_EQ(current->GetEnlightenSceneMapping().m_Systems[1].rendererIndex, 1u);
    EXPECT_EQ(current->GetEnlightenSceneMapping().m_Renderers[1].systemId, 1);
    EXPECT_EQ(current->GetEnlightenSceneMapping().m_SystemSceneRanges[1].first, 1);

    // Unloading the last scene shifts nothing.
    LightmapSettings::OnSceneUnloaded(3);
    EXPECT_EQ(current->GetLightmaps().size(), 2u);
    // The range of scene 3 was the last one, so no index can lie behind it. The renderer keeps (2,
    // 1), although that lightmap no longer exists.
    EXPECT_EQ(renderers.indices[last->GetInstanceID()], Indices(2, 1));
    EXPECT_EQ(current->GetEnlightenSceneMapping().m_Systems.size(), 1u);

    // A scene that was never recorded: nothing happens.
    LightmapSettings::OnSceneUnloaded(9);
    EXPECT_EQ(current->GetLightmaps().size(), 2u);
    // Two LoadSystems calls for three unloads: the unknown scene 9 does not tell the GI runtime
    // anything. The loads are reported for both additive and non-additive modes.
    const std::vector<std::string> told = {"SceneGIChanged 1", "SceneGIChanged 2", "SceneGIChanged 3",
                                           "LoadSystems ''", "LoadSystems ''"};
    EXPECT_EQ(gi.calls, told);
    // The probe asset has no positions yet.
    EXPECT_FALSE(current->HasLightProbes());
    EXPECT_FALSE(current->HasLightProbeTetrahedra());
    // An assigned probe asset is not enough for HasLightProbes; it needs at least one position.
    probes->GetData().m_Positions.push_back(Vector3f(0, 0, 0));
    EXPECT_TRUE(current->HasLightProbes());
    EXPECT_EQ(GetLightProbes(), probes);
}

TEST_F(Lighting_LightmapSettings, LoadsThatAreNotAdditiveResetTheRangesAndOverLimitLoadsStillShift)
{
    lightingtest::FakeRendererIndices renderers;
    LightmapSettings* current = MakeCurrentSettings();
    AwakeQueue nothing(kMemTempAlloc);
    // Neither the queue nor the current manager has lightmaps, so no range is recorded for scene
    // 4. An empty range would only be in the way of later unloads.
    LightmapSettings::OnSceneLoaded(4, nothing, 0);
    EXPECT_TRUE(current->GetLightmapSceneRanges().empty());

    current->AppendLightmaps(4, Lightmaps(65000));
    // 65000 + 534 = 65534 is one more than the limit allows.
    LightmapSettings* big = MakeSceneSettings(534, 0);
    basetest::TestBase* renderer = Create<basetest::TestBase>();
    renderers.Add(*renderer, 2, 0);
    AwakeQueue objects(kMemTempAlloc);
    objects.Add(*big);
    objects.Add(*renderer);
    LogCapture log;
    LightmapSettings::OnSceneLoaded(5, objects, 1);
    EXPECT_EQ(log.Count("Can't append 534 lightmaps"), 1);
    // The refusal leaves the list alone, but the renderer has already been shifted by 65000, from
    // 2 to 65002. The order of these two steps in the merge is what this case pins down.
    EXPECT_EQ(current->GetLightmaps().size(), 65000u);
    // The renderer was moved before the append was refused.
    EXPECT_EQ(renderers.indices[renderer->GetInstanceID()].first, 65002);

    // A non-additive load does not clear the lightmaps of the current manager. It only replaces
    // the ranges by one for the new scene, which then accounts for all 65000 entries.
    LightmapSettings::OnSceneLoaded(6, nothing, 0);
    ASSERT_EQ(current->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(current->GetLightmapSceneRanges()[0].scene, 6);
    EXPECT_EQ(current->GetLightmapSceneRanges()[0].count, 65000);
}

TEST_F(Lighting_LightmapSettings, TheActiveScenesManagerTakesTheStateOver)
{
    lightingtest::ScopedBlackTexture black;
    LightmapSettings* previous = MakeSceneSettings(2, 1);
    previous->UpdateLightmapTextureIDs();
    // Gives the lightmaps and the system a range of scene 1; without it the builder's system would
    // have no scene range to hand over.
    previous->ResetSceneRanges(1);
    LightProbes* probes = Create<LightProbes>();
    previous->SetLightProbes(probes);
    const DynamicLightmapTextureIDs dynamic[1] = {{{8, 9, 10}}};
    previous->SetDynamicLightmapTextureIDs(dynamic, 1);
    // Differs from the default so that the check at the end can tell whether the GI settings were
    // carried over.
    previous->GetGISettings().m_BounceScale = 3.0f;

    // Starts without lightmaps or systems, so what it holds after the call came from `previous`.
    // Its mode 0 differs from the mode 1 of `previous`.
    LightmapSettings* next = MakeSceneSettings(0, 0, 0);
    next->TakeOverFrom(*previous);
    EXPECT_EQ(next->GetLightmaps().size(), 2u);
    EXPECT_EQ(next->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(next->GetLightProbes(), probes);
    EXPECT_EQ(next->GetEnlightenSceneMapping().m_Systems.size(), 1u);
    EXPECT_EQ(next->GetEnlightenSceneMapping().m_SystemSceneRanges.size(), 1u);
    // The lightmap references do not resolve to textures, so the ID taken over is the black
    // texture's 7.
    EXPECT_EQ(next->GetSharedData().m_LightmapTextureIDs[0].color, 7u);
    EXPECT_EQ(next->GetSharedData().m_DynamicLightmapTextureIDs[0].ids[1], 9u);
    // Its own mode and settings stay.
    EXPECT_EQ(next->GetLightmapsMode(), 0);
    EXPECT_EQ(next->GetGISettings().m_BounceScale, 1.0f);

    // Without scene managers the hook finds no managers and does nothing.
    LightmapSettings::OnActiveSceneChanged(1, 2);
    EXPECT_EQ(next->GetLightmaps().size(), 2u);
}

TEST_F(Lighting_LightmapSettings, ActivatingAnotherSceneHandsTheStateToItsManager)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    ASSERT_NE(scenes, nullptr);
    // The clean-up loop at the end removes every scene it finds, so the test must not start with
    // scenes of its surroundings.
    ASSERT_EQ(scenes->GetSceneCount(), 0u);
    // A copy by value, because the context itself is overwritten next and restored from this copy
    // in the last step.
    const ManagerContext savedContext = GetManagerContext();
    // The context learns the level managers' classes from the registry.
    GetManagerContext() = ManagerContext();
    GetManagerContext().Initialize();
    // Registers the scene hooks, without which SetActiveScene would switch the managers but hand
    // over no lightmaps. CleanupClass below is the matching call.
    LightmapSettings::InitializeClass();

    LoadedScene* first = scenes->CreateAndActivateScene();
    LoadedScene* second = scenes->CreateScene();
    LightmapSettings* firstSettings =
        dynamic_cast<LightmapSettings*>(first->GetLevelManager(ManagerContext::kLightmapSettings));
    LightmapSettings* secondSettings =
        dynamic_cast<LightmapSettings*>(second->GetLevelManager(ManagerContext::kLightmapSettings));
    ASSERT_NE(firstSettings, nullptr);
    ASSERT_NE(secondSettings, nullptr);
    EXPECT_EQ(GetLightmapSettings(), firstSettings);
    firstSettings->AppendLightmaps(first->GetHandle(), Lightmaps(3));
    // Gives the second manager a mode of its own, to show below that the hand-over does not
    // replace it.
    secondSettings->SetLightmapsMode(0);

    EXPECT_TRUE(scenes->SetActiveScene(second));
    EXPECT_EQ(GetLightmapSettings(), secondSettings);
    EXPECT_EQ(secondSettings->GetLightmaps().size(), 3u);
    // The lightmaps and the texture IDs have to arrive together, or render jobs would index a list
    // that is still empty.
    EXPECT_EQ(secondSettings->GetSharedData().m_LightmapTextureIDs.size(), 3u);
    EXPECT_EQ(secondSettings->GetLightmapsMode(), 0);

    // The hooks are removed first, so taking the scenes apart below no longer calls into the
    // settings being destroyed.
    LightmapSettings::CleanupClass();
    while (scenes->GetSceneCount() > 0)
    {
        // Takes index 0 each time because RemoveScene shrinks the list; counting an index up would
        // skip scenes.
        LoadedScene* scene = scenes->GetSceneAt(0);
        scene->DestroyLevelManagers();
        scenes->RemoveScene(scene);
    }
    // Comes after the level managers are gone, so the temporary context stays in place for as long
    // as they live.
    GetManagerContext() = savedContext;
}

namespace
{
// Records every reference a remap visits and moves non-null ones by 1000.
class RecordingLightmapRemap : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags) override
    {
        visited.push_back(oldInstanceID);
        // A null reference stays null. Adding 1000 to it would turn a missing indirect map into a
        // reference to some object.
        return oldInstanceID != kInstanceIDNone ? oldInstanceID + 1000 : oldInstanceID;
    }
    std::vector<InstanceID> visited;
};
}  // namespace

TEST_F(Lighting_LightmapSettings, ReferenceRemapVisitsRenderersProbesAndLightmapsInOrder)
{
    LightmapSettings* settings = MakeSmallSettings();
    LightProbes* probes = Create<LightProbes>();
    settings->SetLightProbes(probes);
    // A second holder makes the copy visible: without it the record would be changed in place and
    // its address would not tell anything.
    SharedLightmapSettingsData* held = settings->AcquireSharedData();

    RecordingLightmapRemap remap;
    ReferenceRemapTransfer transfer(&remap, kNoTransferOptions, true);
    settings->Transfer_ReferenceRemap(transfer);
    // The renderer of the scene mapping comes first, then the probe asset, then colour and
    // indirect map of each lightmap. The null of the second lightmap is visited too.
    const std::vector<InstanceID> expected = {5, probes->GetInstanceID(), 11, 12, 13, 0};
    EXPECT_EQ(remap.visited, expected);
    EXPECT_EQ(settings->GetEnlightenSceneMapping().m_Renderers[0].renderer.GetInstanceID(), 1005);
    EXPECT_EQ(settings->GetLightmaps()[1].m_Lightmap.GetInstanceID(), 1013);
    EXPECT_EQ(settings->GetLightmaps()[1].m_IndirectLightmap.GetInstanceID(), 0);
    // The remap that writes back works on a copy of a held record; one that
    // only reads leaves the record alone.
    EXPECT_NE(held, &settings->GetSharedData());
    LightmapSettings::ReleaseSharedData(held);
    // Taken again because the remap has moved the settings to a new record; the reading pass below
    // must leave exactly this one in place.
    held = settings->AcquireSharedData();
    ReferenceRemapTransfer reading(&remap, kNoTransferOptions, false);
    settings->Transfer_ReferenceRemap(reading);
    EXPECT_EQ(held, &settings->GetSharedData());
    // Still 1013, not 2013: the functor returned a new ID, but with the last constructor argument
    // false it is not written back.
    EXPECT_EQ(settings->GetLightmaps()[1].m_Lightmap.GetInstanceID(), 1013);
    LightmapSettings::ReleaseSharedData(held);
}

TEST_F(Lighting_LightmapSettings, JobsReleaseHeldRecordsWhileTheMainThreadRebuilds)
{
    LightmapSettings* settings = Create<LightmapSettings>();
    settings->AppendLightmaps(1, Lightmaps(4));
    for (int round = 0; round < 50; ++round)
    {
        std::vector<SharedLightmapSettingsData*> held;
        // With these eight references and the settings' own, the record starts each round with a
        // count of 9.
        for (int i = 0; i < 8; ++i)
            held.push_back(settings->AcquireSharedData());
        std::atomic<int> started{0};
        std::vector<std::thread> jobs;
        for (int i = 0; i < 4; ++i)
        {
            // The index is captured by value because the loop goes on changing it. The vector and
            // the counter are captured by reference, so the threads have to be joined before the
            // round ends. Job i releases records i and i + 4, so no reference is released twice.
            jobs.emplace_back([&held, &started, i] {
                started.fetch_add(1);
                for (int k = i; k < 8; k += 4)
                {
                    // A job reads its record, then lets it go.
                    volatile size_t count = held[k]->m_LightmapTextureIDs.size();
                    (void)count;
                    LightmapSettings::ReleaseSharedData(held[k]);
                }
            });
        }
        // Waits until all four jobs are running, so that the rebuilds below have a chance to
        // overlap with the releases.
        while (started.load() < 4)
            std::this_thread::yield();
        // A rebuild that finds other holders moves the settings to a copy; once the settings are
        // the only holder, later rebuilds work in place. Which of them copies depends on the
        // timing of the jobs.
        for (int k = 0; k < 5; ++k)
            settings->UpdateLightmapTextureIDs();
        for (std::thread& job : jobs)
            job.join();
        // Holds for any timing: whether the settings kept the old record or left it for a copy,
        // the eight job references are gone and only their own remains.
        EXPECT_EQ(settings->GetSharedData().GetRefCount(), 1);
        EXPECT_EQ(settings->GetSharedData().m_LightmapTextureIDs.size(), 4u);
    }
}
