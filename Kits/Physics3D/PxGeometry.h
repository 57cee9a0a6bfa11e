/*
 * Describes shapes as small value types that share a type tag instead of virtual functions. Each
 * concrete class passes its tag to the PxGeometry constructor, and code holding a PxGeometry
 * reference reads getType and casts to the matching class. The primitives check their own sizes
 * with isValid, which the base lacks, so it must be called on the concrete type. PxGeometryHolder
 * uses the same tag to copy a geometry of a kind known only at run time into its own storage and
 * hand it back.
 */
#pragma once

// Shape geometry: spheres, boxes (half extents) and capsules (a radius and
// a half height along the local X axis), which shapes take, and the mesh
// geometries, which name a convex or triangle mesh. The kit simulates and
// queries the three primitives; shapes refuse the others (see PxShape.h).

#include <new>

#include "Kits/Physics3D/PxMath.h"

namespace physx
{
class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE = 0,
        ePLANE = 1,
        eCAPSULE = 2,
        eBOX = 3,
        eCONVEXMESH = 4,
        eTRIANGLEMESH = 5,
        eHEIGHTFIELD = 6,
        eGEOMETRY_COUNT = 7,
        eINVALID = -1
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    // storeAny casts by this tag, so a derived constructor must pass the value of its own class.
    PxGeometryType::Enum mType;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE), radius(0.0f) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    // A finite radius above zero.
    bool isValid() const { return PxIsFinite(radius) && radius > 0.0f; }

    PxReal radius;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
    explicit PxBoxGeometry(const PxVec3& h) : PxGeometry(PxGeometryType::eBOX), halfExtents(h) {}
    bool isValid() const
    {
        // Infinity passes the comparisons, so isFinite is checked as well; one flat side, as in
        // (0, 1, 1), fails the whole box.
        return halfExtents.isFinite() && halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f;
    }

    PxVec3 halfExtents;
};

class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE), radius(0.0f), halfHeight(0.0f) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    // A finite radius above zero and a finite half height of zero or more.
    bool isValid() const
    {
        // A half height of 0 is allowed and leaves a sphere.
        return PxIsFinite(radius) && PxIsFinite(halfHeight) && radius > 0.0f && halfHeight >= 0.0f;
    }

    PxReal radius;
    // Half the distance between the cap centres: radius 0.5 and half height 1 span 3 along X.
    PxReal halfHeight;
};

class PxMeshScale
{
public:
    PxMeshScale() : scale(1.0f) {}
    explicit PxMeshScale(const PxVec3& s) : scale(s) {}
    PxVec3 scale;
    PxQuat rotation;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH), convexMesh(nullptr) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    PxMeshScale scale;
    // Not owned: no destructor here releases it, so the mesh must outlive this geometry and its
    // copies.
    PxConvexMesh* convexMesh;
};

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH), triangleMesh(nullptr) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), triangleMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxTriangleMesh* triangleMesh;
};

class PxHeightFieldGeometry : public PxGeometry
{
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(nullptr) {}
    PxHeightField* heightField;
};

// Any one geometry, by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() : mType(PxGeometryType::eINVALID) {}
    explicit PxGeometryHolder(const PxGeometry& g) { storeAny(g); }

    PxGeometryType::Enum getType() const { return mType; }
    // Each stored class has PxGeometry as its one base, at the start of the storage, so this
    // serves whichever member is in use. An empty holder has no geometry to read, so check getType
    // first.
    const PxGeometry& any() const { return *reinterpret_cast<const PxGeometry*>(&mStorage); }
    // The typed accessors do not compare against mType; the caller must know which geometry is
    // stored.
    PxSphereGeometry& sphere() { return mStorage.sphere; }
    const PxSphereGeometry& sphere() const { return mStorage.sphere; }
    PxBoxGeometry& box() { return mStorage.box; }
    const PxBoxGeometry& box() const { return mStorage.box; }
    PxCapsuleGeometry& capsule() { return mStorage.capsule; }
    const PxCapsuleGeometry& capsule() const { return mStorage.capsule; }
    PxConvexMeshGeometry& convexMesh() { return mStorage.convex; }
    const PxConvexMeshGeometry& convexMesh() const { return mStorage.convex; }
    PxTriangleMeshGeometry& triangleMesh() { return mStorage.triangle; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mStorage.triangle; }

    // Copies the full derived object, picked by its tag, with placement new; a mesh geometry's
    // pointer is copied, not its mesh. The old content is overwritten without a destructor call,
    // so the stored classes must not come to own resources.
    void storeAny(const PxGeometry& g)
    {
        mType = g.getType();
        switch (mType)
        {
            case PxGeometryType::eSPHERE: new (&mStorage.sphere) PxSphereGeometry(static_cast<const PxSphereGeometry&>(g)); break;
            case PxGeometryType::eBOX: new (&mStorage.box) PxBoxGeometry(static_cast<const PxBoxGeometry&>(g)); break;
            case PxGeometryType::eCAPSULE: new (&mStorage.capsule) PxCapsuleGeometry(static_cast<const PxCapsuleGeometry&>(g)); break;
            case PxGeometryType::eCONVEXMESH: new (&mStorage.convex) PxConvexMeshGeometry(static_cast<const PxConvexMeshGeometry&>(g)); break;
            case PxGeometryType::eTRIANGLEMESH: new (&mStorage.triangle) PxTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(g)); break;
            // A plane or height field is not stored, and the holder then reads as empty.
            default: mType = PxGeometryType::eINVALID; break;
        }
    }

private:
    union Storage
    {
        // The members have constructors, so the union needs its own. It builds none of them; that
        // is left to storeAny.
        Storage() {}
        PxSphereGeometry sphere;
        PxBoxGeometry box;
        PxCapsuleGeometry capsule;
        PxConvexMeshGeometry convex;
        PxTriangleMeshGeometry triangle;
    } mStorage;
    PxGeometryType::Enum mType;
};
}  // namespace physx
