// Scene queries against analytic answers: rays and sweeps at spheres, boxes
// and capsules, overlaps, many touches in batches, the filter callbacks,
// refused input, batched rays, and queries from many workers at once.
#include <cmath>
#include <thread>

#include "Kits/Physics3D/Testing/PhysicsKitTestSupport.h"

namespace physkittest
{
namespace
{
// The fixture adds nothing to KitWorld and only gives the tests their group name. Each test calls
// Start() first, then works with the inherited physics, scene, material and errors.
class Physics3DKit_Queries : public KitWorld
{
};

// A quarter turn about Z, which carries +X onto +Y. Capsules lie along their own X axis, so this
// pose stands them upright.
const PxQuat kXToY(PxPi / 2.0f, PxVec3(0.0f, 0.0f, 1.0f));

// Compares axis by axis, so the tolerance bounds each component and not the length of the
// difference. The checks are non-fatal: a wrong x still lets y and z be reported, with the case's
// name.
void ExpectNear(const PxVec3& a, const PxVec3& b, PxReal tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST_F(Physics3DKit_Queries, RaysMeetSpheresBoxesAndCapsulesWhereTheAnalyticAnswerSays)
{
    Start();
    PxRigidStatic* sphere = physics->createRigidStatic(PxTransform(PxVec3(0.0f, 0.0f, 0.0f)));
    sphere->createShape(PxSphereGeometry(1.0f), *material);
    // Turned by 45 degrees about Y, the box shows a vertical edge to a ray along X. With half
    // extents of 1 that edge lies sqrt(2) from the centre, at x = 20 - 1.414 = 18.586.
    PxRigidStatic* box = physics->createRigidStatic(
        PxTransform(PxVec3(20.0f, 0.0f, 0.0f), PxQuat(PxPi / 4.0f, PxVec3(0.0f, 1.0f, 0.0f))));
    box->createShape(PxBoxGeometry(1.0f, 2.0f, 1.0f), *material);
    PxRigidDynamic* capsule = physics->createRigidDynamic(PxTransform(PxVec3(40.0f, 0.0f, 0.0f)));
    // Radius 0.5 and half height 1 reach 1.5 from the centre, so the capsule spans x 38.5 to 41.5.
    // That is why the end cap is hit at 41.5 and a ray at x 41.6 passes it.
    capsule->createShape(PxCapsuleGeometry(0.5f, 1.0f), *material);  // along X
    // Kinematic actors count as dynamic for queries, so this is the one shape here that is found
    // through eDYNAMIC and not eSTATIC.
    capsule->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    for (PxRigidActor* a : {static_cast<PxRigidActor*>(sphere), static_cast<PxRigidActor*>(box),
                            static_cast<PxRigidActor*>(capsule)})
        scene->addActor(*a);

    const PxReal root2 = std::sqrt(2.0f);
    // Position, normal and at (the expected distance) are read only when hit is true. The grazing
    // ray at y 0.999 meets the unit sphere at x = -sqrt(1 - 0.998001) = -0.0447, hence 5 - 0.0447
    // = 4.955. At the turned box's edge two faces are met at the same distance; the expected
    // normal is that of the local -Z face, so the table fixes which one wins.
    struct Case
    {
        const char* what;
        PxVec3 origin, dir;
        PxReal distance;
        bool hit;
        PxVec3 position, normal;
        PxReal at;
    } cases[] = {
        {"sphere, head on", {-5, 0, 0}, {1, 0, 0}, 100, true, {-1, 0, 0}, {-1, 0, 0}, 4},
        {"sphere, from above", {0, 7, 0}, {0, -1, 0}, 100, true, {0, 1, 0}, {0, 1, 0}, 6},
        {"sphere, grazing inside", {-5, 0.999f, 0}, {1, 0, 0}, 100, true, {-0.0447f, 0.999f, 0}, {-0.0447f, 0.999f, 0}, 4.955f},
        {"sphere, grazing outside", {-5, 1.001f, 0}, {1, 0, 0}, 10, false, {}, {}, 0},
        {"sphere, from inside", {0.2f, 0, 0}, {1, 0, 0}, 10, false, {}, {}, 0},
        {"sphere, too short", {-5, 0, 0}, {1, 0, 0}, 3.9f, false, {}, {}, 0},
        {"sphere, endless", {-5, 0, 0}, {1, 0, 0}, INFINITY, true, {-1, 0, 0}, {-1, 0, 0}, 4},
        {"turned box, at its edge", {20 - 5, 0, 0}, {1, 0, 0}, 100, true, {20 - root2, 0, 0}, {-1 / root2, 0, -1 / root2}, 5 - root2},
        {"turned box, from above", {20, 9, 0}, {0, -1, 0}, 100, true, {20, 2, 0}, {0, 1, 0}, 7},
        {"box, from inside", {20, 1, 0}, {0, 1, 0}, 100, false, {}, {}, 0},
        {"capsule, on the side", {40, -5, 0}, {0, 1, 0}, 100, true, {40, -0.5f, 0}, {0, -1, 0}, 4.5f},
        {"capsule, on its end cap", {45, 0, 0}, {-1, 0, 0}, 100, true, {41.5f, 0, 0}, {1, 0, 0}, 3.5f},
        {"capsule, missing past its end", {41.6f, -5, 0}, {0, 1, 0}, 100, false, {}, {}, 0},
        {"capsule, from inside", {40.5f, 0, 0}, {0, 0, 1}, 100, false, {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        PxRaycastBuffer buffer;
        const bool any = scene->raycast(c.origin, c.dir, c.distance, buffer);
        // With neither a filter callback nor eNO_BLOCK every hit is a block, so the return value
        // and hasBlock must agree. These checks are fatal because the fields compared below mean
        // nothing without a hit.
        ASSERT_EQ(any, c.hit) << c.what;
        ASSERT_EQ(buffer.hasBlock, c.hit) << c.what;
        if (!c.hit)
            continue;
        ExpectNear(buffer.block.position, c.position, 2e-3f, c.what);
        // The table gives some normals rounded to a few digits, so they are brought to unit length
        // before the comparison.
        ExpectNear(buffer.block.normal, c.normal.getNormalized(), 2e-3f, c.what);
        EXPECT_NEAR(buffer.block.distance, c.at, 2e-3f) << c.what;
        EXPECT_EQ(buffer.block.faceIndex, 0xFFFFFFFFu) << c.what;
        EXPECT_EQ(buffer.block.u, 0.0f) << c.what;
        EXPECT_EQ(buffer.block.v, 0.0f) << c.what;
        EXPECT_TRUE(buffer.block.flags.isSet(PxHitFlag::eDISTANCE)) << c.what;
    }
    // Misses, starts inside a shape and an infinite distance are all valid questions, so none of
    // the cases may have reported an error.
    EXPECT_EQ(errors.Take().size(), 0u);
}

TEST_F(Physics3DKit_Queries, SweepsOfSpheresAndCapsulesStopWhereTheSurfacesMeet)
{
    Start();
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0.0f, 0.0f, 0.0f)));
    ground->createShape(PxBoxGeometry(2.0f, 1.0f, 2.0f), *material);
    PxRigidStatic* ball = physics->createRigidStatic(PxTransform(PxVec3(20.0f, 0.0f, 0.0f)));
    ball->createShape(PxSphereGeometry(1.0f), *material);
    // Half height 2 plus radius 0.5 puts the rod's top at y 2.5, and its side at x 39.5 for a
    // sweep coming along +X.
    PxRigidStatic* rod = physics->createRigidStatic(PxTransform(PxVec3(40.0f, 0.0f, 0.0f), kXToY));
    rod->createShape(PxCapsuleGeometry(0.5f, 2.0f), *material);  // upright
    scene->addActor(*ground);
    scene->addActor(*ball);
    scene->addActor(*rod);

    // The cases below hold pointers to these two geometries, so they must stay alive until the
    // loop is done.
    const PxSphereGeometry smallSphere(0.5f);
    const PxCapsuleGeometry lying(0.5f, 1.0f);
    // Here at is how far the swept shape travels, not how far away the surface is: a sphere of
    // radius 0.5 starting at y 5 rests on the box top at y 1 with its centre at 1.5, so 3.5. In
    // the edge case the capsule's end centre is at x 2.4, 0.4 outside the edge at x 2; it touches
    // when it is sqrt(0.25 - 0.16) = 0.3 above the edge, at y 1.3. That gives 3.7 and the normal
    // (0.4, 0.3) / 0.5 = (0.8, 0.6).
    struct Case
    {
        const char* what;
        const PxGeometry* geometry;
        PxTransform pose;
        PxVec3 dir;
        PxReal distance;
        PxReal at;
        PxVec3 normal;
    } cases[] = {
        {"sphere onto the box", &smallSphere, PxTransform(PxVec3(0.5f, 5, 0)), {0, -1, 0}, 100, 3.5f, {0, 1, 0}},
        {"sphere onto the ball", &smallSphere, PxTransform(PxVec3(15, 0, 0)), {1, 0, 0}, INFINITY, 3.5f, {-1, 0, 0}},
        {"sphere onto the rod's side", &smallSphere, PxTransform(PxVec3(35, 1, 0)), {1, 0, 0}, 100, 4.0f, {-1, 0, 0}},
        {"lying capsule onto the box", &lying, PxTransform(PxVec3(0, 5, 0)), {0, -1, 0}, 100, 3.5f, {0, 1, 0}},
        {"standing capsule onto the box", &lying, PxTransform(PxVec3(1, 5, 1), kXToY), {0, -1, 0}, INFINITY, 2.5f, {0, 1, 0}},
        {"lying capsule's end onto the box's edge", &lying, PxTransform(PxVec3(3.4f, 5, 0)), {0, -1, 0}, 100, 3.7f, {0.8f, 0.6f, 0}},
        {"capsule onto the rod's top", &lying, PxTransform(PxVec3(40, 6, 0)), {0, -1, 0}, 100, 3.0f, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        PxSweepBuffer buffer;
        ASSERT_TRUE(scene->sweep(*c.geometry, c.pose, c.dir, c.distance, buffer)) << c.what;
        ASSERT_TRUE(buffer.hasBlock) << c.what;
        EXPECT_NEAR(buffer.block.distance, c.at, 2e-3f) << c.what;
        ExpectNear(buffer.block.normal, c.normal, 2e-3f, c.what);
    }

    // Too short, and past the side: nothing.
    PxSweepBuffer miss;
    // Contact needs 3.5, so a distance of 3.4 ends just above the box.
    EXPECT_FALSE(scene->sweep(smallSphere, PxTransform(PxVec3(0, 5, 0)), PxVec3(0, -1, 0), 3.4f, miss));
    // The capsule's near end is at x 4.6 - 1.5 = 3.1, well outside the box's side at x 2.
    EXPECT_FALSE(scene->sweep(lying, PxTransform(PxVec3(4.6f, 5, 0)), PxVec3(0, -1, 0), 100.0f, miss));

    // A start in the box: distance 0, the way out as the normal when asked.
    PxSweepBuffer inside;
    // The centre is 0.2 below the top face, so 0.2 + 0.5 = 0.7 upwards frees the sphere, while
    // leaving along X or Z takes 2.5. The normal is therefore +Y although the sweep runs along +X.
    ASSERT_TRUE(scene->sweep(smallSphere, PxTransform(PxVec3(0.0f, 0.8f, 0.0f)), PxVec3(1, 0, 0), 10.0f, inside,
                             PxHitFlags(PxHitFlag::eDEFAULT) | PxHitFlag::eMTD));
    EXPECT_EQ(inside.block.distance, 0.0f);
    ExpectNear(inside.block.normal, PxVec3(0, 1, 0), 1e-4f, "the way out of the box");
    // A start in overlap has no single contact point, so the flag stays clear. Code that reads
    // position has to look at the flags first.
    EXPECT_FALSE(inside.block.flags.isSet(PxHitFlag::ePOSITION));
    PxSweepBuffer plain;
    ASSERT_TRUE(scene->sweep(smallSphere, PxTransform(PxVec3(0.0f, 0.8f, 0.0f)), PxVec3(1, 0, 0), 10.0f, plain));
    EXPECT_EQ(plain.block.distance, 0.0f);
    ExpectNear(plain.block.normal, PxVec3(-1, 0, 0), 1e-6f, "against the sweep without eMTD");
}

TEST_F(Physics3DKit_Queries, ABoxOverlapFindsWhatItTouchesInCreationOrder)
{
    Start();
    std::vector<PxRigidStatic*> actors;
    // The order of this table is the creation order, which the touches must follow; actors[i] is
    // the sphere at at[i].
    const PxVec3 at[] = {{0, 0, 0}, {3, 0, 0}, {1.6f, 1.6f, 0}, {10, 0, 0}};
    for (const PxVec3& p : at)
    {
        PxRigidStatic* a = physics->createRigidStatic(PxTransform(p));
        a->createShape(PxSphereGeometry(0.5f), *material);
        scene->addActor(*a);
        actors.push_back(a);
    }
    PxOverlapHit hits[8];
    PxOverlapBuffer buffer(hits, 8);
    // eNO_BLOCK makes every shape met a touch, so the result is a list. The buffer's 8 places
    // exceed the 4 actors, so no touch can be dropped.
    const PxQueryFilterData touches(PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::eNO_BLOCK);
    // A box from x 0.4 to 2.6: the first two spheres; the third lies past its corner.
    ASSERT_TRUE(scene->overlap(PxBoxGeometry(1.1f, 0.2f, 0.2f), PxTransform(PxVec3(1.5f, 0, 0)), buffer, touches));
    // The box reaches 0.1 into each of the first two spheres: they end at x 0.5 and begin at x
    // 2.5. The third is 1.4 above the box's top face, far more than its radius.
    ASSERT_EQ(buffer.getNbTouches(), 2u);
    EXPECT_EQ(buffer.getTouch(0).actor, actors[0]);
    EXPECT_EQ(buffer.getTouch(1).actor, actors[1]);
    // Turned by 45 degrees it reaches the third one's centre.
    ASSERT_TRUE(scene->overlap(PxBoxGeometry(2.3f, 0.1f, 0.1f),
                               PxTransform(PxVec3(0, 0, 0), PxQuat(PxPi / 4.0f, PxVec3(0, 0, 1))), buffer, touches));
    // The third centre is 1.6 * sqrt(2) = 2.26 along the diagonal, within the half length of 2.3,
    // and the second sphere is 2.1 off to the side. The buffer is used a second time, so a count
    // of 2 also shows that a query does not add to earlier touches.
    ASSERT_EQ(buffer.getNbTouches(), 2u);
    EXPECT_EQ(buffer.getTouch(0).actor, actors[0]);
    EXPECT_EQ(buffer.getTouch(1).actor, actors[2]);
    // Dynamic actors only: none.
    EXPECT_FALSE(scene->overlap(PxBoxGeometry(5, 5, 5), PxTransform(PxVec3(0.0f)), buffer,
                                PxQueryFilterData(PxQueryFlags(PxQueryFlag::eDYNAMIC) | PxQueryFlag::eNO_BLOCK)));
}

// Collects every touch the way the engine's all-hits ray cast does.
struct CollectAll : PxRaycastCallback
{
    // The base is built before the member buffer exists. This works because the base constructor
    // only stores the pointer and the size. A copy of this object would still point at the buffer
    // of the one it was copied from.
    CollectAll() : PxRaycastCallback(buffer, 128) {}
    // The hits lie in the touch buffer, which the next batch overwrites, so they are copied out
    // before returning. Answering true keeps the query going; false would end it after the first
    // 128.
    PxAgain processTouches(const PxRaycastHit* hits, PxU32 n) override
    {
        batches.push_back(n);
        all.insert(all.end(), hits, hits + n);
        return true;
    }
    PxRaycastHit buffer[128];
    std::vector<PxRaycastHit> all;
    std::vector<PxU32> batches;
};

TEST_F(Physics3DKit_Queries, TwoHundredCollidersOnOneRayGiveTwoHundredTouchesInOrder)
{
    Start();
    std::vector<PxRigidStatic*> boxes;
    // Made in a shuffled order, so the order of the touches is the ray's.
    for (int i = 0; i < 200; ++i)
    {
        // 73 and 200 have no common factor, so the 200 values of i reach each slot exactly once:
        // 0, 73, 146, 19 and so on.
        const int slot = (i * 73) % 200;
        PxRigidStatic* a = physics->createRigidStatic(PxTransform(PxVec3(2.0f + 2.0f * static_cast<PxReal>(slot), 0, 0)));
        a->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
        // The slot number itself is stored in the pointer, which is never dereferenced. It tells
        // the boxes apart by their place on the ray, whatever order they were made in.
        a->userData = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
        scene->addActor(*a);
    }
    CollectAll all;
    ASSERT_TRUE(scene->raycast(PxVec3(0.0f), PxVec3(1, 0, 0), INFINITY, all, PxHitFlags(PxHitFlag::eDEFAULT),
                               PxQueryFilterData(PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::eNO_BLOCK)));
    ASSERT_EQ(all.all.size(), 200u);
    // 200 touches fill the buffer of 128 once and leave 72. The last batch must be handed over too
    // although it is not full.
    EXPECT_EQ(all.batches, (std::vector<PxU32>{128, 72}));
    EXPECT_FALSE(all.hasBlock);
    for (size_t i = 0; i < all.all.size(); ++i)
    {
        EXPECT_EQ(reinterpret_cast<intptr_t>(all.all[i].actor->userData), static_cast<intptr_t>(i));
        // Box i has its centre at 2 + 2i and a half extent of 0.5, so the ray enters it at 1.5 +
        // 2i: 1.5 for the first, 399.5 for the last.
        EXPECT_NEAR(all.all[i].distance, 1.5f + 2.0f * static_cast<PxReal>(i), 1e-3f);
    }
    // A plain buffer keeps what fits.
    PxRaycastHit few[10];
    PxRaycastBuffer buffer(few, 10);
    // PxHitBuffer answers false to processTouches, so the first full batch ends the query. As
    // touches come in order of distance, the ten kept are the nearest ones, slots 0 to 9.
    scene->raycast(PxVec3(0.0f), PxVec3(1, 0, 0), 1000.0f, buffer, PxHitFlags(PxHitFlag::eDEFAULT),
                   PxQueryFilterData(PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::eNO_BLOCK));
    ASSERT_EQ(buffer.getNbTouches(), 10u);
    EXPECT_EQ(reinterpret_cast<intptr_t>(buffer.getTouch(9).actor->userData), 9);
}

// Answers like the engine's cast filter: shapes on the rejected layer
// (filter word 0) are skipped, triggers are touches, everything else
// blocks; after the test, hits nearer than a minimum are dropped.
struct LayerFilter : PxQueryFilterCallback
{
    // Reads only the shape's own data and ignores the query's filter data. The layer test comes
    // first, so a trigger on the rejected layer is skipped as well.
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        ++preCalls;
        if (shape->getQueryFilterData().word0 == rejectedLayer)
            return PxQueryHitType::eNONE;
        return shape->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE) ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++postCalls;
        // The cast needs a hit that carries a distance. Ray and sweep hits derive from
        // PxLocationHit but PxOverlapHit does not, so this filter must not be given to an overlap
        // with ePOSTFILTER. It never answers eTOUCH: a trigger that passes the minimum becomes a
        // block.
        return static_cast<const PxLocationHit&>(hit).distance < minimum ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
    }
    PxU32 rejectedLayer = 8;
    PxReal minimum = 0.0f;
    int preCalls = 0, postCalls = 0;
};

TEST_F(Physics3DKit_Queries, PreAndPostFiltersDecideWhatBlocksAndWhatTouches)
{
    Start();
    // Along +X: a trigger at 2, a shape on layer 8 at 4, a plain one at 6,
    // one without the query flag at 8, a plain one at 10.
    struct Item
    {
        // Layer goes into word 0 of the shape's query filter data, and queried decides whether the
        // shape gets eSCENE_QUERY_SHAPE.
        PxReal x;
        PxU32 layer;
        bool trigger, queried;
    } items[] = {{2, 0, true, true}, {4, 8, false, true}, {6, 0, false, true}, {8, 0, false, false}, {10, 0, false, true}};
    std::vector<PxRigidStatic*> actors;
    for (const Item& it : items)
    {
        PxRigidStatic* a = physics->createRigidStatic(PxTransform(PxVec3(it.x, 0, 0)));
        PxShapeFlags flags = it.trigger ? PxShapeFlags(PxShapeFlag::eTRIGGER_SHAPE) : PxShapeFlags(PxShapeFlag::eSIMULATION_SHAPE);
        if (it.queried)
            flags |= PxShapeFlag::eSCENE_QUERY_SHAPE;
        PxShape* s = a->createShape(PxSphereGeometry(0.5f), *material, flags);
        s->setQueryFilterData(PxFilterData(it.layer, 0, 0, 0));
        scene->addActor(*a);
        actors.push_back(a);
    }
    const PxQueryFilterData both(PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER |
                                 PxQueryFlag::ePOSTFILTER);
    LayerFilter filter;
    CollectAll touches;
    // Pre-filter only: the trigger touches, layer 8 is skipped, the shape at 6 blocks.
    ASSERT_TRUE(scene->raycast(PxVec3(0.0f), PxVec3(1, 0, 0), 100.0f, touches, PxHitFlags(PxHitFlag::eDEFAULT),
                               PxQueryFilterData(PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::ePREFILTER), &filter));
    ASSERT_TRUE(touches.hasBlock);
    EXPECT_EQ(touches.block.actor, actors[2]);
    ASSERT_EQ(touches.all.size(), 1u);
    EXPECT_EQ(touches.all[0].actor, actors[0]);
    // The shapes at 2, 4, 6 and 10 are asked about. The one at 10 counts although it lies behind
    // the block at 6.
    EXPECT_EQ(filter.preCalls, 4);  // the unqueried shape is never asked about
    EXPECT_EQ(filter.postCalls, 0);
    // The post-filter turns the trigger into a block and drops hits before 6:
    // the block is the shape at 6, and no touches remain.
    filter.minimum = 5.0f;
    CollectAll second;
    // Distances run to the surface: 1.5 for the trigger, 5.5 for the shape at 6 and 9.5 for the
    // one at 10. A minimum of 5 thus drops only the trigger, and the nearer of the other two is
    // the block.
    ASSERT_TRUE(scene->raycast(PxVec3(0.0f), PxVec3(1, 0, 0), 100.0f, second, PxHitFlags(PxHitFlag::eDEFAULT), both, &filter));
    EXPECT_EQ(second.block.actor, actors[2]);
    EXPECT_TRUE(second.all.empty());
    // Filter data with words set passes only shapes sharing a bit with it.
    PxRaycastBuffer layered;
    // No callback is given, so the words decide: 8 shares a bit only with the shape at 4, whose
    // word 0 is 8. The others hold 0 there and are passed over, even the nearer trigger.
    ASSERT_TRUE(scene->raycast(PxVec3(0.0f), PxVec3(1, 0, 0), 100.0f, layered, PxHitFlags(PxHitFlag::eDEFAULT),
                               PxQueryFilterData(PxFilterData(8, 0, 0, 0), PxQueryFlag::eSTATIC)));
    EXPECT_EQ(layered.block.actor, actors[1]);
}

TEST_F(Physics3DKit_Queries, NonFiniteOrDegenerateInputIsRefusedWithNoHit)
{
    Start();
    PxRigidStatic* a = physics->createRigidStatic(PxTransform(PxVec3(0.0f)));
    a->createShape(PxSphereGeometry(1.0f), *material);
    scene->addActor(*a);
    const PxReal nan = std::nanf("");
    PxRaycastBuffer ray;
    PxSweepBuffer sweep;
    PxOverlapBuffer overlap;
    // Each call down to the overlap spoils one input and leaves the rest valid, so a refusal can
    // only come from that input: origin, direction (zero, not finite, length 2), distance, size or
    // pose.
    EXPECT_FALSE(scene->raycast(PxVec3(nan, 0, -5), PxVec3(0, 0, 1), 10.0f, ray));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 0), 10.0f, ray));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, nan), 10.0f, ray));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 2), 10.0f, ray));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), nan, ray));
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(nan), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 1), 10.0f, sweep));
    EXPECT_FALSE(scene->sweep(PxCapsuleGeometry(0.5f, 1.0f), PxTransform(PxVec3(0, nan, -5)), PxVec3(0, 0, 1), 10.0f, sweep));
    EXPECT_FALSE(scene->overlap(PxBoxGeometry(1.0f, -1.0f, 1.0f), PxTransform(PxVec3(0.0f)), overlap));
    // Eight refused calls and exactly eight reports: each must report once, neither silently nor
    // twice.
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 8);
    EXPECT_FALSE(ray.hasBlock || sweep.hasBlock || overlap.hasBlock);
    // The same queries, well formed, hit.
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 10.0f, ray));
    EXPECT_TRUE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 1), 10.0f, sweep));
}

// A non-zero word 2 is a vehicle's mark: 7 against 7 is skipped, 7 against 0 and 0 against 7
// block. Without the test for zero, an unmarked ray would skip every unmarked shape, the ground
// included.
PxQueryHitType::Enum WheelShader(PxFilterData query, PxFilterData object, const void*, PxU32, PxHitFlags&)
{
    return query.word2 != 0 && query.word2 == object.word2 ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
}

TEST_F(Physics3DKit_Queries, BatchedRaysRunTogetherThroughTheBatchShader)
{
    Start();
    PxRigidStatic* ground = AddGround(0.0f);
    PxShape* groundShape = nullptr;
    ground->getShapes(&groundShape, 1, 0);
    PxRigidDynamic* car = physics->createRigidDynamic(PxTransform(PxVec3(0, 1, 0)));
    // The chassis spans y 0.75 to 1.25 and carries the same mark, 7, as the wheel rays below.
    car->createShape(PxBoxGeometry(1.0f, 0.25f, 2.0f), *material)->setQueryFilterData(PxFilterData(0, 0, 7, 0));
    scene->addActor(*car);

    // The batch writes its answers into this array, so it must outlive the batch. Declared before
    // the release guard, it is destroyed after it.
    PxRaycastQueryResult results[4];
    PxBatchQueryDesc desc(4, 0, 0);
    desc.queryMemory.userRaycastResultBuffer = results;
    desc.preFilterShader = &WheelShader;
    PxBatchQuery* batch = scene->createBatchQuery(desc);
    ASSERT_NE(batch, nullptr);
    // A failing ASSERT returns from the test at once; the guard releases the batch on that path
    // too. It is made after the null check, so b is never null.
    struct Release
    {
        PxBatchQuery* b;
        ~Release() { b->release(); }
    } release{batch};
    const PxQueryFilterData wheel(PxFilterData(0, 0, 7, 0), PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::eDYNAMIC);
    // The rays start at x -0.5 or 0.5 and z -1 or 1, all above the chassis, so without the shader
    // every one would meet the car. The user data is i + 1, so no ray carries a null pointer.
    for (int i = 0; i < 4; ++i)
        batch->raycast(PxVec3(i < 2 ? -0.5f : 0.5f, 2.0f, i % 2 == 0 ? -1.0f : 1.0f), PxVec3(0, -1, 0), 5.0f, 0,
                       PxHitFlags(PxHitFlag::eDEFAULT), i == 3 ? PxQueryFilterData() : wheel,
                       reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    batch->raycast(PxVec3(0, 2, 0), PxVec3(0, -1, 0));  // a fifth has no room
    // The ray without room is refused when it is added, before execute, and the four already
    // queued stay valid.
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_OPERATION, "no more rays"), 1);
    batch->execute();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(results[i].queryStatus, PxBatchQueryStatus::eSUCCESS);
        EXPECT_EQ(results[i].userData, reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
        ASSERT_TRUE(results[i].hasBlock);
        // The car's own body is skipped by the shader; the last ray has no vehicle mark and meets the car.
        if (i == 3)
            EXPECT_EQ(results[i].block.actor, car);
        else
        {
            // Being skipped by the shader, the car does not shorten these rays: they run from y 2
            // to the ground at y 0, hence a distance of 2.
            EXPECT_EQ(results[i].block.shape, groundShape);
            EXPECT_NEAR(results[i].block.distance, 2.0f, 1e-4f);
        }
    }
}

// Eight workers ask at once between steps; each must see what the main thread sees.
TEST_F(Physics3DKit_Queries, QueriesFromEightWorkersAtOnceBetweenStepsAgree)
{
    Start(4);
    AddGround(0.0f);
    // Eight columns one unit apart from x -4 to 3, stacked up to eight rows high; the top row
    // holds only four boxes.
    for (int i = 0; i < 60; ++i)
        AddBody(PxBoxGeometry(0.3f, 0.3f, 0.3f),
                PxTransform(PxVec3(static_cast<PxReal>(i % 8) - 4.0f, 0.5f + static_cast<PxReal>(i / 8), 0.0f)));
    for (int round = 0; round < 4; ++round)
    {
        // Each step leaves the tree stale: the workers' first queries build it again.
        Steps(5);
        // Sized before the threads start, so the outer vector never moves. Each worker appends
        // only to its own entry and needs no lock.
        std::vector<std::vector<PxReal>> seen(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
        {
            // t is captured by value because the loop changes it while workers run; the rest is
            // shared by reference and outlives them thanks to the joins below.
            threads.emplace_back([&, t] {
                for (int r = 0; r < 64; ++r)
                {
                    PxRaycastBuffer hit;
                    // 64 origins: x from -4 to 3.5 in steps of 0.5, and z from 0 to 0.3 in steps
                    // of 0.1. The main thread repeats the same formula below, so the lists match
                    // entry by entry.
                    const PxVec3 origin(static_cast<PxReal>(r % 16) * 0.5f - 4.0f, 20.0f,
                                        static_cast<PxReal>(r / 16) * 0.1f);
                    // A miss is stored as -1, which no hit distance can be, so a hit on one thread
                    // and a miss on another compare as different.
                    seen[t].push_back(scene->raycast(origin, PxVec3(0, -1, 0), 50.0f, hit) ? hit.block.distance : -1.0f);
                    PxSweepBuffer sweep;
                    // The result is not compared; the sweep is there so that rays and sweeps run
                    // side by side.
                    scene->sweep(PxSphereGeometry(0.2f), PxTransform(origin), PxVec3(0, -1, 0), 50.0f, sweep);
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        std::vector<PxReal> now;
        for (int r = 0; r < 64; ++r)
        {
            PxRaycastBuffer hit;
            const PxVec3 origin(static_cast<PxReal>(r % 16) * 0.5f - 4.0f, 20.0f, static_cast<PxReal>(r / 16) * 0.1f);
            now.push_back(scene->raycast(origin, PxVec3(0, -1, 0), 50.0f, hit) ? hit.block.distance : -1.0f);
        }
        // Compared exactly, without a tolerance: the same query against the same unchanged scene
        // must give the same number on any thread.
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(seen[t], now) << "worker " << t;
    }
    EXPECT_EQ(errors.Take().size(), 0u);
}

TEST_F(Physics3DKit_Queries, QueriesDuringAStepAreRefused)
{
    Start(2);
    AddGround(0.0f);
    completion.Reset();
    // The completion task now holds a reference of its own, so it cannot run before
    // removeReference below, however soon the step's work ends.
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(1.0f / 60.0f, &completion);
    PxRaycastBuffer hit;
    // The refusal holds until fetchResults has ended the step, so it does not depend on how far
    // the workers have got.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 5, 0), PxVec3(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_OPERATION, "PxScene::raycast"), 1);
    completion.removeReference();
    while (!completion.Done())
    {
        // The main thread takes on waiting jobs itself and yields only when it finds none.
        if (!jobs->Help())
            std::this_thread::yield();
    }
    // Fetching the results ends the step; the very ray refused above is then answered.
    ASSERT_TRUE(scene->fetchResults(true));
    EXPECT_TRUE(scene->raycast(PxVec3(0, 5, 0), PxVec3(0, -1, 0), 10.0f, hit));
}
}  // namespace
}  // namespace physkittest
