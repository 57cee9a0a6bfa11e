// Joints: the revolute and six-axis joints the host makes, their
// constraint, and the checks every setting passes. The solver's side is in
// KitSolver.cpp.
#include "Kits/Physics3D/KitJoints.h"

#include "Kits/Physics3D/KitScene.h"

namespace physx
{
namespace kit
{
JointCore::JointCore(PxJoint& joint, PxJointConcreteType::Enum jointType, PxU32 jointId, Physics& physicsObject)
    : px(joint), type(jointType), id(jointId), physics(physicsObject)
{
}

// The scene of the first actor that is in one. A null actor stands for the world and is skipped,
// and the result is null while neither actor has been added to a scene.
Scene* JointCore::SceneOf() const
{
    for (ActorCore* a : actors)
    {
        if (a != nullptr && a->scene != nullptr)
            return a->scene;
    }
    return nullptr;
}

// True when the joint has work to do in this scene: it is neither orphaned nor broken, every actor
// it has is in this scene, and at least one of them is simulated. A null actor is the world and
// does not count against it.
bool JointCore::Active(const Scene& scene) const
{
    if (orphaned || Broken())
        return false;
    bool moved = false;
    for (ActorCore* a : actors)
    {
        if (a == nullptr)
            continue;
        if (a->scene != &scene)
            return false;
        moved |= a->IsSimulated();
    }
    return moved;
}

// The gate the setters go through before they change anything. A joint outside any scene passes
// the first check. A broken joint refuses changes, setActors included, so new actors do not bring
// it back; release does not come through here.
bool JointCore::Writable(const char* what) const
{
    const Scene* scene = SceneOf();
    if (scene != nullptr && scene->IsSimulating())
    {
        KIT_REPORT(eINVALID_OPERATION, "%s: not allowed while the joint's scene is simulating", what);
        return false;
    }
    if (Broken())
    {
        KIT_REPORT(eINVALID_OPERATION, "%s: the joint is broken", what);
        return false;
    }
    return true;
}

// With no actor on this side the local frame is already a world frame, so it is returned as it
// stands. The index must be 0 or 1.
PxTransform JointCore::WorldFrame(PxU32 index) const
{
    const ActorCore* a = actors[index];
    return a != nullptr ? a->pose * frames[index] : frames[index];
}

namespace
{
// The turn of b about the X axis relative to a, in (-pi, pi].
PxReal TwistAngle(const PxQuat& relative)
{
    PxQuat q = relative;
    // q and -q are the same rotation. Taking the one with w >= 0 keeps the half angle within a
    // quarter turn, so doubling it stays within half a turn. A turn of 270 degrees has x = 0.707,
    // w = -0.707; negated, it gives 2 * atan2(-0.707, 0.707) = -90 degrees. The y and z parts,
    // which hold the swing, are left out.
    if (q.w < 0.0f)
        q = -q;
    return 2.0f * PxAtan2(q.x, q.w);
}

// Callers store the frame through getNormalized() after this check, which takes out the small
// rounding error that a valid rotation may still have.
bool CheckFrame(const PxTransform& pose, const char* what)
{
    if (pose.isValid())
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: the frame must be finite with a unit rotation", what);
    return false;
}

// Two different actors, at most one of them the world.
bool CheckActors(PxRigidActor* a0, PxRigidActor* a1, const char* what)
{
    // Tested before the equality below, which two null pointers would also meet, so that this case
    // gets its own message.
    if (a0 == nullptr && a1 == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: a joint needs at least one actor", what);
        return false;
    }
    if (a0 == a1)
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: a joint cannot join an actor to itself", what);
        return false;
    }
    return true;
}

// Negative values and NaN are refused, since NaN fails every ordered comparison.
bool CheckBreakValue(PxReal value, const char* what)
{
    if (value == value && value >= 0.0f)
        return true;  // +infinity means never, like PX_MAX_F32
    KIT_REPORT(eINVALID_PARAMETER, "%s: break forces must be 0 or more", what);
    return false;
}
}  // namespace

PxReal JointCore::Twist() const
{
    // Frame 1's rotation as seen from frame 0. Turning both actors together in the world therefore
    // leaves the twist unchanged.
    return TwistAngle(WorldFrame(0).q.getConjugate() * WorldFrame(1).q);
}

// Cuts the actor out of all its joints. The joints themselves stay allocated and still need their
// own release; the actor on the other side keeps them in its list.
void OrphanJoints(ActorCore& actor)
{
    for (JointCore* j : actor.joints)
    {
        for (ActorCore*& a : j->actors)
        {
            // The loop variable is a reference to the pointer, so this clears the slot in the
            // joint itself.
            if (a == &actor)
                a = nullptr;
        }
        // A null actor otherwise means the world. Without this mark the joint would go on as one
        // that ties the remaining actor to a fixed frame; with it, Active returns false until
        // setActors gives the joint new actors.
        j->orphaned = true;
    }
    actor.joints.clear();
}

// Looking through a's list is enough, because Attach enters a joint in the lists of both its
// actors. One joint that blocks settles it, even if another between the same pair allows
// collision. Joints to the world hold a null pointer and so match no pair.
bool JointBlocksContact(const ActorCore& a, const ActorCore& b)
{
    for (const JointCore* j : a.joints)
    {
        if (j->flags.isSet(PxConstraintFlag::eCOLLISION_ENABLED) || j->Broken())
            continue;
        if ((j->actors[0] == &a && j->actors[1] == &b) || (j->actors[0] == &b && j->actors[1] == &a))
            return true;
    }
    return false;
}

namespace
{
// The PxConstraint view of a joint. It has no state beyond the reference: changes to actors, flags
// and break forces go through the joint's own setters and so meet the same checks, while most
// reads come straight from the core.
class Constraint final : public PxConstraint
{
public:
    Constraint(JointCore& joint) : m_Joint(joint) {}

    PxScene* getScene() const override { return m_Joint.SceneOf(); }
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const override { m_Joint.px.getActors(actor0, actor1); }
    void setActors(PxRigidActor* actor0, PxRigidActor* actor1) override { m_Joint.px.setActors(actor0, actor1); }
    void markDirty() override {}
    void setFlags(PxConstraintFlags flags) override { m_Joint.px.setConstraintFlags(flags); }
    PxConstraintFlags getFlags() const override { return m_Joint.flags; }
    void setFlag(PxConstraintFlag::Enum flag, bool value) override { m_Joint.px.setConstraintFlag(flag, value); }
    void getForce(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_Joint.force;
        angular = m_Joint.torque;
    }
    // A broken joint still counts as valid here; an orphaned one does not.
    bool isValid() const override { return !m_Joint.orphaned; }
    void setBreakForce(PxReal linear, PxReal angular) override { m_Joint.px.setBreakForce(linear, angular); }
    void getBreakForce(PxReal& linear, PxReal& angular) const override { m_Joint.px.getBreakForce(linear, angular); }
    void setMinResponseThreshold(PxReal threshold) override
    {
        if (!m_Joint.Writable("PxConstraint::setMinResponseThreshold"))
            return;
        // Written as a negated >= so that NaN is refused too. Infinity is also refused, unlike for
        // the break forces.
        if (!(threshold >= 0.0f) || !PxIsFinite(threshold))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxConstraint::setMinResponseThreshold: the threshold must be 0 or more");
            return;
        }
        m_Joint.minResponseThreshold = threshold;
    }
    PxReal getMinResponseThreshold() const override { return m_Joint.minResponseThreshold; }
    void* getExternalReference(PxU32& typeID) override
    {
        typeID = PxConstraintExtIDs::eJOINT;
        // The caller gets an untyped pointer and picks the type from typeID, so this must be the
        // address of the PxJoint and not of this constraint.
        return &m_Joint.px;
    }

    ~Constraint() override {}

private:
    JointCore& m_Joint;
};

// What both joint types share: the PxJoint interface on top of a JointCore. Core and constraint
// are members, so the pointers that actors and scenes hold to the core are good only until
// release.
template<class Base>
class JointT : public Base
{
public:
    // The constraint keeps a reference to the core, which is declared first and therefore built
    // first.
    JointT(PxJointConcreteType::Enum type, PxU32 id, Physics& physics) : core(*this, type, id, physics), constraint(core) {}

    // Expects a joint without actors: slots that were still filled would be overwritten while the
    // old actors kept the joint in their lists. The two actors must differ, or one list would hold
    // the joint twice.
    void Attach(ActorCore* a0, ActorCore* a1)
    {
        core.actors[0] = a0;
        core.actors[1] = a1;
        for (ActorCore* a : core.actors)
        {
            if (a != nullptr)
                a->joints.push_back(&core);
        }
        // SceneOf reads the actor slots, so this has to follow the assignments above.
        if (Scene* scene = core.SceneOf())
            scene->QueriesStale();
    }
    void Detach()
    {
        for (ActorCore*& a : core.actors)
        {
            if (a != nullptr)
                EraseValue(a->joints, &core);
            a = nullptr;
        }
    }

    void setActors(PxRigidActor* actor0, PxRigidActor* actor1) override
    {
        // Both checks run before anything changes, so a refused call leaves the joint with its old
        // actors.
        if (!core.Writable("PxJoint::setActors") || !CheckActors(actor0, actor1, "PxJoint::setActors"))
            return;
        Detach();
        core.orphaned = false;
        Attach(actor0 != nullptr ? &CoreOf(*actor0) : nullptr, actor1 != nullptr ? &CoreOf(*actor1) : nullptr);
        // The stored impulses were built up between the old actors and mean nothing for the new
        // pair.
        core.linearImpulse = PxVec3(0.0f);
        core.swingImpulse[0] = core.swingImpulse[1] = 0.0f;
        core.twistImpulse = core.lowerImpulse = core.upperImpulse = core.motorImpulse = 0.0f;
    }
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const override
    {
        actor0 = core.actors[0] != nullptr ? &core.actors[0]->px : nullptr;
        actor1 = core.actors[1] != nullptr ? &core.actors[1]->px : nullptr;
    }
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose) override
    {
        if (core.Writable("PxJoint::setLocalPose") && CheckFrame(localPose, "PxJoint::setLocalPose"))
            core.frames[actor == PxJointActorIndex::eACTOR0 ? 0 : 1] = localPose.getNormalized();
    }
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const override
    {
        return core.frames[actor == PxJointActorIndex::eACTOR0 ? 0 : 1];
    }
    // Frame 1 expressed in frame 0; identity when the two frames coincide in the world.
    PxTransform getRelativeTransform() const override { return core.WorldFrame(0).transformInv(core.WorldFrame(1)); }
    void setBreakForce(PxReal force, PxReal torque) override
    {
        // Both values are checked before either is stored, so a bad torque does not leave a new
        // force behind.
        if (!core.Writable("PxJoint::setBreakForce") || !CheckBreakValue(force, "PxJoint::setBreakForce") ||
            !CheckBreakValue(torque, "PxJoint::setBreakForce"))
            return;
        core.breakForce = force;
        core.breakTorque = torque;
    }
    void getBreakForce(PxReal& force, PxReal& torque) const override
    {
        force = core.breakForce;
        torque = core.breakTorque;
    }
    void setConstraintFlags(PxConstraintFlags flags) override
    {
        if (!core.Writable("PxJoint::setConstraintFlags"))
            return;
        // eBROKEN is the kit's to set.
        const bool broken = core.Broken();
        // A caller that passes eBROKEN has the bit taken off again below, so this cannot mark a
        // joint as broken.
        core.flags = flags;
        if (broken)
            core.flags.set(PxConstraintFlag::eBROKEN);
        else
            core.flags.clear(PxConstraintFlag::eBROKEN);
    }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        setConstraintFlags(WithFlag(core.flags, flag, value));
    }
    PxConstraintFlags getConstraintFlags() const override { return core.flags; }
    PxConstraint* getConstraint() const override { return const_cast<Constraint*>(&constraint); }
    PxScene* getScene() const override { return core.SceneOf(); }
    PxJointConcreteType::Enum getJointType() const override { return core.type; }
    void setName(const char* name) override { core.name = name; }
    const char* getName() const override { return core.name; }
    void release() override
    {
        // Tests the scene itself instead of calling Writable, because a broken joint must still be
        // releasable.
        const Scene* scene = core.SceneOf();
        if (scene != nullptr && scene->IsSimulating())
        {
            KIT_REPORT(eINVALID_OPERATION, "PxJoint::release: not allowed while the joint's scene is simulating");
            return;
        }
        // The scene drops its pointers first, then the actors do, and the memory goes last. The
        // scene is looked up before Detach, since SceneOf finds nothing once the actor slots are
        // empty.
        if (scene != nullptr)
            const_cast<Scene*>(scene)->ForgetJoint(&core);
        Detach();
        Delete(this);
    }

    JointCore core;
    Constraint constraint;

    ~JointT() override {}
};

class RevoluteJoint final : public JointT<PxRevoluteJoint>
{
public:
    RevoluteJoint(PxU32 id, Physics& physics) : JointT<PxRevoluteJoint>(PxJointConcreteType::eREVOLUTE, id, physics) {}

    PxReal getAngle() const override { return core.Twist(); }
    PxReal getVelocity() const override
    {
        const PxVec3 axis = core.WorldFrame(0).q.getBasisVector0();
        // The world and actors that are not dynamic count as standing still.
        PxVec3 w0(0.0f), w1(0.0f);
        if (core.actors[0] != nullptr && core.actors[0]->IsDynamic())
            w0 = core.actors[0]->angularVelocity;
        if (core.actors[1] != nullptr && core.actors[1]->IsDynamic())
            w1 = core.actors[1]->angularVelocity;
        // The speed of actor 1 relative to actor 0 about frame 0's x axis. With 1 rad/s for actor
        // 0 and 3 for actor 1 the result is 2, and positive means the angle grows.
        return axis.dot(w1 - w0);
    }
    void setLimit(const PxJointAngularLimitPair& value) override
    {
        if (!core.Writable("PxRevoluteJoint::setLimit"))
            return;
        // Soft limits, those with a spring, are refused whole, and the old limit stays.
        if (!value.isValid() || value.isSoft())
        {
            KIT_REPORT(eINVALID_PARAMETER,
                       "PxRevoluteJoint::setLimit: the limit must be finite, ordered, within two turns and hard");
            return;
        }
        core.limit = value;
    }
    PxJointAngularLimitPair getLimit() const override { return core.limit; }
    void setDriveVelocity(PxReal velocity) override
    {
        if (!core.Writable("PxRevoluteJoint::setDriveVelocity"))
            return;
        if (!PxIsFinite(velocity))
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRevoluteJoint::setDriveVelocity: the velocity must be finite");
            return;
        }
        core.driveVelocity = velocity;
    }
    PxReal getDriveVelocity() const override { return core.driveVelocity; }
    void setDriveForceLimit(PxReal limit) override
    {
        if (core.Writable("PxRevoluteJoint::setDriveForceLimit") &&
            CheckNonNegative(limit, "PxRevoluteJoint::setDriveForceLimit"))
            core.driveForceLimit = limit;
    }
    PxReal getDriveForceLimit() const override { return core.driveForceLimit; }
    void setDriveGearRatio(PxReal ratio) override
    {
        if (!core.Writable("PxRevoluteJoint::setDriveGearRatio"))
            return;
        if (!PxIsFinite(ratio) || ratio <= 0.0f)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxRevoluteJoint::setDriveGearRatio: the ratio must be above 0");
            return;
        }
        core.driveGearRatio = ratio;
    }
    PxReal getDriveGearRatio() const override { return core.driveGearRatio; }
    void setRevoluteJointFlags(PxRevoluteJointFlags flags) override
    {
        if (core.Writable("PxRevoluteJoint::setRevoluteJointFlags"))
            core.revoluteFlags = flags;
    }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        setRevoluteJointFlags(WithFlag(core.revoluteFlags, flag, value));
    }
    PxRevoluteJointFlags getRevoluteJointFlags() const override { return core.revoluteFlags; }

    ~RevoluteJoint() override {}
};

class D6Joint final : public JointT<PxD6Joint>
{
public:
    D6Joint(PxU32 id, Physics& physics) : JointT<PxD6Joint>(PxJointConcreteType::eD6, id, physics)
    {
        // The limit field is shared with the revolute joint. The six-axis joint starts with a
        // quarter turn either way, which setTwistLimit would accept as well.
        core.limit = PxJointAngularLimitPair(-PxPi / 2.0f, PxPi / 2.0f);
    }

    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) override
    {
        if (!core.Writable("PxD6Joint::setMotion"))
            return;
        if (axis == PxD6Axis::eTWIST)
        {
            core.twistMotion = type;
            return;
        }
        // Asking for a locked axis to be locked changes nothing and passes quietly. Any other
        // motion on these axes is reported and dropped, and getMotion goes on answering eLOCKED.
        if (type != PxD6Motion::eLOCKED)
            KIT_REPORT(eINVALID_OPERATION, "PxD6Joint::setMotion: only the twist may be limited or free");
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override
    {
        return axis == PxD6Axis::eTWIST ? core.twistMotion : PxD6Motion::eLOCKED;
    }
    PxReal getTwist() const override { return core.Twist(); }
    void setTwistLimit(const PxJointAngularLimitPair& value) override
    {
        if (!core.Writable("PxD6Joint::setTwistLimit"))
            return;
        // Tighter than the revolute limit, with both ends strictly inside half a turn. Twist()
        // wraps there: a turn of 190 degrees reads as -170, so a limit at 190 could not be
        // compared with it.
        if (!value.isValid() || value.isSoft() || value.lower <= -PxPi || value.upper >= PxPi)
        {
            KIT_REPORT(eINVALID_PARAMETER,
                       "PxD6Joint::setTwistLimit: the limit must be finite, ordered, within half a turn and hard");
            return;
        }
        core.limit = value;
    }
    PxJointAngularLimitPair getTwistLimit() const override { return core.limit; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        if (!core.Writable("PxD6Joint::setDrive"))
            return;
        if (!drive.isValid())
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxD6Joint::setDrive: the drive's values must be finite and 0 or more");
            return;
        }
        // Comes before the look at the index, so an acceleration drive is refused on every axis.
        if (drive.flags.isSet(PxD6JointDriveFlag::eACCELERATION))
        {
            KIT_REPORT(eINVALID_OPERATION, "PxD6Joint::setDrive: acceleration drives are not supported");
            return;
        }
        // A drive on another axis with zero stiffness and damping asks for nothing and is accepted
        // without a report, though it is not stored.
        if (index == PxD6Drive::eTWIST)
            core.twistDrive = drive;
        else if (drive.stiffness > 0.0f || drive.damping > 0.0f)
            KIT_REPORT(eINVALID_OPERATION, "PxD6Joint::setDrive: only the twist drive is supported");
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override
    {
        return index == PxD6Drive::eTWIST ? core.twistDrive : PxD6JointDrive();
    }
    void setDrivePosition(const PxTransform& pose) override
    {
        if (core.Writable("PxD6Joint::setDrivePosition") && CheckFrame(pose, "PxD6Joint::setDrivePosition"))
            core.drivePose = pose.getNormalized();
    }
    PxTransform getDrivePosition() const override { return core.drivePose; }

    ~D6Joint() override {}
};

// Makes either joint type. Every check comes before the allocation, so a refused call returns null
// and leaves the actors untouched. The name in what appears in the reports, so they point at the
// public function that was called.
template<class JointType>
JointType* CreateJoint(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                       const PxTransform& frame1, const char* what)
{
    if (!CheckActors(actor0, actor1, what) || !CheckFrame(frame0, what) || !CheckFrame(frame1, what))
        return nullptr;
    ActorCore* a0 = actor0 != nullptr ? &CoreOf(*actor0) : nullptr;
    ActorCore* a1 = actor1 != nullptr ? &CoreOf(*actor1) : nullptr;
    // The joint is going to be added to each actor's list, so both actors must accept changes now.
    for (ActorCore* a : {a0, a1})
    {
        if (a != nullptr && !a->Writable(what))
            return nullptr;
    }
    // Two different scenes are refused, but an actor that is not in a scene yet is fine: Active
    // keeps the joint idle until both are in the same one.
    if (a0 != nullptr && a1 != nullptr && a0->scene != a1->scene && a0->scene != nullptr && a1->scene != nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the actors are in different scenes", what);
        return nullptr;
    }
    Physics& p = static_cast<Physics&>(physics);
    // fetch_add is atomic, so joints made on several threads at once still get different ids. An
    // id is used up even when the allocation fails.
    JointType* joint = New<JointType>("joint", p.nextJointId.fetch_add(1), p);
    if (joint == nullptr)
        return nullptr;
    // The frames are set before Attach, so the joint is complete by the time the actors list it.
    joint->core.frames[0] = frame0.getNormalized();
    joint->core.frames[1] = frame1.getNormalized();
    joint->Attach(a0, a1);
    return joint;
}
}  // namespace

// Clears both lists, since release frees the joint right afterwards and a pointer left in either
// would dangle.
void Scene::ForgetJoint(JointCore* joint)
{
    EraseValue(joints, joint);
    EraseValue(brokenJoints, joint);
}
}  // namespace kit

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1)
{
    return kit::CreateJoint<kit::RevoluteJoint>(physics, actor0, localFrame0, actor1, localFrame1,
                                                "PxRevoluteJointCreate");
}

PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1)
{
    return kit::CreateJoint<kit::D6Joint>(physics, actor0, localFrame0, actor1, localFrame1, "PxD6JointCreate");
}
}  // namespace physx
