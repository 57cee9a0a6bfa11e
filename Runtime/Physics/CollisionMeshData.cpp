/*
 * Turns a render mesh into the data the physics kit collides with. Extraction checks the mesh,
 * joins its submeshes into one 16-bit triangle list and welds equal positions; cooking then writes
 * a convex hull or a triangle mesh to a memory stream. From there the result either becomes a live
 * kit mesh or is copied to a byte buffer for a given platform. The kit's cooking object is shared,
 * so its parameters are put back after a platform cook. Failure comes back as false, null or an
 * empty buffer.
 */
#include "Runtime/Physics/CollisionMeshData.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// The order must match the submesh topology numbers, which index this table directly. The range
// check in ExtractCollisionMesh relies on there being six names.
const char* const kTopologyNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};

uint32_t BitsOf(float value)
{
    // 0 and -0 are equal positions: they hash alike.
    value += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void LogMeshError(const Mesh& mesh, const std::string& message)
{
    const std::string text = message + " " + GetMeshDescriptionForErrors(mesh);
    DebugLog(text.c_str(), 0, "", 0, kLogModeError, mesh.GetInstanceID());
}
}  // namespace

std::string GetMeshDescriptionForErrors(const Mesh& mesh)
{
    // The first piece, the hierarchy path of the mesh's user, is left out:
    // the mesh keeps a list of users, not one.
    std::string text = "Mesh asset path \"\"";
    text += " Mesh name \"";
    text += mesh.GetName();
    text += "\"";
    return text;
}

// Merges vertices with equal positions in place, keeping the first of each and their order.
// Positions A, B, A, C give the remap 0, 1, 0, 2 and three vertices, so index 3 becomes 2. Returns
// false when nothing was merged; the remap is then the identity and the indices stay untouched.
// The remap is 16 bits wide, so there may be at most 65536 vertices.
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    remap.resize_uninitialized(count);
    // A power of two, so that masking with buckets - 1 picks a bucket: 5 vertices get 8 buckets.
    // An empty array still gets one.
    uint32_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    dynamic_array<int32_t> table(kMemTempAlloc);
    // One allocation holds both the bucket heads and the chain links. -1 ends a chain, and there
    // is a link for every vertex in case none are merged.
    table.resize_initialized(buckets + count, -1);
    int32_t* heads = table.data();
    int32_t* next = table.data() + buckets;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector3f p = vertices[i];
        const uint32_t h = (BitsOf(p.x) + 11u * BitsOf(p.y) - 17u * BitsOf(p.z)) & 0x7FFFFFFFu;
        const uint32_t bucket = (h ^ (h >> 12) ^ (h >> 22)) & (buckets - 1);
        int32_t f = heads[bucket];
        while (f >= 0)
        {
            const Vector3f& q = vertices[f];
            // Exact comparison with no tolerance: close but different positions stay apart. 0 and
            // -0 are equal here, which is why the hash must treat them alike too.
            if (q.x == p.x && q.y == p.y && q.z == p.z)
                break;
            f = next[f];
        }
        if (f >= 0)
        {
            remap[i] = static_cast<uint16_t>(f);
            continue;
        }
        remap[i] = static_cast<uint16_t>(kept);
        // Never overwrites a vertex still to be read, since kept is at most i.
        vertices[kept] = p;
        next[kept] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(kept);
        ++kept;
    }
    if (kept == count)
        return false;
    vertices.resize_uninitialized(kept);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

// Fills the outputs or returns false at the first problem, when they may be partly filled and must
// not be used. A mesh without vertices fails silently; the other failures log an error that names
// the mesh.
bool ExtractCollisionMesh(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                          dynamic_array<uint16_t>& remap)
{
    const uint32_t count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        LogMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    if (count > 65536)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Failed extracting collision mesh because the mesh has %u vertices (at most 65536).",
                      count);
        LogMeshError(mesh, text);
        return false;
    }
    vertices.resize_uninitialized(count);
    mesh.ExtractVertexArray(vertices.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector3f& p = vertices[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            char text[200];
            std::snprintf(text, sizeof(text),
                          "Failed extracting collision mesh because vertex at index %i contains a non-finite value (%f, %f, %f).",
                          static_cast<int>(i), p.x, p.y, p.z);
            LogMeshError(mesh, text);
            return false;
        }
    }
    indices.clear_dealloc();
    const dynamic_array<uint8_t>& buffer = mesh.GetIndexBuffer();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        // Worked out in 64 bits, so a large start or count cannot wrap round and pass the check
        // against the buffer size.
        const uint64_t end = static_cast<uint64_t>(sub.firstByte) + static_cast<uint64_t>(sub.indexCount) * 2u;
        if (sub.indexCount == 0 || end > buffer.size())
        {
            char text[96];
            std::snprintf(text, sizeof(text), "Failed getting triangles. Submesh %u has no indices.", s);
            LogMeshError(mesh, text);
            return false;
        }
        const uint16_t* source = reinterpret_cast<const uint16_t*>(buffer.data() + sub.firstByte);
        if (sub.topology == 0)
        {
            const size_t at = indices.size();
            indices.resize_uninitialized(at + sub.indexCount);
            std::memcpy(indices.data() + at, source, sub.indexCount * sizeof(uint16_t));
        }
        else if (sub.topology == 1)
        {
            const size_t at = indices.size();
            // The strip's triangles are counted first, so the array grows to exactly the room that
            // the expansion writes into.
            indices.resize_uninitialized(at + 3u * CountTrianglesInStrip(source, sub.indexCount));
            StripToTriangles(source, sub.indexCount, indices.data() + at);
        }
        else
        {
            const char* name = sub.topology >= 0 && sub.topology < 6 ? kTopologyNames[sub.topology] : "Unknown type";
            std::string text = "Failed to extract collision data: Submesh " + std::to_string(s) +
                               " uses unsupported primitive type \"" + name +
                               "\". Please use either \"TriangleStrip\" or \"Triangles\".";
            if (sub.topology == 2)
                text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            LogMeshError(mesh, text);
            return false;
        }
    }
    // Indices past the vertices would reach outside the welded arrays.
    for (uint16_t index : indices)
    {
        if (index >= count)
        {
            LogMeshError(mesh, "Failed getting triangles. An index lies past the mesh's vertices.");
            return false;
        }
    }
    // The result is not needed: merged or not, the vertices and indices agree afterwards.
    WeldVertices(vertices, indices, remap);
    return true;
}

bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f* transform, int transformFlags,
                      MemoryStream& stream)
{
    physx::PxCooking* cooking = GetPxCooking();
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractCollisionMesh(mesh, vertices, indices, remap))
        return false;
    // Done after welding, so the merging depends on the mesh's own positions and not on rounding
    // in the transform.
    if (transformFlags != 0 && transform != nullptr)
    {
        for (Vector3f& v : vertices)
            v = transform->MultiplyVector3(v);
    }
    // A hull is built from the points alone, so the indices are not passed on. The mesh still has
    // to have valid triangles, because the extraction checks them either way.
    if (convex)
    {
        physx::PxConvexMeshDesc desc;
        desc.points.count = static_cast<physx::PxU32>(vertices.size());
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = vertices.data();
        desc.flags = physx::PxConvexFlags(physx::PxConvexFlag::eCOMPUTE_CONVEX);
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    physx::PxTriangleMeshDesc desc;
    desc.points.count = static_cast<physx::PxU32>(vertices.size());
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = vertices.data();
    desc.triangles.count = static_cast<physx::PxU32>(indices.size() / 3);
    // 6 bytes a triangle. The stride and the 16-bit flag below must change together if the index
    // type ever does.
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.triangles.data = indices.data();
    desc.flags = physx::PxMeshFlags(physx::PxMeshFlag::e16_BIT_INDICES);
    // Bit 4 turns the triangles' facing round. It is read even when no transform is given and has
    // no effect on a convex mesh.
    if ((transformFlags & 4) != 0)
        desc.flags |= physx::PxMeshFlag::eFLIPNORMALS;
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

// The caller must remember which kind it asked for: the pointer is a PxConvexMesh or a
// PxTriangleMesh according to convex, and the return type does not tell. Null means that the kit
// is not there, or that cooking or creation failed.
void* CreatePxMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f* transform, int transformFlags)
{
    physx::PxPhysics* physics = GetPxPhysics();
    if (physics == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    if (!CookMeshToStream(mesh, convex, transform, transformFlags, stream))
        return nullptr;
    stream.Rewind();
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

void CookMeshToBuffer(const Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& out)
{
    physx::PxCooking* cooking = GetPxCooking();
    if (cooking == nullptr)
    {
        out.clear_dealloc();
        return;
    }
    // A copy, not a reference, as the shared object's parameters are about to change and must be
    // put back on both paths below.
    const physx::PxCookingParams previous = cooking->getParams();
    physx::PxCookingParams params = previous;
    params.targetPlatform = static_cast<physx::PxPlatform::Enum>(targetPlatform);
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    if (CookMeshToStream(mesh, convex, nullptr, 0, stream))
    {
        out.resize_uninitialized(stream.GetWrittenLength());
        if (stream.GetWrittenLength() > 0)
            std::memcpy(out.data(), stream.GetData(), stream.GetWrittenLength());
    }
    else
        out.clear_dealloc();
    cooking->setParams(previous);
}
