/*
 * Pins down the stored layout, the clamping and the side effects of the 2D physics settings. The
 * tests work on the settings, world and manager that the Physics2DTest fixture supplies. Golden
 * bytes, a binary round trip and the type tree fix the current layout, while SettingsV1 and
 * ReadOlder send an older layout through the type-tree reader. The other tests change fields, call
 * CheckConsistency or AwakeFromLoad, and then look at the Box2D world, the tuning values or the
 * player-loop hooks.
 */
#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <cstring>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using physics2dtest::Physics2DTest;

class Physics2D_Settings : public Physics2DTest
{
};


// The stored form of the first layout (version 1): the query policies under
// their ray-cast names.
struct SettingsV1
{
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree and tells this layout apart from the current one,
        // which is version 2.
        transfer.SetVersion(1);
        transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
        transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
        transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_RaycastsStartInColliders, "m_RaycastsStartInColliders");
        transfer.Transfer(m_DeleteStopsCallbacks, "m_DeleteStopsCallbacks");
        // Three one-byte bools come before this, so one pad byte brings the matrix count back to a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    }
    // Zero iterations and a penetration of 5.0 are both out of range, so a plain default object
    // already exercises the clamps.
    int32_t m_VelocityIterations = 0;
    float m_MinPenetrationForPenalty = 5.0f;
    bool m_RaycastsHitTriggers = false;
    bool m_RaycastsStartInColliders = false;
    bool m_DeleteStopsCallbacks = true;
    // Bit 3 is clear in entry 0, so layer 0 ignores layer 3. With two entries instead of 32, the
    // read must also cope with a short matrix.
    std::vector<uint32_t> m_LayerCollisionMatrix = {0xFFFFFFF7u, 0x1u};
};

// Describes the older object with its own type tree, writes its bytes and reads them into the
// settings by that tree. Reset comes first, so fields the old layout lacks hold their defaults and
// nothing leaks in from an earlier read. Callers see the values after CheckConsistency, not the
// raw stored ones.
bool ReadOlder(SettingsV1& older, Physics2DSettings& settings)
{
    TypeTree tree;
    serializetest::BuildTypeTree(older, tree);
    settings.Reset();
    const bool read = settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), settings);
    settings.CheckConsistency();
    return read;
}
}  // namespace

TEST_F(Physics2D_Settings, DefaultsWriteTheGoldenBytes)
{
    std::vector<uint8_t> expected;
    physics2dtest::Append(expected, 0.0f);
    physics2dtest::Append(expected, -9.81f);
    physics2dtest::Append(expected, int32_t(0));  // m_FileID
    physics2dtest::Append(expected, int64_t(0));  // m_PathID
    physics2dtest::Append(expected, int32_t(8));
    physics2dtest::Append(expected, int32_t(3));
    // Eleven floats in field order, from m_VelocityThreshold to m_AngularSleepTolerance. Angles
    // are stored in degrees.
    for (float value : {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.01f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f})
        physics2dtest::Append(expected, value);
    for (uint8_t value : {1, 1, 0, 0})  // three bools, one pad byte
        physics2dtest::Append(expected, value);
    // The matrix is stored as its element count followed by the words; all bits set means that the
    // layers all collide.
    physics2dtest::Append(expected, int32_t(32));
    for (int i = 0; i < 32; ++i)
        physics2dtest::Append(expected, 0xFFFFFFFFu);
    EXPECT_EQ(serializetest::WriteObjectBytes(*settings), expected);
}

TEST_F(Physics2D_Settings, BinaryRoundTripKeepsEveryField)
{
    settings->SetGravity(Vector2f(1.5f, -3.0f));
    settings->SetIterations(5, 7);
    settings->SetMinPenetrationForPenalty(0.25f);
    settings->SetLayerCollisionEntry(4, 0x12345678u);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*settings);

    Physics2DSettings* copy = Make<Physics2DSettings>();
    // The values set above differ from the defaults restored here, so they can reach the copy only
    // through the read.
    copy->Reset();
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    copy->Transfer_BinaryRead(transfer);
    ASSERT_FALSE(transfer.GetCachedReader().HasFailed());
    // Comparing rewritten bytes covers the whole stored form. The getters after it catch a value
    // that lands in the wrong field, which a matching mistake in reading and writing would hide.
    EXPECT_EQ(serializetest::WriteObjectBytes(*copy), bytes);
    EXPECT_EQ(copy->GetGravity().y, -3.0f);
    EXPECT_EQ(copy->GetPositionIterations(), 7);
    EXPECT_EQ(copy->GetLayerCollisionMatrix()[4], 0x12345678u);
}

TEST_F(Physics2D_Settings, TypeTreeNamesTheFieldsInOrder)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, settings, static_cast<int32_t>(sizeof(Physics2DSettings)));
    settings->Transfer_TypeTreeBuild(transfer);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    const char* const names[] = {"m_Gravity", "m_DefaultMaterial", "m_VelocityIterations", "m_PositionIterations",
                                 "m_VelocityThreshold", "m_MaxLinearCorrection", "m_MaxAngularCorrection",
                                 "m_MaxTranslationSpeed", "m_MaxRotationSpeed", "m_MinPenetrationForPenalty",
                                 "m_BaumgarteScale", "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep",
                                 "m_LinearSleepTolerance", "m_AngularSleepTolerance", "m_QueriesHitTriggers",
                                 "m_QueriesStartInColliders", "m_ChangeStopsCallbacks", "m_LayerCollisionMatrix"};
    // Must stop the test on a mismatch, because the loop indexes names by the field count.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(fields[i].Name(), names[i]) << i;
    EXPECT_STREQ(fields[0].Type(), "Vector2f");
    EXPECT_STREQ(fields[1].Type(), "PPtr<PhysicsMaterial2D>");
    EXPECT_EQ(fields[0].GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    // Index 18 is the last field, m_LayerCollisionMatrix.
    EXPECT_EQ(fields[18].GetNode()->m_MetaFlag & 0x1u, 0x1u);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
}

TEST_F(Physics2D_Settings, VersionOneReadsTheRenamedFieldsAndIsClamped)
{
    SettingsV1 older;
    ASSERT_TRUE(ReadOlder(older, *settings));
    // Reset leaves these three as true, true and false, the opposite of what SettingsV1 stores, so
    // a renamed field that was skipped would show up here.
    EXPECT_FALSE(settings->GetQueriesHitTriggers()) << "m_RaycastsHitTriggers";
    EXPECT_FALSE(settings->GetQueriesStartInColliders()) << "m_RaycastsStartInColliders";
    EXPECT_TRUE(settings->GetChangeStopsCallbacks()) << "m_DeleteStopsCallbacks";
    // The stored 0 is raised to 1, and the stored 5.0 comes down to 1.0.
    EXPECT_EQ(settings->GetVelocityIterations(), 1);
    EXPECT_EQ(settings->GetMinPenetrationForPenalty(), 1.0f);
    // The two stored entries stay as read; the missing ones collide with all.
    ASSERT_EQ(settings->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(settings->GetLayerCollisionMatrix()[0], 0xFFFFFFF7u);
    EXPECT_EQ(settings->GetLayerCollisionMatrix()[1], 0x1u);
    EXPECT_EQ(settings->GetLayerCollisionMatrix()[31], 0xFFFFFFFFu);
    // A lookup uses the row of its first argument. Row 0 has bit 3 clear, so (0, 3) is ignored;
    // row 3 was not stored and has all bits set, so (3, 0) still collides.
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(0, 3));
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(3, 0)) << "only entry A is read";
}

TEST_F(Physics2D_Settings, ClampsOfTheStoredValues)
{
    struct Case
    {
        float stored;
        float expected;
    };
    // Zero and negative values rise to 1e-4, and 0.5 passes unchanged. The comparison below caps
    // the expected value at 1.0, so the row with 5e6 is checked against 1.0.
    for (const Case& c : {Case{0.0f, 1e-4f}, Case{-3.0f, 1e-4f}, Case{5e6f, 1e6f}, Case{0.5f, 0.5f}})
    {
        SCOPED_TRACE(c.stored);
        SettingsV1 older;
        older.m_MinPenetrationForPenalty = c.stored;
        ASSERT_TRUE(ReadOlder(older, *settings));
        EXPECT_EQ(settings->GetMinPenetrationForPenalty(), std::min(c.expected, 1.0f));
    }
    // The setter is given values below the minimum; after CheckConsistency both counts read 1.
    settings->SetIterations(0, -4);
    settings->CheckConsistency();
    EXPECT_EQ(settings->GetVelocityIterations(), 1);
    EXPECT_EQ(settings->GetPositionIterations(), 1);
}

TEST_F(Physics2D_Settings, LayersOutsideTheMatrixLogAndCollide)
{
    // Row 3 collides with everything except layer 5.
    settings->SetLayerCollisionEntry(3, ~(1u << 5));
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(3, 6));
    // Covers a second layer that is too large, a negative first layer and a first layer just past
    // the end.
    for (auto layers : {std::pair<int, int>{3, 40}, std::pair<int, int>{-1, 2}, std::pair<int, int>{32, 0}})
    {
        // A new capture for each pair keeps the expected message count at one.
        LogCapture log;
        EXPECT_FALSE(settings->GetIgnoreLayerCollision(layers.first, layers.second));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    }
}

TEST_F(Physics2D_Settings, LoadingGravityWakesOnlyWhatGravityMoves)
{
    // CreateBody copies what it needs from the definition, so one definition can be altered and
    // reused for three sleeping bodies.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.awake = false;
    b2Body* falling = world->CreateBody(&def);
    def.gravityScale = 0.0f;
    b2Body* floating = world->CreateBody(&def);
    def.gravityScale = 1.0f;
    def.type = b2_kinematicBody;
    b2Body* kinematic = world->CreateBody(&def);

    // Zero gravity reaches the world but gives a sleeping body no reason to move, so it stays
    // asleep.
    settings->SetGravity(Vector2f(0.0f, 0.0f));
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(world->GetGravity().y, 0.0f);
    EXPECT_FALSE(falling->IsAwake());

    // Now the dynamic body with a gravity scale of 1 must wake. The one with scale 0 and the
    // kinematic one are not moved by gravity and sleep on.
    settings->SetGravity(Vector2f(0.0f, -20.0f));
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(world->GetGravity().y, -20.0f);
    EXPECT_TRUE(falling->IsAwake());
    EXPECT_FALSE(floating->IsAwake());
    EXPECT_FALSE(kinematic->IsAwake());
}

TEST_F(Physics2D_Settings, TuningValuesFollowTheFieldsInRadians)
{
    settings->SetMinPenetrationForPenalty(0.05f);
    // The tuning is read after this call, which carries the changed field over to it.
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
    const Physics2DTuning& tuning = GetPhysics2DTuning();
    EXPECT_EQ(tuning.polygonRadius, 0.05f);
    // Angles are converted from degrees, and the translation limit is kept squared: 100 becomes
    // 10000.
    EXPECT_EQ(tuning.maxAngularCorrection, 8.0f * 0.017453292f);
    EXPECT_EQ(tuning.maxRotation, 360.0f * 0.017453292f);
    EXPECT_EQ(tuning.maxTranslationSquared, 10000.0f);
    EXPECT_EQ(tuning.angularSleepTolerance, 2.0f * 0.017453292f);
    // Reset alone must refresh the tuning; no AwakeFromLoad follows it.
    settings->Reset();
    EXPECT_EQ(GetPhysics2DTuning().polygonRadius, 0.01f);
}

TEST_F(Physics2D_Settings, ClassStartUpMakesTheWorldAndFillsTheLoopSlots)
{
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetGravity().y, -9.81f);
    ASSERT_NE(GetPhysics2DGroundBody(), nullptr);
    EXPECT_EQ(GetPhysics2DGroundBody()->GetType(), b2_staticBody);
    EXPECT_EQ(GetIPhysics2D(), manager);
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookPhysics2DStep));
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookPhysics2DInterpolate));
    // Comes last because it tears down the world and manager that the checks above use.
    Physics2DSettings::CleanupClass();
    EXPECT_EQ(GetPhysics2DWorld(), nullptr);
    EXPECT_EQ(GetPhysics2DManager(), nullptr);
}
