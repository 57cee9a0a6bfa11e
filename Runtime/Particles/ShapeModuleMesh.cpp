// The mesh shapes of the shape module: the mesh they sample and how they
// follow it, the table of emitting triangles, the data held around each
// update job, and the per-particle sampling of vertices, edges and surfaces
// (with skinning for the skinned-mesh shape).
#include <algorithm>
#include <cstring>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleMeshChannels.h"
#include "Runtime/Particles/ParticleSkinnedMeshServices.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"

namespace
{
// Not owned. While this is null the skinned-mesh shape resolves no renderer, so RefreshMesh leaves
// it without a mesh and its particles are not sampled.
ParticleSkinnedMeshServices* s_SkinnedMeshServices = nullptr;

// As a tint this changes nothing: TintParticleColor turns each 255 into a factor of 256, which the
// shift by 8 cancels.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr int32_t kTopologyTriangles = 0;
constexpr int32_t kTopologyStrip = 1;
// Per-submesh triangle counts live on the stack up to this many submeshes.
constexpr size_t kStackSubMeshCounts = 500;

const float kZeroVector[3] = {0.0f, 0.0f, 0.0f};
const uint8_t kWhiteBytes[4] = {255, 255, 255, 255};

AABB ZeroBox()
{
    return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// Copies with memcpy because the vertex stream is plain bytes with no promise of float alignment.
// The index is widened to size_t before the multiplication, so a large mesh does not wrap at 32
// bits.
Vector3f ReadVector3(const uint8_t* base, uint32_t stride, uint32_t vertex)
{
    float v[3];
    std::memcpy(v, base + static_cast<size_t>(vertex) * stride, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

uint32_t ReadColor(const uint8_t* base, uint32_t stride, uint32_t vertex)
{
    uint32_t c;
    std::memcpy(&c, base + static_cast<size_t>(vertex) * stride, sizeof(c));
    return c;
}

// The colour of a material: its "_Color", else its "_TintColor", packed;
// false when it has neither.
bool MaterialEmissionColor(InstanceID material, uint32_t& outColor)
{
    RendererMaterialServices* services = GetRendererMaterialServices();
    if (services == nullptr || material == kInstanceIDNone)
        return false;
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kTintColor("_TintColor");
    Vector4f value;
    // The second lookup runs only when the first fails, so a material that has both properties
    // uses "_Color". When both fail outColor stays untouched and the caller keeps its white
    // default.
    if (!services->GetVector(material, kColor, value) && !services->GetVector(material, kTintColor, value))
        return false;
    uint8_t bytes[4];
    ColorToPackedColor(ColorRGBAf(value.x, value.y, value.z, value.w), bytes);
    std::memcpy(&outColor, bytes, sizeof(outColor));
    return true;
}

// Each channel c * (k + 1) >> 8.
ColorRGBA32 TintParticleColor(ColorRGBA32 particle, uint32_t k)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &particle, sizeof(bytes));
    for (int channel = 0; channel < 4; ++channel)
    {
        // The added 1 lets a full tint keep the value: 255 gives 255 * 256 >> 8 = 255, while a
        // tint of 0 gives 255 * 1 >> 8 = 0. A half tint on a half value gives 128 * 129 >> 8 = 64.
        // The largest product is 65280, so the result fits its byte again.
        const uint32_t m = ((k >> (8 * channel)) & 0xFFu) + 1u;
        bytes[channel] = static_cast<uint8_t>((static_cast<uint32_t>(bytes[channel]) * m) >> 8);
    }
    std::memcpy(&particle, bytes, sizeof(bytes));
    return particle;
}

// The cast relies on two things together: the handler is registered for CLASS_ParticleSystem only,
// and the owner passed to SetOwner is the particle system that holds the module.
void HandleShapeMeshModified(Object* receiver, int, MessageData&)
{
    // A running update job reads the table that is about to change.
    ParticleSystem::SyncJobs(false);
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().BuildTriangleTable();
}

void HandleShapeMeshDeleted(Object* receiver, int, MessageData&)
{
    // OnMeshDeleted releases the held mesh data and the skinning record, which a running job may
    // still be reading, so the jobs must finish first.
    ParticleSystem::SyncJobs(false);
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().OnMeshDeleted();
}
}  // namespace

// Hands back the services that were installed before, so that a temporary replacement can restore
// them. Neither pointer is owned here.
ParticleSkinnedMeshServices* SetParticleSkinnedMeshServices(ParticleSkinnedMeshServices* services)
{
    ParticleSkinnedMeshServices* previous = s_SkinnedMeshServices;
    s_SkinnedMeshServices = services;
    return previous;
}

ParticleSkinnedMeshServices* GetParticleSkinnedMeshServices()
{
    return s_SkinnedMeshServices;
}

void RegisterShapeMeshMessages(MessageHandler& handler)
{
    handler.AddMessageHandler(CLASS_ParticleSystem, kOnDidModifyMesh, &HandleShapeMeshModified,
                              kOnDidModifyMesh.parameterType);
    handler.AddMessageHandler(CLASS_ParticleSystem, kOnDidModifyMeshDelete, &HandleShapeMeshDeleted,
                              kOnDidModifyMeshDelete.parameterType);
}

// The readers of one job over the held data: a fixed reader (stride 0)
// gives the same value for every vertex.
struct ShapeModule::MeshReaders
{
    const uint8_t* position;
    uint32_t positionStride;
    const uint8_t* normal;
    uint32_t normalStride;
    const uint8_t* color;
    uint32_t colorStride;
    const ParticleSkinningRecord* skin;
};

ShapeModule::~ShapeModule()
{
    ReleaseMeshData();
}

// Forgets the mesh but leaves the triangle table and the user-list link alone. A leftover table is
// not sampled, because StartMesh tests m_CachedMesh before it looks at the entries.
void ShapeModule::ClearMesh()
{
    m_CachedMesh = nullptr;
    m_MeshBounds = ZeroBox();
}

void ShapeModule::LinkToMesh(Mesh& mesh)
{
    // The module has a single list node for the mesh's user list. The test keeps repeated
    // refreshes of the same mesh from inserting that node a second time.
    if (!mesh.HasObjectUser(m_MeshLink))
        mesh.AddObjectUserFirst(m_MeshLink);
}

void ShapeModule::RefreshMesh()
{
    // Clearing first means that every branch below that fails to resolve its reference ends with
    // no mesh and an empty box, instead of keeping those of the previous type or reference.
    ClearMesh();
    if (type == kShapeMeshRenderer)
    {
        if (Quarn::MeshRenderer* renderer = m_MeshRenderer.Dereference())
        {
            m_CachedMesh = renderer->GetCachedMesh();
            m_MeshBounds = renderer->GetLocalBounds();
        }
    }
    else if (type == kShapeSkinnedMeshRenderer)
    {
        ParticleSkinnedMeshServices* services = GetParticleSkinnedMeshServices();
        if (BaseRenderer* renderer =
                services != nullptr ? services->ResolveRenderer(m_SkinnedMeshRenderer.GetInstanceID()) : nullptr)
        {
            m_CachedMesh = services->GetMesh(*renderer);
            m_MeshBounds = renderer->GetLocalBounds();
        }
    }
    else if (Mesh* mesh = m_Mesh.Dereference())
    {
        m_CachedMesh = mesh;
        m_MeshBounds = mesh->GetLocalAABB();
    }
    if (m_CachedMesh != nullptr)
    {
        LinkToMesh(*m_CachedMesh);
        // With two submeshes last is 1, so an index of 5 becomes 1 and -3 becomes 0. A mesh
        // without submeshes gives last = -1, and the outer max still yields 0. The clamp is
        // written back to the setting even when m_UseMeshMaterialIndex is off.
        const int32_t last = static_cast<int32_t>(m_CachedMesh->GetSubMeshCount()) - 1;
        m_MeshMaterialIndex = m_MeshMaterialIndex < 0 ? 0 : std::max(0, std::min(m_MeshMaterialIndex, last));
    }
    // Also called without a mesh, because that is what empties the table of the mesh used before.
    BuildTriangleTable();
}

// Works in two passes. The first counts and validates every submesh in range without writing an
// entry; the second fills a table of exactly that size and may then read positions by index
// unchecked. On failure the cached mesh becomes null, which makes the next AcquireMeshData try a
// whole RefreshMesh again.
void ShapeModule::BuildTriangleTable()
{
    m_Triangles.clear();
    m_MeshTotalArea = 0.0f;
    m_MaxTableIndex = 0;
    if (m_CachedMesh == nullptr || !m_CachedMesh->HasSharedMeshData())
        return;
    Mesh& mesh = *m_CachedMesh;
    const uint32_t subMeshCount = mesh.GetSubMeshCount();
    uint32_t first = 0, end = subMeshCount;
    if (m_UseMeshMaterialIndex)
    {
        first = static_cast<uint32_t>(std::max(m_MeshMaterialIndex, 0));
        // The range is half open: index 1 of three submeshes gives [1, 2). If the mesh has shrunk
        // since the index was clamped, say index 2 with one submesh left, first is 2 and end is 1,
        // so the loops do not run and the table stays empty.
        end = std::min(first + 1, subMeshCount);
    }
    const uint32_t vertexCount = mesh.GetVertexCount();
    const ParticleMeshChannel positions =
        GetParticleMeshChannel(mesh.GetVertexData(), kShaderChannelVertex, VertexChannelFormat::Float, 3);

    // Counts per submesh; any submesh the table cannot use drops the mesh.
    uint32_t stackCounts[kStackSubMeshCounts];
    dynamic_array<uint32_t> heapCounts(kMemTempAlloc);
    uint32_t* counts = stackCounts;
    // The first test matters because the subtraction is unsigned: with first past end it would
    // wrap to a huge count.
    if (end > first && end - first > kStackSubMeshCounts)
    {
        heapCounts.resize_uninitialized(end - first);
        counts = heapCounts.data();
    }
    bool usable = positions.pointer != nullptr || first >= end;
    size_t total = 0;
    uint32_t maxIndex = 0;
    for (uint32_t i = first; i < end && usable; ++i)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(i);
        const uint16_t* indices = mesh.GetSubMeshIndexData(i);
        if (indices == nullptr)
        {
            usable = false;
            break;
        }
        uint32_t count = 0;
        uint32_t used = 0;
        if (subMesh.topology == kTopologyTriangles)
        {
            // Trailing indices that do not complete a triangle are ignored: 7 indices give 2
            // triangles, and only the first 6 are checked against the vertex count.
            count = subMesh.indexCount / 3;
            used = 3 * count;
        }
        else if (subMesh.topology == kTopologyStrip)
        {
            count = CountTrianglesInStrip(indices, subMesh.indexCount);
            used = subMesh.indexCount;
        }
        else
        {
            usable = false;
            break;
        }
        // The maximum runs on over all submeshes in range. It is stored as m_MaxTableIndex, so
        // that StartMesh can check held data with one comparison instead of walking the table.
        for (uint32_t k = 0; k < used; ++k)
            maxIndex = std::max<uint32_t>(maxIndex, indices[k]);
        if (used > 0 && maxIndex >= vertexCount)
            usable = false;
        counts[i - first] = count;
        total += count;
    }
    if (!usable)
    {
        m_CachedMesh = nullptr;
        return;
    }

    m_Triangles.resize_uninitialized(total);
    m_MaxTableIndex = maxIndex;
    // Stays null for the plain mesh type and when colours are switched off, and every entry then
    // keeps opaque white.
    BaseRenderer* renderer = nullptr;
    if (m_UseMeshColors && type == kShapeMeshRenderer)
        renderer = m_MeshRenderer.Dereference();
    else if (m_UseMeshColors && type == kShapeSkinnedMeshRenderer && GetParticleSkinnedMeshServices() != nullptr)
        renderer = GetParticleSkinnedMeshServices()->ResolveRenderer(m_SkinnedMeshRenderer.GetInstanceID());

    dynamic_array<uint16_t> stripTriangles(kMemTempAlloc);
    size_t written = 0;
    for (uint32_t i = first; i < end; ++i)
    {
        uint32_t color = kOpaqueWhite;
        if (renderer != nullptr && static_cast<int>(i) < renderer->GetMaterialCount())
        {
            uint32_t materialColor;
            if (MaterialEmissionColor(renderer->GetMaterialID(static_cast<int>(i)), materialColor))
                color = materialColor;
        }
        const SubMesh& subMesh = mesh.GetSubMesh(i);
        const uint16_t* indices = mesh.GetSubMeshIndexData(i);
        const uint32_t count = counts[i - first];
        if (subMesh.topology == kTopologyStrip)
        {
            // A strip is expanded into a scratch list so that the loop below can read both
            // topologies as three indices per triangle. The count from the first pass sizes it.
            stripTriangles.resize_uninitialized(3 * static_cast<size_t>(count));
            StripToTriangles(indices, subMesh.indexCount, stripTriangles.data());
            indices = stripTriangles.data();
        }
        for (uint32_t t = 0; t < count; ++t, ++written)
        {
            EmissionTriangle& entry = m_Triangles[written];
            entry.color = color;
            for (int corner = 0; corner < 3; ++corner)
                entry.indices[corner] = indices[3 * t + corner];
            // Areas come from the mesh's own positions, before skinning and shape scale, so a pose
            // does not change how often a triangle is chosen.
            entry.area = TriangleArea(ReadVector3(positions.pointer, positions.stride, entry.indices[0]),
                                      ReadVector3(positions.pointer, positions.stride, entry.indices[1]),
                                      ReadVector3(positions.pointer, positions.stride, entry.indices[2]));
            m_MeshTotalArea += entry.area;
        }
    }
    // The order does not alter the odds of a triangle, but with the large areas in front the
    // linear scan in SampleMeshSurface tends to stop early. Sorting mixes the submeshes, which is
    // why each entry carries its own colour.
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const EmissionTriangle& a, const EmissionTriangle& b) { return a.area > b.area; });
}

void ShapeModule::OnMeshDeleted()
{
    ReleaseMeshData();
    m_MeshLink.RemoveFromList();
    ClearMesh();
}

void ShapeModule::AcquireMeshData(const Matrix4x4f& worldToLocal)
{
    // The second test keeps a repeated call from taking another reference, since ReleaseMeshData
    // gives back just one.
    if (!IsMeshType(type) || m_HeldMeshData != nullptr)
        return;
    ParticleSkinnedMeshServices* services = GetParticleSkinnedMeshServices();
    BaseRenderer* skinned = nullptr;
    // The mesh may outlive its renderer, so a renderer that no longer resolves must drop the
    // cached mesh explicitly. RefreshMesh below then tries the reference once more.
    if (type == kShapeMeshRenderer && m_MeshRenderer.Dereference() == nullptr)
        ClearMesh();
    if (type == kShapeSkinnedMeshRenderer)
    {
        skinned = services != nullptr ? services->ResolveRenderer(m_SkinnedMeshRenderer.GetInstanceID()) : nullptr;
        if (skinned == nullptr)
            ClearMesh();
    }
    if (m_CachedMesh == nullptr)
        RefreshMesh();
    if (m_CachedMesh == nullptr || !m_CachedMesh->HasSharedMeshData())
        return;
    m_HeldMeshData = m_CachedMesh->AcquireSharedMeshData();
    // A non-null skinned renderer implies non-null services, because it was resolved through them.
    // The record is taken only after the mesh data, so an early return above leaves nothing held.
    if (skinned != nullptr && m_Skinning == nullptr)
        m_Skinning = services->PrepareSkinning(*skinned, worldToLocal);
}

// Both pointers are null afterwards, so a second call does nothing. The destructor and
// OnMeshDeleted rely on this and call it without knowing whether anything is held.
void ShapeModule::ReleaseMeshData()
{
    if (m_HeldMeshData != nullptr)
        m_HeldMeshData->Release(kMemVertexData);
    m_HeldMeshData = nullptr;
    if (m_Skinning != nullptr)
    {
        if (ParticleSkinnedMeshServices* services = GetParticleSkinnedMeshServices())
            services->ReleaseSkinning(m_Skinning);
    }
    m_Skinning = nullptr;
}

void ShapeModule::FetchMeshVertex(const MeshReaders& r, uint32_t vertex, Vector3f& p, Vector3f& n,
                                  uint32_t& color) const
{
    p = ReadVector3(r.position, r.positionStride, vertex);
    n = ReadVector3(r.normal, r.normalStride, vertex);
    color = ReadColor(r.color, r.colorStride, vertex);
    const ParticleSkinningRecord* skin = r.skin;
    if (skin == nullptr)
        return;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t bones[4] = {0, 0, 0, 0};
    int influences = 0;
    if (skin->bonesPerVertex == 4)
    {
        BoneInfluence influence;
        std::memcpy(&influence, static_cast<const BoneInfluence*>(skin->influences) + vertex, sizeof(influence));
        influences = 4;
        for (int j = 0; j < 4; ++j)
        {
            weights[j] = influence.weight[j];
            bones[j] = influence.boneIndex[j];
        }
    }
    else if (skin->bonesPerVertex == 2)
    {
        BoneInfluence2 influence;
        std::memcpy(&influence, static_cast<const BoneInfluence2*>(skin->influences) + vertex, sizeof(influence));
        influences = 2;
        for (int j = 0; j < 2; ++j)
        {
            weights[j] = influence.weight[j];
            bones[j] = influence.boneIndex[j];
        }
    }
    else
    {
        // StartMesh passes on records with 1, 2 or 4 bones per vertex only, so this branch means
        // one: a bare bone index per vertex with an implied weight of 1.
        std::memcpy(&bones[0], static_cast<const int32_t*>(skin->influences) + vertex, sizeof(int32_t));
        influences = 1;
        weights[0] = 1.0f;
    }
    float b[16] = {};
    for (int j = 0; j < influences; ++j)
    {
        // The weight of a skipped bone is not shared among the others. A vertex with 0.75 on a
        // missing bone and 0.25 on a valid one gets a quarter of that bone's matrix, which scales
        // the point as well.
        if (bones[j] < 0 || bones[j] >= skin->boneCount)
            continue;
        const float* m = skin->boneMatrices[bones[j]].m_Data;
        for (int e = 0; e < 16; ++e)
            b[e] += weights[j] * m[e];
    }
    const Vector3f q = p, v = n;
    // The blended matrix is column-major, with its translation in elements 12 to 14. It is added
    // for the point and left out for the normal, whose length is kept as the blend gives it.
    p = Vector3f(b[0] * q.x + b[4] * q.y + b[8] * q.z + b[12], b[1] * q.x + b[5] * q.y + b[9] * q.z + b[13],
                 b[2] * q.x + b[6] * q.y + b[10] * q.z + b[14]);
    n = Vector3f(b[0] * v.x + b[4] * v.y + b[8] * v.z, b[1] * v.x + b[5] * v.y + b[9] * v.z,
                 b[2] * v.x + b[6] * v.y + b[10] * v.z);
}

void ShapeModule::SampleMeshVertex(const MeshReaders& r, Vector3f& p, Vector3f& n, uint32_t& color)
{
    const uint32_t entries = static_cast<uint32_t>(m_Triangles.size());
    // Draws a corner slot of the table, not a vertex: with two triangles k runs from 0 to 5, and k
    // = 4 is corner 1 of entry 1. A vertex shared by several triangles is therefore drawn more
    // often. The table must not be empty, or the remainder would divide by zero.
    const uint32_t k = m_Random.Next() % (3u * entries);
    const EmissionTriangle& entry = m_Triangles[k / 3];
    uint32_t vertexColor;
    FetchMeshVertex(r, entry.indices[k % 3], p, n, vertexColor);
    color = r.colorStride != 0 ? vertexColor : entry.color;
    p = p + n * m_MeshNormalOffset;
}

void ShapeModule::SampleMeshSurface(const MeshReaders& r, bool edge, Vector3f& p, Vector3f& n, uint32_t& color)
{
    // Picks a triangle in proportion to its area by walking the running sum. With three areas of 2
    // and a draw of 0.5 the target is 3; the sums are 2, then 4, so entry 1 is chosen. If rounding
    // leaves the whole sum below the target, chosen stays 0, the largest triangle.
    const float target = (1.0f - m_Random.NextFloat()) * m_MeshTotalArea;
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t j = 0; j < m_Triangles.size(); ++j)
    {
        sum += m_Triangles[j].area;
        if (sum >= target)
        {
            chosen = j;
            break;
        }
    }
    const EmissionTriangle& entry = m_Triangles[chosen];
    Vector3f P[3], N[3];
    uint32_t K[3];
    for (int corner = 0; corner < 3; ++corner)
        FetchMeshVertex(r, entry.indices[corner], P[corner], N[corner], K[corner]);

    float a = m_Random.NextFloat();
    float b = m_Random.NextFloat();
    // The two draws cover a square, and its upper half is folded back onto the triangle: 0.7 and
    // 0.6 become 0.3 and 0.4, leaving 0.3 for c. This keeps the points uniform and all three
    // weights from going negative.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    float c = 1.0f - a - b;
    if (edge)
    {
        // Bit 0 set: the edge of corners 0 and 2; else bit 1 picks the edge
        // of corners 1 and 2 (set) or of corners 0 and 1 (clear).
        const uint32_t w = m_Random.Next();
        if ((w & 1u) != 0)
        {
            // The dropped corner's weight is split between the two that stay, so the sum remains
            // 1: (0.2, 0.3, 0.5) becomes (0.35, 0, 0.65). The exact zero puts the point on the
            // edge.
            a += b / 2.0f;
            c += b / 2.0f;
            b = 0.0f;
        }
        else if ((w & 2u) != 0)
        {
            b += a / 2.0f;
            c += a / 2.0f;
            a = 0.0f;
        }
        else
        {
            a += c / 2.0f;
            b += c / 2.0f;
            c = 0.0f;
        }
    }
    p = P[0] * a + P[1] * b + P[2] * c;
    n = N[0] * a + N[1] * b + N[2] * c;
    if (r.colorStride != 0)
    {
        float blended[4];
        for (int channel = 0; channel < 4; ++channel)
        {
            const auto byteOf = [channel](uint32_t k) {
                return static_cast<float>((k >> (8 * channel)) & 0xFFu) / 255.0f;
            };
            blended[channel] = byteOf(K[0]) * a + byteOf(K[1]) * b + byteOf(K[2]) * c;
        }
        uint8_t bytes[4];
        ColorToPackedColor(ColorRGBAf(blended[0], blended[1], blended[2], blended[3]), bytes);
        std::memcpy(&color, bytes, sizeof(color));
    }
    else
    {
        color = entry.color;
    }
    p = p + n * m_MeshNormalOffset;
}

void ShapeModule::StartMesh(ParticleBuffer& b, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
                            bool computeAxis)
{
    // Each early return in this method leaves the new particles where the initial module put them,
    // with their direction and colour unchanged.
    if (m_CachedMesh == nullptr || m_HeldMeshData == nullptr || m_Triangles.empty())
        return;
    const VertexData& data = m_HeldMeshData->m_VertexData;
    // The table was built from the mesh's indices: data that has fewer
    // vertices (changed since) is not sampled.
    if (m_MaxTableIndex >= data.GetVertexCount())
        return;
    const ParticleMeshChannel positions =
        GetParticleMeshChannel(data, kShaderChannelVertex, VertexChannelFormat::Float, 3);
    if (positions.pointer == nullptr)
        return;
    const ParticleMeshChannel normals = GetParticleMeshChannel(data, kShaderChannelNormal, VertexChannelFormat::Float, 3);
    const ParticleMeshChannel colors =
        m_UseMeshColors ? GetParticleMeshChannel(data, kShaderChannelColor, VertexChannelFormat::Color, 4)
                        : ParticleMeshChannel();
    MeshReaders readers;
    readers.position = positions.pointer;
    readers.positionStride = positions.stride;
    // Depends on a missing channel reporting stride 0, so that every vertex reads the same fixed
    // value. The colour stride doubles as a flag: 0 tells the samplers to use the table entry's
    // colour.
    readers.normal = normals.pointer != nullptr ? normals.pointer : reinterpret_cast<const uint8_t*>(kZeroVector);
    readers.normalStride = normals.stride;
    readers.color = colors.pointer != nullptr ? colors.pointer : kWhiteBytes;
    readers.colorStride = colors.stride;
    readers.skin = nullptr;
    if (const ParticleSkinningRecord* skin = m_Skinning)
    {
        // Influences are read by vertex index, so the record must cover every vertex of the held
        // data. A record that fails a test is ignored, and the particles start from the unskinned
        // mesh.
        const bool known = skin->bonesPerVertex == 1 || skin->bonesPerVertex == 2 || skin->bonesPerVertex == 4;
        if (known && skin->influences != nullptr && skin->boneMatrices != nullptr &&
            skin->vertexCount >= data.GetVertexCount())
            readers.skin = skin;
    }

    const size_t count = b.GetCount();
    for (size_t i = first; i < count; ++i)
    {
        Vector3f p, n;
        uint32_t k = kOpaqueWhite;
        switch (placementMode)
        {
            case 0: SampleMeshVertex(readers, p, n, k); break;
            case 1: SampleMeshSurface(readers, true, p, n, k); break;
            case 2: SampleMeshSurface(readers, false, p, n, k); break;
            // An unknown placement skips the tint as well as the move, since p and n were not
            // filled in.
            default: continue;
        }
        ApplySample(b, i, matrix, shapeScale, p, n, randomDirection, computeAxis);
        b.color[i] = TintParticleColor(b.color[i], k);
    }
}
