/*
 * Turns each particle of a Mesh mode system into a transformed, tinted copy of one of up to
 * several meshes. On the preparation side, the table builder picks the usable meshes, takes
 * references on their shared data, fixes one vertex layout for all of them and cuts the particles
 * into batches limited by vertex count. The writing side later walks the particles, repeats the
 * same mesh choice and batch rule, and fills vertices and optional indices through a writer
 * specialised for the layout. Both sides must agree on seeds, mesh count and batch limit, because
 * the output is sized and drawn from the table. Release gives back the references and copied
 * indices.
 */
#include "Runtime/Particles/ParticleMeshGeometry.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleMeshChannels.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// These values serve both as template arguments that select a writer and as bits merged into the
// vertex channel mask. 130 contains the 2, so a layout with tangents also has normals.
constexpr int kMeshNormalMask = 2;
constexpr int kMeshNormalTangentMask = 130;
constexpr float kMeshAxisEpsilon = 1e-5f;

uint32_t MeshIndexCount(const SharedMeshData& data)
{
    return data.GetIndexCount();
}

// Whether every index names a vertex of the mesh.
bool MeshIndicesInRange(const uint16_t* indices, uint32_t count, uint32_t vertexCount)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] >= vertexCount)
            return false;
    }
    return true;
}

// The needed count is 64-bit because particles times vertices can exceed 32 bits.
void LogTooManyMeshVertices(uint64_t needed)
{
    char message[160];
    std::snprintf(message, sizeof(message),
                  "Mesh particle system has too many vertices - some particles will be ignored (%" PRIu64
                  " exceeds limit of %d)",
                  needed, static_cast<int>(kParticleMeshMaxBatches * kParticleMeshBatchVertexLimit));
    DebugLog(message, 0, __FILE__, __LINE__, kLogModeWarning);
}

// A rotation (column-major 3x3 in a 4x4) from a unit quaternion.
void RotationFromQuaternion(float x, float y, float z, float w, float* m)
{
    const float x2 = x * 2.0f, y2 = y * 2.0f, z2 = z * 2.0f;
    const float xx = x * x2, yy = y * y2, zz = z * z2;
    const float xy = x * y2, xz = x * z2, yz = y * z2;
    const float wx = w * x2, wy = w * y2, wz = w * z2;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[4] = xy - wz;
    m[5] = 1.0f - (xx + zz);
    m[6] = yz + wx;
    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = 1.0f - (xx + yy);
}

// Quaternions are built from half the rotation angle. The sine and cosine are worked out in double
// precision and narrowed only at the end.
void HalfAngle(float angle, float& sine, float& cosine)
{
    double s = 0.0, c = 1.0;
    PortableSinCos(static_cast<double>(angle) * 0.5, s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

// The particle's rotation (3x3 part of m): Euler angles applied z, then x,
// then y; or its z angle about its axis of rotation.
void ParticleRotation(const ParticleBuffer& b, size_t i, float* m)
{
    float qx, qy, qz, qw;
    // The quaternion product is written out by hand, with the terms that are zero for single-axis
    // rotations left out. The rightmost factor acts first, which is why z is applied before x and
    // x before y.
    if (b.uses3DRotation)
    {
        float sx, cx, sy, cy, sz, cz;
        HalfAngle(b.rotation[0][i], sx, cx);
        HalfAngle(b.rotation[1][i], sy, cy);
        HalfAngle(b.rotation[2][i], sz, cz);
        // q = qy * qx * qz.
        const float ax = sx * cz, ay = -sx * sz, az = cx * sz, aw = cx * cz;  // qx * qz
        qx = cy * ax + sy * az;
        qy = cy * ay + sy * aw;
        qz = cy * az - sy * ax;
        qw = cy * aw - sy * ay;
    }
    else
    {
        // The y axis stands in when the buffer has no axes or this particle's axis is too short to
        // normalise. Dividing by a length near zero would put huge or undefined values in the
        // matrix.
        Vector3f axis(0.0f, 1.0f, 0.0f);
        if (b.usesAxisOfRotation && b.axisOfRotation[0].size() > i)
        {
            const Vector3f a(b.axisOfRotation[0][i], b.axisOfRotation[1][i], b.axisOfRotation[2][i]);
            const float length = Magnitude(a);
            if (length > kMeshAxisEpsilon)
                axis = a / length;
        }
        float s, c;
        HalfAngle(b.rotation[2][i], s, c);
        qx = axis.x * s;
        qy = axis.y * s;
        qz = axis.z * s;
        qw = c;
    }
    RotationFromQuaternion(qx, qy, qz, qw, m);
}

// Multiplies two packed colours byte by byte. Adding 1 to the mesh byte lets a shift replace a
// division by 255 and keeps white neutral: 255 * 256 >> 8 is 255, while 200 tinted by 127 gives
// 200 * 128 >> 8 = 100. A mesh byte of 0 always gives 0, since 255 >> 8 is 0.
uint32_t TintColor(uint32_t particle, uint32_t mesh)
{
    uint32_t result = 0;
    for (int channel = 0; channel < 4; ++channel)
    {
        const uint32_t p = (particle >> (8 * channel)) & 0xFFu;
        const uint32_t k = ((mesh >> (8 * channel)) & 0xFFu) + 1u;
        result |= ((p * k) >> 8) << (8 * channel);
    }
    return result;
}

// Read pointers into one mesh's shared vertex data. They own nothing, so they are usable only
// while the job still holds its reference on that data. A null pointer means the mesh lacks the
// channel in the expected format.
struct MeshReadChannels
{
    ParticleMeshChannel position, normal, color, tangent;
    ParticleMeshChannel uv[4];
};

MeshReadChannels ReadChannelsOf(const SharedMeshData& data)
{
    const VertexData& v = data.m_VertexData;
    MeshReadChannels r;
    r.position = GetParticleMeshChannel(v, kShaderChannelVertex, VertexChannelFormat::Float, 3);
    r.normal = GetParticleMeshChannel(v, kShaderChannelNormal, VertexChannelFormat::Float, 3);
    r.color = GetParticleMeshChannel(v, kShaderChannelColor, VertexChannelFormat::Color, 4);
    r.tangent = GetParticleMeshChannel(v, kShaderChannelTangent, VertexChannelFormat::Float, 4);
    // One component is enough for a UV channel to count as present. The writer fills the missing
    // components with zero.
    for (int j = 0; j < 4; ++j)
        r.uv[j] = GetParticleMeshChannel(v, static_cast<ShaderChannel>(kShaderChannelTexCoord0 + j),
                                         VertexChannelFormat::Float, 1);
    return r;
}

// One mesh copy for one particle. NT: the normal/tangent layout; Sheet: any
// channel takes sheet coordinates.
template<int NT, bool Sheet>
void WriteMeshVertices(const ParticleMeshJobData& job, const MeshReadChannels& in, uint32_t vertexCount,
                       const float* m, const float* rotation, const Vector3f& offset, uint32_t particleColor,
                       const ParticleGeometryParams& params, float sheetPosition, uint8_t*& out)
{
    // Advances out past the copy it writes, so consecutive calls lay their copies end to end
    // without the caller tracking an offset.
    const ParticleMeshBatchTable& table = job.table;
    const uint32_t stride = table.vertexStride;
    const uint8_t* offsets = job.channelOffsets;
    float frame = 0.0f, blend = 0.0f, sheetU = 0.0f, sheetV = 0.0f;
    if (Sheet)
    {
        // The whole part of f is the sheet frame and the fraction is the blend towards the next.
        // With 4 x 4 tiles and 16 frames, position 0.34375 gives f = 5.5: frame 5, blend 0.5,
        // column 1, row 1, so sheetU = 0.25 and sheetV = 1 - 0.25 - 0.25 = 0.5. Rows count down
        // from the top while V grows upwards.
        const float f = sheetPosition * params.frameCount;
        frame = std::floor(f);
        blend = f - frame;
        // At least one tile across, because the count is used as a divisor below.
        const uint32_t tilesX = std::max(ParticleSheetTilesX(params.sheetFlags), 1u);
        // Clamped before the cast, since converting a negative float to an unsigned integer is
        // undefined.
        const uint32_t frameIndex = static_cast<uint32_t>(std::max(frame, 0.0f));
        sheetU = params.tileWidth * static_cast<float>(frameIndex % tilesX);
        sheetV = 1.0f - params.tileHeight - params.tileHeight * static_cast<float>(frameIndex / tilesX);
    }
    for (uint32_t v = 0; v < vertexCount; ++v, out += stride)
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        // The position pointer needs no null test here, because the table builder accepts only
        // meshes that have a three-component float position. Copying bytes avoids any demand on
        // the alignment of the mesh's stream.
        std::memcpy(p, in.position.pointer + static_cast<size_t>(v) * in.position.stride, sizeof(p));
        const float px = p[0] + offset.x, py = p[1] + offset.y, pz = p[2] + offset.z;
        const float position[3] = {m[0] * px + m[4] * py + m[8] * pz + m[12], m[1] * px + m[5] * py + m[9] * pz + m[13],
                                   m[2] * px + m[6] * py + m[10] * pz + m[14]};
        std::memcpy(out + offsets[kShaderChannelVertex], position, sizeof(position));
        // NT is a template constant, so this test and the sheet tests are settled at compile time
        // and cost nothing per vertex.
        if (NT != 0)
        {
            float n[3] = {0.0f, 0.0f, 0.0f};
            if (in.normal.pointer != nullptr)
            {
                // Normals use the pure rotation instead of m, so particle size and emitter scale
                // don't change their length. A mesh without normals writes zeros, because the
                // layout is shared and the space must still be filled.
                std::memcpy(n, in.normal.pointer + static_cast<size_t>(v) * in.normal.stride, sizeof(n));
                const float r[3] = {rotation[0] * n[0] + rotation[4] * n[1] + rotation[8] * n[2],
                                    rotation[1] * n[0] + rotation[5] * n[1] + rotation[9] * n[2],
                                    rotation[2] * n[0] + rotation[6] * n[1] + rotation[10] * n[2]};
                std::memcpy(n, r, sizeof(n));
            }
            std::memcpy(out + offsets[kShaderChannelNormal], n, sizeof(n));
        }
        uint32_t color = particleColor;
        if (in.color.pointer != nullptr)
        {
            uint32_t meshColor;
            std::memcpy(&meshColor, in.color.pointer + static_cast<size_t>(v) * in.color.stride, sizeof(meshColor));
            color = TintColor(particleColor, meshColor);
        }
        std::memcpy(out + offsets[kShaderChannelColor], &color, sizeof(color));
        for (uint32_t j = 0; j < table.uvChannelCount; ++j)
        {
            // Starts from zeros so that a mesh with fewer components than the shared layout, or
            // without this channel, still writes defined values.
            float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const ParticleMeshChannel& uv = in.uv[j];
            const uint32_t dimension = uv.pointer != nullptr ? std::min<uint32_t>(uv.dimension, 4) : 0;
            if (dimension > 0)
                std::memcpy(values, uv.pointer + static_cast<size_t>(v) * uv.stride, dimension * sizeof(float));
            // Bits 28 to 31 choose which of the four UV channels follow the texture sheet.
            // Channels whose bit is clear keep the mesh's own coordinates.
            if (Sheet && (params.sheetFlags & (1u << (28 + j))) != 0)
            {
                // Shrinks the mesh's coordinates to one tile and moves them to the current frame.
                // Using the tile values from above, u = 0.5 becomes 0.25 * 0.5 + 0.25 = 0.375.
                values[0] = params.tileWidth * values[0] + sheetU;
                values[1] = params.tileHeight * values[1] + sheetV;
                // The blend replaces the third component only when this mesh's own channel has
                // one.
                if (dimension >= 3)
                    values[2] = blend;
            }
            // The number of floats written comes from the shared layout, not from this mesh, so
            // every copy matches the stride and channel offsets.
            std::memcpy(out + offsets[kShaderChannelTexCoord0 + j], values, job.uvDimensions[j] * sizeof(float));
        }
        if (NT == kMeshNormalTangentMask)
        {
            float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (in.tangent.pointer != nullptr)
            {
                float s[4];
                std::memcpy(s, in.tangent.pointer + static_cast<size_t>(v) * in.tangent.stride, sizeof(s));
                t[0] = rotation[0] * s[0] + rotation[4] * s[1] + rotation[8] * s[2];
                t[1] = rotation[1] * s[0] + rotation[5] * s[1] + rotation[9] * s[2];
                t[2] = rotation[2] * s[0] + rotation[6] * s[1] + rotation[10] * s[2];
                // The fourth component is a sign for the bitangent's direction, not part of the
                // vector, so it is copied without rotation.
                t[3] = s[3];
            }
            std::memcpy(out + offsets[kShaderChannelTangent], t, sizeof(t));
        }
    }
}

typedef void (*MeshVertexWriter)(const ParticleMeshJobData&, const MeshReadChannels&, uint32_t, const float*,
                                 const float*, const Vector3f&, uint32_t, const ParticleGeometryParams&, float,
                                 uint8_t*&);

// Called once per job, which keeps the layout and sheet decisions out of the vertex loop. Any mask
// other than the two known ones gets the writer without normals and tangents.
MeshVertexWriter ChooseMeshVertexWriter(int normalTangentMask, bool sheet)
{
    if (normalTangentMask == kMeshNormalTangentMask)
        return sheet ? &WriteMeshVertices<kMeshNormalTangentMask, true> : &WriteMeshVertices<kMeshNormalTangentMask, false>;
    if (normalTangentMask == kMeshNormalMask)
        return sheet ? &WriteMeshVertices<kMeshNormalMask, true> : &WriteMeshVertices<kMeshNormalMask, false>;
    return sheet ? &WriteMeshVertices<0, true> : &WriteMeshVertices<0, false>;
}
}  // namespace

// Walks every slot, not just the first meshCount, so it also cleans up a table whose building
// stopped halfway. Each slot is reset after its release, which makes a second call harmless.
void ParticleMeshJobData::Release()
{
    for (ParticleMeshSource& mesh : meshes)
    {
        if (mesh.data != nullptr)
            mesh.data->Release(kMemVertexData);
        if (mesh.ownedIndices != nullptr)
            QUARN_FREE(kMemTempJobAlloc, mesh.ownedIndices);
        mesh = ParticleMeshSource();
    }
    table.meshCount = 0;
}

// The result depends only on the seed and the mesh count. The table builder and the writer both
// call it and must pass the same count, or the vertices written would no longer match the batches.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    if (meshCount <= 1)
        return 0;
    ParticleRandom random(randomSeed - kParticleMeshSeedOffset);
    const float r = random.NextFloat();
    const float share = 1.0f / static_cast<float>(meshCount);
    for (int k = 0; k < meshCount; ++k)
    {
        // Splits the range from 0 to 1 into equal shares, both ends included. With three meshes, r
        // = 0.5 falls between 0.333 and 0.667 and gives mesh 1. On a shared edge the lower mesh
        // wins: with two meshes, 0.5 gives mesh 0.
        if (share * static_cast<float>(k) <= r && r <= share * static_cast<float>(k + 1))
            return k;
    }
    // Reached when rounding leaves r outside every share.
    return 0;
}

void BuildMeshBatchTable(SharedMeshData* const* meshes, const uint16_t* const* triangleLists,
                         const uint32_t* triangleListCounts, int meshCount, const ParticleBuffer& buffer,
                         ParticleMeshJobData& out)
{
    // Drops whatever an earlier build left in out, so its references and index copies don't leak.
    out.Release();
    out.table = ParticleMeshBatchTable();
    std::memset(out.uvDimensions, 0, sizeof(out.uvDimensions));
    std::memset(out.channelOffsets, 0, sizeof(out.channelOffsets));

    // 1-2. The leading usable meshes.
    int usable = 0;
    int highestUV = -1;
    // Stops at the first unusable mesh instead of skipping it. The accepted meshes therefore fill
    // slots 0 to usable - 1 without gaps, which the choice by index depends on.
    for (int k = 0; k < meshCount && k < static_cast<int>(kParticleMeshMaxMeshes); ++k)
    {
        SharedMeshData* data = meshes[k];
        if (data == nullptr || data->m_VertexData.GetVertexCount() == 0 ||
            GetParticleMeshChannel(data->m_VertexData, kShaderChannelVertex, VertexChannelFormat::Float, 3).pointer ==
                nullptr)
            break;
        const uint32_t vertexCount = data->m_VertexData.GetVertexCount();
        const uint16_t* indices = triangleLists != nullptr ? triangleLists[k] : nullptr;
        uint32_t indexCount = triangleLists != nullptr && indices != nullptr ? triangleListCounts[k] : 0;
        // Without a triangle list for this mesh, its own index buffer is read as 16-bit indices.
        if (indices == nullptr)
        {
            indices = reinterpret_cast<const uint16_t*>(data->m_IndexBuffer.data());
            indexCount = MeshIndexCount(*data);
        }
        // A mesh whose indices leave its vertices is not drawn.
        if (indexCount > 0 && (indices == nullptr || !MeshIndicesInRange(indices, indexCount, vertexCount)))
            break;
        ParticleMeshSource& source = out.meshes[usable];
        source.vertexCount = vertexCount;
        source.indexCount = indexCount;
        if (triangleLists != nullptr && triangleLists[k] != nullptr && indexCount > 0)
        {
            // The caller's list is copied so the job doesn't depend on how long that list lives.
            // The mesh's own indices need no copy, as the reference taken below keeps their
            // storage alive.
            source.ownedIndices =
                static_cast<uint16_t*>(QUARN_MALLOC_NULL(kMemTempJobAlloc, sizeof(uint16_t) * indexCount));
            // The reference on the mesh data isn't taken yet, so leaving here needs no undo. The
            // meshes accepted before this one are still used.
            if (source.ownedIndices == nullptr)
                break;
            std::memcpy(source.ownedIndices, indices, sizeof(uint16_t) * indexCount);
            source.indices = source.ownedIndices;
        }
        else
        {
            source.indices = indices;
        }
        data->AddRef();
        source.data = data;
        for (int j = 0; j < 4; ++j)
        {
            const ParticleMeshChannel uv = GetParticleMeshChannel(
                data->m_VertexData, static_cast<ShaderChannel>(kShaderChannelTexCoord0 + j), VertexChannelFormat::Float, 1);
            source.uvDimensions[j] = static_cast<uint8_t>(uv.pointer != nullptr ? std::min<uint32_t>(uv.dimension, 4) : 0);
            if (source.uvDimensions[j] > 0)
            {
                highestUV = std::max(highestUV, j);
                // Each UV channel gets the widest dimension found in any accepted mesh, since they
                // all share one vertex layout.
                out.uvDimensions[j] = std::max<uint8_t>(out.uvDimensions[j], source.uvDimensions[j]);
            }
        }
        out.table.maxMeshVertices = std::max<int32_t>(out.table.maxMeshVertices, static_cast<int32_t>(vertexCount));
        ++usable;
    }
    const size_t count = buffer.GetCount();
    if (usable == 0 || count == 0)
    {
        out.Release();
        return;
    }
    out.table.meshCount = static_cast<uint16_t>(usable);

    // 6. The layout.
    const VertexData& first = out.meshes[0].data->m_VertexData;
    // The first mesh alone decides whether the layout has normals and tangents. Later meshes that
    // lack them write zeros, and extra ones they carry are not used.
    int normalTangent = 0;
    if (GetParticleMeshChannel(first, kShaderChannelTangent, VertexChannelFormat::Float, 4).pointer != nullptr)
        normalTangent = kMeshNormalTangentMask;
    else if (GetParticleMeshChannel(first, kShaderChannelNormal, VertexChannelFormat::Float, 3).pointer != nullptr)
        normalTangent = kMeshNormalMask;
    const int uvChannels = highestUV + 1;
    uint32_t mask = ShaderChannelMask(kShaderChannelVertex) | ShaderChannelMask(kShaderChannelColor) |
                    static_cast<uint32_t>(normalTangent);
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
    // Every channel up to the highest one in use is included, with at least two components. If the
    // meshes have only UV0 with 2 components and UV2 with 3, the layout holds three channels of 2,
    // 2 and 3 components, and UV1 is written as zeros.
    for (int j = 0; j < uvChannels; ++j)
    {
        mask |= ShaderChannelMask(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + j));
        out.uvDimensions[j] = std::max<uint8_t>(out.uvDimensions[j], 2);
        formats[kShaderChannelTexCoord0 + j].dimension = out.uvDimensions[j];
    }
    for (int j = uvChannels; j < 4; ++j)
        out.uvDimensions[j] = 0;
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    const uint32_t stride = BuildChannelLayoutFromMask(mask, formats, layout.channels);
    for (int c = 0; c < kShaderChannelCount; ++c)
        out.channelOffsets[c] = layout.channels[c].offset;
    out.table.vertexStride = static_cast<uint16_t>(stride);
    out.table.uvChannelCount = static_cast<uint16_t>(uvChannels);
    out.table.normalTangentMask = normalTangent;
    out.table.channelMask = static_cast<int32_t>(mask);
    out.table.vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(layout);

    // 3-5. The batches.
    uint64_t e = 0, x = 0, f = 0;
    int batches = 0;
    bool truncated = false;
    for (size_t j = 0; j < count; ++j)
    {
        const ParticleMeshSource& mesh = out.meshes[ChooseParticleMesh(buffer.randomSeed[j], usable)];
        // A batch closes before a mesh that would reach the limit, not only one that would pass
        // it. If the limit were 100 and each mesh had 40 vertices, particle 2 would bring the
        // total to 120, so the batch would end at particle 2 and vertex 80, both exclusive.
        if (e + mesh.vertexCount >= f + kParticleMeshBatchVertexLimit)
        {
            out.table.batchEndParticle[batches] = static_cast<int32_t>(j);
            out.table.batchEndVertex[batches] = static_cast<int32_t>(e);
            out.table.batchEndIndex[batches] = static_cast<int32_t>(x);
            ++batches;
            f = e;
            // Tested before particle j is added, so j and everything after it are left out, and
            // the last stored end stays correct.
            if (batches == static_cast<int>(kParticleMeshMaxBatches))
            {
                truncated = true;
                break;
            }
        }
        e += mesh.vertexCount;
        x += mesh.indexCount;
    }
    // The final batch has no following particle to close it, so it is closed here. After
    // truncation all batch slots are already used.
    if (!truncated)
    {
        out.table.batchEndParticle[batches] = static_cast<int32_t>(count);
        out.table.batchEndVertex[batches] = static_cast<int32_t>(e);
        out.table.batchEndIndex[batches] = static_cast<int32_t>(x);
        ++batches;
    }
    else
    {
        // An estimate that treats every particle as using the first mesh. With mixed meshes it can
        // fall below the limit, so it is raised to at least one above it to keep the warning's
        // wording true.
        const uint64_t needed = static_cast<uint64_t>(count) * out.meshes[0].vertexCount;
        LogTooManyMeshVertices(std::max<uint64_t>(needed, kParticleMeshMaxBatches * kParticleMeshBatchVertexLimit + 1));
    }
    out.table.batchCount = static_cast<uint16_t>(batches);
}

void BuildMeshBatchTable(Quarn::ParticleSystemRenderer& renderer, ParticleMeshJobData& out, ParticleSystem& system)
{
    SharedMeshData* meshes[kParticleMeshMaxMeshes] = {};
    const uint16_t* lists[kParticleMeshMaxMeshes] = {};
    uint32_t listCounts[kParticleMeshMaxMeshes] = {};
    int count = 0;
    for (int k = 0; k < static_cast<int>(kParticleMeshMaxMeshes); ++k)
    {
        Mesh* mesh = renderer.GetCachedMesh(k);
        // Ends at the first missing mesh, matching the builder's rule that usable meshes are the
        // leading ones.
        if (mesh == nullptr || !mesh->HasSharedMeshData())
            break;
        // The const is removed because the builder takes a reference on the data, which changes
        // its count.
        meshes[k] = const_cast<SharedMeshData*>(&mesh->GetSharedMeshData());
        const dynamic_array<uint16_t>& list = renderer.GetMeshTriangleList(k);
        if (!list.empty())
        {
            lists[k] = list.data();
            listCounts[k] = static_cast<uint32_t>(list.size());
        }
        count = k + 1;
    }
    BuildMeshBatchTable(meshes, lists, listCounts, count, system.GetBuffer(), out);
}

// The vertex output must have room for the table's total vertices times its stride, and the index
// output for the total indices. Null indices mean that only vertices are written. The job must
// still hold its mesh references, because the vertex channels are read directly from the shared
// data.
void WriteMeshParticles(const ParticleMeshJobData& job, const ParticleGeometryParams& params,
                        const ParticleRendererSettings& settings, const ParticleBuffer& buffer,
                        const ParticleRenderArrays& arrays, void* vertices, uint16_t* indices)
{
    const ParticleMeshBatchTable& table = job.table;
    if (table.meshCount == 0 || table.batchCount == 0 || vertices == nullptr)
        return;
    MeshReadChannels channels[kParticleMeshMaxMeshes];
    for (int k = 0; k < table.meshCount; ++k)
        channels[k] = ReadChannelsOf(*job.meshes[k].data);
    // Sheet coordinates need both per-particle positions and at least one selected channel.
    // Otherwise the cheaper writer without sheet code gives the same result.
    const bool sheet = arrays.sheetPosition != nullptr && (params.sheetFlags >> 28) != 0;
    const MeshVertexWriter writer = ChooseMeshVertexWriter(table.normalTangentMask, sheet);
    const Vector3f pivot = settings.pivot;
    const Vector3f emitterScale = job.localSpace ? Vector3f(1.0f, 1.0f, 1.0f) : params.emitterScale;

    uint8_t* out = static_cast<uint8_t*>(vertices);
    uint16_t* outIndices = indices;
    // The smaller of the two counts keeps the loop inside both the particles the table covers and
    // the particles in the buffer.
    const size_t end = std::min<size_t>(table.GetDrawnParticles(), buffer.GetCount());
    uint32_t batch = 0;
    uint32_t inBatch = 0;
    for (size_t i = 0; i < end; ++i)
    {
        const int k = ChooseParticleMesh(buffer.randomSeed[i], table.meshCount);
        const ParticleMeshSource& mesh = job.meshes[k];
        // Repeats the table's test with a count that restarts at each batch, so for the same
        // particle order the batches break at the same places.
        if (inBatch + mesh.vertexCount >= kParticleMeshBatchVertexLimit)
        {
            ++batch;
            inBatch = 0;
            if (batch >= kParticleMeshMaxBatches)
                break;
        }
        const float sx = arrays.size[0][i];
        const float sy = buffer.uses3DSize ? arrays.size[1][i] : sx;
        const float sz = buffer.uses3DSize ? arrays.size[2][i] : sx;
        float rotation[16] = {};
        ParticleRotation(buffer, i, rotation);
        float m[16];
        // Scaling whole columns applies the size along the mesh's own axes before the rotation.
        // The unscaled rotation is kept separately for normals and tangents.
        const float scale[3] = {sx * emitterScale.x, sy * emitterScale.y, sz * emitterScale.z};
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
                m[4 * column + row] = rotation[4 * column + row] * scale[column];
            m[4 * column + 3] = 0.0f;
        }
        m[12] = buffer.position[0][i];
        m[13] = buffer.position[1][i];
        m[14] = buffer.position[2][i];
        m[15] = 1.0f;
        const Vector3f offset(pivot.x * sx, -pivot.z * sy, pivot.y * sz);
        writer(job, channels[k], mesh.vertexCount, m, rotation, offset, arrays.color[i], params,
               sheet ? arrays.sheetPosition[i] : 0.0f, out);
        if (outIndices != nullptr)
        {
            // Indices are relative to the first vertex of the batch, so drawing a batch needs its
            // start vertex as a base. For the second copy of a 4-vertex mesh, inBatch is 4 and
            // index 3 becomes 7.
            for (uint32_t n = 0; n < mesh.indexCount; ++n)
                outIndices[n] = static_cast<uint16_t>(mesh.indices[n] + inBatch);
            outIndices += mesh.indexCount;
        }
        // Advanced after the indices are written, since they need the count from before this copy.
        inBatch += mesh.vertexCount;
    }
}
