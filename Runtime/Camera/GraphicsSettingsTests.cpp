// The graphics settings: defaults, the stored form, the records by feature
// kind, the feature materials kept in step with their shaders, and the
// warm-up of the preloaded collections.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace cameratest;

// Adds nothing to CameraTest; it gives these tests a suite name of their own.
class Camera_GraphicsSettings : public CameraTest
{
};

namespace
{
// Shaders with a pass count (-1: no subshader), materials with a shader, and
// collections that resolve; what is made and warmed up is recorded.
class FakeShaderMaterials : public ShaderMaterialServices
{
public:
    // Installs itself for its own lifetime and restores the earlier services when destroyed, so
    // nested fakes must go in reverse order, as locals do.
    FakeShaderMaterials() : m_Previous(SetShaderMaterialServices(this)) {}
    ~FakeShaderMaterials() override { SetShaderMaterialServices(m_Previous); }

    bool ResolveShader(InstanceID shader) override { return passCounts.count(shader) != 0; }
    // The map's operator[] adds a missing shader with 0 passes, after which ResolveShader would
    // report it as known. The code under test asks ResolveShader first, so unknown shaders do not
    // get this far.
    bool GetChosenSubShaderPassCount(InstanceID shader, int32_t& outPassCount) override
    {
        outPassCount = passCounts[shader];
        return outPassCount >= 0;
    }
    bool ResolveMaterial(InstanceID material) override { return materials.count(material) != 0; }
    InstanceID GetMaterialShader(InstanceID material) override { return materials[material]; }
    void SetMaterialShader(InstanceID material, InstanceID shader) override
    {
        log.push_back("set shader " + std::to_string(material) + " " + std::to_string(shader));
        materials[material] = shader;
    }
    InstanceID CreateMaterialFromShader(InstanceID shader, uint32_t hideFlags) override
    {
        // IDs follow the number of materials held: the first is 500, the second 502. The tests
        // rely on this when they compare the log.
        const InstanceID material = 500 + 2 * static_cast<InstanceID>(materials.size());
        materials[material] = shader;
        log.push_back("new material " + std::to_string(material) + " of " + std::to_string(shader) + " flags " +
                      std::to_string(hideFlags));
        return material;
    }
    bool WarmUpShaderVariantCollection(InstanceID collection) override
    {
        // Collections that do not resolve leave no log entry, so the log shows just the ones
        // really warmed up.
        if (collections.count(collection) == 0)
            return false;
        log.push_back("warm up " + std::to_string(collection));
        return true;
    }

    std::map<InstanceID, int32_t> passCounts;
    std::map<InstanceID, InstanceID> materials;
    std::map<InstanceID, bool> collections;
    std::vector<std::string> log;

private:
    ShaderMaterialServices* m_Previous;
};

// The stored form of the sample below, built value by value.
std::vector<uint8_t> SampleSettingsStream(bool bigEndian)
{
    settingstest::StreamBuilder b(bigEndian);
    // The index is the stored position, not the feature kind: 3 is m_LegacyDeferred and 6 is
    // m_LightHalo, matching what FillSample sets.
    for (int i = 0; i < 8; ++i)
    {
        b.Int(i == 3 ? 0 : 1);    // m_Mode
        b.Reference(i == 6 ? 42 : 0);  // m_Shader
    }
    // A list is its element count followed by the elements: two always included shaders, then one
    // preloaded collection.
    b.Int(2);
    b.Reference(10);
    b.Reference(12);
    b.Int(1);
    b.Reference(20);
    b.Reference(30);  // m_SpritesDefaultMaterial
    // The three tier flags, each one byte padded to four; only the middle one is true.
    b.Bool(false);
    b.Pad();
    b.Bool(true);
    b.Pad();
    b.Bool(false);
    b.Pad();
    return b.bytes;
}

// Must stay in step with SampleSettingsStream: the tests compare this object's written bytes with
// that stream. Fields not set here keep their constructor defaults, which the stream spells out as
// mode 1 and null references.
void FillSample(GraphicsSettings& settings)
{
    settings.m_LegacyDeferred.m_Mode = 0;
    settings.m_LightHalo.m_Shader = ShaderReference(42);
    settings.m_AlwaysIncludedShaders = {ShaderReference(10), ShaderReference(12)};
    settings.m_PreloadedShaders = {ShaderVariantCollectionReference(20)};
    settings.m_SpritesDefaultMaterial = MaterialReference(30);
    settings.m_TierSettings[1].useCascadedShadowMaps = true;
}

// A manager as an older build stored it: without the tier records.
struct SettingsWithoutTiers
{
    // Carries the real manager's type name, so the tree built from this struct can stand for a
    // stored GraphicsSettings.
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Just two of the fourteen fields are present; the names must equal those in
        // GraphicsSettings::Transfer for their values to arrive there.
        transfer.Transfer(deferred, "m_Deferred");
        transfer.Transfer(sprites, "m_SpritesDefaultMaterial");
    }
    BuiltinShaderSettings deferred;
    MaterialReference sprites;
};
}  // namespace

TEST_F(Camera_GraphicsSettings, ANewManagerHasDefaultsAndRuntimeDefaultsKeepTheReferences)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // Kind 7 is left out because it gives m_Deferred again, which kind 0 already covers.
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 8})
    {
        EXPECT_EQ(settings->GetBuiltinShaderSettings(kind).m_Mode, 1) << kind;
        EXPECT_TRUE(settings->GetBuiltinShaderSettings(kind).m_Shader.IsNull()) << kind;
    }
    EXPECT_TRUE(settings->m_AlwaysIncludedShaders.empty());
    EXPECT_TRUE(settings->m_PreloadedShaders.empty());
    EXPECT_TRUE(settings->m_SpritesDefaultMaterial.IsNull());
    for (int tier = 0; tier < 3; ++tier)
        EXPECT_FALSE(settings->UsesCascadedShadowMaps(tier));

    FillSample(*settings);
    // FillSample switches off one mode; a second one, in another record, shows that the reset
    // reaches more than a single field.
    settings->m_MotionVectors.m_Mode = 0;
    // The modes and the tier flag must go back to their defaults, while the references and lists
    // from FillSample stay.
    settings->ResetFromContext();
    EXPECT_EQ(settings->m_LegacyDeferred.m_Mode, 1);
    EXPECT_EQ(settings->m_MotionVectors.m_Mode, 1);
    EXPECT_FALSE(settings->UsesCascadedShadowMaps(1));
    EXPECT_EQ(settings->m_LightHalo.m_Shader.instanceID, 42);
    EXPECT_EQ(settings->m_AlwaysIncludedShaders.size(), 2u);
    EXPECT_EQ(settings->m_PreloadedShaders.size(), 1u);
    EXPECT_EQ(settings->m_SpritesDefaultMaterial.instanceID, 30);
}

TEST_F(Camera_GraphicsSettings, StoredFormMatchesTheHandBuiltBytesInBothByteOrders)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    FillSample(*settings);
    const std::vector<uint8_t> little = SampleSettingsStream(false);
    // 8 records of 16 bytes, the lists, the material, 12 bytes of tiers.
    ASSERT_EQ(little.size(), 128u + 4u + 24u + 4u + 12u + 12u + 12u);
    // Written bytes are compared with a stream built without Transfer, so a changed field order or
    // padding shows up even if reading and writing still agree with each other.
    EXPECT_EQ(serializetest::WriteObjectBytes(*settings), little);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        GraphicsSettings* read = Make<GraphicsSettings>();
        const std::vector<uint8_t> bytes = SampleSettingsStream(bigEndian);
        const serializetest::ReadResult result = bigEndian
                                                     ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, *read)
                                                     : serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read);
        EXPECT_FALSE(result.failed);
        // Ending exactly at the last byte shows that no field was left out and none was read
        // twice.
        EXPECT_EQ(result.endPosition, bytes.size());
        EXPECT_EQ(read->m_LegacyDeferred.m_Mode, 0);
        EXPECT_EQ(read->m_LightHalo.m_Shader.instanceID, 42);
        ASSERT_EQ(read->m_AlwaysIncludedShaders.size(), 2u);
        EXPECT_EQ(read->m_AlwaysIncludedShaders[1].instanceID, 12);
        EXPECT_TRUE(read->UsesCascadedShadowMaps(1));
        EXPECT_FALSE(read->UsesCascadedShadowMaps(2));
        // Writing the object back covers the fields not checked one by one. The result is compared
        // with the little-endian stream in both rounds, because the byte order of the input must
        // not affect the values read.
        EXPECT_EQ(serializetest::WriteObjectBytes(*read), little);
    }
}

TEST_F(Camera_GraphicsSettings, TypeTreeIsVersionSevenWithTheFourteenFields)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, kNoTransferOptions);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "GraphicsSettings");
    EXPECT_EQ(root.GetNode()->m_Version, 7);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    // In stored order, which is also the order of the calls in GraphicsSettings::Transfer; a new
    // field must be added in both places and to the counts of 14 below.
    const char* const names[] = {"m_Deferred", "m_DeferredReflections", "m_ScreenSpaceShadows", "m_LegacyDeferred",
                                 "m_DepthNormals", "m_MotionVectors", "m_LightHalo", "m_LensFlare",
                                 "m_AlwaysIncludedShaders", "m_PreloadedShaders", "m_SpritesDefaultMaterial",
                                 "m_ShaderSettings_Tier1", "m_ShaderSettings_Tier2", "m_ShaderSettings_Tier3"};
    ASSERT_EQ(fields.size(), 14u);
    for (size_t i = 0; i < 14; ++i)
        EXPECT_STREQ(fields[i].Name(), names[i]);
    EXPECT_STREQ(fields[0].Type(), "BuiltinShaderSettings");
    const std::vector<TypeTreeIterator> record = settingstest::ChildrenOf(fields[0]);
    ASSERT_EQ(record.size(), 2u);
    EXPECT_STREQ(record[0].Name(), "m_Mode");
    EXPECT_STREQ(record[0].Type(), "int");
    EXPECT_STREQ(record[1].Name(), "m_Shader");
    EXPECT_STREQ(record[1].Type(), "PPtr<Shader>");
    // The list node wraps an array node, and the array's second child describes the element, so
    // its type is the reference type.
    const std::vector<TypeTreeIterator> array = settingstest::ChildrenOf(settingstest::ChildrenOf(fields[9])[0]);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_STREQ(array[1].Type(), "PPtr<ShaderVariantCollection>");
    EXPECT_STREQ(fields[10].Type(), "PPtr<Material>");
    EXPECT_STREQ(fields[13].Type(), "PlatformShaderSettings");
    const std::vector<TypeTreeIterator> tier = settingstest::ChildrenOf(fields[13]);
    ASSERT_EQ(tier.size(), 1u);
    EXPECT_STREQ(tier[0].Name(), "useCascadedShadowMaps");
    // The alignment flag belongs on the bool itself, since Align is called straight after that
    // field is transferred.
    EXPECT_NE(tier[0].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);

    // Through its own tree, and through an older one without the tiers.
    FillSample(*settings);
    // Reads into a fresh manager, so an equal result can only come from the stored bytes and not
    // from values already set.
    GraphicsSettings* read = Make<GraphicsSettings>();
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*settings);
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, bytes, *read));
    EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);

    // Values that differ from the defaults, so that a field the reader failed to match by name
    // would be noticed.
    SettingsWithoutTiers old;
    old.deferred.m_Mode = 0;
    old.deferred.m_Shader = ShaderReference(8);
    old.sprites = MaterialReference(14);
    TypeTree oldTree;
    serializetest::BuildTypeTree(old, oldTree);
    GraphicsSettings* fromOld = Make<GraphicsSettings>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(oldTree, serializetest::WriteBytes(old), *fromOld));
    EXPECT_EQ(fromOld->m_Deferred.m_Mode, 0);
    EXPECT_EQ(fromOld->m_Deferred.m_Shader.instanceID, 8);
    EXPECT_EQ(fromOld->m_SpritesDefaultMaterial.instanceID, 14);
    // The old tree has no tier records, so the flags must still hold the false given by the
    // constructor.
    for (int t = 0; t < 3; ++t)
        EXPECT_FALSE(fromOld->UsesCascadedShadowMaps(t));
}

TEST_F(Camera_GraphicsSettings, RecordsByKindAndTheDefaultSpriteMaterial)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // Addresses are compared and not contents, because the records of a new manager all hold equal
    // values. Kinds 7, 9 and -1 check the fallback to m_Deferred.
    const std::pair<int32_t, BuiltinShaderSettings*> kinds[] = {
        {0, &settings->m_Deferred},        {1, &settings->m_DeferredReflections}, {2, &settings->m_LegacyDeferred},
        {3, &settings->m_ScreenSpaceShadows}, {4, &settings->m_DepthNormals},   {5, &settings->m_LightHalo},
        {6, &settings->m_LensFlare},       {7, &settings->m_Deferred},            {8, &settings->m_MotionVectors},
        {9, &settings->m_Deferred},        {-1, &settings->m_Deferred}};
    for (const auto& kind : kinds)
        EXPECT_EQ(&settings->GetBuiltinShaderSettings(kind.first), kind.second) << kind.first;

    settings->m_SpritesDefaultMaterial = MaterialReference(30);
    EXPECT_EQ(settings->GetDefaultSpriteMaterial(0), 30);
    EXPECT_EQ(settings->GetDefaultSpriteMaterial(1), kInstanceIDNone);

    // The manager at context index 6.
    EXPECT_EQ(TryGetGraphicsSettings(), nullptr);
    GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
    EXPECT_EQ(TryGetGraphicsSettings(), settings);
    EXPECT_EQ(&GetGraphicsSettings(), settings);
    // Empties the index again, so that code running after this test does not find this manager
    // through the context.
    GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, nullptr);
}

TEST_F(Camera_GraphicsSettings, FeatureMaterialsFollowTheirShader)
{
    FakeShaderMaterials shaders;
    // Shader 40 resolves but has 0 passes, 42 has 2, 44 has 3, and 46 resolves without a
    // subshader. Shader 48, used below, is absent and so does not resolve.
    shaders.passCounts = {{40, 0}, {42, 2}, {44, 3}, {46, -1}};
    BuiltinShaderSettings flare;
    MaterialReference slot;

    // No shader, or one that does not resolve: the slot stays empty.
    GetBuiltinShaderMaterial(flare, slot, 1);
    flare.m_Shader = ShaderReference(48);
    GetBuiltinShaderMaterial(flare, slot, 1);
    EXPECT_TRUE(slot.IsNull());
    EXPECT_TRUE(shaders.log.empty());

    // Too few passes (or no subshader): the error on every call.
    {
        LogCapture log;
        flare.m_Shader = ShaderReference(40);
        // Two equal calls must give two messages: the failure is not remembered anywhere. The
        // number in the text is the minimum asked for, not the shader's own pass count.
        GetBuiltinShaderMaterial(flare, slot, 1);
        GetBuiltinShaderMaterial(flare, slot, 1);
        flare.m_Shader = ShaderReference(46);
        GetBuiltinShaderMaterial(flare, slot, 3);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"This custom render path shader needs to have at least 1 passes.",
                                                            "This custom render path shader needs to have at least 1 passes.",
                                                            "This custom render path shader needs to have at least 3 passes."}));
        EXPECT_TRUE(slot.IsNull());
    }

    // A usable shader makes the material once; a new shader is swapped into
    // the same material.
    flare.m_Shader = ShaderReference(42);
    // Two passes meet a minimum of 2 exactly. The first call makes the material; the second finds
    // it in the slot with the right shader and does nothing.
    GetBuiltinShaderMaterial(flare, slot, 2);
    GetBuiltinShaderMaterial(flare, slot, 2);
    const InstanceID material = slot.instanceID;
    EXPECT_NE(material, kInstanceIDNone);
    flare.m_Shader = ShaderReference(44);
    GetBuiltinShaderMaterial(flare, slot, 2);
    EXPECT_EQ(slot.instanceID, material);
    // Three successful calls leave two entries, since the repeated one changed nothing. The flags
    // value 61 comes from the default argument.
    EXPECT_EQ(shaders.log, (std::vector<std::string>{"new material 500 of 42 flags 61", "set shader 500 44"}));

    // A shader that loses its passes leaves the material as it was.
    {
        LogCapture log;
        flare.m_Shader = ShaderReference(40);
        GetBuiltinShaderMaterial(flare, slot, 1);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    // Still shader 44: the pass check returns before the slot's material is touched.
    EXPECT_EQ(shaders.materials[material], 44);
}

TEST_F(Camera_GraphicsSettings, WarmUpSkipsCollectionsThatDoNotResolve)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // Entry 0 is null and is skipped before the service is asked; 22 is set but unknown to the
    // fake, so the service turns it down. Neither may stop the entries after it.
    settings->m_PreloadedShaders = {ShaderVariantCollectionReference(20), ShaderVariantCollectionReference(0),
                                    ShaderVariantCollectionReference(22), ShaderVariantCollectionReference(24)};
    settings->WarmUpPreloadedShaders();  // nothing installed: nothing to do
    // Declared after the first warm-up on purpose: the constructor installs the fake, and the call
    // above needs to run without it.
    FakeShaderMaterials shaders;
    shaders.collections = {{20, true}, {24, true}};
    settings->WarmUpPreloadedShaders();
    EXPECT_EQ(shaders.log, (std::vector<std::string>{"warm up 20", "warm up 24"}));
}
