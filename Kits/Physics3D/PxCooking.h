#pragma once

// Cooking: turns point clouds and triangle lists into the kit's cooked mesh
// streams (format in PxMeshes.h), which PxPhysics reads back into meshes.
//
// A convex mesh is the convex hull of its points (PxConvexFlag::
// eCOMPUTE_CONVEX is required), at most vertexLimit vertices (4..256): a
// hull with more keeps the points farthest out. Points that span no volume,
// or are not finite, cook nothing. A triangle mesh keeps its vertices,
// drops triangles with an index out of range or a repeated index, and
// orders the rest along a space-filling curve of their centres; the remap
// table says where each came from. eFLIPNORMALS reverses every triangle.
//
// The parameters are kept as given and returned by getParams; the kit
// records the target platform in the stream and takes its hull tolerances
// from the size of the points. Cooking runs on the calling thread.

#include "Kits/Physics3D/PxMeshes.h"
#include "Kits/Physics3D/PxPhysics.h"

namespace physx
{
struct PxPlatform
{
    enum Enum
    {
        ePC = 0,
        eXENON = 1,
        ePLAYSTATION3 = 2,
        eARM = 3
    };
};

struct PxMeshPreprocessingFlag
{
    enum Enum
    {
        eWELD_VERTICES = 1,
        eREMOVE_UNREFERENCED_VERTICES = 2,
        eREMOVE_DUPLICATED_TRIANGLES = 4
    };
};
typedef PxFlags<PxMeshPreprocessingFlag::Enum, PxU32> PxMeshPreprocessingFlags;

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale)
        : skinWidth(0.025f * scale.length),
          areaTestEpsilon(0.06f * scale.length * scale.length),
          targetPlatform(PxPlatform::ePC),
          meshSizePerformanceTradeOff(0.55f),
          scale(scale)
    {
    }

    PxReal skinWidth;
    PxReal areaTestEpsilon;
    PxPlatform::Enum targetPlatform;
    PxReal meshSizePerformanceTradeOff;
    PxMeshPreprocessingFlags meshPreprocessParams;
    PxTolerancesScale scale;
};

struct PxBoundedData
{
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
};

struct PxConvexFlag
{
    enum Enum
    {
        e16_BIT_INDICES = 2,
        eCOMPUTE_CONVEX = 4,
        eINFLATE_CONVEX = 8
    };
};
typedef PxFlags<PxConvexFlag::Enum, PxU16> PxConvexFlags;

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxConvexFlags flags;
    PxU16 vertexLimit = 256;
};

struct PxMeshFlag
{
    enum Enum
    {
        eFLIPNORMALS = 1,
        e16_BIT_INDICES = 2
    };
};
typedef PxFlags<PxMeshFlag::Enum, PxU16> PxMeshFlags;

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;  // count triangles of three indices, stride bytes apart
    PxMeshFlags flags;
    // Kept with the description; the kit marks no convex edges.
    PxReal convexEdgeThreshold = 0.001f;
};

class PxCooking
{
public:
    virtual void release() = 0;
    virtual void setParams(const PxCookingParams& params) = 0;
    virtual const PxCookingParams& getParams() const = 0;
    // True when the stream took the whole cooked mesh.
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) = 0;
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) = 0;

protected:
    virtual ~PxCooking() {}
};

// Null for another version or without a foundation.
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);
}  // namespace physx
