// Sequential impulses over one island, in substeps (as many as the
// island's largest position iteration count). Each substep integrates the
// velocities, applies the impulses so far, solves the contact rows with a
// soft bias (speculative gaps may close within the substep, overlaps are
// pushed apart at a limited speed), integrates the poses and relaxes the
// rows without the bias (so the push-out adds no energy). Separations are
// tracked through the bodies' motion since the step began, so contacts stay
// right while the poses move. Restitution is applied once at the end, and
// the impulses are kept to start the next step with.
#include "Kits/Physics3D/KitSolver.h"

namespace physx
{
namespace kit
{
namespace solver
{
const PxReal kContactHertz = 60.0f;
const PxReal kContactDampingRatio = 10.0f;
const PxReal kMaxPushOut = 3.0f;

struct Softness
{
    PxReal biasRate, massScale, impulseScale;
};

Softness MakeSoft(PxReal hertz, PxReal zeta, PxReal h)
{
    if (hertz == 0.0f)
        return {0.0f, 1.0f, 0.0f};
    const PxReal omega = 2.0f * PxPi * hertz;
    const PxReal a1 = 2.0f * zeta + h * omega;
    const PxReal a2 = h * omega * a1;
    const PxReal a3 = 1.0f / (1.0f + a2);
    return {omega / a1, a2 * a3, a3};
}

struct SolverBody
{
    PxVec3 v, w;
    PxVec3 dp;    // motion of the centre since the step began
    PxQuat dq;    // turn since the step began
    PxMat33 dr;   // dq as a matrix
    PxReal invMass;
    PxMat33 invInertia;
    PxVec3 com;
    ActorCore* actor;  // null for the static world and kinematic actors
};

// One direction of a contact point: the angular parts of its Jacobian for
// each body and their images under the inverse inertia.
struct Direction
{
    PxVec3 angularA, angularB;    // r x dir
    PxVec3 responseA, responseB;  // I^-1 (r x dir)
    PxReal mass;
};

struct PointRow
{
    PxVec3 ra, rb;  // anchors from the centres at the step's start
    PxReal adjustedSeparation;
    Direction normal;
    Direction tangent[2];
    PxReal biasedMass;        // the normal's mass with the bodies' position-pass scales
    PxReal relativeVelocity;  // along the normal at the step's start
    bool friction;
    PxReal normalImpulse, maxNormalImpulse;
    PxReal tangentImpulse[2];
    PxReal totalImpulse;  // applied over the step so far
    ContactPointState* state;
};

struct ContactRow
{
    PxU32 a, b;
    PxVec3 n, t[2];
    PxReal staticFriction, dynamicFriction;
    PxReal restitution;
    PxReal scaleA, scaleB;  // inverse-mass scales of the biased solve
    PxU32 first, count;
    Pair* pair;
};

PxMat33 WorldInverseInertia(const ActorCore& a)
{
    const PxMat33 r(a.BodyRotation());
    const PxMat33 d = PxMat33::createDiagonal(a.invInertia);
    return r * d * r.getTranspose();
}

PxVec3 Tangent(const PxVec3& n)
{
    if (PxAbs(n.x) >= 0.57735f)
        return PxVec3(n.y, -n.x, 0.0f).getNormalized();
    return PxVec3(0.0f, n.z, -n.y).getNormalized();
}

Direction MakeDirection(const SolverBody& A, const SolverBody& B, const PxVec3& ra, const PxVec3& rb,
                        const PxVec3& dir)
{
    Direction d;
    d.angularA = ra.cross(dir);
    d.angularB = rb.cross(dir);
    d.responseA = A.invInertia * d.angularA;
    d.responseB = B.invInertia * d.angularB;
    const PxReal k = A.invMass + B.invMass + d.angularA.dot(d.responseA) + d.angularB.dot(d.responseB);
    d.mass = k > 0.0f ? 1.0f / k : 0.0f;
    return d;
}

inline PxReal Speed(const SolverBody& A, const SolverBody& B, const PxVec3& dir, const Direction& d)
{
    return dir.dot(A.v - B.v) + A.w.dot(d.angularA) - B.w.dot(d.angularB);
}

inline void Push(SolverBody& A, SolverBody& B, const PxVec3& dir, const Direction& d, PxReal impulse, PxReal scaleA,
                 PxReal scaleB)
{
    const PxReal ia = impulse * scaleA, ib = impulse * scaleB;
    A.v += dir * (ia * A.invMass);
    A.w += d.responseA * ia;
    B.v -= dir * (ib * B.invMass);
    B.w -= d.responseB * ib;
}

PxQuat IntegrateRotation(const PxQuat& q, const PxVec3& w, PxReal h)
{
    const PxQuat spin(w.x, w.y, w.z, 0.0f);
    return (q + spin * q * (0.5f * h)).getNormalized();
}
}  // namespace solver

using namespace solver;

// One joint in the solver: where its frames sit on its two solver bodies
// at the step's start, and its rows of this substep.
struct JointRow
{
    JointCore* joint;
    PxU32 a, b;
    PxVec3 comA, comB;   // the bodies' centres (actor origins for the world and static actors)
    PxQuat rotA, rotB;   // the actors' rotations at the step's start
    PxVec3 localA, localB;  // the anchors from the centres, in actor space
    PxQuat frameA, frameB;  // the frames' rotations in actor space
    // This substep's rows.
    PxVec3 rA, rB;
    PxMat33 pointMass;  // the inverse of the anchors' response
    PxVec3 pointError;
    PxVec3 axis, perp[2];
    PxReal swingError[2], swingMass[2];
    PxReal twist, twistMass;
    bool limited, locked, motor, spring;
    PxReal lowerBounce, upperBounce;  // velocity targets of the limits' restitution
    // Over the step, for the force read back.
    PxVec3 linearTotal, angularTotal;
};

struct Scene::SolverScratch
{
    Array<SolverBody> bodies;
    Array<JointRow> joints;
    Array<ContactRow> contacts;
    Array<PointRow> points;
    Array<ActorCore*> fixedActors;  // kinematic actors met by this island, and their solver bodies
    Array<PxU32> fixedIndices;
};

Scene::SolverScratch* CreateSolverScratch()
{
    return New<Scene::SolverScratch>("physics solver scratch");
}

void DestroySolverScratch(Scene::SolverScratch* scratch)
{
    Delete(scratch);
}

namespace
{
// The solver body of an actor outside the island: the static world, or a
// kinematic actor moving at its step velocity.
PxU32 FixedBody(Scene::SolverScratch& s, ActorCore* actor)
{
    if (!actor->IsDynamic())
        return 0;
    for (size_t i = 0; i < s.fixedActors.size(); ++i)
    {
        if (s.fixedActors[i] == actor)
            return s.fixedIndices[i];
    }
    SolverBody b;
    b.v = actor->linearVelocity;
    b.w = actor->angularVelocity;
    b.dp = PxVec3(0.0f);
    b.dq = PxQuat();
    b.dr = PxMat33::identity();
    b.invMass = 0.0f;
    b.invInertia = PxMat33();
    b.com = actor->CenterOfMass();
    b.actor = nullptr;
    const PxU32 index = static_cast<PxU32>(s.bodies.size());
    s.bodies.push_back(b);
    s.fixedActors.push_back(actor);
    s.fixedIndices.push_back(index);
    return index;
}

PxU32 BodyOf(Scene::SolverScratch& s, ActorCore* actor)
{
    if (actor->IsSimulated())
        return actor->solverIndex;
    return FixedBody(s, actor);
}

void WarmStart(Scene::SolverScratch& s)
{
    for (ContactRow& c : s.contacts)
    {
        SolverBody& A = s.bodies[c.a];
        SolverBody& B = s.bodies[c.b];
        for (PxU32 i = 0; i < c.count; ++i)
        {
            const PointRow& p = s.points[c.first + i];
            Push(A, B, c.n, p.normal, p.normalImpulse, 1.0f, 1.0f);
            Push(A, B, c.t[0], p.tangent[0], p.tangentImpulse[0], 1.0f, 1.0f);
            Push(A, B, c.t[1], p.tangent[1], p.tangentImpulse[1], 1.0f, 1.0f);
        }
    }
}

void SolveContacts(Scene::SolverScratch& s, const Softness& soft, PxReal invH, bool biased)
{
    for (ContactRow& c : s.contacts)
    {
        SolverBody& A = s.bodies[c.a];
        SolverBody& B = s.bodies[c.b];
        const PxReal sa = biased ? c.scaleA : 1.0f, sb = biased ? c.scaleB : 1.0f;
        for (PxU32 i = 0; i < c.count; ++i)
        {
            PointRow& p = s.points[c.first + i];
            // The separation now, from the bodies' motion since the step began.
            const PxVec3 d = (A.dp - B.dp) + (A.dr * p.ra - B.dr * p.rb);
            const PxReal separation = p.adjustedSeparation + d.dot(c.n);
            PxReal bias = 0.0f, massScale = 1.0f, impulseScale = 0.0f;
            if (separation > 0.0f)
                bias = separation * invH;  // speculative: may close within the substep
            else if (biased)
            {
                bias = PxMax(soft.biasRate * separation, -kMaxPushOut);
                massScale = soft.massScale;
                impulseScale = soft.impulseScale;
            }
            const PxReal vn = Speed(A, B, c.n, p.normal);
            const PxReal mass = biased ? p.biasedMass : p.normal.mass;
            const PxReal impulse = -mass * massScale * (vn + bias) - impulseScale * p.normalImpulse;
            const PxReal total = PxMax(p.normalImpulse + impulse, 0.0f);
            const PxReal delta = total - p.normalImpulse;
            p.normalImpulse = total;
            p.maxNormalImpulse = PxMax(p.maxNormalImpulse, delta);
            Push(A, B, c.n, p.normal, delta, sa, sb);
        }
        // Friction, held to the cone of the normal impulse.
        for (PxU32 i = 0; i < c.count; ++i)
        {
            PointRow& p = s.points[c.first + i];
            if (!p.friction)
                continue;
            const PxReal mu = p.state->sticking ? c.staticFriction : c.dynamicFriction;
            const PxReal limit = mu * p.normalImpulse;
            PxReal n0 = p.tangentImpulse[0] - p.tangent[0].mass * Speed(A, B, c.t[0], p.tangent[0]);
            PxReal n1 = p.tangentImpulse[1] - p.tangent[1].mass * Speed(A, B, c.t[1], p.tangent[1]);
            const PxReal len2 = n0 * n0 + n1 * n1;
            if (len2 > limit * limit)
            {
                const PxReal scale = len2 > 0.0f ? limit / PxSqrt(len2) : 0.0f;
                n0 *= scale;
                n1 *= scale;
            }
            Push(A, B, c.t[0], p.tangent[0], n0 - p.tangentImpulse[0], 1.0f, 1.0f);
            Push(A, B, c.t[1], p.tangent[1], n1 - p.tangentImpulse[1], 1.0f, 1.0f);
            p.tangentImpulse[0] = n0;
            p.tangentImpulse[1] = n1;
        }
    }
}
// --- joints ------------------------------------------------------------------

const PxReal kJointHertz = 60.0f;
const PxReal kJointDampingRatio = 5.0f;
// The rows of a joint pull against each other (a limit turns a body the
// anchor must then move): they are solved a few times per pass.
const PxU32 kJointIterations = 16;

PxReal WrapAngle(PxReal a)
{
    while (a > PxPi)
        a -= 2.0f * PxPi;
    while (a <= -PxPi)
        a += 2.0f * PxPi;
    return a;
}

PxReal TwistOf(const PxQuat& relative)
{
    PxQuat q = relative;
    if (q.w < 0.0f)
        q = -q;
    return 2.0f * PxAtan2(q.x, q.w);
}

PxReal AngularMass(const SolverBody& A, const SolverBody& B, const PxVec3& dir)
{
    const PxReal k = dir.dot(A.invInertia * dir) + dir.dot(B.invInertia * dir);
    return k > 0.0f ? 1.0f / k : 0.0f;
}

// The anchors' response to an impulse at them (B pushed along it, A against).
PxMat33 PointResponse(const SolverBody& A, const SolverBody& B, const PxVec3& rA, const PxVec3& rB)
{
    PxVec3 columns[3];
    const PxVec3 axes[3] = {PxVec3(1.0f, 0.0f, 0.0f), PxVec3(0.0f, 1.0f, 0.0f), PxVec3(0.0f, 0.0f, 1.0f)};
    for (unsigned i = 0; i < 3; ++i)
    {
        const PxVec3& e = axes[i];
        columns[i] = e * (A.invMass + B.invMass) + (A.invInertia * rA.cross(e)).cross(rA) +
                     (B.invInertia * rB.cross(e)).cross(rB);
    }
    return PxMat33(columns[0], columns[1], columns[2]);
}

inline void ApplyPoint(SolverBody& A, SolverBody& B, const PxVec3& rA, const PxVec3& rB, const PxVec3& impulse)
{
    A.v -= impulse * A.invMass;
    A.w -= A.invInertia * rA.cross(impulse);
    B.v += impulse * B.invMass;
    B.w += B.invInertia * rB.cross(impulse);
}

inline void ApplyAngular(SolverBody& A, SolverBody& B, const PxVec3& angular)
{
    A.w -= A.invInertia * angular;
    B.w += B.invInertia * angular;
}

void SideOf(const ActorCore* actor, const PxTransform& frame, PxVec3& com, PxQuat& rot, PxVec3& local)
{
    if (actor == nullptr)
    {
        com = PxVec3(0.0f);
        rot = PxQuat();
        local = frame.p;
    }
    else if (actor->IsDynamic())
    {
        com = actor->CenterOfMass();
        rot = actor->pose.q;
        local = frame.p - actor->cmLocal.p;
    }
    else
    {
        com = actor->pose.p;
        rot = actor->pose.q;
        local = frame.p;
    }
}

void MakeJointRows(Scene& scene, const Island& island, Scene::SolverScratch& s)
{
    for (PxU32 k = 0; k < island.jointCount; ++k)
    {
        JointCore& j = *scene.islandJoints[island.firstJoint + k];
        JointRow r = {};
        r.joint = &j;
        r.a = j.actors[0] != nullptr ? BodyOf(s, j.actors[0]) : 0;
        r.b = j.actors[1] != nullptr ? BodyOf(s, j.actors[1]) : 0;
        SideOf(j.actors[0], j.frames[0], r.comA, r.rotA, r.localA);
        SideOf(j.actors[1], j.frames[1], r.comB, r.rotB, r.localB);
        r.frameA = j.frames[0].q;
        r.frameB = j.frames[1].q;
        if (j.type == PxJointConcreteType::eREVOLUTE)
        {
            r.limited = j.revoluteFlags.isSet(PxRevoluteJointFlag::eLIMIT_ENABLED);
            r.motor = j.revoluteFlags.isSet(PxRevoluteJointFlag::eDRIVE_ENABLED);
        }
        else
        {
            r.locked = j.twistMotion == PxD6Motion::eLOCKED;
            r.limited = j.twistMotion == PxD6Motion::eLIMITED;
            r.spring = j.twistDrive.stiffness > 0.0f || j.twistDrive.damping > 0.0f;
        }
        if (!r.motor)
            j.motorImpulse = 0.0f;
        if (!r.locked)
            j.twistImpulse = 0.0f;
        s.joints.push_back(r);
    }
}

// The rows of each joint as the bodies stand in this substep.
void PrepareJoints(Scene& scene, Scene::SolverScratch& s, bool firstSubstep)
{
    for (JointRow& r : s.joints)
    {
        JointCore& j = *r.joint;
        const SolverBody& A = s.bodies[r.a];
        const SolverBody& B = s.bodies[r.b];
        const PxQuat qA = (A.dq * r.rotA).getNormalized();
        const PxQuat qB = (B.dq * r.rotB).getNormalized();
        r.rA = qA.rotate(r.localA);
        r.rB = qB.rotate(r.localB);
        r.pointError = (r.comB + B.dp + r.rB) - (r.comA + A.dp + r.rA);
        r.pointMass = PointResponse(A, B, r.rA, r.rB).getInverse();
        const PxQuat fA = qA * r.frameA;
        const PxQuat fB = qB * r.frameB;
        r.axis = fA.getBasisVector0();
        r.perp[0] = fA.getBasisVector1();
        r.perp[1] = fA.getBasisVector2();
        const PxVec3 swing = r.axis.cross(fB.getBasisVector0());
        for (unsigned i = 0; i < 2; ++i)
        {
            r.swingError[i] = r.perp[i].dot(swing);
            r.swingMass[i] = AngularMass(A, B, r.perp[i]);
        }
        r.twist = TwistOf(fA.getConjugate() * fB);
        r.twistMass = AngularMass(A, B, r.axis);
        if (r.limited)
        {
            // A limit acts once the angle is within its contact distance.
            if (r.twist - j.limit.lower >= j.limit.contactDistance)
                j.lowerImpulse = 0.0f;
            if (j.limit.upper - r.twist >= j.limit.contactDistance)
                j.upperImpulse = 0.0f;
            if (firstSubstep)
            {
                const PxReal speed = r.axis.dot(B.w - A.w);
                const PxReal threshold = PxMax(j.limit.bounceThreshold, 0.0f);
                r.lowerBounce = r.upperBounce = 0.0f;
                if (j.limit.restitution > 0.0f && r.twist - j.limit.lower < j.limit.contactDistance && -speed > threshold)
                    r.lowerBounce = j.limit.restitution * speed;
                if (j.limit.restitution > 0.0f && j.limit.upper - r.twist < j.limit.contactDistance && speed > threshold)
                    r.upperBounce = -j.limit.restitution * speed;
            }
        }
        else
            j.lowerImpulse = j.upperImpulse = 0.0f;
    }
    (void)scene;
}

void WarmStartJoints(Scene::SolverScratch& s)
{
    for (JointRow& r : s.joints)
    {
        const JointCore& j = *r.joint;
        SolverBody& A = s.bodies[r.a];
        SolverBody& B = s.bodies[r.b];
        ApplyPoint(A, B, r.rA, r.rB, j.linearImpulse);
        const PxVec3 angular = r.perp[0] * j.swingImpulse[0] + r.perp[1] * j.swingImpulse[1] +
                               r.axis * (j.twistImpulse + j.lowerImpulse - j.upperImpulse + j.motorImpulse);
        ApplyAngular(A, B, angular);
    }
}

// A one-sided limit row along dir (+axis for the lower limit, -axis for the upper).
void SolveLimit(SolverBody& A, SolverBody& B, const PxVec3& dir, PxReal error, PxReal mass, PxReal bounce,
                PxReal& accumulated, const Softness& soft, PxReal invH, bool biased)
{
    PxReal bias = 0.0f, massScale = 1.0f, impulseScale = 0.0f;
    if (error > 0.0f)
        bias = error * invH;  // may close within the substep
    else if (biased)
    {
        bias = PxMax(soft.biasRate * error, -kMaxPushOut);
        massScale = soft.massScale;
        impulseScale = soft.impulseScale;
    }
    else
        bias = bounce;
    const PxReal v = dir.dot(B.w - A.w);
    const PxReal impulse = -mass * massScale * (v + bias) - impulseScale * accumulated;
    const PxReal total = PxMax(accumulated + impulse, 0.0f);
    ApplyAngular(A, B, dir * (total - accumulated));
    accumulated = total;
}

void SolveJoints(Scene::SolverScratch& s, const Softness& soft, PxReal invH, PxReal h, bool biased)
{
    for (JointRow& r : s.joints)
    {
        JointCore& j = *r.joint;
        SolverBody& A = s.bodies[r.a];
        SolverBody& B = s.bodies[r.b];
        const PxReal massScale = biased ? soft.massScale : 1.0f;
        const PxReal impulseScale = biased ? soft.impulseScale : 0.0f;
        const PxReal biasRate = biased ? soft.biasRate : 0.0f;

        // The anchors and the locked axes first, then the drive, then the
        // limits, so the limits have the last word.
        for (unsigned i = 0; i < 2; ++i)
        {
            const PxReal v = r.perp[i].dot(B.w - A.w);
            const PxReal impulse =
                -r.swingMass[i] * massScale * (v + biasRate * r.swingError[i]) - impulseScale * j.swingImpulse[i];
            j.swingImpulse[i] += impulse;
            ApplyAngular(A, B, r.perp[i] * impulse);
        }
        const PxVec3 vel = (B.v + B.w.cross(r.rB)) - (A.v + A.w.cross(r.rA));
        const PxVec3 impulse = -(r.pointMass * (vel + r.pointError * biasRate)) * massScale - j.linearImpulse * impulseScale;
        j.linearImpulse += impulse;
        ApplyPoint(A, B, r.rA, r.rB, impulse);
        if (r.locked)
        {
            const PxReal v = r.axis.dot(B.w - A.w);
            const PxReal impulse = -r.twistMass * massScale * (v + biasRate * r.twist) - impulseScale * j.twistImpulse;
            j.twistImpulse += impulse;
            ApplyAngular(A, B, r.axis * impulse);
        }
        if (r.motor)
        {
            const PxReal target = j.driveVelocity * j.driveGearRatio;
            const PxReal v = r.axis.dot(B.w - A.w) - target;
            const PxReal most = j.driveForceLimit * h;
            PxReal lo = -most, hi = most;
            if (j.revoluteFlags.isSet(PxRevoluteJointFlag::eDRIVE_FREESPIN))
            {
                if (target >= 0.0f)
                    lo = 0.0f;
                if (target <= 0.0f)
                    hi = 0.0f;
            }
            const PxReal total = PxClamp(j.motorImpulse - r.twistMass * v, lo, hi);
            ApplyAngular(A, B, r.axis * (total - j.motorImpulse));
            j.motorImpulse = total;
        }
        if (r.limited)
        {
            if (r.twist - j.limit.lower < j.limit.contactDistance)
                SolveLimit(A, B, r.axis, r.twist - j.limit.lower, r.twistMass, r.lowerBounce, j.lowerImpulse, soft,
                           invH, biased);
            if (j.limit.upper - r.twist < j.limit.contactDistance)
                SolveLimit(A, B, -r.axis, j.limit.upper - r.twist, r.twistMass, r.upperBounce, j.upperImpulse, soft,
                           invH, biased);
        }
    }
}

// The twist springs, once per substep: an implicit spring and damper
// towards the drive's angle, at most the drive's force.
void ApplyJointSprings(Scene::SolverScratch& s, PxReal h)
{
    for (JointRow& r : s.joints)
    {
        if (!r.spring)
            continue;
        const JointCore& j = *r.joint;
        SolverBody& A = s.bodies[r.a];
        SolverBody& B = s.bodies[r.b];
        const PxReal error = WrapAngle(r.twist - TwistOf(j.drivePose.q));
        const PxReal v = r.axis.dot(B.w - A.w);
        const PxReal k = j.twistDrive.stiffness, c = j.twistDrive.damping;
        const PxReal soft = h * c + h * h * k;
        const PxReal response = r.twistMass > 0.0f ? 1.0f / r.twistMass : 0.0f;
        PxReal impulse = -(h * k * error + soft * v) / (1.0f + soft * response);
        const PxReal most = j.twistDrive.forceLimit * h;
        impulse = PxClamp(impulse, -most, most);
        ApplyAngular(A, B, r.axis * impulse);
        r.angularTotal += r.axis * impulse;
    }
}

void AccumulateJointImpulses(Scene::SolverScratch& s)
{
    for (JointRow& r : s.joints)
    {
        const JointCore& j = *r.joint;
        r.linearTotal += j.linearImpulse;
        r.angularTotal += r.perp[0] * j.swingImpulse[0] + r.perp[1] * j.swingImpulse[1] +
                          r.axis * (j.twistImpulse + j.lowerImpulse - j.upperImpulse + j.motorImpulse);
    }
}

// The step's force and torque; a joint pulled harder than its limits breaks.
void FinishJoints(Scene::SolverScratch& s, PxReal dt)
{
    for (JointRow& r : s.joints)
    {
        JointCore& j = *r.joint;
        j.force = r.linearTotal / dt;
        j.torque = r.angularTotal / dt;
        if (j.force.magnitude() > j.breakForce || j.torque.magnitude() > j.breakTorque)
        {
            j.flags.set(PxConstraintFlag::eBROKEN);
            j.brokeInStep = true;
            j.linearImpulse = PxVec3(0.0f);
            j.swingImpulse[0] = j.swingImpulse[1] = 0.0f;
            j.twistImpulse = j.lowerImpulse = j.upperImpulse = j.motorImpulse = 0.0f;
        }
    }
}
}  // namespace

void SolveIsland(Scene& scene, const Island& island, Scene::SolverScratch& s)
{
    const PxReal dt = scene.dt;
    s.bodies.clear();
    s.joints.clear();
    s.contacts.clear();
    s.points.clear();
    s.fixedActors.clear();
    s.fixedIndices.clear();

    // The static world, then the island's bodies.
    SolverBody world;
    world.invMass = 0.0f;
    world.dp = PxVec3(0.0f);
    world.dq = PxQuat();
    world.dr = PxMat33::identity();
    world.actor = nullptr;
    s.bodies.push_back(world);
    PxU32 substeps = 1, relaxIterations = 1;
    for (PxU32 i = 0; i < island.bodyCount; ++i)
    {
        ActorCore& a = *scene.islandBodies[island.firstBody + i];
        a.solverIndex = static_cast<PxU32>(s.bodies.size());
        a.stepStartCenter = a.CenterOfMass();
        substeps = a.positionIterations > substeps ? a.positionIterations : substeps;
        relaxIterations = a.velocityIterations > relaxIterations ? a.velocityIterations : relaxIterations;
        SolverBody b;
        b.invMass = a.invMass;
        b.invInertia = WorldInverseInertia(a);
        b.com = a.stepStartCenter;
        b.actor = &a;
        b.dp = PxVec3(0.0f);
        b.dq = PxQuat();
        b.dr = PxMat33::identity();
        // Impulses and velocity changes act at once; forces over the step.
        b.v = a.linearVelocity + a.impulse * a.invMass + a.velocityChange;
        b.w = a.angularVelocity + b.invInertia * a.angularImpulse + a.angularVelocityChange;
        s.bodies.push_back(b);
    }
    const PxReal h = dt / static_cast<PxReal>(substeps);
    const PxReal invH = 1.0f / h;
    const Softness soft = MakeSoft(PxMin(kContactHertz, 0.25f * invH), kContactDampingRatio, h);

    // Contact rows, in the island's pair order.
    const bool adaptive = scene.flags.isSet(PxSceneFlag::eADAPTIVE_FORCE) && !scene.gravity.isZero();
    for (PxU32 k = 0; k < island.pairCount; ++k)
    {
        Pair& pair = scene.pairs[scene.islandPairs[island.firstPair + k]];
        pair.solved = true;
        ContactRow c;
        c.a = BodyOf(s, pair.shape0->owner);
        c.b = BodyOf(s, pair.shape1->owner);
        c.n = pair.points[0].normal;
        c.t[0] = Tangent(c.n);
        c.t[1] = c.n.cross(c.t[0]);
        c.staticFriction = pair.staticFriction;
        c.dynamicFriction = pair.dynamicFriction;
        c.restitution = pair.restitution;
        c.scaleA = c.scaleB = 1.0f;
        const SolverBody& A = s.bodies[c.a];
        const SolverBody& B = s.bodies[c.b];
        if (adaptive && A.invMass > 0.0f && B.invMass > 0.0f)
        {
            // The lower body (further along gravity) counts twice as heavy.
            if ((A.com - B.com).dot(scene.gravity) > 0.0f)
                c.scaleA = 0.5f;
            else
                c.scaleB = 0.5f;
        }
        c.first = static_cast<PxU32>(s.points.size());
        c.count = pair.pointCount;
        c.pair = &pair;
        const PxReal restOffset = pair.shape0->restOffset + pair.shape1->restOffset;
        for (PxU32 i = 0; i < pair.pointCount; ++i)
        {
            ContactPointState& st = pair.points[i];
            PointRow p;
            p.state = &st;
            p.ra = st.position - A.com;
            p.rb = st.position - B.com;
            p.adjustedSeparation = st.separation - restOffset - (p.ra - p.rb).dot(c.n);
            p.normal = MakeDirection(A, B, p.ra, p.rb, c.n);
            p.tangent[0] = MakeDirection(A, B, p.ra, p.rb, c.t[0]);
            p.tangent[1] = MakeDirection(A, B, p.ra, p.rb, c.t[1]);
            const PxReal kb = c.scaleA * (A.invMass + p.normal.angularA.dot(p.normal.responseA)) +
                              c.scaleB * (B.invMass + p.normal.angularB.dot(p.normal.responseB));
            p.biasedMass = kb > 0.0f ? 1.0f / kb : 0.0f;
            p.friction = (c.staticFriction > 0.0f || c.dynamicFriction > 0.0f) &&
                         st.separation < scene.frictionOffsetThreshold;
            p.relativeVelocity = Speed(A, B, c.n, p.normal);
            p.normalImpulse = st.normalImpulse;
            p.maxNormalImpulse = 0.0f;
            p.totalImpulse = 0.0f;
            p.tangentImpulse[0] = p.friction ? st.frictionImpulse.dot(c.t[0]) : 0.0f;
            p.tangentImpulse[1] = p.friction ? st.frictionImpulse.dot(c.t[1]) : 0.0f;
            s.points.push_back(p);
        }
        s.contacts.push_back(c);
    }

    MakeJointRows(scene, island, s);
    const Softness jointSoft = MakeSoft(PxMin(kJointHertz, 0.25f * invH), kJointDampingRatio, h);

    for (PxU32 step = 0; step < substeps; ++step)
    {
        // Velocities: gravity, forces and damping over the substep.
        for (PxU32 i = 0; i < island.bodyCount; ++i)
        {
            ActorCore& a = *scene.islandBodies[island.firstBody + i];
            SolverBody& b = s.bodies[a.solverIndex];
            PxVec3 v = b.v, w = b.w;
            if (!a.actorFlags.isSet(PxActorFlag::eDISABLE_GRAVITY))
                v += scene.gravity * h;
            v += (a.force * a.invMass + a.acceleration) * h;
            w += (b.invInertia * a.torque + a.angularAcceleration) * h;
            v *= 1.0f / (1.0f + h * a.linearDamping);
            w *= 1.0f / (1.0f + h * a.angularDamping);
            const PxReal w2 = w.magnitudeSquared();
            if (w2 > a.maxAngularVelocity * a.maxAngularVelocity)
                w *= a.maxAngularVelocity / PxSqrt(w2);
            b.v = v;
            b.w = w;
        }
        PrepareJoints(scene, s, step == 0);
        ApplyJointSprings(s, h);
        WarmStartJoints(s);
        WarmStart(s);
        for (PxU32 i = 0; i < kJointIterations; ++i)
            SolveJoints(s, jointSoft, invH, h, true);
        SolveContacts(s, soft, invH, true);
        // Poses: every moving solver body, kinematic ones included.
        for (size_t i = 1; i < s.bodies.size(); ++i)
        {
            SolverBody& b = s.bodies[i];
            b.dp += b.v * h;
            b.dq = IntegrateRotation(b.dq, b.w, h);
            b.dr = PxMat33(b.dq);
        }
        for (PxU32 r = 0; r < relaxIterations; ++r)
        {
            for (PxU32 i = 0; i < kJointIterations; ++i)
                SolveJoints(s, jointSoft, invH, h, false);
            SolveContacts(s, soft, invH, false);
        }
        AccumulateJointImpulses(s);
        // Each substep starts by applying the accumulated impulse again, so
        // what the substep applied in all is that impulse.
        for (PointRow& p : s.points)
            p.totalImpulse += p.normalImpulse;
    }

    // Restitution: contacts that closed faster than the threshold and pushed.
    for (ContactRow& c : s.contacts)
    {
        if (c.restitution <= 0.0f)
            continue;
        SolverBody& A = s.bodies[c.a];
        SolverBody& B = s.bodies[c.b];
        for (PxU32 i = 0; i < c.count; ++i)
        {
            PointRow& p = s.points[c.first + i];
            if (p.relativeVelocity > -scene.bounceThreshold || p.maxNormalImpulse <= 0.0f)
                continue;
            const PxReal vn = Speed(A, B, c.n, p.normal);
            const PxReal impulse = -p.normal.mass * (vn + c.restitution * p.relativeVelocity);
            const PxReal total = PxMax(p.normalImpulse + impulse, 0.0f);
            const PxReal delta = total - p.normalImpulse;
            p.normalImpulse = total;
            p.totalImpulse += delta;
            Push(A, B, c.n, p.normal, delta, 1.0f, 1.0f);
        }
    }

    // Impulses kept for the next step; a point whose friction held stays sticking.
    for (ContactRow& c : s.contacts)
    {
        for (PxU32 i = 0; i < c.count; ++i)
        {
            PointRow& p = s.points[c.first + i];
            ContactPointState& st = *p.state;
            const PxReal mu = st.sticking ? c.staticFriction : c.dynamicFriction;
            const PxReal tangent =
                PxSqrt(p.tangentImpulse[0] * p.tangentImpulse[0] + p.tangentImpulse[1] * p.tangentImpulse[1]);
            st.sticking = !p.friction || tangent < 0.99f * mu * p.normalImpulse;
            st.normalImpulse = p.normalImpulse;
            st.appliedImpulse = p.totalImpulse;
            st.frictionImpulse = c.t[0] * p.tangentImpulse[0] + c.t[1] * p.tangentImpulse[1];
        }
    }

    FinishJoints(s, dt);

    // Poses and velocities back; then sleep: the island sleeps when every
    // body has stayed below its threshold for the wake counter's time.
    bool allTired = !island.touchesMovingKinematic;
    for (const JointRow& r : s.joints)
    {
        if (r.motor && r.joint->driveVelocity != 0.0f && !r.joint->Broken())
            allTired = false;  // a running motor keeps its island awake
    }
    for (PxU32 i = 0; i < island.bodyCount; ++i)
    {
        ActorCore& a = *scene.islandBodies[island.firstBody + i];
        const SolverBody& b = s.bodies[a.solverIndex];
        const PxQuat bodyRotation = (b.dq * a.BodyRotation()).getNormalized();
        a.pose.q = (bodyRotation * a.cmLocal.q.getConjugate()).getNormalized();
        a.pose.p = (b.com + b.dp) - a.pose.q.rotate(a.cmLocal.p);
        a.linearVelocity = b.v;
        a.angularVelocity = b.w;
        const PxVec3 wLocal = bodyRotation.rotateInv(b.w);
        const PxReal rotational = wLocal.dot(a.inertia.multiply(wLocal)) * a.invMass;
        const PxReal energy = 0.5f * (b.v.magnitudeSquared() + rotational);
        if (energy < a.sleepThreshold && !island.touchesMovingKinematic)
            a.wakeCounter = PxMax(0.0f, a.wakeCounter - dt);
        else
            a.wakeCounter = PxMax(a.wakeCounter, scene.wakeCounterReset);
        if (a.wakeCounter > 0.0f)
            allTired = false;
    }
    if (allTired)
    {
        for (PxU32 i = 0; i < island.bodyCount; ++i)
        {
            ActorCore& a = *scene.islandBodies[island.firstBody + i];
            a.sleeping = true;
            a.linearVelocity = a.angularVelocity = PxVec3(0.0f);
        }
    }
}
}  // namespace kit
}  // namespace physx
