/*
 * Checks how a particle system starts and stops, keeps its place in the update list, reads and
 * writes its stored form, and derives its emitter matrix and world bounds. The fixture's world
 * builds game objects and systems, and the tests then call the system directly or run frames and
 * compare its settings and state. Older stored data is imitated by a small struct that writes a
 * chosen version, which a real system then reads through a type tree. The update list belongs to
 * one global manager, so the expected indices and sizes hold only if the list is empty when a test
 * begins.
 */
#include <cmath>
#include <limits>

#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using particlestest::ParticleTest;

// Gives the tests a direct view of the manager's array, so a system's own idea of its index can be
// compared with the slot that really holds it.
class Particles_ParticleSystem : public ParticleTest
{
protected:
    ParticleSystem* Listed(size_t index) { return GetParticleSystemManager().systems[index]; }
    size_t ListSize() { return GetParticleSystemManager().systems.size(); }
};

// The main settings as older layouts stored them.
struct OlderParticleSystem
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The instance's own version is announced first, and the same number then decides which
        // fields follow. One struct can therefore write several layouts.
        transfer.SetVersion(version);
        transfer.Transfer(lengthInSec, "lengthInSec");
        // Both branches use the field name startDelay, but version 1 holds a plain float and later
        // versions a whole curve. A reader has to tell them apart by type or version, not by name.
        if (version <= 1)
            transfer.Transfer(delayScalar, "startDelay");
        else
            transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        if (version >= 4)
            transfer.Transfer(autoRandomSeed, "autoRandomSeed");
        // The bools are single bytes, so four or five of them, depending on the version, come
        // before this point. Padding must follow them in either case, or the 32-bit fields below
        // would start at the wrong offset.
        transfer.Align();
        if (version >= 2)
            transfer.Transfer(scalingMode, "scalingMode");
        transfer.Transfer(randomSeed, "randomSeed");
    }
    int version = 4;
    float lengthInSec = 5.0f;
    float delayScalar = 0.0f;
    MinMaxCurve startDelay;
    float speed = 1.0f;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;
    bool autoRandomSeed = true;
    int32_t scalingMode = 1;
    int32_t randomSeed = 0;
};

// The tree and the bytes come from the same object, so they agree on the version. ASSERT_TRUE
// leaves only this helper when the read fails; the calling test carries on with its own checks.
void ReadOlder(OlderParticleSystem& older, ParticleSystem& system)
{
    TypeTree tree;
    serializetest::BuildTypeTree(older, tree);
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), system));
}
}  // namespace

TEST_F(Particles_ParticleSystem, PlayStopAndClearFollowTheStateTable)
{
    // playOnAwake is off so that the untouched state can be seen before the first Play, and
    // autoRandomSeed is on so that a restart can be told apart by its new seed.
    Transform* node = world->MakeNode("system");
    ParticleSystem* system = world->AddModuleSystem(*node, [](ParticleSystem& s) {
        s.GetMainSettings().playOnAwake = false;
        s.GetMainSettings().autoRandomSeed = true;
    });
    // A reference, not a copy: the checks below see the state as it is after each call.
    const ParticleSystemState& state = system->GetState();
    // Created: not playing, needs a restart, not listed.
    EXPECT_FALSE(state.playing);
    EXPECT_TRUE(state.needsRestart);
    EXPECT_EQ(system->GetUpdateListIndex(), -1);

    system->Play(true);
    EXPECT_TRUE(state.playing);
    EXPECT_FALSE(state.stopEmitting);
    EXPECT_FALSE(state.needsRestart);
    EXPECT_EQ(system->GetUpdateListIndex(), 0);
    // Read after the first Play, which may itself have drawn a seed. The later checks compare
    // against this value to tell a resumed system from a restarted one.
    const uint32_t seed = system->GetMainSettings().randomSeed;

    world->Frame(0.5f);
    // Live particles are a precondition for the rest: a Stop without them clears the system at
    // once, as the next test shows.
    ASSERT_GT(system->GetParticleCount(), 0u);
    const float time = system->GetTime();

    // A second play only clears stopEmitting and asks for a first update.
    system->GetState().stopEmitting = true;
    system->Play(true);
    EXPECT_FALSE(state.stopEmitting);
    EXPECT_TRUE(state.firstUpdate);
    EXPECT_EQ(system->GetMainSettings().randomSeed, seed);
    EXPECT_EQ(system->GetTime(), time);

    // Stop with live particles: still playing, emitting no more.
    system->Stop();
    EXPECT_TRUE(state.playing);
    EXPECT_TRUE(state.stopEmitting);
    // Stop marks the restart in advance, so the next Play starts over although the system is still
    // playing and listed.
    EXPECT_TRUE(state.needsRestart);
    EXPECT_EQ(system->GetUpdateListIndex(), 0);

    // A restart draws a new seed into the stored field and starts at time 0.
    system->Play(true);
    EXPECT_NE(system->GetMainSettings().randomSeed, seed);
    EXPECT_EQ(system->GetTime(), 0.0f);

    // The finish hook retires the system once stopped and empty.
    system->Stop();
    // The limit of 20 frames of 0.5 seconds ends the wait after 10 seconds. A system that never
    // leaves the list then fails the checks below and does not hang the test.
    for (int i = 0; i < 20 && system->GetUpdateListIndex() != -1; ++i)
        world->Frame(0.5f);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(system->GetUpdateListIndex(), -1);
}

// No frame runs between creation and Stop, so the buffer is still empty and Stop has no particles
// to wait for. The system ends at once, with stopEmitting left set.
TEST_F(Particles_ParticleSystem, StopWithoutParticlesClearsAtOnce)
{
    Transform* node = world->MakeNode("empty");
    ParticleSystem* system = world->AddSystem(*node, nullptr);
    ASSERT_TRUE(system->IsPlaying());
    system->Stop();
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_TRUE(system->GetState().stopEmitting);
    EXPECT_EQ(system->GetState().stopTime, 0.0) << "the clear resets the stop time";
}

// Two cases in which nothing may start: Play on a system whose game object is inactive, and
// AwakeFromLoad with the mode 16. The load-from-file mode at the end shows that the same system
// does start when it should.
TEST_F(Particles_ParticleSystem, PlayOnAnInactiveGameObjectAndAwakeAfterABindingDoNothing)
{
    Transform* inactive = world->MakeNode("inactive", nullptr, false);
    ParticleSystem* system = world->AddSystem(*inactive, nullptr, [](ParticleSystem& s) {
        s.GetMainSettings().playOnAwake = false;
    });
    system->Play(true);
    EXPECT_FALSE(system->IsPlaying());

    Transform* node = world->MakeNode("bound");
    ParticleSystem* bound = world->Make<ParticleSystem>();
    bound->Reset();
    node->GetGameObject().AddComponentInternal(bound);
    // Brings the system to a known state, neither playing nor listed, so that a later change can
    // only come from AwakeFromLoad.
    bound->Stop();
    bound->RemoveFromUpdateList();
    ASSERT_FALSE(bound->IsPlaying());
    bound->AwakeFromLoad(16);
    EXPECT_FALSE(bound->IsPlaying());
    EXPECT_EQ(bound->GetUpdateListIndex(), -1);
    bound->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_TRUE(bound->IsPlaying()) << "plays on awake";
}

// A finite time is set first, and then NaN and infinity must leave it alone. NaN equals nothing,
// itself included, so a stored NaN would fail the last check as well.
TEST_F(Particles_ParticleSystem, SetTimeIgnoresValuesThatAreNotFinite)
{
    Transform* node = world->MakeNode("time");
    ParticleSystem* system = world->AddSystem(*node, nullptr);
    system->SetTime(2.5f);
    system->SetTime(std::numeric_limits<float>::quiet_NaN());
    system->SetTime(std::numeric_limits<float>::infinity());
    EXPECT_EQ(system->GetTime(), 2.5f);
}

// The binary form carries no field names, so the order of the fields is the format itself. Moving,
// adding or dropping one must show up here, together with the version number.
TEST_F(Particles_ParticleSystem, StoredFormIsVersionFourInTheFixedOrder)
{
    Transform* node = world->MakeNode("stored");
    ParticleSystem* system = world->AddSystem(*node, nullptr);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, system, static_cast<int32_t>(sizeof(ParticleSystem)));
    system->Transfer_TypeTreeBuild(build);
    std::vector<std::string> names;
    // Only the direct children of the root are gathered, so fields inside a module may change
    // without failing the list below.
    for (const TypeTreeIterator& child : settingstest::ChildrenOf(tree.Root()))
        names.push_back(child.Name());
    const std::vector<std::string> expected = {
        "m_GameObject", "lengthInSec", "startDelay", "speed", "looping", "prewarm", "playOnAwake",
        "moveWithTransform", "autoRandomSeed", "scalingMode", "randomSeed", "InitialModule", "ShapeModule",
        "EmissionModule", "SizeModule", "RotationModule", "ColorModule", "UVModule", "VelocityModule",
        "InheritVelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule", "SizeBySpeedModule",
        "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "TriggerModule", "SubModule"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 4);

    // The binary form reads back into an equal system.
    system->GetMainSettings().lengthInSec = 2.0f;
    // 0xDEADBEEF is 3735928559, above the largest int32 of 2147483647, so the round trip also
    // covers a seed with its top bit set.
    system->GetMainSettings().randomSeed = 0xDEADBEEFu;
    system->GetMainSettings().scalingMode = kParticleScaleWithHierarchy;
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*system);
    ParticleSystem* copy = world->Make<ParticleSystem>();
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer read;
    // The reader is given exactly the written length, so reading past the end would count as a
    // failure.
    read.GetCachedReader().Init(&source, 0, bytes.size());
    copy->Transfer_BinaryRead(read);
    EXPECT_FALSE(read.GetCachedReader().HasFailed());
    EXPECT_EQ(copy->GetMainSettings().lengthInSec, 2.0f);
    EXPECT_EQ(copy->GetMainSettings().randomSeed, 0xDEADBEEFu);
    EXPECT_TRUE(copy->GetState().transformChangePending) << "the scaling mode changed";
    EXPECT_TRUE(copy->GetState().proceduralInvalidated);
    // Writing the copy again compares the whole stored form, including the fields that have no
    // check of their own above.
    EXPECT_EQ(serializetest::WriteObjectBytes(*copy), bytes);
}

// Each row writes one older or current layout, reads it into a freshly reset system and compares
// the settings afterwards. The rows cover fields that a version lacks as well as values that the
// read corrects.
TEST_F(Particles_ParticleSystem, OlderLayoutsAndTheConsistencyRules)
{
    // The upper members are what gets stored; the ones under Expected are what the settings must
    // hold after the read.
    struct Row
    {
        const char* name;
        int version;
        float lengthInSec, speed, delay;
        bool looping, prewarm;
        int32_t seed;
        // Expected.
        float lengthAfter, speedAfter, delayAfter;
        bool prewarmAfter, autoSeedAfter;
        int32_t scalingAfter;
    };
    // Rows stored before version 4 carry no autoRandomSeed, so the result follows the seed: 1234
    // gives a fixed seed and 0 an automatic one. The version 1 row has no scalingMode either and
    // must come out as 2.
    const Row rows[] = {
        {"v1 float delay, shape-only scaling", 1, 5.0f, 1.0f, 1.5f, true, false, 7, 5.0f, 1.0f, 1.5f, false, false, 2},
        {"v3 seed 1234: fixed seed", 3, 5.0f, 1.0f, 0.0f, true, false, 1234, 5.0f, 1.0f, 0.0f, false, false, 0},
        {"v3 seed 0: automatic seed", 3, 5.0f, 1.0f, 0.0f, true, false, 0, 5.0f, 1.0f, 0.0f, false, true, 0},
        {"v4 length 0 reads as 0.1", 4, 0.0f, 1.0f, 0.0f, true, false, 3, 0.1f, 1.0f, 0.0f, false, false, 0},
        {"v4 negative speed reads as 0", 4, 5.0f, -1.0f, 0.0f, true, false, 3, 5.0f, 0.0f, 0.0f, false, false, 0},
        {"v4 looping prewarm drops the delay", 4, 5.0f, 1.0f, 2.0f, true, true, 3, 5.0f, 1.0f, 0.0f, true, false, 0},
        {"v4 prewarm needs looping", 4, 5.0f, 1.0f, 2.0f, false, true, 3, 5.0f, 1.0f, 2.0f, false, false, 0},
        {"v4 NaN length and speed", 4, std::nanf(""), std::nanf(""), 0.0f, true, false, 3, 0.1f, 0.0f, 0.0f, false,
         false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        OlderParticleSystem older;
        older.version = row.version;
        older.lengthInSec = row.lengthInSec;
        older.speed = row.speed;
        // The delay goes into both forms, and Transfer writes just the one that belongs to the
        // row's version.
        older.delayScalar = row.delay;
        older.startDelay.scalar = row.delay;
        older.startDelay.minMaxState = kMMCScalar;
        older.looping = row.looping;
        older.prewarm = row.prewarm;
        older.randomSeed = row.seed;
        // Stored as false and 0 on purpose. A true autoRandomSeed or a scaling mode of 2 after the
        // read can then only have come from the rules for older versions.
        older.autoRandomSeed = false;
        older.scalingMode = 0;
        ParticleSystem* system = world->Make<ParticleSystem>();
        system->Reset();
        ReadOlder(older, *system);
        const ParticleSystemMainSettings& main = system->GetMainSettings();
        EXPECT_EQ(main.lengthInSec, row.lengthAfter);
        EXPECT_EQ(main.speed, row.speedAfter);
        EXPECT_EQ(main.startDelay.scalar, row.delayAfter);
        if (row.prewarmAfter)
        {
            EXPECT_EQ(main.startDelay.minMaxState, kMMCScalar);
        }
        EXPECT_EQ(main.prewarm, row.prewarmAfter);
        EXPECT_EQ(main.autoRandomSeed, row.autoSeedAfter);
        EXPECT_EQ(main.randomSeed, static_cast<uint32_t>(row.seed));
        EXPECT_EQ(main.scalingMode, row.scalingAfter);
    }
}

// 33 systems are one more than 32 slots can hold, which makes the growth to 64 visible. Removal
// fills the hole with the last entry, so the order of the list is not kept, and the moved system
// must learn its new index.
TEST_F(Particles_ParticleSystem, UpdateListDoublesAndRemovesBySwapping)
{
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 33; ++i)
        systems.push_back(world->AddSystem(*world->MakeNode("listed"), nullptr));
    EXPECT_EQ(GetParticleSystemManager().systems.capacity(), 64u);
    ASSERT_EQ(ListSize(), 33u);
    systems[0]->RemoveFromUpdateList();
    EXPECT_EQ(systems[0]->GetUpdateListIndex(), -1);
    EXPECT_EQ(Listed(0), systems[32]) << "the last system moves into the freed slot";
    EXPECT_EQ(systems[32]->GetUpdateListIndex(), 0);
    // The second removal finds index -1 and must change nothing: the count stays at 32, and the
    // system now in slot 0 is not pushed out.
    systems[0]->RemoveFromUpdateList();
    EXPECT_EQ(ListSize(), 32u);
}

// The estimate is rate times lifetime, held to the limits and rounded up to a multiple of 64. A
// rate of 30 over 5 seconds gives 150, so 192 slots; the 50000 limit becomes 782 times 64, which
// is 50048.
TEST_F(Particles_ParticleSystem, ListingReservesTheEstimateRaisedToSixtyFour)
{
    struct Row
    {
        float rate, lifetime;
        uint32_t maxParticles;
        size_t capacity;
    };
    const Row rows[] = {
        {10.0f, 5.0f, 1000, 64},         // 50 particles
        {30.0f, 5.0f, 1000, 192},        // 150
        {1000.0f, 100.0f, 100000, 50048}, // the 50000 limit
        {1000.0f, 5.0f, 100, 128},        // the particle limit, 100
    };
    for (const Row& row : rows)
    {
        ParticleSystem* system = world->AddModuleSystem(*world->MakeNode("reserve"), [&row](ParticleSystem& s) {
            // Without play on awake, the explicit AddToUpdateList below is the call that lists the
            // system and reserves its buffer.
            s.GetMainSettings().playOnAwake = false;
            s.GetEmissionModule().rate.scalar = row.rate;
            s.GetInitialModule().startLifetime.scalar = row.lifetime;
            s.GetInitialModule().maxNumParticles = static_cast<int32_t>(row.maxParticles);
        });
        system->AddToUpdateList();
        EXPECT_EQ(system->GetBuffer().GetCapacity(), row.capacity) << row.rate << " " << row.lifetime;
        system->RemoveFromUpdateList();
    }
}

// The parent's scale of 2 times the node's (3, 1, 1) gives (6, 2, 2). The mode decides whether
// that product goes to the emitter or the shape, or whether only the node's own scale counts. The
// unknown mode 7 must act like the hierarchy mode.
TEST_F(Particles_ParticleSystem, ScalingModes)
{
    Transform* parent = world->MakeNode("parent");
    parent->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    Transform* node = world->MakeNode("scaled", parent);
    node->SetLocalScale(Vector3f(3.0f, 1.0f, 1.0f));
    node->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    ParticleSystem* system = world->AddSystem(*node, nullptr);
    struct Row
    {
        int32_t mode;
        Vector3f shapeScale, emitterScale, axisX;
    };
    const Row rows[] = {
        {kParticleScaleWithHierarchy, {1, 1, 1}, {6, 2, 2}, {6, 0, 0}},
        {kParticleScaleLocalOnly, {1, 1, 1}, {3, 1, 1}, {3, 0, 0}},
        {kParticleScaleShapeOnly, {6, 2, 2}, {1, 1, 1}, {1, 0, 0}},
        {7, {1, 1, 1}, {6, 2, 2}, {6, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        system->GetMainSettings().scalingMode = row.mode;
        Vector3f shapeScale, emitterScale;
        const Matrix4x4f matrix = system->ComputeEmitterTransform(shapeScale, emitterScale);
        EXPECT_TRUE(CompareApproximately(shapeScale, row.shapeScale));
        EXPECT_TRUE(CompareApproximately(emitterScale, row.emitterScale));
        EXPECT_TRUE(CompareApproximately(matrix.GetAxisX(), row.axisX));
        // The scaling mode may change the axes only; the emitter stays at the node's world
        // position in all four rows.
        EXPECT_TRUE(CompareApproximately(matrix.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f)));
    }
}

// The root has playOnAwake off and the two below it have it on. One notification to the grandchild
// must also change the child between them, because the value is copied down from the topmost
// system.
TEST_F(Particles_ParticleSystem, ANewParentCopiesTheRootsPlayOnAwakeDown)
{
    Transform* root = world->MakeNode("root");
    Transform* child = world->MakeNode("child", root);
    Transform* grandchild = world->MakeNode("grandchild", child);
    ParticleSystem* rootSystem = world->AddSystem(*root, nullptr, [](ParticleSystem& s) {
        s.GetMainSettings().playOnAwake = false;
    });
    ParticleSystem* childSystem = world->AddSystem(*child, nullptr);
    ParticleSystem* grandchildSystem = world->AddSystem(*grandchild, nullptr);

    // Through a parent (0x10 set): nothing is copied.
    grandchildSystem->OnTransformChanged(0x40 | 0x10);
    EXPECT_TRUE(grandchildSystem->GetMainSettings().playOnAwake);
    // The transform itself got a new parent.
    grandchildSystem->OnTransformChanged(0x40);
    EXPECT_FALSE(childSystem->GetMainSettings().playOnAwake);
    EXPECT_FALSE(grandchildSystem->GetMainSettings().playOnAwake);
    EXPECT_FALSE(rootSystem->GetMainSettings().playOnAwake);
}

// The bounds are written into the state by hand and no frame runs, so only the conversion is
// tested. The corners (-1, -2, -3) and (1, 2, 3) give half sizes of (1, 2, 3), centered on the
// node at x = 10.
TEST_F(Particles_ParticleSystem, WorldBoundsFollowTheTransformInLocalSimulation)
{
    Transform* node = world->MakeNode("bounds");
    node->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    ParticleSystem* system = world->AddSystem(*node, nullptr);
    system->GetState().boundsMin = Vector3f(-1.0f, -2.0f, -3.0f);
    system->GetState().boundsMax = Vector3f(1.0f, 2.0f, 3.0f);
    AABB box = system->GetWorldBounds();
    EXPECT_TRUE(CompareApproximately(box.m_Center, Vector3f(10.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(CompareApproximately(box.m_Extent, Vector3f(1.0f, 2.0f, 3.0f)));
    // In world simulation the stored bounds are world coordinates already, so the node's position
    // must not be added and the center stays at the origin.
    system->GetMainSettings().moveWithTransform = false;
    box = system->GetWorldBounds();
    EXPECT_TRUE(CompareApproximately(box.m_Center, Vector3f(0.0f, 0.0f, 0.0f)));
}
