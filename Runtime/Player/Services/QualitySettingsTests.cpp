// Quality settings: the built-in levels, the stored form byte by byte in both
// byte orders, the repairs after loading, the choice of the current level
// from the preference, what is pushed to the graphics layers, and the older
// stored layouts (versions 4 to 1) read through their type trees.
#include "Runtime/Player/Services/QualitySettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
// Googletest builds a new fixture for each test, so settings starts with the six built-in levels
// and Fantastic current. Several tests below rely on that and do not call Reset first.
class Player_QualitySettings : public ::testing::Test
{
protected:
    void SetUp() override { basetest::EnsureObjectCore(); }

    // Declared as a member, so it is destroyed with the fixture; a test that registers its address
    // globally has to take it out again before it ends.
    QualitySettings settings{kMemBaseObject, ObjectCreationMode::CreateDefault};
};

// One row of the built-in table.
struct BuiltinLevelRow
{
    // Holds only the columns of the table. Values that are the same in all six levels, such as the
    // cascade splits, are written as constants in ExpectBuiltinLevel.
    const char* name;
    int32_t pixelLightCount, shadows, shadowResolution, shadowProjection, shadowCascades;
    float shadowDistance;
    int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
    bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
    float lodBias;
    int32_t particleRaycastBudget;
};

// Written out in full and apart from the production table, so a changed built-in value has to be
// entered in both places. The row order is the list order, as the row is picked by level index.
const BuiltinLevelRow kBuiltinRows[6] = {
    {"Fastest", 0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
    {"Fast", 0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
    {"Simple", 1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
    {"Good", 2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
    {"Beautiful", 3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
    {"Fantastic", 4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
};

// Compares a level with its row field by field. Tests also use it to show that a level was left
// alone by an operation on another one.
void ExpectBuiltinLevel(const QualitySetting& level, int index)
{
    const BuiltinLevelRow& row = kBuiltinRows[index];
    // Adds the level name to failure messages, as one test may call this for several levels.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(level.name, row.name);
    EXPECT_EQ(level.pixelLightCount, row.pixelLightCount);
    EXPECT_EQ(level.shadows, row.shadows);
    EXPECT_EQ(level.shadowResolution, row.shadowResolution);
    EXPECT_EQ(level.shadowProjection, row.shadowProjection);
    EXPECT_EQ(level.shadowCascades, row.shadowCascades);
    EXPECT_EQ(level.shadowDistance, row.shadowDistance);
    // From here on the constants stand for fields that no built-in level changes, so they check
    // the constructor's values.
    EXPECT_EQ(level.shadowNearPlaneOffset, 2.0f);
    // Exact comparison works because a single float division of small whole numbers rounds to the
    // nearest float, which is also what the literal gives: 1/3 is 0.33333334f and 3/15 is 0.2f.
    EXPECT_EQ(level.shadowCascade2Split, 0.33333334f);
    EXPECT_EQ(level.shadowCascade4Split.x, 0.06666667f);
    EXPECT_EQ(level.shadowCascade4Split.y, 0.2f);
    EXPECT_EQ(level.shadowCascade4Split.z, 0.46666667f);
    EXPECT_EQ(level.blendWeights, row.blendWeights);
    EXPECT_EQ(level.textureQuality, row.textureQuality);
    EXPECT_EQ(level.anisotropicTextures, row.anisotropicTextures);
    EXPECT_EQ(level.antiAliasing, row.antiAliasing);
    EXPECT_EQ(level.vSyncCount, row.vSyncCount);
    EXPECT_EQ(level.softParticles, row.softParticles);
    EXPECT_EQ(level.softVegetation, row.softVegetation);
    EXPECT_EQ(level.realtimeReflectionProbes, row.realtimeReflectionProbes);
    EXPECT_EQ(level.billboardsFaceCameraPosition, row.billboardsFaceCameraPosition);
    EXPECT_EQ(level.lodBias, row.lodBias);
    EXPECT_EQ(level.maximumLODLevel, 0);
    EXPECT_EQ(level.particleRaycastBudget, row.particleRaycastBudget);
    EXPECT_EQ(level.asyncUploadTimeSlice, 2);
    EXPECT_EQ(level.asyncUploadBufferSize, 4);
}

// A level whose every value differs from its neighbours', so that fields in
// the wrong order change the bytes.
QualitySetting MakeSampleLevel(const char* name, int32_t base)
{
    // Each whole number is base plus its own offset, so a wrong value shows which field it came
    // from: with base 200, a 212 is vSyncCount. Many of these values lie outside the ranges that
    // CheckConsistency allows, so the sample stays intact only while that check is not run.
    QualitySetting level;
    level.name = name;
    level.pixelLightCount = base + 1;
    level.shadows = base + 2;
    level.shadowResolution = base + 3;
    level.shadowProjection = base + 4;
    level.shadowCascades = base + 5;
    // The fractions are exact in binary, so the floats can be compared with equality after a round
    // trip.
    level.shadowDistance = static_cast<float>(base) + 6.5f;
    level.shadowNearPlaneOffset = static_cast<float>(base) + 7.25f;
    level.shadowCascade2Split = 0.125f;
    level.shadowCascade4Split = Vector3f(0.25f, 0.375f, 0.5f);
    level.blendWeights = base + 8;
    level.textureQuality = base + 9;
    level.anisotropicTextures = base + 10;
    level.antiAliasing = base + 11;
    // The booleans alternate, so swapping two neighbours changes the stored bytes.
    level.softParticles = true;
    level.softVegetation = false;
    level.realtimeReflectionProbes = true;
    level.billboardsFaceCameraPosition = false;
    // Set after the booleans because that is its place in the stored order, which differs from its
    // place in the constructor's list.
    level.vSyncCount = base + 12;
    level.lodBias = static_cast<float>(base) + 13.75f;
    level.maximumLODLevel = base + 14;
    level.particleRaycastBudget = base + 15;
    level.asyncUploadTimeSlice = base + 16;
    level.asyncUploadBufferSize = base + 17;
    return level;
}

// Must stay in step with QualitySampleStream, which spells out the same two levels as bytes.
void FillQualitySample(QualitySettings& s)
{
    s.m_CurrentQuality = 1;
    s.m_QualitySettings = {MakeSampleLevel("Low", 100), MakeSampleLevel("Ultra!", 200)};
    s.m_StrippedMaximumLODLevel = 3;
}

// The sample's stored form, from the stream form of the stored layout.
std::vector<uint8_t> QualitySampleStream(bool bigEndian)
{
    // Builds the expected bytes without calling Transfer, so a field that is moved, added or
    // dropped there makes the comparison fail.
    settingstest::StreamBuilder s(bigEndian);
    s.Int(1);  // m_CurrentQuality
    s.Int(2);  // level count
    const std::pair<const char*, int32_t> levels[] = {{"Low", 100}, {"Ultra!", 200}};
    for (const auto& [name, base] : levels)
    {
        s.String(name);
        // The offsets are those of MakeSampleLevel: for base 100 this writes 101 to 105.
        for (int32_t field = 1; field <= 5; ++field)
            s.Int(base + field);  // pixelLightCount .. shadowCascades
        s.Float(static_cast<float>(base) + 6.5f);   // shadowDistance
        s.Float(static_cast<float>(base) + 7.25f);  // shadowNearPlaneOffset
        s.Float(0.125f);                            // shadowCascade2Split
        s.Float(0.25f);                             // shadowCascade4Split
        s.Float(0.375f);
        s.Float(0.5f);
        // Offsets 6 and 7 are the two floats above, so the whole numbers go on at 8.
        for (int32_t field = 8; field <= 11; ++field)
            s.Int(base + field);  // blendWeights .. antiAliasing
        s.Bool(true);             // softParticles
        s.Bool(false);            // softVegetation
        s.Bool(true);             // realtimeReflectionProbes
        s.Bool(false);            // billboardsFaceCameraPosition
        // Matches the Align call between the booleans and vSyncCount.
        s.Pad();
        s.Int(base + 12);                            // vSyncCount
        s.Float(static_cast<float>(base) + 13.75f);  // lodBias
        // Offset 13 was used by lodBias, so the last four values are 114 to 117 for base 100.
        for (int32_t field = 14; field <= 17; ++field)
            s.Int(base + field);  // maximumLODLevel .. asyncUploadBufferSize
    }
    s.Int(3);  // m_StrippedMaximumLODLevel
    return s.bytes;
}
}  // namespace

TEST_F(Player_QualitySettings, ResetGivesTheSixBuiltinLevelsWithTheLastCurrent)
{
    // Spoils the state first, because a new object already looks like a reset one and the test
    // would pass without Reset doing anything.
    settings.m_QualitySettings.clear();
    settings.m_CurrentQuality = 0;
    settings.Reset();
    // A fatal check, since the loop below indexes six elements.
    ASSERT_EQ(settings.m_QualitySettings.size(), 6u);
    for (int i = 0; i < 6; ++i)
        ExpectBuiltinLevel(settings.m_QualitySettings[i], i);
    EXPECT_EQ(settings.m_CurrentQuality, 5);
    EXPECT_EQ(settings.m_StrippedMaximumLODLevel, 0);
    EXPECT_EQ(settings.GetClassID(), 47);
    // A new level is a Fastest level.
    ExpectBuiltinLevel(QualitySetting(), 0);
}

TEST_F(Player_QualitySettings, WritesAndReadsTheStoredFormInBothByteOrders)
{
    FillQualitySample(settings);
    // Also the reference for the objects read below: writing gives little-endian bytes whichever
    // byte order was read.
    const std::vector<uint8_t> little = QualitySampleStream(false);
    EXPECT_EQ(serializetest::WriteObjectBytes(settings), little);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // Starts with six levels, so the read also has to shrink the list to two.
        QualitySettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        const std::vector<uint8_t> bytes = QualitySampleStream(bigEndian);
        const serializetest::ReadResult result =
            bigEndian ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, read)
                      : serializetest::ReadBytes<BinaryReadTransfer>(bytes, read);
        EXPECT_FALSE(result.failed);
        // The reader must stop exactly at the end. A field missing from Transfer could otherwise
        // leave bytes unread without an error.
        EXPECT_EQ(result.endPosition, bytes.size());
        ASSERT_EQ(read.m_QualitySettings.size(), 2u);
        EXPECT_EQ(read.m_QualitySettings[1].name, "Ultra!");
        // 212 is base 200 plus offset 12. It lies behind the booleans and their padding, so a
        // wrong alignment would show here.
        EXPECT_EQ(read.m_QualitySettings[1].vSyncCount, 212);
        EXPECT_EQ(read.m_QualitySettings[0].lodBias, 113.75f);
        EXPECT_EQ(read.m_StrippedMaximumLODLevel, 3);
        // Writing the object again covers the fields that are not checked one by one.
        EXPECT_EQ(serializetest::WriteObjectBytes(read), little);
    }
}

TEST_F(Player_QualitySettings, StreamReadOfMoreLevelsStartsEachNewOneAsANewLevel)
{
    // Three stored levels of which the second is read from bytes that only
    // differ from a new level in the name: the rest of a grown list is the
    // Fastest values, then overwritten by what is stored.
    QualitySettings source(kMemBaseObject, ObjectCreationMode::CreateDefault);
    // Three plain levels, of which only the middle one gets another name, so its remaining values
    // can be checked against Fastest.
    source.m_QualitySettings.assign(3, QualitySetting());
    source.m_QualitySettings[1].name = "Second";
    source.m_CurrentQuality = 2;
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(source);

    // Leaves one level, so the read has to create the other two.
    settings.m_QualitySettings.resize(1);
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, settings).failed);
    ASSERT_EQ(settings.m_QualitySettings.size(), 3u);
    EXPECT_EQ(settings.m_QualitySettings[1].name, "Second");
    QualitySetting second = settings.m_QualitySettings[1];
    // Puts the default name back on a copy, since ExpectBuiltinLevel compares the name as well.
    second.name = "Fastest";
    ExpectBuiltinLevel(second, 0);
}

TEST_F(Player_QualitySettings, TypeTreeDescribesBothVersionsWithTheirMetaFlags)
{
    TypeTree tree;
    BuildObjectTypeTree(settings, tree, kNoTransferOptions);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "QualitySettings");
    EXPECT_EQ(root.GetNode()->m_Version, 5);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    // Exactly three fields means that the ones read for older versions, such as
    // m_DefaultMobileQuality, do not show up in the tree of the current layout.
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_STREQ(fields[0].Name(), "m_CurrentQuality");
    EXPECT_STREQ(fields[0].Type(), "int");
    EXPECT_EQ(fields[0].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_STREQ(fields[1].Name(), "m_QualitySettings");
    EXPECT_STREQ(fields[1].Type(), "vector");
    EXPECT_EQ(fields[1].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_STREQ(fields[2].Name(), "m_StrippedMaximumLODLevel");
    EXPECT_STREQ(fields[2].Type(), "int");

    // Goes from the vector to its first child and from there to that node's second child, which
    // describes one element.
    TypeTreeIterator level = settingstest::ChildrenOf(settingstest::ChildrenOf(fields[1])[0])[1];
    EXPECT_STREQ(level.Type(), "QualitySetting");
    EXPECT_EQ(level.GetNode()->m_Version, 2);
    // The names are in stored order, and the type at the same position in the next array belongs
    // to each. syncToVBL is absent because it is read only for levels of version 1.
    const char* const names[] = {
        "name", "pixelLightCount", "shadows", "shadowResolution", "shadowProjection", "shadowCascades",
        "shadowDistance", "shadowNearPlaneOffset", "shadowCascade2Split", "shadowCascade4Split", "blendWeights",
        "textureQuality", "anisotropicTextures", "antiAliasing", "softParticles", "softVegetation",
        "realtimeReflectionProbes", "billboardsFaceCameraPosition", "vSyncCount", "lodBias", "maximumLODLevel",
        "particleRaycastBudget", "asyncUploadTimeSlice", "asyncUploadBufferSize",
    };
    const char* const types[] = {
        "string", "int", "int", "int", "int", "int", "float", "float", "float", "Vector3f", "int", "int",
        "int", "int", "bool", "bool", "bool", "bool", "int", "float", "int", "int", "int", "int",
    };
    const std::vector<TypeTreeIterator> levelFields = settingstest::ChildrenOf(level);
    ASSERT_EQ(levelFields.size(), 24u);
    for (size_t i = 0; i < 24; ++i)
    {
        EXPECT_STREQ(levelFields[i].Name(), names[i]);
        EXPECT_STREQ(levelFields[i].Type(), types[i]) << names[i];
        // Position 15 is softVegetation, the one field with the lowest bit set as well.
        const uint32_t expectedFlags = i == 15 ? 0x801u : 0x800u;
        // The mask limits the comparison to the two bits of interest, so other flags on a node do
        // not matter.
        EXPECT_EQ(levelFields[i].GetNode()->m_MetaFlag & 0x801u, expectedFlags) << names[i];
    }
    // Position 9 is shadowCascade4Split, whose children come from the wrapper struct in the
    // production code.
    const std::vector<TypeTreeIterator> splits = settingstest::ChildrenOf(levelFields[9]);
    ASSERT_EQ(splits.size(), 3u);
    EXPECT_STREQ(splits[2].Name(), "z");
    EXPECT_STREQ(splits[2].Type(), "float");

    // Read through its own tree, the sample comes back whole.
    FillQualitySample(settings);
    QualitySettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    // The tree was built while settings held six levels, yet it reads a sample of two: it
    // describes the element type and not the number of elements.
    EXPECT_TRUE(settingstest::ReadObjectWithTypeTree(tree, QualitySampleStream(false), read));
    EXPECT_EQ(serializetest::WriteObjectBytes(read), QualitySampleStream(false));
}

TEST_F(Player_QualitySettings, ConsistencyCheckRepairsEveryLevel)
{
    struct IntCase
    {
        // A pointer to member lets one loop cover different fields of the same type.
        int32_t QualitySetting::*field;
        int32_t stored;
        int32_t expected;
    };
    // Values sit on or just past the limits. The last row shows that a field without a check keeps
    // even a negative number.
    const IntCase intCases[] = {
        {&QualitySetting::shadowCascades, 3, 2},
        {&QualitySetting::shadowCascades, 9, 4},
        {&QualitySetting::shadowCascades, 0, 1},
        {&QualitySetting::antiAliasing, 1, 0},
        {&QualitySetting::antiAliasing, 3, 2},
        {&QualitySetting::antiAliasing, 6, 4},
        {&QualitySetting::antiAliasing, 8, 8},
        {&QualitySetting::antiAliasing, 16, 8},
        {&QualitySetting::blendWeights, 3, 2},
        {&QualitySetting::blendWeights, 7, 4},
        {&QualitySetting::pixelLightCount, -2, 0},
        {&QualitySetting::shadows, 5, 2},
        {&QualitySetting::shadowResolution, -1, 0},
        {&QualitySetting::shadowResolution, 9, 3},
        {&QualitySetting::shadowProjection, 2, 1},
        {&QualitySetting::textureQuality, 11, 10},
        {&QualitySetting::anisotropicTextures, 3, 2},
        {&QualitySetting::vSyncCount, -1, 0},
        {&QualitySetting::maximumLODLevel, 8, 7},
        {&QualitySetting::particleRaycastBudget, -9, -9},  // not checked
    };
    for (const IntCase& c : intCases)
    {
        // Starts again from the built-in values, so the changes of one case cannot affect the
        // next.
        settings.Reset();
        // Only Beautiful is altered. Good, the level before it, is compared in full below to show
        // that valid values pass the check unchanged.
        settings.m_QualitySettings[4].*c.field = c.stored;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_QualitySettings[4].*c.field, c.expected) << "stored " << c.stored;
        ExpectBuiltinLevel(settings.m_QualitySettings[3], 3);
    }

    struct FloatCase
    {
        // The same scheme as above for float fields; a separate struct is needed because the
        // member pointer type includes the field's type.
        float QualitySetting::*field;
        float stored;
        float expected;
    };
    // A lodBias of 0 takes the replacing branch too, as the check asks for more than 0, but the
    // result is the same 0.
    const FloatCase floatCases[] = {
        {&QualitySetting::lodBias, -1.0f, 0.0f},
        {&QualitySetting::lodBias, 0.0f, 0.0f},
        {&QualitySetting::lodBias, 0.5f, 0.5f},
        {&QualitySetting::shadowDistance, -4.0f, 0.0f},
        {&QualitySetting::shadowNearPlaneOffset, -1.0f, 0.0f},
        {&QualitySetting::shadowCascade2Split, -1.0f, -1.0f},  // not checked
    };
    for (const FloatCase& c : floatCases)
    {
        settings.Reset();
        settings.m_QualitySettings[4].*c.field = c.stored;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_QualitySettings[4].*c.field, c.expected) << "stored " << c.stored;
    }
}

TEST_F(Player_QualitySettings, ConsistencyCheckGivesAnEmptyListOneGoodLevelAndClampsTheCurrentLevel)
{
    // With the list empty and 4 current, the check first adds the Good level and then clamps 4 to
    // the only index there is, 0.
    settings.m_QualitySettings.clear();
    settings.m_CurrentQuality = 4;
    settings.CheckConsistency();
    ASSERT_EQ(settings.m_QualitySettings.size(), 1u);
    ExpectBuiltinLevel(settings.m_QualitySettings[0], 3);
    EXPECT_EQ(settings.m_CurrentQuality, 0);

    settings.Reset();
    settings.m_CurrentQuality = -3;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_CurrentQuality, 0);
    // One past the end of six levels, the smallest index that has to be pulled back. The list is
    // still the one from the Reset above.
    settings.m_CurrentQuality = 6;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_CurrentQuality, 5);
}

TEST_F(Player_QualitySettings, TheCurrentLevelComesFromThePreferenceClampedToTheList)
{
    struct Case
    {
        bool stored;
        int preference;
        int32_t storedLevel;
        int32_t expected;
    };
    // The columns are whether a preference exists, its value, the stored level and the expected
    // level. The row with preference 0 over stored 4 shows that zero counts as a real choice and
    // not as a missing one; the last row tests the first index past the end.
    const Case cases[] = {
        {false, 0, 5, 5}, {false, 0, 2, 2}, {true, 9, 5, 5}, {true, -2, 5, 0},
        {true, 2, 5, 2},  {true, 0, 4, 0},  {true, 5, 1, 5}, {true, 6, 0, 5},
    };
    for (const Case& c : cases)
    {
        // Created inside the loop, so each case starts with its own preferences and none from the
        // case before.
        settingstest::ScopedIntegerPreferences preferences;
        if (c.stored)
            preferences.integers["QuarnGraphicsQuality"] = c.preference;
        settings.Reset();
        // Set after Reset, which would otherwise put the index back to 5.
        settings.m_CurrentQuality = c.storedLevel;
        settings.AwakeFromLoad(kAwakeFromLoadFromFile);
        EXPECT_EQ(settings.m_CurrentQuality, c.expected)
            << (c.stored ? std::to_string(c.preference) : std::string("no preference")) << " over " << c.storedLevel;
    }

    // No preference store at all: the stored level.
    PlayerPrefsBackend* previous = PlayerPrefs::GetBackend();
    // Without a backend the preference lookup has to return the default it was given, which is the
    // stored level.
    PlayerPrefs::SetBackend(nullptr);
    settings.Reset();
    settings.m_CurrentQuality = 3;
    settings.AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(settings.m_CurrentQuality, 3);
    // The backend is global state, so the earlier one is put back for the tests that follow.
    PlayerPrefs::SetBackend(previous);
}

TEST_F(Player_QualitySettings, AwakePushesTheCurrentLevelToTexturesAndLODGroups)
{
    settingstest::ScopedIntegerPreferences preferences;
    settingstest::ScopedGraphicsLayers layers;
    // Chooses Good, so the expected calls carry that level's values and not those of Fantastic,
    // which a new object has as current.
    preferences.integers["QuarnGraphicsQuality"] = 3;
    // The level allows 1 and the stripped limit is 2, so the larger value has to arrive. This
    // holds only while IsWorldPlaying reports true in the test process.
    settings.m_QualitySettings[3].maximumLODLevel = 1;
    settings.m_StrippedMaximumLODLevel = 2;
    settings.AwakeFromLoad(kAwakeFromLoadFromFile);
    // The order is part of the check: textures first, then the LOD groups. Good has anisotropic
    // mode 1, mip reduction 0 and LOD bias 1.
    EXPECT_EQ(layers.calls, (std::vector<std::string>{"aniso 1", "mips 0 reupload", "bias " + std::to_string(1.0f),
                                                       "maxlod 2"}));

    // The stripped limit only raises the level's own maximum.
    layers.calls.clear();
    settings.m_StrippedMaximumLODLevel = 0;
    // Set directly and followed by ApplySettings, which does not read the preference, so the 3
    // stored above has no influence here.
    settings.m_CurrentQuality = 0;
    settings.m_QualitySettings[0].maximumLODLevel = 1;
    settings.ApplySettings();
    // The values are those of Fastest, with its own LOD maximum of 1 kept because the stripped
    // limit of 0 is lower.
    EXPECT_EQ(layers.calls, (std::vector<std::string>{"aniso 0", "mips 1 reupload", "bias " + std::to_string(0.3f),
                                                       "maxlod 1"}));
}

TEST_F(Player_QualitySettings, ApplyingWithoutTheGraphicsLayersDoesNothing)
{
    // States the precondition: a layer left installed by another test would make this one
    // meaningless, so the test stops here in that case.
    ASSERT_EQ(GetTextureSettingsInterface(), nullptr);
    ASSERT_EQ(GetLODGroupManagerInterface(), nullptr);
    settings.ApplySettings();
    EXPECT_EQ(settings.m_CurrentQuality, 5);
}

TEST_F(Player_QualitySettings, ShadowDistanceOfTheCurrentLevel)
{
    // The manager context is global, so it is copied before the test empties it and put back at
    // the end.
    ManagerContext saved = GetManagerContext();
    GetManagerContext() = ManagerContext();
    // With the slot empty the lookup gives null, and the helper has to answer 0 without touching
    // an object.
    EXPECT_EQ(GetQualitySettingsPtr(), nullptr);
    EXPECT_EQ(GetCurrentQualityLevelValue(), 0.0f);
    // Registers the fixture's own member. The restore at the end also removes this pointer before
    // the object is destroyed.
    GetManagerContext().SetManager(ManagerContext::kQualitySettings, &settings);
    EXPECT_EQ(GetQualitySettings(), &settings);

    settings.m_CurrentQuality = 4;
    // The helper returns the shadow distance of the current level, here Beautiful's 70, and not an
    // index.
    EXPECT_EQ(GetCurrentQualityLevelValue(), 70.0f);
    settings.SetShadowDistance(12.5f);
    EXPECT_EQ(settings.m_QualitySettings[4].shadowDistance, 12.5f);
    EXPECT_EQ(GetCurrentQualityLevelValue(), 12.5f);
    settings.SetShadowDistance(-5.0f);
    EXPECT_EQ(GetCurrentQualityLevelValue(), 0.0f);
    // Good still has its built-in 40, so both changes reached only the current level.
    EXPECT_EQ(settings.m_QualitySettings[3].shadowDistance, 40.0f);
    GetManagerContext() = saved;
}

namespace
{
// Older stored forms, as small structs with their own versions.

// A level of the first layout: a yes/no "syncToVBL" in place of the count.
struct QualityLevelV1
{
    // Uses the type name of the real level, as the tree built from this struct stands for an older
    // form of the same type.
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This version is what makes the real level's Transfer take its syncToVBL branch.
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadows, "shadows");
        transfer.Transfer(shadowProjection, "shadowProjection");
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
        transfer.Transfer(lodBias, "lodBias");
    }
    std::string name;
    // These defaults are written like any other value, so they replace built-in ones on reading.
    // Good's two pixel lights, for example, become 0.
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowProjection = 1;
    bool syncToVBL = false;
    float lodBias = 1.0f;
};

// Version 4: the list, with one default level per platform.
struct QualitySettingsV4
{
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        // The levels themselves are of the current type, so only the settings object is converted
        // in this layout.
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality");
        transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality");
        // Leaves the field out of both the type tree and the data, since both are made by this
        // function.
        if (withMobileDefault)
            transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality");
        transfer.Transfer(m_EditorQuality, "m_EditorQuality");
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
    // Stored as 5 while the mobile default is 1, so the test can tell which of them ends up as the
    // current level.
    int32_t m_CurrentQuality = 5;
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_DefaultStandaloneQuality = 4;
    int32_t m_DefaultWebPlayerQuality = 3;
    int32_t m_DefaultMobileQuality = 1;
    int32_t m_EditorQuality = 5;
    int32_t m_StrippedMaximumLODLevel = 2;
    bool withMobileDefault = true;
};

// Versions 3 and older: the six levels as fields named after them.
struct QualitySettingsV3
{
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Taken from a member, so one struct can stand for versions 3, 2 and 1.
        transfer.SetVersion(version);
        transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality");
        // Only three of the six levels are stored; the others have to come out with their built-in
        // values. The field names must equal the built-in level names, because the reader looks
        // them up by these.
        transfer.Transfer(Fastest, "Fastest");
        transfer.Transfer(Good, "Good");
        transfer.Transfer(Fantastic, "Fantastic");
    }
    int version = 3;
    int32_t m_DefaultMobileQuality = 4;
    QualityLevelV1 Fastest;
    QualityLevelV1 Good;
    QualityLevelV1 Fantastic;
};

// The current layout holding levels of the first layout.
struct QualitySettingsV5WithOldLevels
{
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The settings are current while their levels are of version 1, which shows that the two
        // versions are checked separately.
        transfer.SetVersion(5);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    }
    int32_t m_CurrentQuality = 1;
    std::vector<QualityLevelV1> m_QualitySettings;
};

// Writes the older struct, builds its type tree and reads the bytes through that tree into the
// real settings, so fields are matched by name and not by position.
template<class Older>
bool ReadOlderQuality(Older& older, QualitySettings& settings)
{
    TypeTree tree;
    serializetest::BuildTypeTree(older, tree);
    // Fields absent from the old form keep what the object holds, so it has to start from the
    // known built-in state. This also makes the helper usable several times on one object.
    settings.Reset();
    return settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), settings);
}
}  // namespace

TEST_F(Player_QualitySettings, Version4KeepsTheStoredLevelsAndTakesTheMobileDefault)
{
    // Seven levels do not match the built-in count, so the stored names have to survive.
    QualitySettingsV4 seven;
    for (int i = 0; i < 7; ++i)
        seven.m_QualitySettings.push_back(MakeSampleLevel(("Level" + std::to_string(i)).c_str(), i * 100));
    ASSERT_TRUE(ReadOlderQuality(seven, settings));
    ASSERT_EQ(settings.m_QualitySettings.size(), 7u);
    EXPECT_EQ(settings.m_QualitySettings[0].name, "Level0");
    EXPECT_EQ(settings.m_QualitySettings[6].name, "Level6");
    // The last level has base 600, and its raycast budget has offset 15.
    EXPECT_EQ(settings.m_QualitySettings[6].particleRaycastBudget, 615);
    EXPECT_EQ(settings.m_CurrentQuality, 1) << "m_DefaultMobileQuality";
    EXPECT_EQ(settings.m_StrippedMaximumLODLevel, 2);

    QualitySettingsV4 six;
    for (int i = 0; i < 6; ++i)
        six.m_QualitySettings.push_back(MakeSampleLevel(("Custom" + std::to_string(i)).c_str(), i * 100));
    // With no mobile default in the data, the starting value Simple is used, hence the 2 expected
    // at the end.
    six.withMobileDefault = false;
    ASSERT_TRUE(ReadOlderQuality(six, settings));
    ASSERT_EQ(settings.m_QualitySettings.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        // The stored names "Custom0" to "Custom5" are replaced because the list has exactly six
        // levels.
        EXPECT_EQ(settings.m_QualitySettings[i].name, QualitySettings::GetBuiltinLevelName(i));
        EXPECT_EQ(settings.m_QualitySettings[i].pixelLightCount, i * 100 + 1) << "values stay";
    }
    EXPECT_EQ(settings.m_CurrentQuality, 2) << "no mobile default stored";
}

TEST_F(Player_QualitySettings, Versions3To1ReadTheNamedLevelsOverTheBuiltinOnes)
{
    for (int version : {3, 2, 1})
    {
        SCOPED_TRACE("version " + std::to_string(version));
        QualitySettingsV3 older;
        older.version = version;
        older.Fastest.pixelLightCount = 7;
        // Fastest has a built-in count of 0 and Good one of 1. Storing the opposite flag in each
        // shows that the stored value decides, not the built-in one.
        older.Fastest.syncToVBL = true;
        older.Good.shadows = 1;
        older.Good.syncToVBL = false;
        older.Good.lodBias = 0.75f;
        older.Fantastic.name = "Stored name";
        older.Fantastic.syncToVBL = true;
        // The settings object is shared by the three rounds; the helper resets it before each
        // read.
        ASSERT_TRUE(ReadOlderQuality(older, settings));
        ASSERT_EQ(settings.m_QualitySettings.size(), 6u);
        const std::vector<QualitySetting>& levels = settings.m_QualitySettings;

        EXPECT_EQ(levels[0].pixelLightCount, 7);
        EXPECT_EQ(levels[0].shadowDistance, 15.0f) << "not stored: built-in";
        EXPECT_EQ(levels[0].vSyncCount, 1) << "syncToVBL";
        EXPECT_EQ(levels[3].shadows, 1);
        EXPECT_EQ(levels[3].vSyncCount, 0) << "syncToVBL";
        EXPECT_EQ(levels[3].lodBias, 0.75f);
        // The old struct stores 0 here, which replaces Good's built-in 2.
        EXPECT_EQ(levels[3].pixelLightCount, 0) << "stored";
        EXPECT_EQ(levels[5].name, "Stored name");
        EXPECT_EQ(levels[5].vSyncCount, 1);
        // Fast, Simple and Beautiful were not stored: the built-in values.
        for (int i : {1, 2, 4})
        {
            // A copy, so the projection can be checked and then set back to 1 for the full
            // comparison with the built-in row.
            QualitySetting level = levels[i];
            if (version <= 2)
            {
                EXPECT_EQ(level.shadowProjection, 0);
                level.shadowProjection = 1;
            }
            ExpectBuiltinLevel(level, i);
        }
        // The stored projection of the named levels counts from version 3 on.
        EXPECT_EQ(levels[0].shadowProjection, version >= 3 ? 1 : 0);
        // The mobile default is read for versions 3 and older too, not only for version 4.
        EXPECT_EQ(settings.m_CurrentQuality, 4) << "m_DefaultMobileQuality";
    }
}

TEST_F(Player_QualitySettings, ALevelOfTheFirstLayoutInTheCurrentListConvertsItsSync)
{
    QualitySettingsV5WithOldLevels older;
    // Two levels over a list that Reset left with six, so the list has to shrink as well.
    older.m_QualitySettings.resize(2);
    older.m_QualitySettings[0].name = "A";
    older.m_QualitySettings[0].syncToVBL = true;
    // Keeps the default syncToVBL of false, so this level must end with a count of 0.
    older.m_QualitySettings[1].name = "B";
    ASSERT_TRUE(ReadOlderQuality(older, settings));
    ASSERT_EQ(settings.m_QualitySettings.size(), 2u);
    EXPECT_EQ(settings.m_QualitySettings[0].vSyncCount, 1);
    EXPECT_EQ(settings.m_QualitySettings[1].vSyncCount, 0);
    EXPECT_EQ(settings.m_QualitySettings[1].name, "B");
    // Version 5 takes the stored index as it is; no mobile default replaces it.
    EXPECT_EQ(settings.m_CurrentQuality, 1);
    EXPECT_EQ(settings.m_StrippedMaximumLODLevel, 0) << "absent: kept";
}
