#pragma once

// Convex and triangle meshes, made by PxPhysics from the cooked streams that
// PxCooking writes (PxCooking.h), and the two stream interfaces the host
// implements for them.
//
// Cooked streams are the kit's own format, little-endian, independent of
// the processor they were cooked on:
//   convex:   "QPCX", version 1, target platform, vertex count (4..256),
//             polygon count (4..1024), index count, then the vertices
//             (3 floats each), the polygons (plane normal, plane distance,
//             first index, index count: UInt16 each) and the indices (one
//             byte each);
//   triangle: "QPTM", version 1, target platform, mesh flags (2: 16-bit
//             indices), vertex count (3..2^24), triangle count (1..2^24),
//             the original triangle count, then the vertices, the triangles
//             (three UInt16 or UInt32 indices each) and the remap table (one
//             UInt32 per triangle: the index of the triangle in the cooked
//             description).
// A stream is outside data: every count, index, size and value is checked
// when it is read (finite vertices, indices in range, each remap entry
// below the original count, convex polygons of at least three indices whose
// vertices lie on their planes with every vertex behind every plane), and a
// stream that fails any check, or ends early, makes no mesh
// (eINVALID_PARAMETER with the reason). Height fields are not supported:
// their creation is refused.

#include "Kits/Physics3D/PxMath.h"

namespace physx
{
class PxInputStream
{
public:
    // Copies up to count bytes; answers how many were copied (fewer at the end).
    virtual PxU32 read(void* dest, PxU32 count) = 0;
    virtual ~PxInputStream() {}
};

class PxOutputStream
{
public:
    // Answers how many bytes were taken.
    virtual PxU32 write(const void* src, PxU32 count) = 0;
    virtual ~PxOutputStream() {}
};

struct PxHullPolygon
{
    PxReal mPlane[4];  // normal (unit, outward) and distance: n.p + d = 0 on the face
    PxU16 mNbVerts;
    PxU16 mIndexBase;
};

class PxConvexMesh
{
public:
    // Drops the application's reference; the mesh goes with the last one.
    virtual void release() = 0;
    virtual PxU32 getReferenceCount() const = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual const PxU8* getIndexBuffer() const = 0;
    virtual PxU32 getNbPolygons() const = 0;
    virtual bool getPolygonData(PxU32 index, PxHullPolygon& data) const = 0;
    // Mass, inertia about the centre of mass and the centre, for density 1.
    virtual void getMassInformation(PxReal& mass, PxMat33& localInertia, PxVec3& localCenterOfMass) const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;

protected:
    virtual ~PxConvexMesh() {}
};

struct PxTriangleMeshFlag
{
    enum Enum
    {
        eHAS_16BIT_TRIANGLE_INDICES = 2
    };
};
typedef PxFlags<PxTriangleMeshFlag::Enum, PxU8> PxTriangleMeshFlags;

class PxTriangleMesh
{
public:
    virtual void release() = 0;
    virtual PxU32 getReferenceCount() const = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    // PxU16 or PxU32 triples, as getTriangleMeshFlags says.
    virtual const void* getTriangles() const = 0;
    virtual PxTriangleMeshFlags getTriangleMeshFlags() const = 0;
    // For each triangle, its index in the description it was cooked from.
    virtual const PxU32* getTrianglesRemap() const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;

protected:
    virtual ~PxTriangleMesh() {}
};

// Declared for the interfaces that pass height fields around; the kit makes none.
class PxHeightField
{
public:
    virtual void release() = 0;

protected:
    virtual ~PxHeightField() {}
};
}  // namespace physx
