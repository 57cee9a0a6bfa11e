// The physics manager: the module's start-up on the kit, the settings'
// stored form (with the older names), the layer matrix and its filter
// shader, the contact offset, the default material, the fixed step and the
// scene made anew after an unload.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using namespace physx;

// Each test runs on its own class tables, an empty manager context and a freshly started kit.
// SetUp saves whatever was active and TearDown puts it back, so tests sharing the process do not
// see this fixture's state.
class Physics_Manager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        // Only a queue made here is destroyed in TearDown; one that already existed is left
        // running for its owner.
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        m_Tables = ClassRegistry::CreateTables();
        // The exchange hands back the tables that were active, which TearDown needs to restore
        // them.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        EditorExtension::RegisterClass();
        GameManager::RegisterClass();
        PhysicsManager::RegisterClass();
        // Comes after the last registration, so that the derived ranges take in all three classes
        // registered above.
        ClassRegistry::BuildDerivedRanges();
        // The kit starts before the manager exists, because AwakeFromLoad below writes gravity,
        // bounce threshold and the event callback into a scene that must already be there.
        InitializePhysicsModule();
        manager = Make();
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        // The context is emptied first so that it never points at a deleted manager. The managers
        // then go before the module, since their destructor still deals with the scene that the
        // clean-up releases.
        GetManagerContext() = ManagerContext();
        for (PhysicsManager* m : m_Made)
            DeleteObject(m);
        CleanupPhysicsModule();
        GetManagerContext() = m_PreviousContext;
        // The fixture's tables are swapped out before they are destroyed, so the active tables are
        // valid throughout.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    // Creates a manager through the registry and records it in m_Made, so TearDown deletes it even
    // when an ASSERT leaves a test early. Only the one SetUp makes is put in the context and
    // awoken; the others just hold settings.
    PhysicsManager* Make()
    {
        PhysicsManager* m = static_cast<PhysicsManager*>(ClassRegistry::CreateObject(
            CLASS_PhysicsManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Made.push_back(m);
        return m;
    }

    // The manager registered in the context. m_Made owns it, so a test must not delete it.
    PhysicsManager* manager = nullptr;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    // A copy by value, because SetUp overwrites the live context in place.
    ManagerContext m_PreviousContext;
    std::vector<PhysicsManager*> m_Made;
    bool m_OwnQueue = false;
};

// SetUp has already done all the work, so this test only reads the result: first the module's own
// objects, then the values the manager's awakening put into the scene.
TEST_F(Physics_Manager, StartUpMakesTheKitObjectsWithTheirValuesAndFillsTheHooks)
{
    // These are ASSERTs because the lines below dereference all three pointers.
    ASSERT_NE(GetPxPhysics(), nullptr);
    ASSERT_NE(GetPxScene(), nullptr);
    ASSERT_NE(GetPxCooking(), nullptr);
    EXPECT_NE(GetPxControllerManager(), nullptr);
    EXPECT_FALSE(IsVisualDebuggerConnected());
    const PxTolerancesScale& scale = GetPxPhysics()->getTolerancesScale();
    EXPECT_EQ(scale.length, 1.0f);
    EXPECT_EQ(scale.mass, 1000.0f);
    EXPECT_EQ(scale.speed, 10.0f);
    EXPECT_EQ(GetPxCooking()->getParams().targetPlatform, PxPlatform::eARM);
    EXPECT_FLOAT_EQ(GetPxCooking()->getParams().skinWidth, 0.025f);
    PxScene& scene = *GetPxScene();
    // Compares the whole flag set, so an extra scene flag fails here just as a missing one does.
    EXPECT_EQ(scene.getFlags(), PxSceneFlags(PxSceneFlag::eENABLE_CCD));
    EXPECT_EQ(scene.getGravity().y, -9.81f);
    EXPECT_EQ(scene.getBounceThresholdVelocity(), 2.0f);
    // The manager has two bases, and its callback part can lie at a different address from the
    // object itself. The cast compares the pointer the scene really holds.
    EXPECT_EQ(scene.getSimulationEventCallback(), static_cast<PxSimulationEventCallback*>(manager));
    EXPECT_EQ(scene.getCpuDispatcher(), static_cast<PxCpuDispatcher*>(&GetPhysxJobDispatcher()));
    // The first kit material is the default; with no default material set it
    // has 0.6, 0.6 and no bounce. The second is frictionless and bouncy.
    PxMaterial* materials[2] = {};
    ASSERT_EQ(GetPxPhysics()->getMaterials(materials, 2), 2u);
    EXPECT_EQ(materials[0], GetDefaultPxMaterial());
    EXPECT_EQ(GetDefaultPxMaterial()->getStaticFriction(), 0.6f);
    EXPECT_EQ(GetDefaultPxMaterial()->getDynamicFriction(), 0.6f);
    EXPECT_EQ(GetDefaultPxMaterial()->getRestitution(), 0.0f);
    EXPECT_EQ(GetFrictionlessPxMaterial()->getDynamicFriction(), 0.0f);
    EXPECT_EQ(GetFrictionlessPxMaterial()->getRestitution(), 1.0f);
    EXPECT_TRUE(GetFrictionlessPxMaterial()->getFlags().isSet(PxMaterialFlag::eDISABLE_FRICTION));
    for (int32_t slot : {kHookPhysicsSimulate, kHookPhysicsTimeScaleZero})
        EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(slot)) << slot;
    EXPECT_TRUE(GetEngineEventCallbackTable().previousScenesUnloaded.Contains(&PhysicsManager::ResetSceneAfterUnload));
}

// The stored form of the first layout (version 1): the query switch under
// its ray-cast name and the bounce threshold under its misspelt one.
struct ManagerV1
{
    // Names the tree's root after the real class, so the bytes pass for a stored PhysicsManager.
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One below the version 2 that the current class writes, which is what makes the older
        // names apply.
        transfer.SetVersion(1);
        transfer.Transfer(m_BounceTreshold, "m_BounceTreshold");
        transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
        transfer.Transfer(m_SolverVelocityIterations, "m_SolverVelocityIterations");
        transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
        // The three numbers and the bool take 13 bytes; aligning moves on to 16, so the matrix
        // starts on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    }
    float m_BounceTreshold = 5.0f;
    // This 0 and the 300 below lie on either side of the allowed 1..255, so both ends of the clamp
    // are exercised.
    int32_t m_SolverIterationCount = 0;
    int32_t m_SolverVelocityIterations = 300;
    bool m_RaycastsHitTriggers = false;
    // Two rows instead of 32. Row 1 lacks only bit 5 (0xFFFFFFDF is all ones without 0x20), so
    // layer 1 ignores layer 5 and nothing else.
    std::vector<uint32_t> m_LayerCollisionMatrix = {0xFFFFFFFFu, 0xFFFFFFDFu};
};

TEST_F(Physics_Manager, VersionOneReadsTheOlderNamesAndClampsTheCounts)
{
    ManagerV1 older;
    TypeTree tree;
    serializetest::BuildTypeTree(older, tree);
    // A second manager, outside the context, so the read does not disturb the one the scene uses.
    PhysicsManager* read = Make();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *read));
    // The clamping and padding checked below are this call's work: 0 becomes 1, 300 becomes 255,
    // and rows 2 to 31 are added.
    read->CheckConsistency();
    EXPECT_FALSE(read->GetQueriesHitTriggers()) << "m_RaycastsHitTriggers";
    EXPECT_EQ(read->GetBounceThreshold(), 5.0f) << "m_BounceTreshold";
    EXPECT_EQ(read->GetSolverIterationCount(), 1);
    EXPECT_EQ(read->GetSolverVelocityIterations(), 255);
    ASSERT_EQ(read->GetLayerCollisionMatrix().size(), 32u) << "a short matrix is padded";
    EXPECT_EQ(read->GetLayerCollisionMatrix()[31], 0xFFFFFFFFu);
    // Row 1 has bit 5 clear, while row 5 is padding with every bit set. Stored data can therefore
    // be one-sided, although SetIgnoreLayerCollision changes both directions.
    EXPECT_TRUE(read->GetIgnoreLayerCollision(1, 5));
    EXPECT_FALSE(read->GetIgnoreLayerCollision(5, 1)) << "only the first layer's row is read";
    // Reset keeps the stored rows and the switches.
    read->Reset();
    EXPECT_TRUE(read->GetIgnoreLayerCollision(1, 5));
    EXPECT_FALSE(read->GetQueriesHitTriggers());
    // Unlike the rows and the switch, the threshold returns from the stored 5 to its default.
    EXPECT_EQ(read->GetBounceThreshold(), 2.0f);
}

TEST_F(Physics_Manager, TheBinaryFormRoundTripsInItsOrder)
{
    // Values that differ from the defaults, so a field lost on the way would show in the copy.
    manager->SetGravity(Vector3f(1.0f, -2.0f, 3.0f));
    manager->SetDefaultContactOffset(0.05f);
    manager->SetIgnoreLayerCollision(4, 9, true);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*manager);
    // Gravity, the reference (file and path IDs), bounce, sleep, offset,
    // the two counts, the switches and their padding, then the 32 rows.
    ASSERT_EQ(bytes.size(), 12u + 12u + 4u * 5u + 4u + 4u + 32u * 4u);
    // The sum above is 180 bytes; the 4 just before the rows is the row count. Gravity leads as
    // three floats, so its y starts at byte 4.
    float gravityY = 0.0f;
    std::memcpy(&gravityY, bytes.data() + 4, 4);
    EXPECT_EQ(gravityY, -2.0f);
    PhysicsManager* copy = Make();
    // The reader works on the vector's memory, so bytes has to outlive the transfer.
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    copy->Transfer_BinaryRead(transfer);
    ASSERT_FALSE(transfer.GetCachedReader().HasFailed());
    // Writing the copy again and comparing all the bytes covers every stored field, including
    // those not checked one by one.
    EXPECT_EQ(serializetest::WriteObjectBytes(*copy), bytes);
    EXPECT_EQ(copy->GetDefaultContactOffset(), 0.05f);
    // Set as (4, 9) and asked as (9, 4): the setter changed both rows, and both were stored.
    EXPECT_TRUE(copy->GetIgnoreLayerCollision(9, 4));

    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, manager, static_cast<int32_t>(sizeof(PhysicsManager)));
    manager->Transfer_TypeTreeBuild(build);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    const char* const names[] = {"m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold",
                                 "m_DefaultContactOffset", "m_SolverIterationCount", "m_SolverVelocityIterations",
                                 "m_QueriesHitTriggers", "m_EnableAdaptiveForce", "m_LayerCollisionMatrix"};
    // Must be an ASSERT: the loop indexes names by the field count.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(fields[i].Name(), names[i]) << i;
    EXPECT_STREQ(fields[1].Type(), "PPtr<PhysicMaterial>");
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
}

// A refused call logs one message and changes nothing.
TEST_F(Physics_Manager, LayersOutsideTheMatrixAndBadOffsetsAreRefused)
{
    LogCapture capture;
    // 32 is one past the last layer and -1 one before the first; each argument is tested once as
    // the bad one. The answer false means that the layers collide.
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(3, 32));
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(-1, 3));
    manager->SetDefaultContactOffset(0.0f);
    manager->SetDefaultContactOffset(-1.0f);
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    const std::vector<std::string> messages = capture.Messages();
    // Four refused calls, one message each: 0 and 1 come from the layers, 2 and 3 from the
    // offsets.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "layer numbers must be between 0 and 31");
    EXPECT_EQ(messages[2], "The default contact offset must be greater than zero");
}

// Calls the shader directly as a plain function, so no actors or simulation step are needed; the
// layer matrix is the only state behind it.
TEST_F(Physics_Manager, TheFilterShaderSuppressesPairsOfLayersThatDoNotCollide)
{
    // Clears the pair in both rows, which is why the first two cases expect the same answer in
    // either order.
    manager->SetIgnoreLayerCollision(8, 9, true);
    // Words: 0 the layer and the report request, 2 the actor kind (1 static,
    // 2 dynamic), continuous detection (4, 8) and collisions off (0x10).
    struct Case
    {
        // The first digit is the word and the second the shape: word20 is word 2 of shape 0. Above
        // the layer byte, word 0 carries the report request already in pair-flag positions:
        // 0x21405 is layer 5, and shifted right by 8 gives the 0x214 expected in its flags.
        uint32_t word00, word20, word01, word21;
        PxFilterObjectAttributes attributes1;
        // For a suppressed pair the flags are not compared, so the 0 in those rows is only a
        // filler.
        bool suppressed;
        // The exact flags expected. 1025 | 2049 is 3073, one more bit (2048) than an ordinary
        // contact, and appears only where continuous detection applies to the other actor's kind.
        PxU16 flags;
    } cases[] = {
        {8, 2, 9, 1, 0, true, 0},
        {9, 2, 8, 1, 0, true, 0},
        {8, 2, 8, 1, 0, false, 1025},
        {0, 2, 9, 1, PxFilterObjectFlag::eTRIGGER, false, 20},
        {0, 2 | 0x10, 0, 1, 0, true, 0},
        {0, 2, 0, 2 | 0x10, 0, true, 0},
        // Layer 5 with enter and exit reports: the kit's found, lost and points.
        {0x21405, 2, 0, 1, 0, false, 0x214 | 1025},
        {0x21C00, 2, 0, 1, 0, false, 0x21C | 1025},
        // Continuous against static meets a static actor; against dynamic a dynamic one.
        {0, 2 | 4, 0, 1, 0, false, 1025 | 2049},
        {0, 2 | 4, 0, 2, 0, false, 1025},
        {0, 2 | 12, 0, 2, 0, false, 1025 | 2049},
    };
    for (const Case& c : cases)
    {
        // Starts empty for each case, so nothing carries over from the one before.
        PxPairFlags flags;
        const PxFilterFlags answer = PhysicsFilterShader(0, PxFilterData(c.word00, 0, c.word20, 0), c.attributes1,
                                                         PxFilterData(c.word01, 0, c.word21, 0), flags);
        EXPECT_EQ(answer.isSet(PxFilterFlag::eSUPPRESS), c.suppressed) << std::hex << c.word00 << " " << c.word01;
        if (!c.suppressed)
            EXPECT_EQ(static_cast<PxU16>(flags), c.flags) << std::hex << c.word00 << " " << c.word20;
    }
}

TEST_F(Physics_Manager, TheFixedStepMovesBodiesAndAnEmptiedSceneIsMadeAnew)
{
    PxScene* scene = GetPxScene();
    PxRigidDynamic* ball = GetPxPhysics()->createRigidDynamic(PxTransform(PxVec3(0.0f, 5.0f, 0.0f)));
    ball->createShape(PxSphereGeometry(0.5f), *GetDefaultPxMaterial());
    // Needs the shape attached first, because the inertia is worked out from the actor's shapes.
    PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1.0f);
    scene->addActor(*ball);
    // Started after the set-up, so only messages from the steps can land in it.
    LogCapture capture;
    for (int i = 0; i < 10; ++i)
        PhysicsFixedStep(0.02f);
    EXPECT_TRUE(capture.Messages().empty()) << "the step's tasks ran as jobs of the engine's queue";
    // Ten steps of 0.02 make 0.2 seconds, a fall of roughly 0.2 from height 5. The check asks only
    // for movement, not for an exact position.
    EXPECT_LT(ball->getGlobalPose().p.y, 5.0f);
    // With an actor left the scene stays.
    PhysicsManager::ResetSceneAfterUnload();
    EXPECT_EQ(GetPxScene(), scene);
    // Releasing the ball also takes it out of the scene, which leaves no rigid actor to keep the
    // scene alive.
    ball->release();
    // Set before the reset and different from the default -9.81, so the value found later can only
    // have come from the manager.
    manager->SetGravity(Vector3f(0.0f, -3.0f, 0.0f));
    // From here on the local scene pointer is stale. A new scene may even reuse its address, so
    // the checks look at contents and not at whether the pointer changed.
    PhysicsManager::ResetSceneAfterUnload();
    ASSERT_NE(GetPxScene(), nullptr);
    // Exactly one: the old scene was released, not kept beside the new one.
    EXPECT_EQ(GetPxPhysics()->getNbScenes(), 1u);
    EXPECT_EQ(GetPxScene()->getSimulationEventCallback(), static_cast<PxSimulationEventCallback*>(manager));
    EXPECT_EQ(GetPxScene()->getGravity().y, -3.0f) << "the manager's settings reach the new scene";
    EXPECT_EQ(GetDefaultPxMaterial()->getStaticFriction(), 0.6f);
    EXPECT_NE(GetPxControllerManager(), nullptr);
    // A controller manager is bound to the scene it was made for, so it has to be remade along
    // with it.
    EXPECT_EQ(&GetPxControllerManager()->getScene(), GetPxScene());
}
}  // namespace
