#pragma once

// Particle geometry: what the particle renderer's per-camera preparation
// hands to its geometry jobs, and the steps those jobs run.
//
// After a camera's culling, PrepareParticleGeometry (main thread) builds one
// job record per visible particle renderer that has particles, fills its
// parameters from the camera and the system, and schedules all billboard
// records (plus one record writing the quad index list shared by every
// billboard, on devices without native quads) through the device's
// RunAsyncCommandBatch into one chunk of its dynamic vertex buffer. Each job
// sorts the particles when asked (SortParticles), fills the render arrays,
// computes the per-job constants (ComputeGeometryParameters) and writes four
// 52-byte ParticleVertex per particle (WriteBillboardVertices). The job's
// end drops its reference on the particle buffer: the holder that drops the
// last one deletes the buffer and its shared modules.
//
// The renderer keeps where its geometry lies (chunk, byte offsets, count)
// with three keys (the camera's culling mask, view and world-to-clip
// matrices); a later preparation whose keys match bit for bit while the
// chunk is still valid reuses it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/Particles/ParticleMeshGeometry.h"

class BaseRenderer;
class Camera;
class ParticleBuffer;

enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
};

enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

enum ParticleRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
};

// The particle renderer's stored drawing settings, copied into each job.
struct ParticleRendererSettings
{
    uint16_t renderMode = kParticleRenderBillboard;
    uint16_t sortMode = kParticleSortNone;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = kParticleAlignView;
    Vector3f pivot = Vector3f(0.0f, 0.0f, 0.0f);
};

// One billboard corner: position, normal, colour, UV0, tangent (channel
// mask 143, default channel formats).
struct ParticleVertex
{
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
    // x, y: texture coordinates of the next sheet frame; z: the blend
    // between the frames; w: the particle's z rotation (radians).
    float tangent[4];
};
static_assert(sizeof(ParticleVertex) == 52, "particle vertices are 52 bytes");

enum : uint32_t
{
    kParticleVertexChannelMask = 143,
    kParticleVertexStride = 52,
    kParticleQuadBytes = 4 * kParticleVertexStride,
    // 16-bit indices: at most this many quads per draw range.
    kParticleMaxQuadsPerRange = 16384,
    kParticleMaxQuadIndices = 6 * kParticleMaxQuadsPerRange,
};

// What the preparation reads of the camera.
struct ParticleCameraView
{
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool orthographic = false;
    // The view's width at the far clip plane, and that distance.
    float farPlaneWidth = 1.0f;
    float farClip = 1.0f;
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);

    static ParticleCameraView FromCamera(const Camera& camera, const Matrix4x4f& worldToCamera);
};

struct ParticleGeometryParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f particleToWorld;
    Matrix4x4f particleToCamera;
    // Rotation only.
    Matrix4x4f systemRotation;
    Vector3f cameraVelocity;
    // Bits 0-13 tiles across, 14-27 tiles down, 28-31 the texture sheet's
    // channel bits while sheet positions exist.
    uint32_t sheetFlags;
    Vector4f depthRow;
    float minSizePerDepth;
    float maxSizePerDepth;
    float minSizeConst;
    float maxSizeConst;
    float frameCount;
    float tileWidth;
    float tileHeight;
    Vector3f axisR;
    Vector3f axisU;
    float cornerNormalWeight;
    Vector3f faceNormal;
    Vector3f emitterScale;
    bool uniformRotation;

    // Identities, no size limits, one tile, unit emitter scale.
    ParticleGeometryParams();
};

inline uint32_t ParticleSheetTilesX(uint32_t sheetFlags)
{
    return sheetFlags & 0x3FFFu;
}
inline uint32_t ParticleSheetTilesY(uint32_t sheetFlags)
{
    return (sheetFlags >> 14) & 0x3FFFu;
}

// Per-particle values of one job. Without 3D sizes the three size pointers
// are one array; sheetPosition is null unless the texture sheet is on.
struct ParticleRenderArrays
{
    uint32_t* color = nullptr;
    float* size[3] = {nullptr, nullptr, nullptr};
    float* sheetPosition = nullptr;
    void* block = nullptr;

    // One block for count particles (rounded up to 4) from job-temporary
    // memory; false when refused.
    bool Allocate(size_t count, bool threeDSizes, bool sheet);
    void Free();
};

// The job's own record (job-temporary memory, freed by the job).
struct ParticleGeometryJobRecord
{
    // Where the job writes: filled by the device's scheduler.
    GfxAsyncCommandOutput output;
    ParticleGeometryParams params;
    ParticleRendererSettings settings;
    ParticleRenderArrays arrays;
    // Null for the quad index record.
    ParticleBuffer* buffer;
    // The Mesh mode's meshes and batches (meshCount 0 for billboards).
    ParticleMeshJobData mesh;
};

// Fills the render arrays from the buffer: colours and sizes as stored,
// changed by the enabled colour and size modules, and sheet positions from
// the texture sheet module when the array exists.
void EvaluateParticleRenderAttributes(const ParticleBuffer& buffer, ParticleRenderArrays& arrays);

// The per-job constants, then sorting and the render arrays (see above).
void ComputeGeometryParameters(ParticleGeometryJobRecord& record);
// 4 x count vertices for the billboard modes.
void WriteBillboardVertices(const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                            const ParticleBuffer& buffer, const ParticleRenderArrays& arrays, ParticleVertex* out);
// (indexCount / 6) quads: 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3.
void WriteParticleQuadIndices(uint16_t* out, uint32_t indexCount);
// The device's job function of every record.
void ParticleGeometryJob(GfxAsyncCommandOutput* output, void* userData);

// Reorders the buffer in place by sort mode (distance along the view of
// particleToCamera, or age).
void SortParticles(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle, ParticleBuffer& buffer,
                   int sortMode);
// Exchanges particles i and j in every per-particle array and trigger bit.
void SwapParticles(ParticleBuffer& buffer, size_t i, size_t j);

// Main thread: one job per visible renderer with particles.
void PrepareParticleGeometry(BaseRenderer* const* renderers, int count, const ParticleCameraView& view);
void PrepareParticleGeometry(BaseRenderer* const* renderers, int count, Camera* camera,
                             const Matrix4x4f& worldToCamera);
