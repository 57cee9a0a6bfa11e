#pragma once

// The kit's extensions: mass properties of a body from its shapes, and the
// world pose and bounds of a shape. PxInitExtensions must run once after the
// physics object exists (before joints are made) and PxCloseExtensions
// before it is released.

#include "Kits/Physics3D/PxPhysics.h"

namespace physx
{
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

class PxRigidBodyExt
{
public:
    // Gives the body the mass and the inertia of its shapes (spheres, boxes
    // and capsules of uniform density; triggers, and other shapes without
    // the simulation flag, only when includeNonSimShapes) scaled to it. The
    // centre of mass is the shapes' own, or massLocalPose when given; the
    // inertia is taken about it, its principal axes become the rotation of
    // the centre-of-mass pose. False (and nothing changed) for a mass that
    // is not finite and above 0 or a body without such shapes.
    static bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
    // The same with the mass of the shapes at the given density.
    static bool updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose = nullptr,
                                     bool includeNonSimShapes = false);
};

class PxShapeExt
{
public:
    static PxTransform getGlobalPose(const PxShape& shape, const PxRigidActor& actor);
    // The world box of the shape on the actor, grown by (inflation - 1) of its size.
    static PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation = 1.01f);
};
}  // namespace physx
