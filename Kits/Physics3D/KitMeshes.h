#pragma once

// Convex and triangle meshes behind PxConvexMesh and PxTriangleMesh, and
// the cooked stream format both cooking (writing) and PxPhysics (reading)
// use; PxMeshes.h describes the format.

#include <atomic>

#include "Kits/Physics3D/KitPrivate.h"
#include "Kits/Physics3D/PxMeshes.h"

namespace physx
{
namespace kit
{
class Physics;

enum : PxU32
{
    kCookedVersion = 1,
    kConvexMinVertices = 4,
    kConvexMaxVertices = 256,
    kConvexMinPolygons = 4,
    kConvexMaxPolygons = 1024,
    kTriangleMeshMaxVertices = 1u << 24,
    kTriangleMeshMaxTriangles = 1u << 24
};

extern const char kConvexMagic[4];
extern const char kTriangleMagic[4];

class ConvexMesh final : public PxConvexMesh
{
public:
    explicit ConvexMesh(Physics& physics);
    ~ConvexMesh() override;

    void release() override;
    PxU32 getReferenceCount() const override { return m_References.load(std::memory_order_relaxed); }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(vertices.size()); }
    const PxVec3* getVertices() const override { return vertices.data(); }
    const PxU8* getIndexBuffer() const override { return indices.data(); }
    PxU32 getNbPolygons() const override { return static_cast<PxU32>(polygons.size()); }
    bool getPolygonData(PxU32 index, PxHullPolygon& data) const override;
    void getMassInformation(PxReal& mass, PxMat33& localInertia, PxVec3& localCenterOfMass) const override;
    PxBounds3 getLocalBounds() const override { return bounds; }

    Physics& physics;
    Array<PxVec3> vertices;
    Array<PxHullPolygon> polygons;
    Array<PxU8> indices;
    PxReal mass = 0.0f;
    PxMat33 inertia;
    PxVec3 centerOfMass;
    PxBounds3 bounds;

private:
    std::atomic<PxU32> m_References{1};
};

class TriangleMesh final : public PxTriangleMesh
{
public:
    explicit TriangleMesh(Physics& physics);
    ~TriangleMesh() override;

    void release() override;
    PxU32 getReferenceCount() const override { return m_References.load(std::memory_order_relaxed); }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(vertices.size()); }
    const PxVec3* getVertices() const override { return vertices.data(); }
    PxU32 getNbTriangles() const override { return triangleCount; }
    const void* getTriangles() const override
    {
        return sixteenBit ? static_cast<const void*>(indices16.data()) : static_cast<const void*>(indices32.data());
    }
    PxTriangleMeshFlags getTriangleMeshFlags() const override
    {
        return sixteenBit ? PxTriangleMeshFlags(PxTriangleMeshFlag::eHAS_16BIT_TRIANGLE_INDICES) : PxTriangleMeshFlags();
    }
    const PxU32* getTrianglesRemap() const override { return remap.data(); }
    PxBounds3 getLocalBounds() const override { return bounds; }

    Physics& physics;
    Array<PxVec3> vertices;
    Array<PxU16> indices16;
    Array<PxU32> indices32;
    Array<PxU32> remap;
    PxU32 triangleCount = 0;
    bool sixteenBit = false;
    PxBounds3 bounds;

private:
    std::atomic<PxU32> m_References{1};
};

// Null (reported with the reason) for a stream that is not a whole, valid
// cooked mesh of the kind.
PxConvexMesh* ReadConvexMesh(Physics& physics, PxInputStream& stream);
PxTriangleMesh* ReadTriangleMesh(Physics& physics, PxInputStream& stream);

// Little-endian writing for the cooker; false when the stream refused bytes.
class CookedWriter
{
public:
    explicit CookedWriter(PxOutputStream& stream) : m_Stream(stream) {}
    void Bytes(const void* data, PxU32 count);
    void U8(PxU8 v) { Bytes(&v, 1); }
    void U16(PxU16 v);
    void U32(PxU32 v);
    void F32(PxReal v);
    bool Ok() const { return m_Ok; }

private:
    PxOutputStream& m_Stream;
    bool m_Ok = true;
};

// The volume, centre and inertia about the centre of a closed convex
// polyhedron given by triangles (density 1).
void ConvexMassProperties(const PxVec3* vertices, const PxU32* triangles, PxU32 triangleCount, PxReal& mass,
                          PxVec3& center, PxMat33& inertia);
}  // namespace kit
}  // namespace physx
