// Joints stepped in a scene: a pendulum on a revolute joint, its limits and
// motor, a six-axis twist spring, breaking, and what is refused.
#include <cmath>

#include "Kits/Physics3D/Testing/PhysicsKitTestSupport.h"

namespace physkittest
{
namespace
{
class Physics3DKit_Joints : public KitWorld
{
};

// The hinge axis along world Z: frames whose X axis is Z.
const PxQuat kXToZ(-PxPi / 2.0f, PxVec3(0.0f, 1.0f, 0.0f));

// A 1 kg sphere two units along +X from a hinge at the origin that turns about Z.
PxRevoluteJoint* MakePendulum(KitWorld& w, PxRigidDynamic*& bob)
{
    bob = w.AddBody(PxSphereGeometry(0.2f), PxTransform(PxVec3(2.0f, 0.0f, 0.0f)));
    return PxRevoluteJointCreate(*w.physics, bob, PxTransform(PxVec3(-2.0f, 0.0f, 0.0f), kXToZ), nullptr,
                                 PxTransform(PxVec3(0.0f), kXToZ));
}

TEST_F(Physics3DKit_Joints, APendulumOnARevoluteJointSwingsAndKeepsItsLength)
{
    Start();
    PxRigidDynamic* bob = nullptr;
    PxRevoluteJoint* joint = MakePendulum(*this, bob);
    ASSERT_NE(joint, nullptr);
    PxReal lowest = 0.0f, farthestOff = 0.0f;
    for (int i = 0; i < 240; ++i)
    {
        Step();
        const PxVec3 p = bob->getGlobalPose().p;
        farthestOff = PxMax(farthestOff, PxAbs(p.magnitude() - 2.0f) + PxAbs(p.z));
        lowest = PxMin(lowest, p.y);
    }
    EXPECT_LT(farthestOff, 0.02f);
    EXPECT_LT(lowest, -1.95f);  // it swung through the bottom
    // The angle is the world frame's turn relative to the bob's: the
    // opposite of the bob's turn about Z from where it started.
    const PxVec3 p = bob->getGlobalPose().p;
    EXPECT_NEAR(joint->getAngle(), -std::atan2(p.y, p.x), 0.02f);
    joint->release();
}

TEST_F(Physics3DKit_Joints, LimitsStopThePendulumAtTheSetAngles)
{
    struct Case
    {
        PxReal lower, upper;
    } cases[] = {{-0.5f, 0.5f}, {-1.0f, 0.2f}};
    for (const Case& c : cases)
    {
        LocalWorld w;
        w.Start();
        PxRigidDynamic* bob = nullptr;
        PxRevoluteJoint* joint = MakePendulum(w, bob);
        joint->setLimit(PxJointAngularLimitPair(c.lower, c.upper));
        joint->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
        PxReal least = 10.0f, most = -10.0f;
        for (int i = 0; i < 180; ++i)
        {
            w.Step();
            least = PxMin(least, joint->getAngle());
            most = PxMax(most, joint->getAngle());
        }
        // Falling turns the bob clockwise about Z: the angle goes positive
        // and rests on the upper limit (the solver's limits give a little
        // at the blow: a few hundredths of a radian at most).
        EXPECT_GT(least, c.lower - 0.04f) << c.lower;
        EXPECT_LT(most, c.upper + 0.04f) << c.upper;
        EXPECT_NEAR(joint->getAngle(), c.upper, 0.03f) << c.upper;
        EXPECT_EQ(w.errors.Take().size(), 0u);
        joint->release();
    }
}

TEST_F(Physics3DKit_Joints, AMotorReachesItsTargetSpeedWithinItsForce)
{
    struct Case
    {
        PxReal target, forceLimit;
        bool reaches;
    } cases[] = {{3.0f, 1000.0f, true}, {-2.0f, 1000.0f, true}, {3.0f, 0.05f, false}};
    for (const Case& c : cases)
    {
        LocalWorld w;
        w.Start();
        w.scene->setGravity(PxVec3(0.0f));
        PxRigidDynamic* wheel = w.AddBody(PxBoxGeometry(0.5f, 0.5f, 0.1f), PxTransform(PxVec3(0.0f, 3.0f, 0.0f)), 2.0f);
        PxRevoluteJoint* joint = PxRevoluteJointCreate(*w.physics, nullptr, PxTransform(PxVec3(0, 3, 0), kXToZ), wheel,
                                                       PxTransform(PxVec3(0.0f), kXToZ));
        ASSERT_NE(joint, nullptr);
        joint->setDriveVelocity(c.target);
        joint->setDriveForceLimit(c.forceLimit);
        joint->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        w.Steps(60);
        if (c.reaches)
        {
            EXPECT_NEAR(joint->getVelocity(), c.target, 0.01f);
            EXPECT_NEAR(wheel->getAngularVelocity().z, c.target, 0.01f);
        }
        else
        {
            EXPECT_GT(joint->getVelocity(), 0.0f);
            EXPECT_LT(joint->getVelocity(), 0.5f * c.target);
        }
        EXPECT_NEAR(wheel->getGlobalPose().p.y, 3.0f, 1e-3f);
        joint->release();
    }
}

TEST_F(Physics3DKit_Joints, ATwistSpringReturnsToRestAndLocksOtherwise)
{
    Start();
    scene->setGravity(PxVec3(0.0f));
    PxRigidDynamic* body = AddBody(PxBoxGeometry(0.1f, 0.5f, 0.5f), PxTransform(PxVec3(0.0f)), 1.0f);
    PxD6Joint* joint = PxD6JointCreate(*physics, nullptr, PxTransform(PxVec3(0.0f)), body, PxTransform(PxVec3(0.0f)));
    ASSERT_NE(joint, nullptr);
    joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
    joint->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(20.0f, 2.0f, PX_MAX_F32));
    // Pushed round the twist (X) axis and across it.
    body->setAngularVelocity(PxVec3(8.0f, 0.0f, 3.0f));
    PxReal turned = 0.0f;
    for (int i = 0; i < 30; ++i)
    {
        Step();
        turned = PxMax(turned, joint->getTwist());
    }
    EXPECT_GT(turned, 0.3f);
    Steps(400);
    EXPECT_NEAR(joint->getTwist(), 0.0f, 0.01f);
    // Across the twist the joint is locked: the axis stays put.
    EXPECT_NEAR(body->getGlobalPose().q.getBasisVector0().x, 1.0f, 1e-3f);
    // A target angle: the spring pulls there.
    joint->setDrivePosition(PxTransform(PxVec3(0.0f), PxQuat(0.6f, PxVec3(1.0f, 0.0f, 0.0f))));
    body->wakeUp();  // joint settings wake nothing by themselves
    Steps(400);
    EXPECT_NEAR(joint->getTwist(), 0.6f, 0.01f);
    // Locked (and the drive off), the twist goes back to the frames' own
    // and holds there against a push.
    joint->setDrive(PxD6Drive::eTWIST, PxD6JointDrive());
    joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
    body->wakeUp();
    Steps(30);
    body->setAngularVelocity(PxVec3(5.0f, 0.0f, 0.0f));
    Steps(30);
    EXPECT_NEAR(joint->getTwist(), 0.0f, 0.02f);
    EXPECT_NEAR(body->getAngularVelocity().magnitude(), 0.0f, 0.05f);
    joint->release();
}

TEST_F(Physics3DKit_Joints, AJointBreaksAtItsForceAndIsReportedOnce)
{
    struct Case
    {
        PxReal breakForce;
        bool breaks;
    } cases[] = {{5.0f, true}, {30.0f, false}, {PX_MAX_F32, false}};
    for (const Case& c : cases)
    {
        LocalWorld w;
        w.Start();
        // A bob hanging at rest below the hinge: the joint holds its weight, 9.81 N.
        PxRigidDynamic* bob = w.AddBody(PxSphereGeometry(0.2f), PxTransform(PxVec3(0.0f, -2.0f, 0.0f)));
        PxRevoluteJoint* joint = PxRevoluteJointCreate(*w.physics, bob, PxTransform(PxVec3(0, 2, 0), kXToZ), nullptr,
                                                       PxTransform(PxVec3(0.0f), kXToZ));
        joint->setBreakForce(c.breakForce, PX_MAX_F32);
        w.Steps(60);
        PxVec3 force, torque;
        joint->getConstraint()->getForce(force, torque);
        if (c.breaks)
        {
            ASSERT_EQ(w.events.broken.size(), 1u);
            EXPECT_EQ(w.events.broken[0], static_cast<PxJoint*>(joint));
            EXPECT_TRUE(joint->getConstraintFlags().isSet(PxConstraintFlag::eBROKEN));
            EXPECT_LT(bob->getGlobalPose().p.y, -4.0f);  // falling free
            // A broken joint refuses changes.
            joint->setBreakForce(100.0f, 100.0f);
            EXPECT_EQ(w.errors.Count(PxErrorCode::eINVALID_OPERATION, "broken"), 1);
        }
        else
        {
            EXPECT_TRUE(w.events.broken.empty());
            EXPECT_NEAR(force.magnitude(), 9.81f, 0.05f);
            EXPECT_NEAR(bob->getGlobalPose().p.y, -2.0f, 0.01f);
        }
        joint->release();
    }
}

TEST_F(Physics3DKit_Joints, BadJointsAreRefused)
{
    Start();
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxTransform(PxVec3(0.0f)));
    const PxTransform frame(PxVec3(0.0f));
    EXPECT_EQ(PxRevoluteJointCreate(*physics, body, frame, body, frame), nullptr);
    EXPECT_EQ(PxD6JointCreate(*physics, nullptr, frame, nullptr, frame), nullptr);
    EXPECT_EQ(PxRevoluteJointCreate(*physics, body, PxTransform(PxVec3(std::nanf(""), 0, 0)), nullptr, frame), nullptr);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 3);
    PxRevoluteJoint* joint = PxRevoluteJointCreate(*physics, body, frame, nullptr, frame);
    ASSERT_NE(joint, nullptr);
    joint->setActors(body, body);
    joint->setLimit(PxJointAngularLimitPair(0.5f, -0.5f));
    PxJointAngularLimitPair soft(-0.5f, 0.5f);
    soft.stiffness = 10.0f;
    joint->setLimit(soft);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 6);
    PxRigidActor *a0 = nullptr, *a1 = nullptr;
    joint->getActors(a0, a1);
    EXPECT_EQ(a0, body);
    EXPECT_EQ(a1, nullptr);
    // Releasing the actor leaves the joint without effect until it goes too.
    body->release();
    EXPECT_FALSE(joint->getConstraint()->isValid());
    Step();
    joint->release();
}
}  // namespace
}  // namespace physkittest
