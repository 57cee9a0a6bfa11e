// Scenes stepped end to end: bounces, stacking and sleep, friction, kinematic
// pushes, filtering, reports, continuous detection, and results that do not
// depend on the number of workers.
#include <cstring>

#include "Kits/Physics3D/Testing/PhysicsKitTestSupport.h"

namespace physkittest
{
namespace
{
// Builds small physics worlds, steps them and compares poses, velocities, reports and error counts
// with expected values. A test calls Start first, as it makes the physics, scene and material that
// the rest uses; then it adds actors, steps, and reads what the steps left in the recorded events
// and errors. These recordings pile up from step to step, so a test clears them before a step
// whose reports it counts. The filter shaders are plain functions handed to Start, and they read
// only the filter data set on the shapes. The determinism tests build one fixed scene repeatedly
// through shared helpers and compare the resulting bytes.
class Physics3DKit_Scene : public KitWorld
{
};

TEST_F(Physics3DKit_Scene, ASphereBouncesWithItsRestitutionOnlyAboveTheBounceThreshold)
{
    Start();
    // The ground and the ball both get this material, so averaging the two restitutions still
    // gives 0.5. A bounce then keeps half the speed and a quarter of the height: 2 m becomes 0.5
    // m.
    PxMaterial* bouncy = physics->createMaterial(0.0f, 0.0f, 0.5f);
    AddGround(0.0f, bouncy);
    // A ball at 6.3 m/s moves about 2.6 cm in a step of this length, against 10 cm at 60 steps a
    // second, which keeps the measured apex within the tolerance.
    const PxReal dt = 1.0f / 240.0f;
    struct Case
    {
        PxReal dropHeight;  // of the sphere's bottom
        PxReal expectedApex;
        PxReal tolerance;
    } cases[] = {
        // 2 m: hits at 6.3 m/s, above the 2 m/s threshold: back up to about 0.5 m.
        {2.0f, 0.5f, 0.06f},
        // 0.1 m: hits at 1.4 m/s, below it: no bounce.
        {0.1f, 0.0f, 0.01f},
    };
    for (const Case& c : cases)
    {
        PxRigidDynamic* ball = AddBody(PxSphereGeometry(0.25f), PxTransform(PxVec3(0.0f, 0.25f + c.dropHeight, 0.0f)),
                                       1.0f, bouncy);
        // Cleared at the first upward velocity. Until then the height is not recorded, or the drop
        // height itself would count as the apex. A ball that never rises leaves apex at 0 and runs
        // all 960 steps, or 4 seconds.
        bool falling = true;
        PxReal apex = 0.0f;
        for (int i = 0; i < 4 * 240; ++i)
        {
            Step(dt);
            const PxReal vy = ball->getLinearVelocity().y;
            const PxReal bottom = ball->getGlobalPose().p.y - 0.25f;
            if (falling && vy > 0.0f)
                falling = false;
            if (!falling)
            {
                apex = PxMax(apex, bottom);
                // Moving down again after the bounce means the top has been passed, so later and
                // lower bounces are not looked at.
                if (vy < 0.0f)
                    break;
            }
        }
        EXPECT_NEAR(apex, c.expectedApex, c.tolerance) << "dropped from " << c.dropHeight;
        // Both cases drop at the same spot, so the first ball has to be gone before the second one
        // is added.
        ball->release();
    }
    bouncy->release();
}

TEST_F(Physics3DKit_Scene, ATenBoxStackSettlesWhereItStandsAndSleeps)
{
    Start();
    AddGround();
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < 10; ++i)
    {
        // Each box is 1 m high, so the centres at 0.5, 1.5, up to 9.5 make the boxes touch
        // exactly, with no gap to fall through and no overlap to push apart.
        PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0.0f, 0.5f + i * 1.0f, 0.0f)));
        box->setActorFlag(PxActorFlag::eSEND_SLEEP_NOTIFIES, true);
        boxes.push_back(box);
    }
    Steps(5 * 60);
    for (int i = 0; i < 10; ++i)
    {
        const PxVec3 p = boxes[static_cast<size_t>(i)]->getGlobalPose().p;
        EXPECT_NEAR(p.x, 0.0f, 0.01f) << "box " << i;
        EXPECT_NEAR(p.z, 0.0f, 0.01f) << "box " << i;
        EXPECT_NEAR(p.y, 0.5f + i * 1.0f, 0.05f) << "box " << i;
        EXPECT_TRUE(boxes[static_cast<size_t>(i)]->isSleeping()) << "box " << i;
    }
    // Ten reports for ten boxes mean that each fell asleep once: a box that woke and slept again
    // would add an eleventh.
    EXPECT_EQ(events.slept.size(), 10u);
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbDynamicBodies, 10u);
    EXPECT_EQ(stats.nbActiveDynamicBodies, 0u);
    // A push wakes the whole stack.
    boxes[9]->addForce(PxVec3(1.0f, 0.0f, 0.0f), PxForceMode::eIMPULSE);
    Step();
    // Only the top box was pushed. The bottom one is at the other end of the chain of contacts, so
    // finding it awake after a single step shows that waking spreads through the whole island.
    EXPECT_FALSE(boxes[0]->isSleeping());
    EXPECT_EQ(events.woken.size(), 10u);
}

TEST_F(Physics3DKit_Scene, FrictionHoldsABoxOnASlopeAndAFrictionlessOneSlides)
{
    Start();
    const PxReal angle = 20.0f * PxPi / 180.0f;  // tan 20 degrees = 0.36, below the friction of 0.6
    const PxQuat tilt(angle, PxVec3(0.0f, 0.0f, 1.0f));
    PxMaterial* ice = physics->createMaterial(0.0f, 0.0f, 0.0f);
    ice->setFlag(PxMaterialFlag::eDISABLE_FRICTION, true);
    struct Case
    {
        PxMaterial* surface;
        bool slides;
    } cases[] = {{material, false}, {ice, true}};
    for (const Case& c : cases)
    {
        // The tilt about z turns the slope's upward normal to (-sin 20, cos 20, 0), so a sliding
        // box moves towards negative x.
        PxRigidStatic* slope = physics->createRigidStatic(PxTransform(PxVec3(0.0f), tilt));
        slope->createShape(PxBoxGeometry(20.0f, 0.5f, 5.0f), *c.surface);
        scene->addActor(*slope);
        // One metre along the slope's normal is the slab's half height of 0.5 plus the box's 0.5,
        // so the box starts flush with the surface and with the same tilt.
        const PxVec3 start = tilt.rotate(PxVec3(0.0f, 1.0f, 0.0f));
        PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(start, tilt), 1.0f, c.surface);
        // The first second lets the contact settle, so that the small shift of landing is not
        // counted as sliding. Without friction the box gains about 9.81 * sin 20 = 3.4 m/s each
        // second and covers some 15 m in the three seconds, which still leaves it on the 20 m half
        // length.
        Steps(60);
        const PxVec3 settled = box->getGlobalPose().p;
        Steps(120);
        const PxReal moved = (box->getGlobalPose().p - settled).magnitude();
        if (c.slides)
            EXPECT_GT(moved, 1.0f);
        else
            EXPECT_LT(moved, 0.01f);
        box->release();
        slope->release();
    }
    ice->release();
}

TEST_F(Physics3DKit_Scene, AKinematicTargetPushesADynamicBox)
{
    Start();
    AddGround();
    PxRigidDynamic* pusher = physics->createRigidDynamic(PxTransform(PxVec3(-2.0f, 0.5f, 0.0f)));
    pusher->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    pusher->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*pusher);
    PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0.0f, 0.5f, 0.0f)));
    Steps(60);
    // The box has to be asleep here, so that the push below also shows that a moving kinematic
    // body wakes what it touches.
    ASSERT_TRUE(box->isSleeping());
    // 1 m/s for 3 s: the pusher starts 1 m from touching, so the box moves about 2 m.
    for (int i = 0; i < 180; ++i)
    {
        // The target moves 1/60 m per step, from -1.983 at i = 0 to exactly 1.0 at i = 179. The
        // pusher's front face then stands at 1.5, which puts the centre of a box resting against
        // it at 2.0, inside the range checked below.
        const PxReal x = -2.0f + (i + 1) / 60.0f;
        pusher->setKinematicTarget(PxTransform(PxVec3(x, 0.5f, 0.0f)));
        Step();
    }
    EXPECT_NEAR(pusher->getGlobalPose().p.x, 1.0f, 1e-4f);
    // A kinematic body's velocity follows from its move: 1/60 m in 1/60 s is 1 m/s.
    EXPECT_NEAR(pusher->getLinearVelocity().x, 1.0f, 1e-3f);
    EXPECT_GT(box->getGlobalPose().p.x, 1.9f);
    EXPECT_LT(box->getGlobalPose().p.x, 2.2f);
    PxTransform target;
    // The step uses up the target, so none is left to read afterwards. This is why the loop sets a
    // new one before each step.
    EXPECT_FALSE(pusher->getKinematicTarget(target));
}

// A filter shader that counts its calls and suppresses pairs whose word 0 of
// either shape is 1.
std::atomic<int> s_FilterCalls{0};
PxFilterFlags CountingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                             PxFilterData d1, PxPairFlags& pairFlags)
{
    // The step runs as tasks that may be on worker threads, so the count is atomic.
    ++s_FilterCalls;
    if (d0.word0 == 1 || d1.word0 == 1)
        return PxFilterFlags(PxFilterFlag::eSUPPRESS);
    pairFlags = PxPairFlags(static_cast<PxU16>(PxPairFlag::eCONTACT_DEFAULT | PxPairFlag::eNOTIFY_TOUCH_FOUND |
                                               PxPairFlag::eNOTIFY_TOUCH_LOST));
    return PxFilterFlags();
}

TEST_F(Physics3DKit_Scene, TheFilterShaderIsAskedOncePerNewPairAndSuppressedPairsMakeNoContacts)
{
    // The counter is a global and keeps its value between tests, so it starts from 0 here.
    s_FilterCalls = 0;
    Start(-1, &CountingShader);
    AddGround();
    PxRigidDynamic* kept = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0.0f, 0.5f, 0.0f)));
    PxRigidDynamic* ghost = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(5.0f, 0.5f, 0.0f)));
    PxShape* ghostShape = nullptr;
    ghost->getShapes(&ghostShape, 1);
    // Set before the first step, because the shader is asked when the pair is new. Its answer then
    // stands for the pair until filtering is reset.
    ghostShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    Steps(90);
    // The boxes stand 5 m apart, so their bounds never meet and no third pair arises. The
    // suppressed pair is not asked about again in later steps either.
    EXPECT_EQ(s_FilterCalls.load(), 2);  // each box with the ground, once
    EXPECT_NEAR(kept->getGlobalPose().p.y, 0.5f, 0.02f);
    // In 90 steps, or 1.5 s, free fall covers about 11 m, well beyond this limit.
    EXPECT_LT(ghost->getGlobalPose().p.y, -5.0f);  // fell through the ground
    // The shader requests found and lost but not persisting touches, so 90 steps of resting give a
    // single report.
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_EQ(events.contacts[0].actors[1], kept);
    // resetFiltering asks again for the actor's pairs.
    events.Clear();
    scene->resetFiltering(*kept);
    Step();
    // Two calls from before plus one: the reset drops only the pair of this box with the ground.
    EXPECT_EQ(s_FilterCalls.load(), 3);
    ASSERT_EQ(events.contacts.size(), 2u);  // lost at the reset, found again
    EXPECT_EQ(events.contacts[0].events, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(events.contacts[1].events, PxPairFlag::eNOTIFY_TOUCH_FOUND);
}

PxFilterFlags ReportingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                              PxFilterData d1, PxPairFlags& pairFlags)
{
    // Bits 8 to 23 of word 0 hold the pair flags a shape wants reported. The words are joined with
    // OR, so a request on one shape is enough for the pair. For example, 0x21C00 on the ground
    // alone gives 0x21C.
    const PxU16 reports = static_cast<PxU16>(((d0.word0 | d1.word0) >> 8) & 0xFFFF);
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1))
        pairFlags = PxPairFlags(static_cast<PxU16>(reports | 20));
    else
        pairFlags = PxPairFlags(static_cast<PxU16>(reports | 1025));
    return PxFilterFlags();
}

TEST_F(Physics3DKit_Scene, ContactAndTriggerReportsComeInOrderWithTheirFlags)
{
    Start(-1, &ReportingShader);
    PxRigidStatic* ground = AddGround();
    PxShape* groundShape = nullptr;
    ground->getShapes(&groundShape, 1);
    // Touch found, persists, lost and points, as the engine asks for them.
    groundShape->setSimulationFilterData(PxFilterData(0x21C00, 0, 1, 0));
    PxRigidStatic* zone = physics->createRigidStatic(PxTransform(PxVec3(3.0f, 3.0f, 0.0f)));
    PxShape* zoneShape = zone->createShape(PxBoxGeometry(1.0f, 1.0f, 1.0f), *material,
                                           PxShapeFlags(static_cast<PxU8>(PxShapeFlag::eTRIGGER_SHAPE |
                                                                          PxShapeFlag::eSCENE_QUERY_SHAPE)));
    scene->addActor(*zone);
    // The ball's bottom starts 2 cm above the ground. The first step still reports a touch,
    // because contacts are made for shapes that are close but not yet touching.
    PxRigidDynamic* ball = AddBody(PxSphereGeometry(0.5f), PxTransform(PxVec3(0.0f, 0.52f, 0.0f)));
    PxRigidDynamic* faller = AddBody(PxSphereGeometry(0.25f), PxTransform(PxVec3(3.0f, 5.0f, 0.0f)));

    Step();
    ASSERT_EQ(events.contacts.size(), 1u);
    // A reference into the recorded list, so every check through it has to come before the next
    // Clear.
    const RecordingEvents::Contact& found = events.contacts[0];
    EXPECT_EQ(found.actors[0], ground);  // created first
    EXPECT_EQ(found.actors[1], ball);
    EXPECT_EQ(found.events, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    ASSERT_EQ(found.points.size(), 1u);
    EXPECT_NEAR(found.points[0].normal.y, -1.0f, 1e-5f);  // from the ball towards the ground
    EXPECT_NEAR(found.points[0].position.y, 0.05f, 0.06f);
    EXPECT_TRUE((found.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0);
    // Once the speculative gap has closed the ground holds the ball up: the
    // impulse lies along the normal, from the ball towards the ground.
    for (int i = 0; i < 5; ++i)
    {
        events.Clear();
        Step();
        ASSERT_EQ(events.contacts.size(), 1u);
        EXPECT_EQ(events.contacts[0].events, PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
    }
    ASSERT_EQ(events.contacts[0].points.size(), 1u);
    // The ball's weight over one step: 1 kg * 9.81 / 60 = 0.164, negative because the normal
    // points down.
    EXPECT_NEAR(events.contacts[0].points[0].impulse.y, -9.81f / 60.0f, 0.01f);

    // The faller enters the trigger zone and leaves it below.
    std::vector<PxTriggerPair> triggers;
    // The zone spans y from 2 to 4. The faller's bottom starts at 4.75 and its top has left the
    // zone after falling 3.25 m, about 0.81 s or 49 steps, so 120 steps see both events. They are
    // gathered here because each round clears the recording.
    for (int i = 0; i < 120; ++i)
    {
        events.Clear();
        Step();
        triggers.insert(triggers.end(), events.triggers.begin(), events.triggers.end());
    }
    ASSERT_GE(triggers.size(), 2u);
    EXPECT_EQ(triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(triggers[0].triggerShape, zoneShape);
    EXPECT_EQ(triggers[0].otherActor, faller);
    EXPECT_EQ(triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    // No removal flag is set: the touch ended by movement, with both shapes still there.
    EXPECT_EQ(triggers[1].flags.bits(), 0);

    // Lifting the ball away ends the contact; releasing it while touching
    // reports the removal.
    auto ballReports = [&] {
        // The faller lands on the same ground and reports contacts too, so only those of the ball
        // are picked. The ball is compared by address alone and not read, which lets this work
        // after its release as well.
        std::vector<RecordingEvents::Contact> mine;
        for (const RecordingEvents::Contact& c : events.contacts)
        {
            if (c.actors[1] == ball)
                mine.push_back(c);
        }
        return mine;
    };
    events.Clear();
    ball->setGlobalPose(PxTransform(PxVec3(0.0f, 3.0f, 0.0f)));
    Step();
    std::vector<RecordingEvents::Contact> lost = ballReports();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].events, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(lost[0].flags, 0);
    // Two seconds are enough for the ball to fall back the 2.5 m and rest on the ground, so that
    // the release happens during a touch.
    Steps(120);
    events.Clear();
    ball->release();
    Step();
    std::vector<RecordingEvents::Contact> removed = ballReports();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].events, PxPairFlag::eNOTIFY_TOUCH_LOST);
    // Unlike the lift above, the flags name the second side as removed. A callback has to look at
    // them before it uses the actor or shape pointers of that side.
    EXPECT_EQ(removed[0].flags, PxContactPairFlag::eREMOVED_SHAPE_1);
    EXPECT_EQ(removed[0].headerFlags, PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
    EXPECT_TRUE(removed[0].points.empty());
}

PxFilterFlags CcdShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                        PxPairFlags& pairFlags)
{
    ReportingShader(a0, d0, a1, d1, pairFlags);
    // Bits 0 and 1 of word 2 say what a shape is, and bits 2 and 3 which kinds it wants swept.
    // Shifting one word by 2 lines up its wishes with the other's kind, tried both ways round.
    // Wall 9 and body 2: 9 >> 2 = 2, and 2 & 2 is not 0, so the pair is swept. The mask drops bits
    // 2 and 3 of the result, where one shape's wishes would meet unrelated bits of the other.
    if ((((d0.word2 >> 2) & d1.word2) | ((d1.word2 >> 2) & d0.word2)) & 0x3FF3)
        pairFlags |= PxPairFlags(static_cast<PxU16>(2049));
    return PxFilterFlags();
}

TEST(Physics3DKit_Continuous, TheSweptTestStopsFastBodiesAtAThinWall)
{
    // The pair asks for the swept test in all three cases. In the first the body's own flag is
    // off, which shows that the pair flag alone does not stop it.
    struct Case
    {
        bool box;
        bool ccd;
        bool stops;
    } cases[] = {{false, false, false}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases)
    {
        LocalWorld world;
        world.Start(-1, &CcdShader);
        world.scene->setGravity(PxVec3(0.0f));
        PxRigidStatic* wall = world.physics->createRigidStatic(PxTransform(PxVec3(5.0f, 0.0f, 0.0f)));
        PxShape* wallShape = wall->createShape(PxBoxGeometry(0.01f, 2.0f, 2.0f), *world.material);
        // The wall asks for continuous detection against dynamic shapes (8), the body is dynamic (2).
        wallShape->setSimulationFilterData(PxFilterData(0, 0, 1 | 8, 0));
        world.scene->addActor(*wall);
        PxRigidDynamic* body = world.physics->createRigidDynamic(PxTransform(PxVec3(0.0f)));
        PxShape* shape = c.box ? body->createShape(PxBoxGeometry(0.2f, 0.2f, 0.2f), *world.material)
                               : body->createShape(PxSphereGeometry(0.2f), *world.material);
        shape->setSimulationFilterData(PxFilterData(0, 0, 2, 0));
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        body->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, c.ccd);
        world.scene->addActor(*body);
        // At 200 m/s a step covers 3.33 m, so the body stands at 3.33 and then 6.67 and never
        // overlaps the wall, which spans 4.99 to 5.01. Only a test along the path can find it.
        body->setLinearVelocity(PxVec3(200.0f, 0.0f, 0.0f));
        world.Steps(10);
        if (c.stops)
            EXPECT_LT(body->getGlobalPose().p.x, 4.99f) << (c.box ? "box" : "sphere");
        else
            EXPECT_GT(body->getGlobalPose().p.x, 5.01f) << "without the swept test the sphere passes";
    }
}

// A scene of every kind of pair: a pile of boxes, spheres and capsules
// dropped on the ground, a kinematic paddle, a trigger.
void BuildMixedScene(KitWorld& world, PxPhysics& physics, PxScene& scene, PxMaterial& material,
                     std::vector<PxRigidDynamic*>& bodies)
{
    PxRigidStatic* ground = physics.createRigidStatic(PxTransform(PxVec3(0.0f, -0.5f, 0.0f)));
    ground->createShape(PxBoxGeometry(30.0f, 0.5f, 30.0f), material);
    scene.addActor(*ground);
    PxRigidStatic* zone = physics.createRigidStatic(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)));
    zone->createShape(PxBoxGeometry(2.0f, 1.0f, 2.0f), material,
                      PxShapeFlags(static_cast<PxU8>(PxShapeFlag::eTRIGGER_SHAPE)));
    scene.addActor(*zone);
    for (int i = 0; i < 60; ++i)
    {
        // Places come from the index alone, so each call builds the same scene. Four columns in x
        // and a new layer every four bodies: i = 5 gives x = -0.5, y = 1.4 and z = 0.7. Sixty
        // bodies fill 15 layers, the highest at y = 11.8.
        const PxVec3 at(static_cast<PxReal>(i % 4) * 0.9f - 1.4f, 0.6f + static_cast<PxReal>(i / 4) * 0.8f,
                        static_cast<PxReal>((i * 7) % 3) * 0.7f - 0.7f);
        const PxQuat turn(0.1f * static_cast<PxReal>(i), PxVec3(0.0f, 1.0f, 0.0f));
        PxRigidDynamic* body = physics.createRigidDynamic(PxTransform(at, turn));
        switch (i % 3)
        {
            case 0: body->createShape(PxBoxGeometry(0.3f, 0.25f, 0.35f), material); break;
            case 1: body->createShape(PxSphereGeometry(0.3f), material); break;
            default: body->createShape(PxCapsuleGeometry(0.2f, 0.3f), material); break;
        }
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f + static_cast<PxReal>(i % 5));
        scene.addActor(*body);
        bodies.push_back(body);
    }
    PxRigidDynamic* paddle = physics.createRigidDynamic(PxTransform(PxVec3(-6.0f, 0.5f, 0.0f)));
    paddle->createShape(PxBoxGeometry(0.2f, 0.5f, 3.0f), material);
    paddle->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene.addActor(*paddle);
    // The paddle goes in last, and PosesAfterSteps relies on that when it takes the back of the
    // list as the body to drive.
    bodies.push_back(paddle);
}

std::vector<PxU8> PosesAfterSteps(int workers, int steps)
{
    LocalWorld world;
    world.Start(workers, &ReportingShader);
    std::vector<PxRigidDynamic*> bodies;
    BuildMixedScene(world, *world.physics, *world.scene, *world.material, bodies);
    PxRigidDynamic* paddle = bodies.back();
    for (int i = 0; i < steps; ++i)
    {
        // At 5 cm per step the paddle gets from -6 to 1.5 in 150 steps, right through the place
        // where the pile was dropped, so the contacts keep changing.
        paddle->setKinematicTarget(PxTransform(PxVec3(-6.0f + 0.05f * static_cast<PxReal>(i + 1), 0.5f, 0.0f)));
        world.Step();
    }
    std::vector<PxU8> bytes;
    for (PxRigidDynamic* body : bodies)
    {
        const PxTransform pose = body->getGlobalPose();
        // Velocities are included because a difference there may not have reached the poses yet.
        const PxVec3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
        const PxU8* p = reinterpret_cast<const PxU8*>(&pose);
        // Raw bytes are stricter than comparing floats: even 0.0 and -0.0 count as different.
        bytes.insert(bytes.end(), p, p + sizeof(pose));
        bytes.insert(bytes.end(), reinterpret_cast<const PxU8*>(&v), reinterpret_cast<const PxU8*>(&v) + sizeof(v));
        bytes.insert(bytes.end(), reinterpret_cast<const PxU8*>(&w), reinterpret_cast<const PxU8*>(&w) + sizeof(w));
    }
    return bytes;
}

TEST(Physics3DKit_Determinism, TheSameSceneGivesEqualBytesOnOneAndEightWorkers)
{
    const std::vector<PxU8> inline0 = PosesAfterSteps(-1, 150);
    const std::vector<PxU8> one = PosesAfterSteps(1, 150);
    const std::vector<PxU8> eight = PosesAfterSteps(8, 150);
    // The comparison reads one.size() bytes from each side, so the lengths have to match first.
    ASSERT_EQ(one.size(), eight.size());
    EXPECT_TRUE(std::memcmp(one.data(), eight.data(), one.size()) == 0);
    EXPECT_TRUE(std::memcmp(one.data(), inline0.data(), one.size()) == 0);
}

// Many small scenes' worth of steps on eight workers, reports included: a
// bounded stress run for the thread sanitizer.
TEST(Physics3DKit_Determinism, StepsOnEightWorkersRaceOnNothing)
{
    for (int round = 0; round < 3; ++round)
    {
        const std::vector<PxU8> a = PosesAfterSteps(8, 40);
        // The poses are not compared here. The run is there to give the thread sanitizer work to
        // watch.
        EXPECT_FALSE(a.empty());
    }
}

TEST_F(Physics3DKit_Scene, ChangesDuringAStepAreRefused)
{
    Start(2);
    AddGround();
    PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0.0f, 2.0f, 0.0f)));
    completion.Reset();
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(1.0f / 60.0f, &completion);
    // This call and the next two changes, addActor and a second simulate, are each refused with
    // one eINVALID_OPERATION, the three counted below. They are refused until fetchResults, even
    // if the workers have already finished the step.
    box->setLinearVelocity(PxVec3(1.0f, 0.0f, 0.0f));
    PxRigidDynamic* late = physics->createRigidDynamic(PxTransform());
    scene->addActor(*late);
    scene->simulate(1.0f / 60.0f);
    // Drops the test's own reference to the completion task. The step holds another until it ends,
    // so the task can run only when both are gone.
    completion.removeReference();
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_FALSE(scene->fetchResults(true));  // nothing more to fetch
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_OPERATION), 3);
    EXPECT_EQ(box->getLinearVelocity().x, 0.0f);
    // A zero or NaN time is refused before any step begins, under a different error code, so the
    // count of three above is not affected.
    scene->simulate(0.0f);
    scene->simulate(NAN);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 2);
    PxActor* loose = nullptr;
    EXPECT_EQ(scene->getActors(PxActorTypeSelectionFlags(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), &loose, 1), 1u);
    EXPECT_EQ(loose, box);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlags(PxActorTypeSelectionFlag::eCLOTH)), 0u);
    // The scene refused this actor and so will not release it along with its own.
    late->release();
}

// Actors leave and rejoin a long list in scattered orders: every listing,
// count, query and step between sees the remaining actors in creation order.
TEST_F(Physics3DKit_Scene, RemovalsAndReAddsKeepTheActorsInCreationOrder)
{
    Start();
    const int count = 300;
    std::vector<PxRigidActor*> made;
    for (int i = 0; i < count; ++i)
    {
        PxRigidActor* actor = nullptr;
        // Every fifth actor is dynamic, 60 of 300, which mixes both types through the list. The
        // boxes are 1 m wide and 2 m apart, so none touch.
        if (i % 5 == 0)
            actor = physics->createRigidDynamic(PxTransform(PxVec3(2.0f * static_cast<PxReal>(i), 0.0f, 0.0f)));
        else
            actor = physics->createRigidStatic(PxTransform(PxVec3(2.0f * static_cast<PxReal>(i), 0.0f, 0.0f)));
        actor->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
        if (PxRigidDynamic* body = actor->is<PxRigidDynamic>())
            body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        scene->addActor(*actor);
        made.push_back(actor);
    }
    // The test's own record of who is in the scene. Every add or remove has to update it, since
    // check derives the expected list from it.
    std::vector<bool> in(count, true);
    const PxActorTypeSelectionFlags rigid(static_cast<PxU16>(PxActorTypeSelectionFlag::eRIGID_STATIC |
                                                             PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    const auto check = [&](const char* after) {
        std::vector<PxActor*> expected;
        for (int i = 0; i < count; ++i)
        {
            if (in[static_cast<size_t>(i)])
                expected.push_back(made[static_cast<size_t>(i)]);
        }
        const PxU32 live = static_cast<PxU32>(expected.size());
        EXPECT_EQ(scene->getNbActors(rigid), live) << after;
        PxU32 bodies = 0;
        for (PxActor* a : expected)
            bodies += a->is<PxRigidDynamic>() != nullptr ? 1 : 0;
        PxSimulationStatistics stats;
        scene->getSimulationStatistics(stats);
        EXPECT_EQ(stats.nbStaticBodies, live - bodies) << after;
        EXPECT_EQ(stats.nbActiveDynamicBodies, bodies) << after;  // none has slept yet
        std::vector<PxActor*> listed(count + 1, nullptr);
        EXPECT_EQ(scene->getActors(rigid, listed.data(), count + 1), live) << after;
        listed.resize(live);
        EXPECT_TRUE(listed == expected) << after;
        // Paged from a start index, seven at a time.
        std::vector<PxActor*> paged;
        PxActor* page[7];
        for (PxU32 start = 0;; start += 7)
        {
            const PxU32 n = scene->getActors(rigid, page, 7, start);
            paged.insert(paged.end(), page, page + n);
            // A short page ends the listing. With 200 actors, 28 full pages reach 196 and the next
            // returns 4; a count divisible by 7 takes one more call, which returns 0.
            if (n < 7)
                break;
        }
        EXPECT_TRUE(paged == expected) << after;
        // A box over the whole row touches every remaining shape once, in order.
        std::vector<PxOverlapHit> hits(count);
        PxOverlapBuffer buffer(hits.data(), count);
        // With eNO_BLOCK every hit is a touch. A blocking hit could otherwise end the query before
        // all the shapes are listed.
        const PxQueryFilterData touches(PxQueryFlags(static_cast<PxU16>(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC |
                                                                        PxQueryFlag::eNO_BLOCK)));
        // The half length of 600 reaches past the last actor, which is centred at x = 598.
        scene->overlap(PxBoxGeometry(2.0f * count, 1.0f, 1.0f), PxTransform(PxVec3(0.0f)), buffer, touches);
        std::vector<PxActor*> touched;
        for (PxU32 i = 0; i < buffer.getNbTouches(); ++i)
            touched.push_back(buffer.getTouch(i).actor);
        EXPECT_TRUE(touched == expected) << after << ": " << touched.size() << " touched of " << expected.size();
    };
    const auto remove = [&](int i) {
        scene->removeActor(*made[static_cast<size_t>(i)]);
        in[static_cast<size_t>(i)] = false;
    };
    // Every third actor from the front: gaps, but fewer than half the list.
    for (int i = 0; i < count; i += 3)
        remove(i);
    check("every third removed");
    // Scattered removals from the back half until most are gone (the list
    // closes its gaps on the way).
    for (int i = count - 2; i > count / 3; i -= 2)
    {
        if (in[static_cast<size_t>(i)])
            remove(i);
    }
    check("most removed");
    // Removed actors come back between the remaining ones and after them.
    for (int i : {3, 150, 297, 0, 298})
    {
        scene->addActor(*made[static_cast<size_t>(i)]);
        in[static_cast<size_t>(i)] = true;
    }
    check("some added again");
    Step();
    check("a step");
    // The newest ones leave from the end, then the step runs over the rest.
    for (int i = count - 1; i >= count - 20; --i)
    {
        if (in[static_cast<size_t>(i)])
            remove(i);
    }
    check("the last removed");
    Step();
    check("another step");
    for (int i = 0; i < count; ++i)
    {
        if (!in[static_cast<size_t>(i)])
            scene->addActor(*made[static_cast<size_t>(i)]);
        in[static_cast<size_t>(i)] = true;
    }
    check("all added again");
    // No add or remove above was refused, so the lists matched through real changes.
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_OPERATION) + errors.Count(PxErrorCode::eINVALID_PARAMETER), 0);
    for (PxRigidActor* actor : made)
        actor->release();
    // Releasing an actor also takes it out of its scene.
    EXPECT_EQ(scene->getNbActors(rigid), 0u);
}
}  // namespace
}  // namespace physkittest
