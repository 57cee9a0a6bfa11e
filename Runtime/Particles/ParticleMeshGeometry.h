#pragma once

// Mesh particles: in the Mesh render mode every particle is drawn as a copy
// of one of its renderer's meshes (up to four), placed, turned and scaled by
// the particle, tinted by its colour and, with the texture sheet module, with
// its texture coordinates moved to the particle's frame.
//
// On the main thread BuildMeshBatchTable picks the vertex layout (position,
// colour, the first mesh's normals and tangents, the texture coordinate
// channels any mesh has) and splits the particles into at most eight batches
// of fewer than 65535 vertices each, so that indices stay 16-bit; every
// batch is drawn from vertex 0 of its own range. In the geometry job
// WriteMeshParticles writes the vertices and indices. A particle's mesh
// depends only on its random seed, so table and job agree and a particle
// keeps its mesh from frame to frame.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

class MeshVertexFormat;
class ParticleBuffer;
class ParticleSystem;
class SharedMeshData;
struct ParticleGeometryJobRecord;
struct ParticleGeometryParams;
struct ParticleRenderArrays;
struct ParticleRendererSettings;
namespace Quarn
{
class ParticleSystemRenderer;
}

enum : uint32_t
{
    kParticleMeshMaxMeshes = 4,
    kParticleMeshMaxBatches = 8,
    // A batch holds fewer vertices than this.
    kParticleMeshBatchVertexLimit = 65535,
    // The mesh choice's seed offset.
    kParticleMeshSeedOffset = 1135456673u,
};

// The batches and layout of one system's mesh geometry (copied to the
// renderer for drawing).
struct ParticleMeshBatchTable
{
    uint16_t meshCount = 0;
    uint16_t vertexStride = 0;
    uint16_t uvChannelCount = 0;
    uint16_t batchCount = 0;
    int32_t maxMeshVertices = 0;
    // 0, 2 (normals) or 130 (normals and tangents).
    int32_t normalTangentMask = 0;
    int32_t channelMask = 0;
    // The shared vertex format of the layout (its declarations).
    MeshVertexFormat* vertexFormat = nullptr;
    // Cumulative counts at the end of each batch.
    int32_t batchEndParticle[kParticleMeshMaxBatches] = {};
    int32_t batchEndVertex[kParticleMeshMaxBatches] = {};
    int32_t batchEndIndex[kParticleMeshMaxBatches] = {};

    uint32_t GetTotalVertices() const { return batchCount > 0 ? static_cast<uint32_t>(batchEndVertex[batchCount - 1]) : 0u; }
    uint32_t GetTotalIndices() const { return batchCount > 0 ? static_cast<uint32_t>(batchEndIndex[batchCount - 1]) : 0u; }
    uint32_t GetDrawnParticles() const { return batchCount > 0 ? static_cast<uint32_t>(batchEndParticle[batchCount - 1]) : 0u; }
};

// One usable mesh as the job reads it.
struct ParticleMeshSource
{
    // Its held data (a reference of the record's own).
    SharedMeshData* data = nullptr;
    const uint16_t* indices = nullptr;
    // A strip's triangle list copied for the job (job-temporary memory).
    uint16_t* ownedIndices = nullptr;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    // Dimensions of its texture coordinate channels 0-3 (0: absent).
    uint8_t uvDimensions[4] = {};
};

// The mesh part of a geometry job's record.
struct ParticleMeshJobData
{
    ParticleMeshBatchTable table;
    ParticleMeshSource meshes[kParticleMeshMaxMeshes];
    // The layout's texture coordinate dimensions and channel offsets.
    uint8_t uvDimensions[4] = {};
    uint8_t channelOffsets[8] = {};
    // The system simulates in local space: vertices stay in its space.
    bool localSpace = false;

    // Drops the mesh references and the copied lists (any thread).
    void Release();
};

// The mesh (0 .. meshCount - 1) of a particle with that random seed.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);

// Main thread: the usable meshes of the renderer (leading cached meshes that
// have vertex data and whose indices stay inside their vertices), with a
// reference on each one's data, the layout and the batches over the
// system's particles in buffer order. meshCount 0 when the first mesh is not
// usable or there are no particles. Logs the warning when particles do not
// fit eight batches.
void BuildMeshBatchTable(Quarn::ParticleSystemRenderer& renderer, ParticleMeshJobData& out, ParticleSystem& system);
// The same over a buffer and meshes given directly (the renderer's lists:
// strips converted; null for a mesh's own index buffer).
void BuildMeshBatchTable(SharedMeshData* const* meshes, const uint16_t* const* triangleLists,
                         const uint32_t* triangleListCounts, int meshCount, const ParticleBuffer& buffer,
                         ParticleMeshJobData& out);

// In the job: the vertices and indices of every particle of the table's
// batches, into vertices (the table's stride) and indices.
void WriteMeshParticles(const ParticleMeshJobData& mesh, const ParticleGeometryParams& params,
                        const ParticleRendererSettings& settings, const ParticleBuffer& buffer,
                        const ParticleRenderArrays& arrays, void* vertices, uint16_t* indices);
