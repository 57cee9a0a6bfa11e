/*
 * Pins down the initial module's behaviour: what a start writes into a particle buffer, how many
 * random numbers it uses, where gravity comes from, how values are limited and how the module is
 * stored. Tests that depend on randomness seed the module and replay the same ParticleRandom
 * sequence beside it, so a changed number or order of draws fails them. The small helpers size
 * buffers, set curve scalars together with their polynomials, and swap the process-wide physics
 * interface for the length of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Compared for equality with the logged message, so any change to the wording there has to be made
// here too.
const char* const kGravityWarning =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for "
    "gravity. Disable stripping in Player Settings to fix this.";

// A physics module that only reports its gravity and counts the questions.
class GravityOnlyPhysics : public IPhysics
{
public:
    // Differs from the -9.81 used when no physics is installed, so a result shows which source it
    // came from.
    Vector3f gravity = Vector3f(0.0f, -5.0f, 0.0f);
    // Lets a test prove that a zero modifier never reaches the physics module.
    int asked = 0;

    PhysicsKitMesh* CreateMeshCollisionData(Mesh*, bool, const Matrix4x4f*, int) override { return nullptr; }
    PhysicsKitMesh* CreateMeshFromBakedData(int, const void*, size_t) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsKitMesh*) override {}
    void ReleaseConvexMesh(PhysicsKitMesh*) override {}
    Vector3f GetGravity() override
    {
        ++asked;
        return gravity;
    }
};

// Installs a physics interface and puts the previous one back on scope exit, also when a failed
// ASSERT returns early. It does not own the pointer: the installed object must be declared before
// the guard so that it is destroyed after it.
class ScopedPhysics
{
public:
    explicit ScopedPhysics(IPhysics* physics) : m_Previous(SetIPhysics(physics)) {}
    ~ScopedPhysics() { SetIPhysics(m_Previous); }

private:
    IPhysics* m_Previous;
};

// Makes n particles exist before a start, since Start fills existing slots and does not add any.
// The reserve leaves room for eight more.
void GrowInitial(ParticleBuffer& buffer, size_t n)
{
    buffer.Reserve(n + 8);
    buffer.Resize(n);
}

Vector3f InitialVelocityOf(const ParticleBuffer& b, size_t i)
{
    return Vector3f(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]);
}

// Sets the scalar and rebuilds the polynomials, which hold it multiplied in; writing the scalar
// alone would leave them at the old scale.
void SetInitialScalar(MinMaxCurve& curve, float value)
{
    curve.scalar = value;
    curve.BuildPolynomials();
}

// The module as the first layout stored it: the inherit velocity among the
// start values.
struct FirstInitialLayout
{
    // Same type name as the real module, so the bytes written from this struct can be read back
    // into an InitialModule.
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is a field rather than a constant so that one set of fields can be written
        // as version 1 and then as version 2.
        transfer.SetVersion(version);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
    int version = 1;
    MinMaxCurve startLifetime;
    int32_t maxNumParticles = 77;
    float inheritVelocity = 0.5f;
};
}  // namespace

// A start places particles at the matrix translation and leaves a unit direction in the velocity;
// ApplyStartSpeed then scales it by the default speed of 5, which is why it has to run second. The
// direction of an unrotated emitter is +z.
TEST(Particles_InitialModule, DefaultStartRecords)
{
    InitialModule module;
    module.ResetSeed(3);
    ParticleBuffer b;
    GrowInitial(b, 6);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    module.Start(b, m, 0, 0.0f);
    module.ApplyStartSpeed(b, 0, b.GetCount(), 0.0f);
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        EXPECT_EQ(b.position[0][i], 1.0f);
        EXPECT_EQ(b.position[1][i], 2.0f);
        EXPECT_EQ(b.position[2][i], 3.0f);
        EXPECT_EQ(InitialVelocityOf(b, i), Vector3f(0.0f, 0.0f, 5.0f));
        EXPECT_EQ(b.size[0][i], 1.0f);
        EXPECT_EQ(b.rotation[2][i], 0.0f);
        EXPECT_EQ(b.color[i], ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(b.agePercent[i], 0.0f);
        // The buffer keeps the reciprocal of the lifetime: the default of 5 gives 1 / 5 = 0.2.
        EXPECT_FLOAT_EQ(b.invStartLifetime[i], 0.2f);
    }
}

// Each started particle takes five numbers from the module's generator and keeps the fifth as its
// own seed. Adding or dropping a draw would shift the seed of every later particle.
TEST(Particles_InitialModule, FiveDrawsPerParticleAndTheFifthIsTheSeed)
{
    InitialModule module;
    module.ResetSeed(41);
    ParticleBuffer b;
    GrowInitial(b, 5);
    // Start from the third particle: the first two are left alone.
    b.randomSeed[0] = b.randomSeed[1] = 0xABCDu;
    module.Start(b, Matrix4x4f().SetIdentity(), 2, 0.0f);
    // The reference starts at the first number although the start begins at particle 2, so skipped
    // particles must not use any draws.
    ParticleRandom reference(41);
    for (size_t i = 2; i < 5; ++i)
    {
        for (int k = 0; k < 4; ++k)
            reference.Next();
        EXPECT_EQ(b.randomSeed[i], reference.Next()) << i;
    }
    EXPECT_EQ(b.randomSeed[0], 0xABCDu);
}

// Runs both kinds of start through a matrix that scales by 2. Start normalises the direction back
// to length 1, while StartProcedural keeps the length 2.
TEST(Particles_InitialModule, DirectionIsNormalisedButNotForProceduralStarts)
{
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    InitialModule module;
    ParticleBuffer b;
    GrowInitial(b, 3);
    module.Start(b, scaled, 0, 0.0f);
    EXPECT_FLOAT_EQ(Magnitude(InitialVelocityOf(b, 0)), 1.0f);

    ParticleBuffer procedural;
    // Only reserved, not resized: StartProcedural appends the particles itself, and the count of 3
    // is checked before any slot is read.
    procedural.Reserve(16);
    ParticleEmissionBatch batch;
    batch.count = 3;
    batch.age = 1.0f;
    module.StartProcedural(procedural, scaled, batch, 0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(procedural.GetCount(), 3u);
    EXPECT_FLOAT_EQ(Magnitude(InitialVelocityOf(procedural, 0)), 2.0f);
    // Age is kept in percent of the lifetime: 1 second of 5 is 20.
    EXPECT_FLOAT_EQ(procedural.agePercent[0], 20.0f);
    EXPECT_FLOAT_EQ(procedural.invStartLifetime[0], 0.2f);
}

// Particles already past their lifetime are not added, yet they still advance the generator, so
// later particles get the same numbers whether or not earlier ones survived.
TEST(Particles_InitialModule, ProceduralBatchOfDeadParticlesStillDraws)
{
    InitialModule module;
    module.ResetSeed(5);
    ParticleBuffer b;
    b.Reserve(16);
    ParticleEmissionBatch batch;
    batch.count = 4;
    // One second beyond the default lifetime of 5, so none of the four is kept.
    batch.age = 6.0f;
    module.StartProcedural(b, Matrix4x4f().SetIdentity(), batch, 0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.GetCount(), 0u);

    // The next start's seed is the 16 + 5th step.
    GrowInitial(b, 1);
    module.Start(b, Matrix4x4f().SetIdentity(), 0, 0.0f);
    ParticleRandom reference(5);
    // A procedural particle takes four draws, so four of them use 16. The normal start then takes
    // four more before its seed, which makes the seed number 21.
    for (int k = 0; k < 16 + 4; ++k)
        reference.Next();
    EXPECT_EQ(b.randomSeed[0], reference.Next());

    // Rate particles lose their share of the step: the last one of two
    // spaced a second apart has outlived a lifetime of 5 at age 4.5.
    InitialModule spaced;
    ParticleBuffer c;
    c.Reserve(16);
    ParticleEmissionBatch rated;
    rated.count = 2;
    rated.rateCount = 2;
    rated.age = 4.5f;
    // Age 4.5 alone is below the lifetime, so without the spacing both particles would be kept.
    rated.spacing = 1.0f;
    spaced.StartProcedural(c, Matrix4x4f().SetIdentity(), rated, 0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.GetCount(), 1u);
}

// The share is the chance that a start rotation is negated. The sign is drawn from a stream seeded
// by the particle's own seed plus a constant, so it can be recomputed here for each particle and
// takes nothing from the module's generator.
TEST(Particles_InitialModule, RotationSignFollowsTheShare)
{
    struct Row
    {
        float share;
        int minNegative, maxNegative;
    };
    // Shares 0 and 1 must give none and all of the 400 particles. For 0.5 the expected 200 gets a
    // margin of 50 either way, a check on the overall balance beside the exact one per particle.
    const Row rows[] = {{0.0f, 0, 0}, {1.0f, 400, 400}, {0.5f, 150, 250}};
    for (const Row& row : rows)
    {
        InitialModule module;
        module.ResetSeed(11);
        module.randomizeRotationDirection = row.share;
        // A rotation of 1 leaves nothing but the sign to read in the result.
        SetInitialScalar(module.startRotation, 1.0f);
        ParticleBuffer b;
        GrowInitial(b, 400);
        module.Start(b, Matrix4x4f().SetIdentity(), 0, 0.0f);
        int negative = 0;
        for (size_t i = 0; i < b.GetCount(); ++i)
        {
            ParticleRandom stream(b.randomSeed[i] + kParticleRotationSignConstant);
            // Written as a negated "greater than", so a draw equal to the share counts as
            // negative; with share 1 no draw can exceed it and every sign flips.
            const bool expectNegative = !(stream.NextFloat() > row.share);
            EXPECT_EQ(b.rotation[2][i], expectNegative ? -1.0f : 1.0f);
            negative += b.rotation[2][i] < 0.0f ? 1 : 0;
        }
        EXPECT_GE(negative, row.minNegative) << row.share;
        EXPECT_LE(negative, row.maxNegative) << row.share;
    }
}

// Negative and not-a-number sizes both become 0, on each axis. The buffer's 3D arrays and the
// module's size3D flag are separate: the first makes y and z available, the second decides whether
// they get their own curves.
TEST(Particles_InitialModule, SizesAndThreeAxes)
{
    struct Row
    {
        float size;
        float expected;
    };
    const Row rows[] = {{-2.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {3.0f, 3.0f}};
    for (const Row& row : rows)
    {
        InitialModule module;
        SetInitialScalar(module.startSize, row.size);
        // Set although size3D is off; a 7 in the buffer would mean the y curve was read regardless
        // of the flag.
        SetInitialScalar(module.startSizeY, 7.0f);
        ParticleBuffer b;
        GrowInitial(b, 2);
        b.Enable3DSize();
        module.Start(b, Matrix4x4f().SetIdentity(), 0, 0.0f);
        EXPECT_EQ(b.size[0][1], row.expected);
        // 3D size off: y and z copy x.
        EXPECT_EQ(b.size[1][1], row.expected);
        EXPECT_EQ(b.size[2][1], row.expected);
    }
    InitialModule perAxis;
    perAxis.size3D = true;
    SetInitialScalar(perAxis.startSizeY, 7.0f);
    // Negative on one axis only, to show that z is limited on its own while x and y keep 1 and 7.
    SetInitialScalar(perAxis.startSizeZ, -1.0f);
    ParticleBuffer b;
    GrowInitial(b, 1);
    b.Enable3DSize();
    perAxis.Start(b, Matrix4x4f().SetIdentity(), 0, 0.0f);
    EXPECT_EQ(b.size[0][0], 1.0f);
    EXPECT_EQ(b.size[1][0], 7.0f);
    EXPECT_EQ(b.size[2][0], 0.0f);
}

// Gravity is the physics module's vector times the modifier, turned into local space only when
// asked.
TEST(Particles_InitialModule, GravityFromPhysicsAndItsSpace)
{
    GravityOnlyPhysics physics;
    ScopedPhysics installed(&physics);
    InitialModule module;
    const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    EXPECT_EQ(module.GetGravity(false, identity), Vector3f(0.0f, 0.0f, 0.0f));
    // With the default modifier of 0 the result is zero without a call to physics.
    EXPECT_EQ(physics.asked, 0);

    module.gravityModifier = 2.0f;
    EXPECT_EQ(module.GetGravity(false, identity), Vector3f(0.0f, -10.0f, 0.0f));
    // A local-space simulation turns it into the emitter's space.
    Matrix4x4f worldToLocal;
    // A quarter turn about z takes (0, -10, 0) to (10, 0, 0). The offset of 5 must not show up,
    // because gravity is a direction; if it were treated as a point, x would be 15.
    worldToLocal.SetTRS(Vector3f(5.0f, 0.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 3.1415927f / 2.0f),
                        Vector3f(1.0f, 1.0f, 1.0f));
    const Vector3f local = module.GetGravity(true, worldToLocal);
    EXPECT_NEAR(local.x, 10.0f, 1e-5f);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    // Same matrix with the flag off: it has no effect on a world-space simulation.
    EXPECT_EQ(module.GetGravity(false, worldToLocal), Vector3f(0.0f, -10.0f, 0.0f));
}

// Without a physics module gravity falls back to -9.81 on y, still times the modifier, and a
// warning is logged once for the whole process, not once per module.
TEST(Particles_InitialModule, GravityWithoutPhysicsWarnsOncePerProcess)
{
    ScopedPhysics none(nullptr);
    // Read before the first GetGravity call, because an earlier test in the same process may
    // already have used up the single warning.
    const bool warnedBefore = InitialModule::HasWarnedAboutMissingPhysics();
    LogCapture capture;
    InitialModule first, second;
    first.gravityModifier = 1.0f;
    second.gravityModifier = -2.0f;
    const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    EXPECT_EQ(first.GetGravity(false, identity), Vector3f(0.0f, -9.81f, 0.0f));
    // -2 times -9.81 is 19.62, pointing up.
    EXPECT_EQ(second.GetGravity(false, identity), Vector3f(0.0f, 19.62f, 0.0f));
    EXPECT_EQ(first.GetGravity(false, identity), Vector3f(0.0f, -9.81f, 0.0f));
    int warnings = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message == kGravityWarning)
        {
            ++warnings;
            EXPECT_EQ(entry.type, LogType_Warning);
        }
    }
    // Three calls on two modules add one warning at most, and none if it was logged before this
    // test.
    EXPECT_EQ(warnings, warnedBefore ? 0 : 1);
    EXPECT_TRUE(InitialModule::HasWarnedAboutMissingPhysics());
}

// Update works on the half-open range 1 to 3, so particles 0 and 3 serve as untouched neighbours.
// Inside it the animated and angular velocities are cleared in every row, while gravity is added
// only when it is large enough.
TEST(Particles_InitialModule, StepStartAddsOnlyNoticeableGravity)
{
    struct Row
    {
        float delta;
        bool added;
    };
    // A change of exactly 0.0001 is still ignored and 0.0002 is added. The row with -0.5 shows
    // that the size of the change counts, not its sign.
    for (const Row& row : {Row{0.00009f, false}, Row{0.0001f, false}, Row{0.0002f, true}, Row{-0.5f, true}})
    {
        ParticleBuffer b;
        GrowInitial(b, 4);
        b.EnableAngularVelocity();
        for (size_t i = 0; i < 4; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                b.velocity[axis][i] = 1.0f;
                b.animatedVelocity[axis][i] = 3.0f;
            }
            b.angularVelocity[2][i] = 2.0f;
        }
        // The vector is added to the velocity as it stands: 1 becomes 1 + delta, with no further
        // scaling by time.
        InitialModule::Update(b, 1, 3, true, Vector3f(0.0f, row.delta, 0.0f));
        EXPECT_EQ(b.velocity[1][0], 1.0f);
        EXPECT_EQ(b.velocity[1][1], row.added ? 1.0f + row.delta : 1.0f) << row.delta;
        EXPECT_EQ(b.animatedVelocity[0][1], 0.0f);
        EXPECT_EQ(b.animatedVelocity[0][3], 3.0f);
        EXPECT_EQ(b.angularVelocity[2][2], 0.0f);
        EXPECT_EQ(b.angularVelocity[2][3], 2.0f);
    }
}

// Lifetime is held to 0.05 to 1e5, speed and gravity to 1e5 either way, size to 0 to 1e5, the
// share to 0 to 1, and the particle limit to at least 0.
TEST(Particles_InitialModule, CheckConsistency)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* name;
        float lifetime, speed, size, gravity, share;
        int32_t maxParticles;
        float expectLifetime, expectSpeed, expectSize, expectGravity, expectShare;
        int32_t expectMax;
    };
    // Each row lists six inputs and then the six expected results in the same order. Not-a-number
    // gets its own row because it fails every ordered comparison, so a plain clamp could let it
    // through; lifetime must then become its minimum and the others 0.
    const Row rows[] = {
        {"low", 0.01f, -2e5f, -1.0f, -2e5f, -0.5f, -3, 0.05f, -1e5f, 0.0f, -1e5f, 0.0f, 0},
        {"high", 2e5f, 2e5f, 2e5f, 2e5f, 1.5f, 50, 1e5f, 1e5f, 1e5f, 1e5f, 1.0f, 50},
        {"not a number", nan, nan, nan, nan, nan, 0, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const Row& row : rows)
    {
        InitialModule module;
        SetInitialScalar(module.startLifetime, row.lifetime);
        SetInitialScalar(module.startSpeed, row.speed);
        SetInitialScalar(module.startSize, row.size);
        SetInitialScalar(module.startSizeZ, row.size);
        SetInitialScalar(module.startRotation, -1e9f);
        module.gravityModifier = row.gravity;
        module.randomizeRotationDirection = row.share;
        module.maxNumParticles = row.maxParticles;
        module.CheckConsistency();
        EXPECT_EQ(module.startLifetime.scalar, row.expectLifetime) << row.name;
        EXPECT_EQ(module.startSpeed.scalar, row.expectSpeed) << row.name;
        EXPECT_EQ(module.startSize.scalar, row.expectSize) << row.name;
        EXPECT_EQ(module.startSizeZ.scalar, row.expectSize) << row.name;
        EXPECT_EQ(module.gravityModifier, row.expectGravity) << row.name;
        EXPECT_EQ(module.randomizeRotationDirection, row.expectShare) << row.name;
        EXPECT_EQ(module.maxNumParticles, row.expectMax) << row.name;
        // Rotation has no limits, so even -1e9 stays as it is.
        EXPECT_EQ(module.startRotation.scalar, -1e9f) << row.name;
    }
}

// Covers the names and order of the stored fields, a round trip through bytes, and reading the
// first layout. The field order is part of the format: plain binary data carries no names to match
// by.
TEST(Particles_InitialModule, StoredForm)
{
    InitialModule module;
    TypeTree tree;
    serializetest::BuildTypeTree(module, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {
        "enabled", "startLifetime", "startSpeed", "startColor", "startSize", "startSizeY", "startSizeZ",
        "startRotationX", "startRotationY", "startRotation", "randomizeRotationDirection", "gravityModifier",
        "maxNumParticles", "size3D", "rotation3D"};
    EXPECT_EQ(names, expected);

    module.enabled = false;
    module.gravityModifier = 0.25f;
    module.maxNumParticles = 12;
    module.size3D = true;
    // The system runs the module whatever its flag: it is stored as on.
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(module);
    // Writing stores the flag as on without the module's help: the test sees it on here after
    // setting it to false above.
    EXPECT_TRUE(module.enabled);
    InitialModule copy;
    // Set to false first, so that true afterwards can only be the work of the read.
    copy.enabled = false;
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, copy).failed);
    EXPECT_TRUE(copy.enabled);
    EXPECT_EQ(copy.gravityModifier, 0.25f);
    EXPECT_EQ(copy.maxNumParticles, 12);
    EXPECT_TRUE(copy.size3D);
    // The inherit velocity is not among the stored fields, so it keeps its default of 0.
    EXPECT_EQ(copy.inheritVelocity, 0.0f);

    // The first layout: no enabled flag (on), the inherit velocity kept.
    FirstInitialLayout first;
    TypeTree firstTree;
    serializetest::BuildTypeTree(first, firstTree);
    InitialModule old;
    old.enabled = false;
    // Read through the type tree of the old layout, which lets the fields it has in common with
    // the module be found even though many others are absent.
    ASSERT_FALSE(serializetest::ReadWithTypeTree(firstTree, serializetest::WriteBytes(first), old).failed);
    EXPECT_TRUE(old.enabled);
    EXPECT_EQ(old.inheritVelocity, 0.5f);
    EXPECT_EQ(old.maxNumParticles, 77);

    // The same fields and values under version 2: the inherit velocity is now ignored, which
    // proves that the version decides and not the presence of the field.
    first.version = 2;
    // Rebuilt after the version change so that the tree and the bytes describe the same data.
    serializetest::BuildTypeTree(first, firstTree);
    InitialModule newer;
    ASSERT_FALSE(serializetest::ReadWithTypeTree(firstTree, serializetest::WriteBytes(first), newer).failed);
    EXPECT_EQ(newer.inheritVelocity, 0.0f);
}
