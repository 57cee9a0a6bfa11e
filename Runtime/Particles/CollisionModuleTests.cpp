/*
 * Tests particle collision at two levels. The step fixture calls Update directly on a hand-filled
 * buffer, so expected positions, speeds and ages can be worked out on paper; planes are written
 * straight into the state, and a recording double answers the ray casts. The module fixture builds
 * whole systems in a test world and covers property bindings, serialization, plane preparation,
 * cast scheduling and reference remapping. A step test first writes its settings, calls
 * CheckConsistency if it changed a scalar, sets up planes or the double, fills the buffer and then
 * runs Update.
 */
#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Utilities/CollisionVoxelCache.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Particles/Testing/RecordingRaycast.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
using particlestest::ParticleTest;
using particlestest::RecordingRaycast;

struct CollisionParticle
{
    Vector3f position;
    Vector3f velocity;
    // Percent of the lifetime already used, 0 to 100, copied as it is into the buffer's
    // agePercent.
    float age = 0.0f;
    // Full width; the default of 1 makes a particle touch a plane from 0.5 away.
    float size = 1.0f;
};

// One collision step over a plain buffer, outside any system.
class Particles_CollisionStep : public ::testing::Test
{
protected:
    // Makes simulation space and world space the same, so buffer values can be compared with world
    // positions directly. The local-space test overrides the flag and both matrices.
    void SetUp() override
    {
        main.moveWithTransform = false;
        state.localToWorld.SetIdentity();
        state.worldToLocal.SetIdentity();
    }
    void TearDown() override { CollisionModule::ReleasePlanes(state); }

    // Replaces the buffer's contents column by column. Tests call it again between steps to start
    // from known values, since Update changes the particles in place.
    void Fill(const std::vector<CollisionParticle>& particles)
    {
        buffer.Reserve(64);
        buffer.Resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                buffer.position[axis][i] = particles[i].position[axis];
                buffer.velocity[axis][i] = particles[i].velocity[axis];
                // Cleared so that an animated part set by hand after an earlier Fill does not leak
                // into the next step.
                buffer.animatedVelocity[axis][i] = 0.0f;
            }
            // Only the first size axis is written; the radius the tests expect is half of it.
            buffer.size[0][i] = particles[i].size;
            buffer.agePercent[i] = particles[i].age;
            buffer.invStartLifetime[i] = 1.0f;
            buffer.randomSeed[i] = static_cast<uint32_t>(i);
        }
    }

    // Planes given as (normal, distance); the instance ID of plane k is
    // 100 + k.
    void SetPlanes(const std::vector<std::pair<Vector3f, float>>& planes)
    {
        // PlaneResponses comes here once per row, and overwriting the pointer without this release
        // would leak the previous row's array.
        CollisionModule::ReleasePlanes(state);
        // Raw memory on which no constructor runs, so the loop below has to write the fields of
        // each plane. The state holds the array until ReleasePlanes is called, here or in
        // TearDown.
        state.collisionPlanes = static_cast<CollisionPlane*>(
            MallocLabeled(sizeof(CollisionPlane) * planes.size(), alignof(CollisionPlane), kMemTempJobAlloc,
                          kAllocateOptionNone, __FILE__, __LINE__));
        state.collisionPlaneCount = static_cast<int32_t>(planes.size());
        for (size_t k = 0; k < planes.size(); ++k)
        {
            CollisionPlane& plane = state.collisionPlanes[k];
            for (int axis = 0; axis < 3; ++axis)
                plane.normal[axis] = planes[k].first[axis];
            // Points p on the plane satisfy dot(normal, p) + distance = 0: normal (0, -1, 0) with
            // distance 10 is a ceiling at y = 10, and normal (1, 0, 0) with distance 5 is a wall
            // at x = -5.
            plane.distance = planes[k].second;
            plane.transformInstanceID = 100 + static_cast<int32_t>(k);
        }
    }

    Vector3f Position(size_t i) const
    {
        return Vector3f(buffer.position[0][i], buffer.position[1][i], buffer.position[2][i]);
    }
    // The stored velocity alone, without the animated part that the module adds when it works out
    // the collision.
    Vector3f Velocity(size_t i) const
    {
        return Vector3f(buffer.velocity[0][i], buffer.velocity[1][i], buffer.velocity[2][i]);
    }

    // One module serves all steps of a test, so a setting stays until it is written again. The row
    // loops therefore write every setting they vary, in each row.
    CollisionModule module;
    ParticleSystemMainSettings main;
    ParticleSystemState state;
    ParticleBuffer buffer{kMemTempAlloc};
};

// Compares axis by axis with a tolerance of 1e-5. The checks are non-fatal, so one failure still
// reports the remaining axes.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], 1e-5f) << what << " axis " << axis;
}
}  // namespace

TEST_F(Particles_CollisionStep, PlaneResponses)
{
    // The floor y = 0; particles of radius 0.5 after a step that took them
    // 0.1 below the height where they touch it (0.5); one row per setting.
    struct Row
    {
        const char* name;
        // The loss is a fraction of the whole lifetime, not of what remains: 0.5 adds 50 to the
        // age percentage.
        float bounce, dampen, loss, minKill;
        CollisionParticle particle;
        bool survives;
        // Left empty in rows whose particle dies, because the loop skips the comparison for them.
        Vector3f position, velocity;
        float age;
    };
    // At speed 10 the particle passed the touching height 0.1 / 10 = 0.01 s ago; the expected
    // position is the contact point plus 0.01 s at the new velocity. For "dampen 1" the contact x
    // is 2 - 3 * 0.01 = 1.97 and nothing is added. For "dampen 0.5" y is 0.5 + 5 * 0.01 = 0.55.
    // For "behind" the particle is 2.5 below the touching height and ends 2.5 above it, at 3.0.
    const Row rows[] = {
        // Mirrored about the touching height, leaves upwards at the same
        // speed.
        {"bounce 1", 1.0f, 0.0f, 0.0f, 0.0f, {{0, 0.4f, 0}, {0, -10, 0}}, true, {0, 0.6f, 0}, {0, 10, 0}, 0.0f},
        // Keeps the tangential velocity, loses the normal one; stays on the
        // contact height.
        {"bounce 0", 0.0f, 0.0f, 0.0f, 0.0f, {{1, 0.4f, 0}, {3, -10, 0}}, true, {1.0f, 0.5f, 0}, {3, 0, 0}, 0.0f},
        // Stops at the contact.
        {"dampen 1", 1.0f, 1.0f, 0.0f, 0.0f, {{2, 0.4f, 0}, {3, -10, 0}}, true, {1.97f, 0.5f, 0}, {0, 0, 0}, 0.0f},
        // Half the speed after the contact.
        {"dampen 0.5", 1.0f, 0.5f, 0.0f, 0.0f, {{0, 0.4f, 0}, {0, -10, 0}}, true, {0, 0.55f, 0}, {0, 5, 0}, 0.0f},
        // Hits at speed 3 below the kill speed 5: dies although bouncing
        // off faster.
        {"min kill", 2.0f, 0.0f, 0.0f, 5.0f, {{0, 0.4f, 0}, {0, -3, 0}}, false, {}, {}, 0.0f},
        // Half its lifetime taken at 60 %: dies.
        {"loss dies", 1.0f, 0.0f, 0.5f, 0.0f, {{0, 0.4f, 0}, {0, -10, 0}, 60.0f}, false, {}, {}, 0.0f},
        // A tenth at 60 %: lives on at 70 %.
        {"loss lives", 1.0f, 0.0f, 0.1f, 0.0f, {{0, 0.4f, 0}, {0, -10, 0}, 60.0f}, true, {0, 0.6f, 0}, {0, 10, 0}, 70.0f},
        // Far above: untouched.
        {"above", 1.0f, 0.0f, 0.0f, 0.0f, {{0, 3.0f, 0}, {0, -10, 0}}, true, {0, 3.0f, 0}, {0, -10, 0}, 0.0f},
        // Behind the plane counts as touching it.
        {"behind", 1.0f, 0.0f, 0.0f, 0.0f, {{0, -2.0f, 0}, {0, -10, 0}}, true, {0, 3.0f, 0}, {0, 10, 0}, 0.0f},
        // Moving along the plane: no approach, no response.
        {"sliding", 1.0f, 0.0f, 0.0f, 0.0f, {{0, 0.4f, 0}, {4, 0, 0}}, true, {0, 0.4f, 0}, {4, 0, 0}, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        module.m_Bounce.scalar = row.bounce;
        module.m_Dampen.scalar = row.dampen;
        module.m_EnergyLossOnCollision.scalar = row.loss;
        module.minKillSpeed = row.minKill;
        // Needed after writing scalars directly: it also rebuilds the polynomials that Evaluate
        // reads, which would otherwise still describe the previous row.
        module.CheckConsistency();
        SetPlanes({{Vector3f(0, 1, 0), 0.0f}});
        Fill({row.particle});
        module.Update(main, state, buffer, 0, 0.1f, nullptr);
        // Fatal on a mismatch, since the checks below read slot 0 and need a particle there.
        ASSERT_EQ(buffer.GetCount(), row.survives ? 1u : 0u);
        if (!row.survives)
            continue;
        ExpectNear(Position(0), row.position, "position");
        ExpectNear(Velocity(0), row.velocity, "velocity");
        // Update adds only the energy loss to the age, not the 0.1 s of the step: 60 becomes 70
        // with a loss of 0.1, and rows without loss stay at 0.
        EXPECT_NEAR(buffer.agePercent[0], row.age, 1e-4f);
    }
}

TEST_F(Particles_CollisionStep, TheFirstPlaneInOrderAnswersAndTheAnimatedPartStays)
{
    // Plane 2 is a floor raised to y = 0.2. The particle lies deeper in it (0.2 away) than in
    // plane 1 (0.4 away), so picking the deepest contact instead of the first would report 102.
    SetPlanes({{Vector3f(1, 0, 0), 5.0f}, {Vector3f(0, 1, 0), 0.0f}, {Vector3f(0, 1, 0), -0.2f}});
    module.collisionMessages = true;
    Fill({{{0, 0.4f, 0}, {0, -10, 0}}});
    // Splits the same total of -10 into -8 stored and -2 animated, to show that the response is
    // computed from the sum.
    buffer.velocity[1][0] = -8.0f;
    buffer.animatedVelocity[1][0] = -2.0f;
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    // Plane 0 (x = -5) lies 5 away; plane 1 is the first within reach.
    ASSERT_EQ(buffer.collisionEvents.size(), 1u);
    EXPECT_EQ(buffer.collisionEvents[0].colliderInstanceID, 101);
    // For a plane the collider and body IDs are both the plane's transform ID.
    EXPECT_EQ(buffer.collisionEvents[0].bodyInstanceID, 101);
    // The intersection is the particle's centre at the moment of contact, half a unit above the
    // floor, rather than a point on the floor itself.
    ExpectNear(buffer.collisionEvents[0].intersection, Vector3f(0, 0.5f, 0), "intersection");
    ExpectNear(buffer.collisionEvents[0].velocity, Vector3f(0, -10, 0), "velocity before");
    // The total leaves at +10; the animated part is kept as it was.
    EXPECT_FLOAT_EQ(buffer.animatedVelocity[1][0], -2.0f);
    // The animated part is taken out of the outgoing total again: 10 - (-2) = 12.
    EXPECT_NEAR(buffer.velocity[1][0], 12.0f, 1e-5f);

    // Messages off: the events are emptied and no more are recorded.
    module.collisionMessages = false;
    // The same colliding particle as before, so the empty list comes from the flag and not from a
    // miss.
    Fill({{{0, 0.4f, 0}, {0, -10, 0}}});
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    EXPECT_TRUE(buffer.collisionEvents.empty());
}

TEST_F(Particles_CollisionStep, EventsAreSortedByBodyAndKillsExamineTheMovedParticle)
{
    // Two planes answering different particles; particle 0 dies and the
    // last particle (which also collides) moves into its slot.
    SetPlanes({{Vector3f(0, 1, 0), 0.0f}, {Vector3f(0, -1, 0), 10.0f}});
    module.collisionMessages = true;
    // Each hit costs 50 points of age: the floor particle goes from 80 to 130 and dies, the
    // ceiling particle from 0 to 50 and lives.
    module.m_EnergyLossOnCollision.scalar = 0.5f;
    module.CheckConsistency();
    Fill({{{0, 0.4f, 0}, {0, -10, 0}, 80.0f},   // floor, dies
          {{0, 5.0f, 0}, {0, 1, 0}},             // free
          {{0, 9.6f, 0}, {0, 10, 0}}});          // ceiling (plane 1 at y = 10)
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    ASSERT_EQ(buffer.GetCount(), 2u);
    // If the loop went on to slot 1 after the kill, the moved particle would keep 9.6 and +10. Its
    // touching height is 10 - 0.5 = 9.5, which mirrors 9.6 to 9.4.
    EXPECT_NEAR(buffer.position[1][0], 9.4f, 1e-5f) << "the ceiling particle moved in and bounced";
    EXPECT_NEAR(buffer.velocity[1][0], -10.0f, 1e-5f);
    // The event of the killed particle is kept: a collision is reported even when it ends the
    // particle.
    ASSERT_EQ(buffer.collisionEvents.size(), 2u);
    EXPECT_EQ(buffer.collisionEvents[0].bodyInstanceID, 100);
    EXPECT_EQ(buffer.collisionEvents[1].bodyInstanceID, 101);
}

TEST_F(Particles_CollisionStep, ReadValidation)
{
    struct Row
    {
        const char* name;
        float bounce, dampen, loss, minKill, maxKill, radiusScale;
        int32_t shapes;
        float wantBounce, wantDampen, wantLoss, wantMin, wantMax, wantRadius;
        int32_t wantShapes;
    };
    // Comparisons with this value are false, so a careless clamp would let it through; the last
    // row expects the lower limit instead.
    const float nan = std::nanf("");
    // Limits shown by the rows: bounce 0 to 2, dampen and loss 0 to 1, radius scale at least 0.01,
    // shapes at least 0. The maximum kill speed is raised to 0 first and then caps the minimum, so
    // (20, 10) gives (10, 10) and (3, -4) gives (0, 0).
    const Row rows[] = {
        {"bounce 3", 3, 0, 0, 0, 10000, 1, 256, 2, 0, 0, 0, 10000, 1, 256},
        {"negatives", -1, -1, -1, 0, 10000, -3, -5, 0, 0, 0, 0, 10000, 0.01f, 0},
        {"above one", 1, 2, 2, 0, 10000, 0, 256, 1, 1, 1, 0, 10000, 0.01f, 256},
        {"kill speeds", 1, 0, 0, 20, 10, 1, 256, 1, 0, 0, 10, 10, 1, 256},
        {"negative max", 1, 0, 0, 3, -4, 1, 256, 1, 0, 0, 0, 0, 1, 256},
        {"not numbers", nan, nan, nan, nan, nan, nan, 256, 0, 0, 0, 0, 0, 0.01f, 256},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        module.m_Bounce.scalar = row.bounce;
        module.m_Dampen.scalar = row.dampen;
        module.m_EnergyLossOnCollision.scalar = row.loss;
        module.minKillSpeed = row.minKill;
        module.maxKillSpeed = row.maxKill;
        module.radiusScale = row.radiusScale;
        module.maxCollisionShapes = row.shapes;
        module.CheckConsistency();
        // Exact comparison works because a clamped value is the limit itself; a NaN that slipped
        // through would fail, as it equals nothing.
        EXPECT_EQ(module.m_Bounce.scalar, row.wantBounce);
        EXPECT_EQ(module.m_Dampen.scalar, row.wantDampen);
        EXPECT_EQ(module.m_EnergyLossOnCollision.scalar, row.wantLoss);
        EXPECT_EQ(module.minKillSpeed, row.wantMin);
        EXPECT_EQ(module.maxKillSpeed, row.wantMax);
        EXPECT_EQ(module.radiusScale, row.wantRadius);
        EXPECT_EQ(module.maxCollisionShapes, row.wantShapes);
        EXPECT_FLOAT_EQ(module.m_Bounce.Evaluate(0.0f, 0.5f), row.wantBounce) << "polynomials rebuilt";
    }
}

TEST_F(Particles_CollisionStep, WorldCastsWithTheRecordingDoubleAndTheCache)
{
    // Stands in for the physics scene: it answers the casts with a flat floor and keeps the calls
    // and queries for inspection.
    RecordingRaycast raycast;
    module.type = CollisionModule::kTypeWorld;
    module.collidesWith = BitField(0x5u);
    module.maxCollisionShapes = 9;
    module.interiorCollisions = false;
    // The first two paths cross the touching height 0.5; the third runs from y = 6 to y = 5 and
    // ends far above it.
    Fill({{{0, 0.4f, 0}, {0, -10, 0}}, {{3, 0.4f, 0}, {0, -10, 0}}, {{6, 5.0f, 0}, {0, -10, 0}}});

    // Exact: every particle cast with the module's arguments, the start one
    // step back along the velocity.
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    // All three queries travel in one batched call, not one call per particle.
    ASSERT_EQ(raycast.castCalls.size(), 1u);
    EXPECT_EQ(raycast.castCalls[0].queryCount, 3);
    EXPECT_EQ(raycast.castCalls[0].layerMask, 0x5u);
    EXPECT_TRUE(raycast.castCalls[0].includeDynamic);
    EXPECT_EQ(raycast.castCalls[0].colliderLimit, 9);
    EXPECT_FALSE(raycast.castCalls[0].interiorCollisions);
    ExpectNear(raycast.queries[0].start, Vector3f(0, 1.4f, 0), "start");
    ExpectNear(raycast.queries[0].end, Vector3f(0, 0.4f, 0), "end");
    EXPECT_FLOAT_EQ(raycast.queries[0].radius, 0.5f);
    EXPECT_NEAR(buffer.velocity[1][0], 10.0f, 1e-5f);
    EXPECT_NEAR(buffer.position[1][0], 0.6f, 1e-5f);
    EXPECT_NEAR(buffer.velocity[1][2], -10.0f, 1e-5f) << "no hit above the floor";

    // Budgeted: a budget of one cast; the query reaches 4 cells ahead and
    // the hit lands in the cache under the start and direction.
    raycast.castCalls.clear();
    raycast.queries.clear();
    module.quality = CollisionModule::kQualityMedium;
    // Four cells of 0.25 make a cast of length 1 from y = 1.4 down to 0.4, the same segment as the
    // exact cast above.
    module.voxelSize = 0.25f;
    // Two identical particles, so both look up the same cache entry although only the first is
    // cast.
    Fill({{{0, 0.4f, 0}, {0, -10, 0}}, {{0, 0.4f, 0}, {0, -10, 0}}});
    // Set by hand because no particle system prepares the state here. The step takes its casts out
    // of this budget and moves the query start past the particles it has cast, so the next step
    // can go on with particle 1.
    state.collisionBudget = 1;
    state.collisionQueryStart = 0;
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    ASSERT_EQ(raycast.castCalls.size(), 1u);
    EXPECT_EQ(raycast.castCalls[0].queryCount, 1);
    ExpectNear(raycast.queries[0].end, Vector3f(0, 0.4f, 0), "start + 4 cells along the path");
    EXPECT_EQ(state.collisionQueryStart, 1);
    EXPECT_EQ(state.collisionBudget, 0);
    EXPECT_EQ(module.GetCache().GetElementCount(), 1u);
    // The second particle, outside the window, takes the cached plane.
    EXPECT_NEAR(buffer.velocity[1][0], 10.0f, 1e-5f);
    EXPECT_NEAR(buffer.velocity[1][1], 10.0f, 1e-5f);

    // No budget left: the next step only looks the cache up.
    raycast.castCalls.clear();
    // The second particle is 40 units away, in a cell that no earlier cast has filled.
    Fill({{{0, 0.4f, 0}, {0, -10, 0}}, {{40, 0.4f, 0}, {0, -10, 0}}});
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    EXPECT_TRUE(raycast.castCalls.empty());
    EXPECT_NEAR(buffer.velocity[1][0], 10.0f, 1e-5f) << "same cell and direction";
    EXPECT_NEAR(buffer.velocity[1][1], -10.0f, 1e-5f) << "a cell never cast";

    // Mode 2D without a 2D module: nothing is cast and nothing collides.
    module.collisionMode = CollisionModule::kMode2D;
    // Refilled so that the absence of casts is due to the mode and not to an exhausted budget. The
    // particle also starts where the cache answered one step earlier, yet it keeps falling.
    state.collisionBudget = 10;
    Fill({{{0, 0.4f, 0}, {0, -10, 0}}});
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    EXPECT_TRUE(raycast.castCalls.empty());
    EXPECT_NEAR(buffer.velocity[1][0], -10.0f, 1e-5f);
}

namespace
{
// Whole systems in the test world, for behaviour that needs transforms, object IDs or a frame
// loop.
class Particles_CollisionModule : public ParticleTest
{
};
}  // namespace

TEST_F(Particles_CollisionModule, BindingWritesAreValidatedAsReads)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("bound"), nullptr);
    CollisionModulePropertyBindings bindings;
    ParticlePropertyTable table(kMemTempAlloc);
    bindings.RegisterProperties(table);
    // Fatal because entries 5 and 6 are read next. A property's position in this table is also the
    // index that SetValue and GetValue take.
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[5].valueKind, kParticlePropertyKindBool);
    EXPECT_EQ(table[0].hash, HashParticlePropertyPath("CollisionModule.m_Dampen.scalar"));
    EXPECT_EQ(table[6].hash, HashParticlePropertyPath("CollisionModule.radiusScale"));
    CollisionModule& module = system->GetCollisionModule();
    struct Row
    {
        int index;
        float written, read;
    };
    // Index 9 lies past the seven properties: the write has no effect and the read gives 0. The
    // bool at index 5 takes 3 as true and reads back as 1.
    const Row rows[] = {{1, 5.0f, 2.0f}, {0, -1.0f, 0.0f}, {2, 0.25f, 0.25f}, {3, 7.0f, 7.0f},
                        {6, 0.0f, 0.01f}, {4, 0.0f, 0.0f}, {5, 3.0f, 1.0f}, {9, 4.0f, 0.0f}};
    for (const Row& row : rows)
    {
        bindings.SetValue(*system, row.index, row.written);
        EXPECT_EQ(bindings.GetValue(*system, row.index), row.read) << row.index;
    }
    // The 5 written first has to reach the polynomials as the clamped 2, not only the scalar.
    EXPECT_FLOAT_EQ(module.m_Bounce.Evaluate(0.0f, 0.0f), 2.0f);
    EXPECT_FALSE(module.collidesWithDynamic);
    EXPECT_TRUE(module.interiorCollisions);
}

TEST_F(Particles_CollisionModule, StoredFormRoundTripsAndReadsValidated)
{
    ParticleSystem* system = world->AddSystem(*world->MakeNode("stored"), nullptr);
    Transform* plane = world->MakeNode("plane");
    CollisionModule& module = system->GetCollisionModule();
    module.enabled = true;
    module.type = CollisionModule::kTypeWorld;
    module.collisionMode = CollisionModule::kMode2D;
    module.planes[3] = PPtr<Transform>(plane);
    // Out of range on purpose and not passed through CheckConsistency here, so the copy has to
    // show the clamped 2.
    module.m_Bounce.scalar = 3.0f;
    module.quality = CollisionModule::kQualityLow;
    module.voxelSize = 0.75f;
    module.collisionMessages = true;
    module.collidesWith = BitField(0x30u);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*system);
    ParticleSystem* copy = world->AddSystem(*world->MakeNode("copy"), nullptr);
    MemoryCacheReader reader(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&reader, 0, bytes.size());
    copy->Transfer_BinaryRead(transfer);
    // Fatal, because after a failed read the fields below would only show defaults or a partly
    // filled module.
    ASSERT_FALSE(transfer.GetCachedReader().HasFailed());
    const CollisionModule& read = copy->GetCollisionModule();
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.type, CollisionModule::kTypeWorld);
    EXPECT_EQ(read.collisionMode, CollisionModule::kMode2D);
    // The copy refers to the same transform; the reference is stored as an identity, and the plane
    // object is not duplicated.
    EXPECT_EQ(read.planes[3].GetInstanceID(), plane->GetInstanceID());
    EXPECT_EQ(read.m_Bounce.scalar, 2.0f) << "validated on read";
    EXPECT_EQ(read.quality, CollisionModule::kQualityLow);
    EXPECT_EQ(read.voxelSize, 0.75f);
    EXPECT_TRUE(read.collisionMessages);
    EXPECT_EQ(read.collidesWith.m_Bits, 0x30u);
}

TEST_F(Particles_CollisionModule, PlanesComeFromTheTransformsUpAxesAndTurnIntoLocalSpace)
{
    Transform* floor = world->MakeNode("floor");
    // A plane's distance is -dot(up, position): the floor gives -(1 * -2) = 2, and the wall, whose
    // up axis is -x, gives -(-1 * 3) = 3.
    floor->SetPosition(Vector3f(0.0f, -2.0f, 0.0f));
    Transform* wall = world->MakeNode("wall");
    wall->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    wall->SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 1.5707963f)));  // up turned to -x
    Transform* node = world->MakeNode("system");
    node->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    ParticleSystem* system = world->AddSystem(*node, nullptr, [&](ParticleSystem& s) {
        CollisionModule& m = s.GetCollisionModule();
        m.enabled = true;
        // The used slots have gaps between them. The prepared array is packed in slot order, so
        // slot 1 becomes plane 0 and slot 4 becomes plane 1.
        m.planes[1] = PPtr<Transform>(floor);
        m.planes[4] = PPtr<Transform>(wall);
        m.planes[5] = PPtr<Transform>(world->MakeNode("gone"));
    });
    // Deleted only after its ID was stored, which leaves slot 5 with an ID that no longer leads to
    // an object, a different case from an empty slot.
    DeleteObject(Object::IDToPointer(system->GetCollisionModule().planes[5].GetInstanceID()));
    system->PrepareUpdate(0.02f);
    ParticleSystemState& state = system->GetState();
    ASSERT_EQ(state.collisionPlaneCount, 2) << "the missing transform is skipped";
    EXPECT_NEAR(state.collisionPlanes[0].normal[1], 1.0f, 1e-6f);
    EXPECT_NEAR(state.collisionPlanes[0].distance, 2.0f, 1e-6f);
    EXPECT_EQ(state.collisionPlanes[0].transformInstanceID, floor->GetInstanceID());
    EXPECT_NEAR(state.collisionPlanes[1].normal[0], -1.0f, 1e-6f);
    EXPECT_NEAR(state.collisionPlanes[1].distance, 3.0f, 1e-5f);
    // Simulating in local space: the floor is 3 below the system.
    system->GetMainSettings().moveWithTransform = true;
    // Rewrites the prepared planes in place. The system stands at y = 1, so the floor's distance
    // grows from 2 to 3 while its normal stays.
    system->GetCollisionModule().PlanesToLocal(system->GetMainSettings(), state);
    EXPECT_NEAR(state.collisionPlanes[0].distance, 3.0f, 1e-5f);
    // Pointer and count are reset together, so later code cannot walk a released array.
    system->ReleaseUpdateData();
    EXPECT_EQ(state.collisionPlanes, nullptr);
    EXPECT_EQ(state.collisionPlaneCount, 0);
}

TEST_F(Particles_CollisionModule, TheLowestQualityCastsOnEveryFifthFrameAndUsesTheCacheBetween)
{
    RecordingRaycast raycast;
    // One unit below the emitter: at speed 10 and radius 0.1 a particle touches it after 0.09 s,
    // during its fifth frame.
    raycast.floorY = -1.0f;
    // Its own modules: 500 a second at the emitter (no shape), 0.2 in size,
    // at 10 along the emitter's forward axis, turned to point down.
    Transform* node = world->MakeNode("low");
    // A quarter turn about x takes forward (0, 0, 1) to (0, -1, 0).
    node->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 0.5f * static_cast<float>(M_PI)));
    ParticleSystem* system = world->AddModuleSystem(*node, [](ParticleSystem& s) {
        s.GetMainSettings().moveWithTransform = false;
        s.GetEmissionModule().rate.scalar = 500.0f;
        s.GetShapeModule().enabled = false;
        s.GetInitialModule().startSpeed.scalar = 10.0f;
        s.GetInitialModule().startSize.scalar = 0.2f;
        CollisionModule& m = s.GetCollisionModule();
        m.enabled = true;
        m.type = CollisionModule::kTypeWorld;
        m.quality = CollisionModule::kQualityLow;
    });
    // Far more than the roughly 200 particles emitted in 0.4 s could use, so only the frame
    // schedule decides when casts happen.
    particlestest::TestClock().raycastBudget = 100000;
    std::vector<int> castFrames;
    for (int frame = 0; frame < 20; ++frame)
    {
        // The call list grows over the whole run; comparing its size before and after the frame
        // shows whether this frame cast.
        const size_t before = raycast.castCalls.size();
        world->Frame(0.02f);
        if (raycast.castCalls.size() != before)
            castFrames.push_back(frame);
        for (size_t c = before; c < raycast.castCalls.size(); ++c)
            EXPECT_FALSE(raycast.castCalls[c].includeDynamic) << "the lowest quality leaves dynamic colliders out";
    }
    // Frames are counted from 0, so the fifth, tenth, fifteenth and twentieth appear as 4, 9, 14
    // and 19.
    EXPECT_EQ(castFrames, (std::vector<int>{4, 9, 14, 19}));
    EXPECT_GT(system->GetCollisionModule().GetCache().GetElementCount(), 0u);
    // Bounced particles move up: the cache answered between the cast frames.
    size_t rising = 0;
    const ParticleBuffer& b = system->GetBuffer();
    // Particles are emitted straight down, so an upward velocity can only come from a bounce.
    for (size_t i = 0; i < b.GetCount(); ++i)
        rising += b.velocity[1][i] > 0.0f ? 1 : 0;
    EXPECT_GT(rising, 0u);
}

namespace
{
// Hands every ID back unchanged, so the remapping pass leaves the system as it was and only
// records the order in which references are visited. Empty references are left out of the record.
class CollectingRemap : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags) override
    {
        if (oldInstanceID != kInstanceIDNone)
            visited.push_back(oldInstanceID);
        return oldInstanceID;
    }
    std::vector<InstanceID> visited;
};
}  // namespace

TEST_F(Particles_CollisionModule, ReferenceRemappingVisitsPlanesTriggerShapesAndSubEmitters)
{
    Transform* plane = world->MakeNode("plane");
    Transform* shape = world->MakeNode("shape");
    ParticleSystem* child = world->AddSystem(*world->MakeNode("child"), nullptr);
    ParticleSystem* system = world->AddSystem(*world->MakeNode("system"), nullptr, [&](ParticleSystem& s) {
        s.GetCollisionModule().planes[2] = PPtr<Transform>(plane);
        static_cast<TriggerModule&>(s.GetModule(kParticleTriggerModule)).collisionShape[4] = PPtr<Component>(shape);
        static_cast<SubModule&>(s.GetModule(kParticleSubModule)).subEmitterDeath1 = PPtr<ParticleSystem>(child);
    });
    CollectingRemap remap;
    ReferenceRemapTransfer transfer(&remap, kNoTransferOptions, false);
    system->Transfer_ReferenceRemap(transfer);
    // The order matters: collision planes first, then trigger shapes, then sub-emitters.
    const std::vector<InstanceID> expected = {plane->GetInstanceID(), shape->GetInstanceID(), child->GetInstanceID()};
    std::vector<InstanceID> found;
    // The system may hold other references too, so only the three of interest are kept. A repeated
    // visit would make the list longer and fail the comparison.
    for (InstanceID id : remap.visited)
    {
        if (id == plane->GetInstanceID() || id == shape->GetInstanceID() || id == child->GetInstanceID())
            found.push_back(id);
    }
    EXPECT_EQ(found, expected);
}

TEST_F(Particles_CollisionStep, LocalSpaceCastsInTheWorldAndRecordsWorldEvents)
{
    // The system 10 above the world's origin, simulating in its own space:
    // the query, the hit and the event are in world space, the particle's
    // values stay local.
    RecordingRaycast raycast;
    main.moveWithTransform = true;
    // The two matrices must stay inverses of each other: one takes the particle out to the cast,
    // the other brings the result back.
    state.localToWorld.SetTranslate(Vector3f(0.0f, 10.0f, 0.0f));
    state.worldToLocal.SetTranslate(Vector3f(0.0f, -10.0f, 0.0f));
    module.type = CollisionModule::kTypeWorld;
    module.collisionMessages = true;
    // Local y = -9.6 is world y = 0.4, the same situation as in the world-space tests. The bounce
    // to world 0.6 is stored as local -9.4.
    Fill({{{0, -9.6f, 0}, {0, -10, 0}}});
    module.Update(main, state, buffer, 0, 0.1f, nullptr);
    ASSERT_EQ(raycast.queries.size(), 1u);
    ExpectNear(raycast.queries[0].start, Vector3f(0, 1.4f, 0), "world start");
    ExpectNear(raycast.queries[0].end, Vector3f(0, 0.4f, 0), "world end");
    ExpectNear(Position(0), Vector3f(0, -9.4f, 0), "local position");
    ExpectNear(Velocity(0), Vector3f(0, 10, 0), "velocity");
    ASSERT_EQ(buffer.collisionEvents.size(), 1u);
    ExpectNear(buffer.collisionEvents[0].intersection, Vector3f(0, 0.5f, 0), "world intersection");
    // A cast hit has separate collider and body IDs, both supplied by the double, whereas a plane
    // reports one ID for both.
    EXPECT_EQ(buffer.collisionEvents[0].colliderInstanceID, 77);
    EXPECT_EQ(buffer.collisionEvents[0].bodyInstanceID, 78);
}
