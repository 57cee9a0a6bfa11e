#pragma once

// Geometry of the three primitives the kit simulates: world bounds, closest
// points (GJK over the shapes' cores: a point, a segment or a box, each
// grown by its radius), contact points, overlap, swept tests and ray casts,
// and mass properties. All of it is plain float arithmetic with fixed
// iteration limits, so it gives the same bits everywhere.

#include "Kits/Physics3D/PxGeometry.h"

namespace physx
{
namespace kit
{
// A primitive placed in the world.
struct GeomInstance
{
    // Null type (eINVALID) for a geometry the kit does not handle.
    static GeomInstance Make(const PxGeometry& geometry, const PxTransform& pose);

    PxGeometryType::Enum type = PxGeometryType::eINVALID;
    PxTransform pose;
    PxVec3 halfExtents;  // box
    PxReal radius = 0.0f;  // sphere, capsule; 0 for a box
    PxReal halfHeight = 0.0f;  // capsule
    PxVec3 p0, p1;  // the core: sphere centre (twice), capsule segment ends, box centre (twice)

    // The farthest point of the core (without the radius) along dir.
    PxVec3 Support(const PxVec3& dir) const;
    PxBounds3 Bounds() const;
};

PxBounds3 GeometryBounds(const PxGeometry& geometry, const PxTransform& pose);

// Closest points between the cores of a and b (GJK). distance is 0 when
// the cores overlap; normal points from b to a (undefined when they do).
struct ClosestPoints
{
    PxReal distance;
    PxVec3 pointA, pointB;
    PxVec3 normal;
};
ClosestPoints CoreDistance(const GeomInstance& a, const GeomInstance& b);

// Contact points of a against b: normals point from b towards a, the
// separation is the signed distance between the surfaces (negative when
// they overlap), positions lie midway between them. Only points separated
// by less than contactDistance are kept, at most four.
struct GeneratedContact
{
    PxVec3 position;
    PxVec3 normal;
    PxReal separation;
};
enum
{
    kMaxContactsPerPair = 4
};
PxU32 GenerateContacts(const GeomInstance& a, const GeomInstance& b, PxReal contactDistance,
                       GeneratedContact* out);

// The signed distance between the surfaces (negative: overlap depth), and
// the direction to move a out of b by it (from b towards a).
PxReal SignedDistance(const GeomInstance& a, const GeomInstance& b, PxVec3* normal);
bool Overlap(const GeomInstance& a, const GeomInstance& b);

// a moved along unitDir by up to maxDistance against b standing still: the
// first distance at which the surfaces meet (0 when they overlap at the
// start), the normal there (from b towards a) and the meeting point.
struct SweepResult
{
    PxReal distance;
    PxVec3 normal;
    PxVec3 position;
};
bool SweepGeometry(const GeomInstance& a, const PxVec3& unitDir, PxReal maxDistance, const GeomInstance& b,
                   SweepResult& result);

// A ray against a primitive: the distance along the unit direction to the
// entry point (up to maxDistance), the point and the outward normal. A ray
// starting inside reports distance 0 with the normal -dir.
struct RayResult
{
    PxReal distance;
    PxVec3 position;
    PxVec3 normal;
    PxReal u, v;
};
bool RaycastGeometry(const GeomInstance& g, const PxVec3& origin, const PxVec3& unitDir, PxReal maxDistance,
                     RayResult& result);

// Volume, centre and inertia (about the centre, in the geometry's frame)
// for density 1.
struct MassProperties
{
    PxReal mass = 0.0f;
    PxVec3 center;
    PxMat33 inertia;
};
MassProperties GeometryMass(const PxGeometry& geometry);

// The inertia tensor's principal moments and the rotation of its axes
// (Jacobi sweeps, a fixed number of them).
PxVec3 DiagonalizeInertia(const PxMat33& tensor, PxQuat& axes);

// Closest points between the segments p0-p1 and q0-q1: the parameters s, t in [0, 1].
void SegmentSegment(const PxVec3& p0, const PxVec3& p1, const PxVec3& q0, const PxVec3& q1, PxReal& s, PxReal& t);
PxVec3 ClosestOnSegment(const PxVec3& p, const PxVec3& a, const PxVec3& b);
}  // namespace kit
}  // namespace physx
