// libFuzzer target for the 3D physics kit's cooked mesh reader: the input's
// first byte picks the mesh kind (bit 0: convex, else triangle) and how the
// stream hands its bytes over (bits 1-3: pieces of 1 to 8 bytes, or all at
// once for 0), the rest is the cooked stream. A mesh the reader accepts is
// checked: its indices name its vertices, its polygons lie in its index
// buffer, its remap entries are distinct, its mass and bounds are finite.
// Inputs are bounded by the run's -max_len (run-fuzz.sh gives 16384 bytes),
// and the reader reads them in bounded pieces.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes streams from the kit's own cooking (a box hull, a sphere hull, a
// 16-bit and a 32-bit triangle mesh), then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using namespace physx;

namespace
{
class Allocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~static_cast<size_t>(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

class Errors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

class Bytes : public PxInputStream, public PxOutputStream
{
public:
    PxU32 read(void* dest, PxU32 count) override
    {
        PxU32 n = static_cast<PxU32>(size - position < count ? size - position : count);
        if (piece > 0 && n > piece)
            n = piece;
        if (n > 0)
            std::memcpy(dest, data + position, n);
        position += n;
        return n;
    }
    PxU32 write(const void* src, PxU32 count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(src);
        written.insert(written.end(), p, p + count);
        return count;
    }
    const uint8_t* data = nullptr;
    size_t size = 0, position = 0;
    PxU32 piece = 0;
    std::vector<uint8_t> written;
};

Allocator s_Allocator;
Errors s_Errors;
PxFoundation* s_Foundation = nullptr;
PxPhysics* s_Physics = nullptr;
PxCooking* s_Cooking = nullptr;

void Prepare()
{
    s_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, s_Allocator, s_Errors);
    s_Physics = s_Foundation != nullptr ? PxCreatePhysics(PX_PHYSICS_VERSION, *s_Foundation, PxTolerancesScale()) : nullptr;
    s_Cooking = s_Physics != nullptr
                    ? PxCreateCooking(PX_PHYSICS_VERSION, *s_Foundation, PxCookingParams(s_Physics->getTolerancesScale()))
                    : nullptr;
    if (s_Cooking == nullptr)
        Fail("the physics kit did not start");
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    auto save = [&](const std::string& name, uint8_t options, const std::vector<uint8_t>& stream) {
        std::vector<uint8_t> seed;
        seed.push_back(options);
        seed.insert(seed.end(), stream.begin(), stream.end());
        written += WriteSeedFile(std::string(folder) + "/seed-" + name + ".bin", seed) ? 1 : 0;
    };
    std::vector<PxVec3> box, ball;
    for (int i = 0; i < 8; ++i)
        box.push_back(PxVec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 0.5f : -0.5f, i & 4 ? 2.0f : -2.0f));
    for (int i = 0; i < 100; ++i)
    {
        const PxReal z = -1.0f + 2.0f * (static_cast<PxReal>(i) + 0.5f) / 100.0f;
        const PxReal r = std::sqrt(1.0f - z * z);
        ball.push_back(PxVec3(r * std::cos(2.4f * i), r * std::sin(2.4f * i), z));
    }
    for (const auto& points : {box, ball})
    {
        PxConvexMeshDesc desc;
        desc.points.count = static_cast<PxU32>(points.size());
        desc.points.stride = sizeof(PxVec3);
        desc.points.data = points.data();
        desc.flags = PxConvexFlags(PxConvexFlag::eCOMPUTE_CONVEX);
        Bytes out;
        if (s_Cooking->cookConvexMesh(desc, out))
            save(points.size() == 8 ? "convex-box" : "convex-ball", 1, out.written);
    }
    // A strip of triangles; then the same stream with 32-bit indices (the
    // cooker writes those only past 65,536 vertices, too large for a seed).
    std::vector<PxVec3> points;
    std::vector<PxU32> triangles;
    for (int i = 0; i < 144; ++i)
        points.push_back(PxVec3(static_cast<PxReal>(i % 12), 0.1f * static_cast<PxReal>(i % 7), static_cast<PxReal>(i / 12)));
    for (PxU32 t = 0; t + 13 < 144; ++t)
        triangles.insert(triangles.end(), {t, t + 1, t + 12});
    PxTriangleMeshDesc desc;
    desc.points.count = static_cast<PxU32>(points.size());
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = points.data();
    desc.triangles.count = static_cast<PxU32>(triangles.size() / 3);
    desc.triangles.stride = 12;
    desc.triangles.data = triangles.data();
    Bytes out;
    if (s_Cooking->cookTriangleMesh(desc, out))
    {
        save("triangles-16", 0, out.written);
        // Header (12 bytes), flags, counts (16), vertices, then the indices.
        const std::vector<uint8_t>& in = out.written;
        uint32_t vertexCount, triangleCount;
        std::memcpy(&vertexCount, in.data() + 16, 4);
        std::memcpy(&triangleCount, in.data() + 20, 4);
        const size_t indices = 28 + static_cast<size_t>(vertexCount) * 12;
        std::vector<uint8_t> wide(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(indices));
        std::memset(wide.data() + 12, 0, 4);
        for (size_t i = 0; i < static_cast<size_t>(triangleCount) * 3; ++i)
        {
            const uint8_t* p = in.data() + indices + 2 * i;
            wide.insert(wide.end(), {p[0], p[1], 0, 0});
        }
        wide.insert(wide.end(), in.begin() + static_cast<std::ptrdiff_t>(indices + static_cast<size_t>(triangleCount) * 6),
                    in.end());
        save("triangles-32", 6, wide);
    }
    return written;
}

void CheckConvex(const PxConvexMesh& mesh)
{
    const PxU32 vertices = mesh.getNbVertices();
    if (vertices < 4 || vertices > 256)
        Fail("a convex mesh with a vertex count out of range");
    for (PxU32 i = 0; i < vertices; ++i)
    {
        if (!mesh.getVertices()[i].isFinite())
            Fail("a convex mesh with a vertex that is not finite");
    }
    for (PxU32 p = 0; p < mesh.getNbPolygons(); ++p)
    {
        PxHullPolygon polygon;
        if (!mesh.getPolygonData(p, polygon) || polygon.mNbVerts < 3)
            Fail("a convex polygon that cannot be read");
        for (PxU32 k = 0; k < polygon.mNbVerts; ++k)
        {
            if (mesh.getIndexBuffer()[polygon.mIndexBase + k] >= vertices)
                Fail("a convex index beyond the vertices");
        }
    }
    PxReal mass;
    PxMat33 inertia;
    PxVec3 center;
    mesh.getMassInformation(mass, inertia, center);
    if (!(mass > 0.0f) || !std::isfinite(mass) || !center.isFinite() || !inertia.isFinite() ||
        !mesh.getLocalBounds().isFinite())
        Fail("a convex mesh without finite mass or bounds");
}

void CheckTriangles(const PxTriangleMesh& mesh)
{
    const PxU32 vertices = mesh.getNbVertices(), triangles = mesh.getNbTriangles();
    const bool sixteen = mesh.getTriangleMeshFlags().isSet(PxTriangleMeshFlag::eHAS_16BIT_TRIANGLE_INDICES);
    for (PxU32 i = 0; i < triangles * 3; ++i)
    {
        const PxU32 index = sixteen ? static_cast<const PxU16*>(mesh.getTriangles())[i]
                                    : static_cast<const PxU32*>(mesh.getTriangles())[i];
        if (index >= vertices)
            Fail("a triangle index beyond the vertices");
    }
    std::vector<PxU32> remap(mesh.getTrianglesRemap(), mesh.getTrianglesRemap() + triangles);
    std::sort(remap.begin(), remap.end());
    if (std::adjacent_find(remap.begin(), remap.end()) != remap.end())
        Fail("two triangles map to one original");
    if (!mesh.getLocalBounds().isFinite())
        Fail("a triangle mesh without finite bounds");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Bytes stream;
    stream.data = data + 1;
    stream.size = size - 1;
    stream.piece = (data[0] >> 1) & 7;
    if ((data[0] & 1) != 0)
    {
        if (PxConvexMesh* mesh = s_Physics->createConvexMesh(stream))
        {
            CheckConvex(*mesh);
            mesh->release();
        }
    }
    else if (PxTriangleMesh* mesh = s_Physics->createTriangleMesh(stream))
    {
        CheckTriangles(*mesh);
        mesh->release();
    }
    return 0;
}
