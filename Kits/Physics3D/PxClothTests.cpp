// Cloth: fabric cooking, a hanging sheet coming to rest, colliders and
// virtual particles pushing particles out, motion and separation
// constraints, sleep, refused input, and steps that do not depend on the
// number of workers.
#include <cstring>

#include "Kits/Physics3D/Testing/PhysicsKitTestSupport.h"

namespace physkittest
{
namespace
{
// A sheet of n x n points in the XZ plane, `size` wide, centred on the
// origin; two triangles per cell.
struct Sheet
{
    // Stored row by row along x, so particle (x, z) sits at z * n + x; Index, the triangles and
    // the cooked fabric rely on this order.
    std::vector<PxClothParticle> particles;
    // Three entries per triangle, held in 16 bits, so n may be at most 256 (65536 points).
    std::vector<PxU16> indices;
    PxU32 n = 0;

    // The count must be at least 2: positions divide by n - 1. With count 3 and size 2 the points
    // lie at -1, 0 and 1 on each axis.
    Sheet(PxU32 count, PxReal size, PxReal height = 0.0f) : n(count)
    {
        for (PxU32 z = 0; z < n; ++z)
            for (PxU32 x = 0; x < n; ++x)
                particles.push_back(PxClothParticle(
                    PxVec3(size * (static_cast<PxReal>(x) / (n - 1) - 0.5f), height,
                           size * (static_cast<PxReal>(z) / (n - 1) - 0.5f)),
                    1.0f));
        // Written as z + 1 < n because n is unsigned and n - 1 would wrap for 0.
        for (PxU32 z = 0; z + 1 < n; ++z)
            for (PxU32 x = 0; x + 1 < n; ++x)
            {
                // The cell's corners: a and b on this row, c and d on the next. For n = 3 and the
                // cell at (1, 1) they are 4, 5, 7 and 8.
                const PxU16 a = static_cast<PxU16>(z * n + x), b = static_cast<PxU16>(a + 1),
                            c = static_cast<PxU16>(a + n), d = static_cast<PxU16>(c + 1);
                // Both triangles share the diagonal b-c, which runs from (x + 1, z) to (x, z + 1).
                // Tests that name triangles by index, such as (0, 2, 1), depend on this split.
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
    }
    PxU32 Index(PxU32 x, PxU32 z) const { return z * n + x; }
    // Call this before cooking and before creating the cloth: the cooker picks tether anchors
    // among the particles with inverse mass 0, and the cloth takes its own masses from the
    // particle array.
    void Fix(PxU32 i) { particles[i].invWeight = 0.0f; }

    // The description only points into this sheet's vectors, so the sheet must outlive it and must
    // not grow while it is in use. There must be at least one particle, since the first element's
    // address is taken.
    PxClothMeshDesc Desc() const
    {
        PxClothMeshDesc desc;
        desc.points.data = &particles[0].pos;
        desc.points.count = static_cast<PxU32>(particles.size());
        // Positions and inverse masses are interleaved in one array, so both strides are the whole
        // particle and only the start addresses differ.
        desc.points.stride = sizeof(PxClothParticle);
        desc.invMasses.data = &particles[0].invWeight;
        desc.invMasses.stride = sizeof(PxClothParticle);
        desc.triangles.data = indices.empty() ? nullptr : indices.data();
        // Counts triangles, not indices: a 3 x 3 sheet has 24 indices and 8 triangles.
        desc.triangles.count = static_cast<PxU32>(indices.size() / 3);
        desc.triangles.stride = 3 * sizeof(PxU16);
        // Must agree with the PxU16 element type above, or the cooker would read the indices at
        // the wrong width.
        desc.flags = PxMeshFlags(PxMeshFlag::e16_BIT_INDICES);
        return desc;
    }
};

// Adds cloth helpers to the kit's test world. Particles is static, so tests that build a
// LocalWorld of their own, and the determinism run, can use it too.
class Physics3DKit_Cloth : public KitWorld
{
public:
    // Cooks, creates and adds in one go, returning null after a recorded failure. Gravity is given
    // along -y, so every edge of a flat sheet is at right angles to it and lands in the horizontal
    // phase.
    PxCloth* AddCloth(const Sheet& sheet, const PxTransform& pose = PxTransform(PxVec3(0.0f)))
    {
        PxClothFabric* fabric = PxClothFabricCreate(*physics, sheet.Desc(), PxVec3(0.0f, -1.0f, 0.0f));
        // EXPECT with an explicit return, because a gtest ASSERT can only be used in a function
        // returning void.
        EXPECT_NE(fabric, nullptr);
        if (fabric == nullptr)
            return nullptr;
        PxCloth* cloth = PxCreateCloth(*physics, pose, *fabric, sheet.particles.data(), PxClothFlags());
        fabric->release();  // the cloth keeps it
        EXPECT_NE(cloth, nullptr);
        if (cloth != nullptr)
            scene->addActor(*cloth);
        return cloth;
    }
    // Returns a copy, so callers can compare states from before and after later steps. It must be
    // called between steps and with no lock held, or the lock is refused.
    static std::vector<PxClothParticle> Particles(PxCloth& cloth)
    {
        PxClothParticleData* data = cloth.lockParticleData(PxDataAccessFlags(PxDataAccessFlag::eREADABLE));
        EXPECT_NE(data, nullptr);
        if (data == nullptr)
            return {};
        // Copied before the unlock, after which the locked arrays must not be read.
        std::vector<PxClothParticle> out(data->particles, data->particles + cloth.getNbParticles());
        data->unlock();
        return out;
    }
};

// Counts the constraints on a sheet small enough to work out by hand, then looks at tether anchors
// and lengths, and last at sheets lacking fixed points or triangles.
TEST_F(Physics3DKit_Cloth, TheCookerSortsEdgesIntoPhasesBendsAcrossSharedEdgesAndTethersToFixedPoints)
{
    Start();
    // 3 x 3 points, 4 cells: 12 edges along the axes, 4 diagonals; with
    // gravity along -z the z edges are vertical.
    Sheet sheet(3, 2.0f);
    sheet.Fix(sheet.Index(0, 0));
    sheet.Fix(sheet.Index(2, 0));
    PxClothFabric* fabric = PxClothFabricCreate(*physics, sheet.Desc(), PxVec3(0.0f, 0.0f, -9.81f));
    ASSERT_NE(fabric, nullptr);
    EXPECT_EQ(fabric->getNbParticles(), 9u);
    // Three columns of two z edges each.
    EXPECT_EQ(fabric->getNbConstraints(PxClothFabricPhaseType::eVERTICAL), 6u);
    // The x edges and the diagonals (at 45 degrees to nothing vertical).
    EXPECT_EQ(fabric->getNbConstraints(PxClothFabricPhaseType::eHORIZONTAL), 10u);
    // One across each interior edge: 4 diagonals and 4 inner axis edges.
    EXPECT_EQ(fabric->getNbConstraints(PxClothFabricPhaseType::eBENDING), 8u);
    EXPECT_EQ(fabric->getNbPhases(), 3u);
    // Every particle has an entry, the two fixed ones included, so the arrays below need nine
    // slots and are indexed by particle.
    ASSERT_EQ(fabric->getNbTethers(), 9u);
    PxU32 anchors[9];
    PxReal lengths[9];
    fabric->getTethers(anchors, lengths, 9);
    // Fixed points anchor themselves; the far corner goes to its nearer
    // fixed corner along the edges (2 + 2 along the grid, or a diagonal).
    EXPECT_EQ(anchors[sheet.Index(0, 0)], sheet.Index(0, 0));
    EXPECT_EQ(anchors[sheet.Index(0, 2)], sheet.Index(0, 0));
    EXPECT_EQ(anchors[sheet.Index(2, 2)], sheet.Index(2, 0));
    // Two edges of length 1 straight along z. The way to the other fixed corner runs over two
    // diagonals, about 2.83, so it loses.
    EXPECT_NEAR(lengths[sheet.Index(0, 2)], 2.0f, 1e-5f);
    fabric->release();

    // No fixed points: no tethers. No triangles: a fabric without constraints.
    Sheet free(2, 1.0f);
    PxClothFabric* untethered = PxClothFabricCreate(*physics, free.Desc(), PxVec3(0.0f, -1.0f, 0.0f));
    ASSERT_NE(untethered, nullptr);
    EXPECT_EQ(untethered->getNbTethers(), 0u);
    untethered->release();
    // Desc now gives a null triangle pointer with a count of 0, which is still a valid
    // description.
    free.indices.clear();
    PxClothFabric* bare = PxClothFabricCreate(*physics, free.Desc(), PxVec3(0.0f, -1.0f, 0.0f));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getNbPhases(), 0u);
    bare->release();
}

TEST_F(Physics3DKit_Cloth, TheCookerRefusesDescriptionsItCannotCook)
{
    Start();
    Sheet sheet(2, 1.0f);
    struct Case
    {
        const char* what;
        // Receives both the sheet and its description, since some faults lie in the description
        // and others in the data it points to.
        void (*spoil)(Sheet& sheet, PxClothMeshDesc& desc);
    } cases[] = {
        {"no points", [](Sheet&, PxClothMeshDesc& d) { d.points.count = 0; }},
        {"an index past the points", [](Sheet& s, PxClothMeshDesc&) { s.indices[4] = 4; }},
        {"a stride shorter than a point", [](Sheet&, PxClothMeshDesc& d) { d.points.stride = 8; }},
        {"a point that is not finite", [](Sheet& s, PxClothMeshDesc&) { s.particles[1].pos.x = 1.0f / 0.0f; }},
        {"a negative inverse mass", [](Sheet& s, PxClothMeshDesc&) { s.particles[2].invWeight = -1.0f; }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy per case keeps one fault from reaching the next. The description is taken
        // from the copy before spoiling it; changing elements in place does not move the vectors,
        // so its pointers stay good.
        Sheet spoilt = sheet;
        PxClothMeshDesc desc = spoilt.Desc();
        c.spoil(spoilt, desc);
        PxClothFabricCooker cooker(desc, PxVec3(0.0f, -1.0f, 0.0f));
        EXPECT_FALSE(cooker.isValid()) << c.what;
        EXPECT_EQ(cooker.createFabric(*physics), nullptr) << c.what;
        EXPECT_GE(errors.Count(PxErrorCode::eINVALID_PARAMETER, "PxClothFabricCooker"), 1) << c.what;
        // Empties the log, so the next case can't pass on this one's report.
        errors.Take();
    }
}

// Lets the sheet swing for 300 steps, then takes two snapshots one step apart, so that both its
// shape and its remaining speed can be checked.
TEST_F(Physics3DKit_Cloth, ASheetHungByTwoCornersComesToRestBelowThemWithoutStretching)
{
    Start();
    Sheet sheet(9, 2.0f, 1.0f);
    const PxU32 left = sheet.Index(0, 0), right = sheet.Index(8, 0);
    sheet.Fix(left);
    sheet.Fix(right);
    PxCloth* cloth = AddCloth(sheet);
    ASSERT_NE(cloth, nullptr);
    cloth->setDampingCoefficient(PxVec3(0.1f));
    // Full stiffness with a limit of 1 lets no particle hang farther from its anchor than its
    // cooked tether length.
    cloth->setTetherConfig(PxClothTetherConfig(1.0f, 1.0f));
    Steps(5 * 60);
    const std::vector<PxClothParticle> rest = Particles(*cloth);
    Step();
    const std::vector<PxClothParticle> after = Particles(*cloth);
    // The fixed corners stay; every other point hangs below them.
    EXPECT_EQ(rest[left].pos, sheet.particles[left].pos);
    // Exact equality is right here, because a particle with inverse mass 0 is not moved by the
    // solver.
    EXPECT_EQ(rest[right].pos, sheet.particles[right].pos);
    PxReal lowest = 1.0f, fastest = 0.0f;
    for (PxU32 i = 0; i < rest.size(); ++i)
    {
        lowest = PxMin(lowest, rest[i].pos.y);
        // The distance moved in one step times 60 steps per second gives a speed.
        fastest = PxMax(fastest, (after[i].pos - rest[i].pos).magnitude() * 60.0f);
        if (i != left && i != right)
            EXPECT_LT(rest[i].pos.y, 1.0f) << "particle " << i;
    }
    // The far edge hangs about the sheet's length below (tethers and
    // stretch keep it from growing).
    EXPECT_LT(lowest, 1.0f - 1.7f);
    // With the corners at height 1 and a sheet 2 long, the lowest point must lie between -1.1 and
    // -0.7.
    EXPECT_GT(lowest, 1.0f - 2.0f * 1.05f);
    EXPECT_LT(fastest, 0.05f) << "still moving at rest";
    // The edges of the first row keep their length within a few percent.
    for (PxU32 x = 0; x + 1 < 9; ++x)
        EXPECT_NEAR((rest[sheet.Index(x + 1, 8)].pos - rest[sheet.Index(x, 8)].pos).magnitude(), 0.25f, 0.02f);
}

// Drops an unpinned sheet from height 1 onto each collider and measures every particle's distance
// to its surface. No ground is added, so only the collider holds the sheet up.
TEST_F(Physics3DKit_Cloth, CollisionSpheresAndCapsulesPushTheFallingSheetOut)
{
    struct Case
    {
        const char* what;
        std::vector<PxClothCollisionSphere> spheres;
        bool capsule;
        bool swept;
    } cases[] = {
        {"a sphere", {PxClothCollisionSphere(PxVec3(0.0f, 0.0f, 0.0f), 0.5f)}, false, false},
        {"a sphere, swept", {PxClothCollisionSphere(PxVec3(0.0f, 0.0f, 0.0f), 0.5f)}, false, true},
        {"a capsule",
         {PxClothCollisionSphere(PxVec3(-0.6f, 0.0f, 0.0f), 0.3f), PxClothCollisionSphere(PxVec3(0.6f, 0.0f, 0.0f), 0.3f)},
         true,
         false},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own world, so no cloth or collider carries over.
        LocalWorld world;
        world.Start();
        // An odd count puts particle (5, 5) exactly over the origin, which the height check
        // further down needs.
        Sheet sheet(11, 2.0f, 1.0f);
        PxClothFabric* fabric = PxClothFabricCreate(*world.physics, sheet.Desc(), PxVec3(0.0f, -1.0f, 0.0f));
        ASSERT_NE(fabric, nullptr);
        PxCloth* cloth = PxCreateCloth(*world.physics, PxTransform(PxVec3(0.0f)), *fabric, sheet.particles.data(),
                                       PxClothFlags());
        fabric->release();
        ASSERT_NE(cloth, nullptr);
        cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, c.swept);
        cloth->setDampingCoefficient(PxVec3(0.1f));
        cloth->setFrictionCoefficient(0.5f);
        // Spheres go first, because a capsule is named by the indices of two existing spheres.
        cloth->setCollisionSpheres(c.spheres.data(), static_cast<PxU32>(c.spheres.size()));
        if (c.capsule)
            cloth->addCollisionCapsule(0, 1);
        EXPECT_EQ(cloth->getNbCollisionCapsules(), c.capsule ? 1u : 0u);
        world.scene->addActor(*cloth);
        world.Steps(90);
        const std::vector<PxClothParticle> p = Particles(*cloth);
        PxReal closest = PX_MAX_F32, centreHeight = 0.0f;
        for (const PxClothParticle& q : p)
        {
            PxReal distance = PX_MAX_F32;
            if (c.capsule)
            {
                // The nearest point on the capsule's axis: a particle at x = 0.9 is measured from
                // the end at 0.6, one at x = 0.2 from straight below or above it on the axis.
                const PxReal x = PxClamp(q.pos.x, -0.6f, 0.6f);
                distance = (q.pos - PxVec3(x, 0.0f, 0.0f)).magnitude() - 0.3f;
            }
            else
                distance = q.pos.magnitude() - 0.5f;
            // Negative would mean inside the collider; the check allows 1 mm of that.
            closest = PxMin(closest, distance);
        }
        centreHeight = p[sheet.Index(5, 5)].pos.y;
        // Nothing inside, and the middle lies on top of the collider.
        EXPECT_GT(closest, -1e-3f) << c.what;
        // The expected height is the collider's radius, as its axis or centre is at height 0.
        EXPECT_NEAR(centreHeight, c.capsule ? 0.3f : 0.5f, 0.05f) << c.what;
    }
}

// Runs the same rising sphere with and without virtual particles; the run without them shows that
// the sphere really does miss the real ones.
TEST_F(Physics3DKit_Cloth, VirtualParticlesKeepASmallSphereFromPassingBetweenParticles)
{
    // Two large triangles over a small sphere below the middle of the first
    // one: the real particles miss it; the triangles' virtual particles do not.
    for (bool withVirtual : {false, true})
    {
        LocalWorld world;
        world.Start();
        Sheet sheet(2, 2.0f, 0.5f);
        PxClothFabric* fabric = PxClothFabricCreate(*world.physics, sheet.Desc(), PxVec3(0.0f, -1.0f, 0.0f));
        ASSERT_NE(fabric, nullptr);
        PxCloth* cloth = PxCreateCloth(*world.physics, PxTransform(PxVec3(0.0f)), *fabric, sheet.particles.data(),
                                       PxClothFlags());
        fabric->release();
        ASSERT_NE(cloth, nullptr);
        // Without gravity the sheet stays at 0.5 unless the sphere pushes it, so any change in
        // height comes from contact.
        cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        // The first triangle (0, 2, 1) has its centroid at (-1/3, 0.5, -1/3).
        const PxVec3 centroid = (sheet.particles[0].pos + sheet.particles[2].pos + sheet.particles[1].pos) * (1.0f / 3.0f);
        // The nearest particle is about 0.94 away sideways, well outside the radius of 0.2.
        const PxClothCollisionSphere sphere(PxVec3(centroid.x, 0.0f, centroid.z), 0.2f);
        if (withVirtual)
        {
            // Two groups of four: triangle (0, 2, 1) and triangle (1, 2, 3), both using weight
            // entry 0.
            const PxU32 indices[] = {0, 2, 1, 0, 1, 2, 3, 0};
            // One value fills all three components, so the weights add up to 1 and the virtual
            // particle sits at the centroid.
            const PxVec3 weights[] = {PxVec3(1.0f / 3.0f)};
            cloth->setVirtualParticles(2, indices, 1, weights);
            EXPECT_EQ(cloth->getNbVirtualParticles(), 2u);
        }
        world.scene->addActor(*cloth);
        // The sphere rises through the sheet's plane over 30 steps.
        for (int i = 1; i <= 30; ++i)
        {
            PxClothCollisionSphere moved = sphere;
            moved.pos.y = 0.7f * static_cast<PxReal>(i) / 30.0f;
            // Set anew before each step, so the solver sees the sphere rise by about 0.023 a step
            // instead of jumping through the sheet.
            cloth->setCollisionSpheres(&moved, 1);
            world.Step();
        }
        const std::vector<PxClothParticle> p = Particles(*cloth);
        // The centroid again, now from the moved particles. The sphere's top ends at 0.7 + 0.2 =
        // 0.9, and the check allows 0.02 less.
        const PxVec3 now = (p[0].pos + p[2].pos + p[1].pos) * (1.0f / 3.0f);
        if (withVirtual)
            EXPECT_GT(now.y, 0.7f + 0.2f - 0.02f) << "the triangle rides on the sphere";
        else
            EXPECT_NEAR(now.y, 0.5f, 1e-4f) << "the sphere went through between the particles";
    }
}

// No particle is fixed, so the motion constraints alone stop the sheet from falling. The second
// half adds separation constraints that push the other way.
TEST_F(Physics3DKit_Cloth, MotionAndSeparationConstraintsBoundWhereParticlesMayGo)
{
    Start();
    Sheet sheet(3, 1.0f, 0.0f);
    PxCloth* cloth = AddCloth(sheet);
    ASSERT_NE(cloth, nullptr);
    // One entry per particle is required: the setter takes no count and goes by the cloth's own.
    std::vector<PxClothParticleMotionConstraint> motion(9);
    for (PxU32 i = 0; i < 9; ++i)
    {
        motion[i].pos = sheet.particles[i].pos;
        // The first particle is held on its centre, the others may drop 0.1.
        motion[i].radius = i == 0 ? 0.0f : 0.1f;
    }
    cloth->setMotionConstraints(motion.data());
    EXPECT_EQ(cloth->getNbMotionConstraints(), 9u);
    Steps(60);
    std::vector<PxClothParticle> p = Particles(*cloth);
    EXPECT_EQ(p[0].pos, sheet.particles[0].pos);
    for (PxU32 i = 1; i < 9; ++i)
    {
        EXPECT_LE((p[i].pos - sheet.particles[i].pos).magnitude(), 0.1f + 1e-6f) << "particle " << i;
        // Shows that the particles really fell, so the radius check above is not met by a sheet
        // that never moved.
        EXPECT_LT(p[i].pos.y, -0.05f) << "particle " << i;
    }
    EXPECT_NEAR(p[8].pos.y, -0.1f, 2e-3f) << "the far corner hangs at its limit";

    // Separation: spheres of 0.3 under each particle's start push them up
    // to 0.3 above it (the motion constraints allow up to 0.4).
    for (PxClothParticleMotionConstraint& m : motion)
        m.radius = 0.4f;
    // The wider radius must come first: within 0.1 of its start a particle gets at most 0.4 from
    // its separation centre, short of the 0.6 asked for below.
    cloth->setMotionConstraints(motion.data());
    std::vector<PxClothParticleSeparationConstraint> separation(9);
    for (PxU32 i = 0; i < 9; ++i)
    {
        separation[i].pos = sheet.particles[i].pos - PxVec3(0.0f, 0.3f, 0.0f);
        // The centre is 0.3 below the start, so straight above it the surface is at 0.6 - 0.3 =
        // 0.3 over the start, inside the motion radius of 0.4.
        separation[i].radius = 0.6f;
    }
    cloth->setSeparationConstraints(separation.data());
    Steps(30);
    p = Particles(*cloth);
    for (PxU32 i = 0; i < 9; ++i)
        EXPECT_GE((p[i].pos - separation[i].pos).magnitude(), 0.6f - 1e-3f) << "particle " << i;
    cloth->setSeparationConstraints(nullptr);
    cloth->setMotionConstraints(nullptr);
    EXPECT_EQ(cloth->getNbSeparationConstraints(), 0u);
    EXPECT_EQ(cloth->getNbMotionConstraints(), 0u);
}

// Follows one cloth through falling asleep, staying still, waking by a target pose and then
// staying awake with a threshold of 0.
TEST_F(Physics3DKit_Cloth, ASheetAtRestSleepsAndATargetPoseWakesIt)
{
    Start();
    Sheet sheet(5, 1.0f, 0.0f);
    for (PxU32 x = 0; x < 5; ++x)
        sheet.Fix(sheet.Index(x, 0));
    PxCloth* cloth = AddCloth(sheet);
    ASSERT_NE(cloth, nullptr);
    cloth->setDampingCoefficient(PxVec3(0.1f));
    cloth->setSleepLinearVelocity(0.01f);
    bool slept = false;
    int steps = 0;
    // Stops at the first step that finds the cloth asleep, or gives up after 600 steps.
    for (; steps < 10 * 60 && !slept; ++steps)
    {
        Step();
        slept = cloth->isSleeping();
    }
    ASSERT_TRUE(slept) << "awake after " << steps << " steps";
    // Asleep: the step leaves the particles alone.
    const std::vector<PxClothParticle> before = Particles(*cloth);
    Step();
    // Compares bytes, so even a rounding change in a sleeping cloth would show. The temporary copy
    // lives until the whole expression ends.
    EXPECT_EQ(std::memcmp(before.data(), Particles(*cloth).data(), before.size() * sizeof(PxClothParticle)), 0);
    // A new target pose wakes the cloth and its frame moves there.
    cloth->setTargetPose(PxTransform(PxVec3(1.0f, 0.0f, 0.0f)));
    // Checked before stepping: setting the target wakes the cloth by itself.
    EXPECT_FALSE(cloth->isSleeping());
    // Positions are in the cloth's frame, so a free particle that keeps its world place while the
    // frame moves by +1 reads up to 1 lower in x. The fixed row moves with the frame and pulls on
    // the rest, hence only 0.3 is asked for.
    Step();
    EXPECT_EQ(cloth->getGlobalPose().p, PxVec3(1.0f, 0.0f, 0.0f));
    // The free particles kept their world place (full inertia), so they lag
    // behind the moved frame.
    EXPECT_LT(Particles(*cloth)[sheet.Index(2, 4)].pos.x, before[sheet.Index(2, 4)].pos.x - 0.3f);
    // A sleeping threshold of 0 never sleeps.
    cloth->setSleepLinearVelocity(0.0f);
    // No speed is below 0, so the condition for sleep can't be met.
    Steps(60);
    EXPECT_FALSE(cloth->isSleeping());
}

// First feeds the setters bad values, then tries a lock and a change inside an open step, then a
// second lock, and last looks the cloth up through the scene.
TEST_F(Physics3DKit_Cloth, BadValuesAndChangesDuringAStepAreRefused)
{
    Start();
    Sheet sheet(2, 1.0f);
    PxCloth* cloth = AddCloth(sheet);
    ASSERT_NE(cloth, nullptr);
    struct Case
    {
        const char* what;
        void (*set)(PxCloth& cloth);
        // Compares with the value a new cloth has, so every case relies on the earlier ones having
        // changed nothing.
        bool (*unchanged)(const PxCloth& cloth);
    } cases[] = {
        {"damping above 1", [](PxCloth& c) { c.setDampingCoefficient(PxVec3(1.5f)); },
         [](const PxCloth& c) { return c.getDampingCoefficient() == PxVec3(0.0f); }},
        {"friction below 0", [](PxCloth& c) { c.setFrictionCoefficient(-0.1f); },
         [](const PxCloth& c) { return c.getFrictionCoefficient() == 0.0f; }},
        {"solver frequency 0", [](PxCloth& c) { c.setSolverFrequency(0.0f); },
         [](const PxCloth& c) { return c.getSolverFrequency() == 300.0f; }},
        {"stiffness 2", [](PxCloth& c) { c.setStretchConfig(PxClothFabricPhaseType::eBENDING, PxClothStretchConfig(2.0f)); },
         [](const PxCloth& c) { return c.getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness == 1.0f; }},
        {"a capsule of one sphere", [](PxCloth& c) { c.addCollisionCapsule(0, 0); },
         [](const PxCloth& c) { return c.getNbCollisionCapsules() == 0u; }},
        {"33 spheres", [](PxCloth& c) { std::vector<PxClothCollisionSphere> s(33); c.setCollisionSpheres(s.data(), 33); },
         [](const PxCloth& c) { return c.getNbCollisionSpheres() == 0u; }},
        {"a virtual particle past the weights",
         [](PxCloth& c) {
             // The last number picks the weight entry; with one weight given, only 0 exists.
             const PxU32 indices[] = {0, 1, 2, 1};
             const PxVec3 w(1.0f / 3.0f);
             c.setVirtualParticles(1, indices, 1, &w);
         },
         [](const PxCloth& c) { return c.getNbVirtualParticles() == 0u; }},
    };
    for (const Case& c : cases)
    {
        c.set(*cloth);
        EXPECT_TRUE(c.unchanged(*cloth)) << c.what;
        // Exactly one report per bad call, which also relies on the log being emptied after each
        // case.
        EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 1) << c.what;
        errors.Take();
    }
    // During a step: no lock, no change.
    completion.Reset();
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    // The step is driven by hand here, because the calls that must be refused have to fall between
    // simulate and fetchResults.
    scene->simulate(1.0f / 60.0f, &completion);
    EXPECT_EQ(cloth->lockParticleData(PxDataAccessFlags(PxDataAccessFlag::eREADABLE)), nullptr);
    cloth->setFrictionCoefficient(0.5f);
    // Gives up the reference taken by setContinuation, so the completion task can run once the
    // scene has let go of it too.
    completion.removeReference();
    ASSERT_TRUE(scene->fetchResults(true));
    EXPECT_EQ(cloth->getFrictionCoefficient(), 0.0f);
    // One for the lock and one for the friction setter.
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_OPERATION), 2);
    // A second lock while one is held is refused too.
    PxClothParticleData* data = cloth->lockParticleData(PxDataAccessFlags(PxDataAccessFlag::eWRITABLE));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cloth->lockParticleData(), nullptr);
    data->unlock();
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlags(PxActorTypeSelectionFlag::eCLOTH)), 1u);
    PxActor* listed = nullptr;
    EXPECT_EQ(scene->getActors(PxActorTypeSelectionFlags(PxActorTypeSelectionFlag::eCLOTH), &listed, 1), 1u);
    EXPECT_EQ(listed, cloth);
    EXPECT_EQ(listed->is<PxCloth>(), cloth);
}

// Three sheets with colliders and a rigid body in one scene, stepped on the
// given workers; the particles' bytes after the steps.
std::vector<PxU8> ClothBytesAfterSteps(int workers, int steps)
{
    // The world is local to the call, so runs with different worker counts share no state.
    LocalWorld world;
    world.Start(workers);
    world.AddGround();
    // The ground and a falling ball give the scene rigid body work alongside the cloth tasks.
    world.AddBody(PxSphereGeometry(0.5f), PxTransform(PxVec3(3.0f, 2.0f, 0.0f)));
    std::vector<PxCloth*> cloths;
    for (int k = 0; k < 3; ++k)
    {
        Sheet sheet(12, 2.0f, 1.5f);
        sheet.Fix(sheet.Index(0, 0));
        sheet.Fix(sheet.Index(11, 0));
        PxClothFabric* fabric = PxClothFabricCreate(*world.physics, sheet.Desc(), PxVec3(0.0f, -1.0f, 0.0f));
        // Sheets 2 wide set 4 apart along z do not overlap.
        PxCloth* cloth = PxCreateCloth(*world.physics, PxTransform(PxVec3(0.0f, 0.0f, 4.0f * k)), *fabric,
                                       sheet.particles.data(), PxClothFlags());
        fabric->release();
        cloth->setDampingCoefficient(PxVec3(0.1f));
        cloth->setFrictionCoefficient(0.3f);
        // A particle in collision then weighs 1 + 1 = 2 times as much against the fabric's
        // constraints.
        cloth->setCollisionMassScale(1.0f);
        cloth->setTetherConfig(PxClothTetherConfig(0.5f, 1.1f));
        const PxClothCollisionSphere spheres[] = {PxClothCollisionSphere(PxVec3(-0.3f, 0.5f, 0.2f), 0.4f),
                                                  PxClothCollisionSphere(PxVec3(0.4f, 0.3f, 0.0f), 0.3f)};
        cloth->setCollisionSpheres(spheres, 2);
        cloth->addCollisionCapsule(0, 1);
        world.scene->addActor(*cloth);
        cloths.push_back(cloth);
    }
    std::vector<PxU8> bytes;
    for (int i = 0; i < steps; ++i)
    {
        // The frames slide by 0.01 in x per step, which also keeps the cloths from sleeping. The z
        // offset must match the one used at creation, or the first step would make them jump.
        for (size_t k = 0; k < cloths.size(); ++k)
            cloths[k]->setTargetPose(PxTransform(PxVec3(0.01f * i, 0.0f, 4.0f * k)));
        world.Step();
    }
    for (PxCloth* cloth : cloths)
    {
        const std::vector<PxClothParticle> p = Physics3DKit_Cloth::Particles(*cloth);
        // Raw bytes make the comparison exact to the bit, where comparing floats would treat 0 and
        // -0 as equal.
        const PxU8* b = reinterpret_cast<const PxU8*>(p.data());
        // Appended in creation order: 144 particles of 16 bytes are 2304 bytes per cloth, 6912 in
        // all.
        bytes.insert(bytes.end(), b, b + p.size() * sizeof(PxClothParticle));
    }
    return bytes;
}

TEST(Physics3DKit_ClothDeterminism, TheSameClothFramesOnOneAndEightWorkersAreEqual)
{
    const std::vector<PxU8> one = ClothBytesAfterSteps(1, 120);
    const std::vector<PxU8> eight = ClothBytesAfterSteps(8, 120);
    const std::vector<PxU8> inlineRun = ClothBytesAfterSteps(-1, 120);
    // Two empty results would also be equal, so this makes sure there is something to compare.
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, eight);
    EXPECT_EQ(one, inlineRun);
}
}  // namespace
}  // namespace physkittest
