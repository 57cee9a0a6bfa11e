// Mass properties from shapes and the shapes' world poses and bounds.
#include "Kits/Physics3D/PxExtensions.h"

#include "Kits/Physics3D/KitGeometry.h"
#include "Kits/Physics3D/KitObjects.h"

namespace physx
{
namespace
{
// Gives a body its mass, centre of mass and inertia from its shapes, and places shapes and their
// bounds in the world. Both mass entry points go through ApplyMass, which checks the input, has
// SumShapes add up the shapes at density 1, scales the result and writes it to the body. This
// pointer records which physics object the extensions were started for; the mass and pose
// functions here do not consult it.
PxPhysics* s_ExtensionsPhysics = nullptr;

// The shapes' total mass (at density 1), centre and inertia about that centre, in actor space.
bool SumShapes(const kit::ActorCore& core, bool includeNonSimShapes, const PxVec3* massCenter, PxReal& mass,
               PxVec3& center, PxMat33& inertia)
{
    struct Part
    {
        PxReal mass;
        PxVec3 center;
        PxMat33 inertia;  // about the part's centre, in actor space
    };
    // Parts are stored because two passes are needed: the common centre is known only after all
    // masses are summed, and the inertia is taken about that centre.
    kit::Array<Part> parts;
    for (const kit::Shape* shape : core.shapes)
    {
        if (!includeNonSimShapes && !shape->flags.isSet(PxShapeFlag::eSIMULATION_SHAPE))
            continue;
        const kit::MassProperties m = kit::GeometryMass(shape->geometry.any());
        // Written as a negation so that a NaN mass is skipped along with zero and negative ones.
        if (!(m.mass > 0.0f))
            continue;
        const PxMat33 r(shape->localPose.q);
        Part p;
        p.mass = m.mass;
        p.center = shape->localPose.transform(m.center);
        // Turns the inertia from the shape's axes to the actor's. The shape's offset plays no part
        // here; it enters through the centre in the second pass.
        p.inertia = r * m.inertia * r.getTranspose();
        parts.push_back(p);
    }
    // Leaves before any output is written. Past this point every part has mass above 0, so the
    // division below is by a positive sum.
    if (parts.empty())
        return false;
    mass = 0.0f;
    PxVec3 weighted(0.0f);
    for (const Part& p : parts)
    {
        mass += p.mass;
        weighted += p.center * p.mass;
    }
    center = massCenter != nullptr ? *massCenter : weighted / mass;
    inertia = PxMat33();
    for (const Part& p : parts)
    {
        // Moved to the common centre (parallel axes).
        const PxVec3 d = p.center - center;
        // This is |d|^2 times the identity minus the outer product of d with itself. For d = (2,
        // 0, 0) it is diagonal (0, 4, 4), so a part of mass 3 adds 12 about y and z and nothing
        // about x.
        const PxMat33 shift = PxMat33::createDiagonal(PxVec3(d.magnitudeSquared())) -
                              PxMat33(d * d.x, d * d.y, d * d.z);
        inertia = inertia + p.inertia + shift * p.mass;
    }
    return true;
}

// Every check comes before the first setter, so a refused call leaves the body as it was.
bool ApplyMass(PxRigidBody& body, PxReal mass, PxReal density, bool byDensity, const PxVec3* massLocalPose,
               bool includeNonSimShapes, const char* what)
{
    const PxReal value = byDensity ? density : mass;
    if (!PxIsFinite(value) || value <= 0.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the %s must be finite and above 0", what, byDensity ? "density" : "mass");
        return false;
    }
    if (massLocalPose != nullptr && !massLocalPose->isFinite())
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the centre of mass must be finite", what);
        return false;
    }
    kit::ActorCore& core = kit::CoreOf(body);
    if (!core.Writable(what))
        return false;
    PxReal shapesMass;
    PxVec3 center;
    PxMat33 inertia;
    if (!SumShapes(core, includeNonSimShapes, massLocalPose, shapesMass, center, inertia))
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the body has no shapes with volume to take its mass from", what);
        return false;
    }
    // The shapes were summed at density 1 and inertia grows in step with mass, so one factor
    // serves both modes. With shapes of volume 8, a mass of 4 gives scale 0.5; a density of 3
    // gives total 24 and scale 3.
    const PxReal total = byDensity ? shapesMass * density : mass;
    const PxReal scale = total / shapesMass;
    PxQuat axes;
    const PxVec3 moments = kit::DiagonalizeInertia(inertia * scale, axes);
    // Rounding in the diagonalization can leave a moment slightly below 0.
    const PxVec3 clamped(PxMax(moments.x, 0.0f), PxMax(moments.y, 0.0f), PxMax(moments.z, 0.0f));
    body.setMass(total);
    // The rotation and the moments set next belong together: the moments are about these axes, not
    // the actor's.
    body.setCMassLocalPose(PxTransform(center, axes));
    body.setMassSpaceInertiaTensor(clamped);
    return true;
}
}  // namespace

bool PxInitExtensions(PxPhysics& physics)
{
    // Repeating the call with the same object succeeds; another object is refused until
    // PxCloseExtensions clears the pointer.
    if (s_ExtensionsPhysics != nullptr && s_ExtensionsPhysics != &physics)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxInitExtensions: the extensions run for another physics object");
        return false;
    }
    s_ExtensionsPhysics = &physics;
    return true;
}

void PxCloseExtensions()
{
    s_ExtensionsPhysics = nullptr;
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose,
                                             bool includeNonSimShapes)
{
    return ApplyMass(body, mass, 0.0f, false, massLocalPose, includeNonSimShapes,
                     "PxRigidBodyExt::setMassAndUpdateInertia");
}

bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose,
                                          bool includeNonSimShapes)
{
    return ApplyMass(body, 0.0f, density, true, massLocalPose, includeNonSimShapes,
                     "PxRigidBodyExt::updateMassAndInertia");
}

PxTransform PxShapeExt::getGlobalPose(const PxShape& shape, const PxRigidActor& actor)
{
    // The shape's local pose applies first, then the actor's, so the order of the product matters.
    return actor.getGlobalPose() * shape.getLocalPose();
}

PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation)
{
    // Relies on every PxShape passed in being a kit::Shape, as the cast is not checked at run
    // time.
    const kit::Shape& s = static_cast<const kit::Shape&>(shape);
    PxBounds3 bounds = kit::GeometryBounds(s.geometry.any(), getGlobalPose(shape, actor));
    bounds.scaleFast(inflation);
    return bounds;
}
}  // namespace physx
