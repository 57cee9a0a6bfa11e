/*
 * Turns the live particles of a list of renderers into vertex data for one camera view.
 * PrepareParticleGeometry passes over renderers whose cached chunk still fits the view, and for
 * the others fills a heap record with parameters, settings, attribute arrays and a buffer
 * reference. The records go to the device in a mesh batch and a billboard batch.
 * ParticleGeometryJob handles one record: it finishes the parameters, sorts if asked, writes the
 * vertices and frees everything the record holds. The record belongs to the job once its batch is
 * started, so what drawing needs is copied into the renderer's Geometry beforehand.
 */
#include "Runtime/Particles/ParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/UVModule.h"

namespace
{
// These two replace size limits that come out infinite or NaN in FillGeometryParameters.
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kSmallestNormalFloat = 1.1754944e-38f;

// Raises n to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t RoundUpRenderArrayCount(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

// Compares bit patterns, not values: a NaN matches itself and 0 differs from -0. A false mismatch
// only costs a rebuild.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// Tells whether all particles share one rotation. The settings are tested first, being cheap; an
// enabled rotation module answers false even when the current values happen to agree.
bool IsUniformRotation(const ParticleBuffer& buffer)
{
    const ParticleSharedModules& modules = buffer.sharedModules;
    if ((modules.rotation != nullptr && modules.rotation->enabled) ||
        (modules.rotationBySpeed != nullptr && modules.rotationBySpeed->enabled))
        return false;
    if (const InitialModule* initial = modules.initial)
    {
        if (initial->enabled)
        {
            // The x and y start rotations count only with 3D rotation on. Constant settings alone
            // do not prove equal values, since live particles may carry rotations written earlier,
            // so the scan below still runs.
            bool constant = initial->startRotation.minMaxState == kMMCScalar;
            if (initial->rotation3D)
                constant = constant && initial->startRotationX.minMaxState == kMMCScalar &&
                           initial->startRotationY.minMaxState == kMMCScalar;
            if (!constant)
                return false;
        }
    }
    const size_t count = buffer.GetCount();
    if (count <= 1)
        return true;
    // Without 3D rotation only the z array is filled, so the scan starts at axis 2 and leaves x
    // and y alone.
    const int first = buffer.uses3DRotation ? 0 : 2;
    for (int axis = first; axis < 3; ++axis)
    {
        const float* r = buffer.rotation[axis].data();
        for (size_t i = 1; i < count; ++i)
        {
            // An exact comparison without tolerance; a NaN differs from everything, itself
            // included, and gives false.
            if (r[i] != r[0])
                return false;
        }
    }
    return true;
}

// Main-thread part of the parameters.
void FillGeometryParameters(ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                            ParticleSystem& system, const ParticleCameraView& view)
{
    // Gathers what needs the system, its transform or the camera, so that the job can work from
    // the record. ComputeGeometryParameters derives the remaining fields from these.
    Vector3f shapeScale, emitterScale;
    const Matrix4x4f emitter = system.ComputeEmitterTransform(shapeScale, emitterScale);
    params.systemRotation.SetIdentity();
    if (GameObject* gameObject = system.GetGameObjectPtr())
    {
        if (Transform* transform = static_cast<Transform*>(gameObject->GetTransform()))
            QuaternionToMatrix(transform->GetRotation(), params.systemRotation);
    }
    // With moveWithTransform the particles are stored relative to the emitter and its matrix takes
    // them to the world; otherwise they are in world space already.
    if (system.GetMainSettings().moveWithTransform)
        params.particleToWorld = emitter;
    else
        params.particleToWorld.SetIdentity();
    Matrix4x4f viewParticle;
    MultiplyMatrices4x4(&view.worldToCamera, &params.particleToWorld, &viewParticle);
    // The dot product of this row with a particle position gives its camera-space z without a full
    // matrix multiplication.
    params.depthRow = viewParticle.GetRow(2);

    const float m = settings.minParticleSize;
    const float M = settings.maxParticleSize;
    // A size limit has a part that scales with depth and a constant part. Each projection fills
    // one of them and leaves the other 0.
    params.minSizePerDepth = params.maxSizePerDepth = params.minSizeConst = params.maxSizeConst = 0.0f;
    if (view.orthographic)
    {
        params.minSizeConst = m * view.farPlaneWidth;
        params.maxSizeConst = M * view.farPlaneWidth;
    }
    else
    {
        // The width of the view per unit of distance. A far plane 200 wide at distance 100 gives
        // 2; a minimum size of 0.01 is then stored as -0.02, which at a camera-space z of -10
        // yields 0.2.
        const float w = view.farPlaneWidth / view.farClip;
        params.minSizePerDepth = m * -w;
        params.maxSizePerDepth = M * -w;
    }
    // A far clip of 0 makes w infinite or NaN. The limits are replaced by finite numbers, so no
    // infinity or NaN gets into the job's arithmetic through them.
    for (float* minimum : {&params.minSizePerDepth, &params.minSizeConst})
    {
        if (!std::isfinite(*minimum))
            *minimum = kLargestFloat;
    }
    for (float* maximum : {&params.maxSizePerDepth, &params.maxSizeConst})
    {
        if (!std::isfinite(*maximum))
            *maximum = kSmallestNormalFloat;
    }

    params.worldToCamera = view.worldToCamera;
    // Still in world space; the job rotates it into camera space.
    params.cameraVelocity = view.velocity;
    params.emitterScale = system.GetState().emitterScale;
    int tilesX = 1, tilesY = 1;
    system.GetTextureSheetTiles(tilesX, tilesY);
    // Bits 28-31 are set by the job once it has the sheet positions.
    params.sheetFlags = UVModule::PackSheetFlags(tilesX, tilesY, 0, false);
}

// Returns null for a null entry or another kind of renderer. Both the renderer type and the
// object's class are checked, because the static_cast itself checks nothing.
ParticleSystemRenderer* AsParticleRenderer(BaseRenderer* renderer)
{
    if (renderer == nullptr || renderer->GetRendererType() != kRendererParticle)
        return nullptr;
    Object* object = renderer->GetRendererObject();
    if (object == nullptr || object->GetClassID() != CLASS_ParticleSystemRenderer)
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(object);
}

// Lists of a preparation: on the stack for small frames.
enum { kStackRecordCount = 24 };
}  // namespace

// Starts from neutral values: no lower size limit, the largest float as the upper one, and
// identity matrices. The record that only writes quad indices keeps them, as it has no system to
// be filled from.
ParticleGeometryParams::ParticleGeometryParams()
    : cameraVelocity(0.0f, 0.0f, 0.0f),
      sheetFlags(1u | (1u << 14)),
      depthRow(0.0f, 0.0f, 1.0f, 0.0f),
      minSizePerDepth(0.0f),
      maxSizePerDepth(0.0f),
      minSizeConst(0.0f),
      maxSizeConst(kLargestFloat),
      frameCount(1.0f),
      tileWidth(1.0f),
      tileHeight(1.0f),
      axisR(-1.0f, 0.0f, 0.0f),
      axisU(0.0f, 0.0f, 1.0f),
      cornerNormalWeight(0.0f),
      faceNormal(0.0f, 0.0f, 0.0f),
      emitterScale(1.0f, 1.0f, 1.0f),
      uniformRotation(false)
{
    worldToCamera.SetIdentity();
    cameraToWorld.SetIdentity();
    particleToWorld.SetIdentity();
    particleToCamera.SetIdentity();
    systemRotation.SetIdentity();
}

// The view matrix comes from the caller, everything else from the camera.
ParticleCameraView ParticleCameraView::FromCamera(const Camera& camera, const Matrix4x4f& worldToCamera)
{
    ParticleCameraView view;
    view.worldToCamera = worldToCamera;
    view.worldToClip = camera.GetWorldToClipMatrix();
    view.cullingMask = camera.GetCullingMask();
    view.orthographic = camera.GetOrthographic();
    view.farPlaneWidth = camera.GetFrustumWidthAtFar();
    view.farClip = camera.GetFar();
    view.velocity = camera.GetVelocity();
    return view;
}

// Cuts one block into consecutive arrays of n four-byte elements: color, size x, then y and z with
// 3D sizes, then the sheet positions. Count 5 with both options gives n = 8 and 8 * 4 * 5 = 160
// bytes. Count 0 still reserves 4 elements. On false there is no block to free.
bool ParticleRenderArrays::Allocate(size_t count, bool threeDSizes, bool sheet)
{
    const size_t n = RoundUpRenderArrayCount(std::max<size_t>(count, 1));
    const size_t arrays = 1 + (threeDSizes ? 3 : 1) + (sheet ? 1 : 0);
    block = QUARN_MALLOC_NULL(kMemTempJobAlloc, n * 4 * arrays);
    if (block == nullptr)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(block);
    color = reinterpret_cast<uint32_t*>(bytes);
    bytes += n * 4;
    size[0] = reinterpret_cast<float*>(bytes);
    bytes += n * 4;
    if (threeDSizes)
    {
        size[1] = reinterpret_cast<float*>(bytes);
        bytes += n * 4;
        size[2] = reinterpret_cast<float*>(bytes);
        bytes += n * 4;
    }
    else
    {
        // Without 3D sizes y and z point at x. Code that writes through all three must test for
        // this first, as EvaluateParticleRenderAttributes does.
        size[1] = size[2] = size[0];
    }
    // A null pointer here is how the job learns that no sheet positions were reserved.
    sheetPosition = sheet ? reinterpret_cast<float*>(bytes) : nullptr;
    return true;
}

// The arrays all lie inside the block, so one free is enough. Clearing the pointers makes a second
// call do nothing.
void ParticleRenderArrays::Free()
{
    if (block != nullptr)
        QUARN_FREE(kMemTempJobAlloc, block);
    block = nullptr;
    color = nullptr;
    size[0] = size[1] = size[2] = nullptr;
    sheetPosition = nullptr;
}

// Copies color and size out of the buffer and lets the render modules change the copies, so the
// simulation's own values stay as they were. Elements between the count and the rounded array
// length are not filled by these copies.
void EvaluateParticleRenderAttributes(const ParticleBuffer& buffer, ParticleRenderArrays& arrays)
{
    const size_t count = buffer.GetCount();
    if (count == 0)
        return;
    std::memcpy(arrays.color, buffer.color.data(), count * sizeof(uint32_t));
    std::memcpy(arrays.size[0], buffer.size[0].data(), count * sizeof(float));
    // Both conditions are needed: y and z must exist in the buffer and have arrays of their own
    // here, otherwise the copies would overwrite x.
    if (buffer.uses3DSize && arrays.size[1] != arrays.size[0])
    {
        std::memcpy(arrays.size[1], buffer.size[1].data(), count * sizeof(float));
        std::memcpy(arrays.size[2], buffer.size[2].data(), count * sizeof(float));
    }
    float* sizes[3] = {arrays.size[0], arrays.size[1], arrays.size[2]};
    // Aliased y and z are passed on as null, since otherwise the modules would be handed the same
    // floats three times.
    if (!buffer.uses3DSize || arrays.size[1] == arrays.size[0])
        sizes[1] = sizes[2] = nullptr;
    ApplyParticleRenderModules(buffer, arrays.color, sizes, arrays.sheetPosition);
}

// Completes the parameters inside the job. The order matters: the matrices feed the sort and the
// axes, and the sort has to precede the attribute copies. It must run once per record, because the
// camera velocity is rotated in place and a second run would rotate it again.
void ComputeGeometryParameters(ParticleGeometryJobRecord& record)
{
    ParticleGeometryParams& p = record.params;
    const ParticleRendererSettings& s = record.settings;
    ParticleBuffer& buffer = *record.buffer;

    // 1.
    MultiplyMatrices4x4(&p.worldToCamera, &p.particleToWorld, &p.particleToCamera);
    // A matrix that cannot be inverted is replaced by the identity, so the later steps still read
    // defined values.
    if (!InvertMatrix3x4(p.worldToCamera, p.cameraToWorld))
        p.cameraToWorld.SetIdentity();
    p.cameraVelocity = Rotate(p.worldToCamera, p.cameraVelocity);

    // 2.
    if (s.sortMode != kParticleSortNone)
    {
        // Sorting reorders the buffer itself, and the arrays filled in the next step match
        // particles by index. Copies taken earlier would belong to other particles.
        Matrix4x4f cameraToParticle;
        if (!InvertMatrix3x4(p.particleToCamera, cameraToParticle))
            cameraToParticle.SetIdentity();
        SortParticles(p.particleToCamera, cameraToParticle, buffer, s.sortMode);
    }

    // 3.
    EvaluateParticleRenderAttributes(buffer, record.arrays);

    // 4. Sheet positions are made only by the texture sheet module.
    const uint32_t tilesX = std::max(ParticleSheetTilesX(p.sheetFlags), 1u);
    const uint32_t tilesY = std::max(ParticleSheetTilesY(p.sheetFlags), 1u);
    // A sheet of 4 by 2 tiles has 8 frames, each 0.25 wide and 0.5 high. Tile counts of 0 were
    // raised to 1 above, which keeps the divisions defined.
    p.frameCount = static_cast<float>(tilesX * tilesY);
    p.tileWidth = 1.0f / static_cast<float>(tilesX);
    p.tileHeight = 1.0f / static_cast<float>(tilesY);
    const UVModule* uv = buffer.sharedModules.uv;
    // Requires the array reserved by the preparation as well as an enabled module, so the flags
    // never announce positions that have no memory.
    const bool sheet = record.arrays.sheetPosition != nullptr && uv != nullptr && uv->enabled;
    p.sheetFlags = UVModule::PackSheetFlags(static_cast<int>(tilesX), static_cast<int>(tilesY),
                                            sheet ? uv->uvChannelMask : 0, sheet);

    // 5.
    Vector3f r(-1.0f, 0.0f, 0.0f);
    // The default axes, -x and z, span the world's horizontal plane. Vertical billboards replace
    // both below.
    Vector3f u(0.0f, 0.0f, 1.0f);
    if (s.renderMode == kParticleRenderVerticalBillboard)
    {
        const float m02 = p.worldToCamera.Get(0, 2);
        const float m22 = p.worldToCamera.Get(2, 2);
        const float length = std::sqrt(m02 * m02 + m22 * m22);
        // A horizontal axis built from the view rotation, scaled to length 1. With m02 = 0 and m22
        // = -1 it is (-1, 0, 0), the default. When both terms are nearly 0 it becomes zero rather
        // than being divided by almost nothing.
        r = length > 1e-5f ? Vector3f(m22, 0.0f, -m02) / length : Vector3f(0.0f, 0.0f, 0.0f);
        u = Vector3f(0.0f, 1.0f, 0.0f);
    }
    p.axisR = Rotate(p.worldToCamera, r);
    p.axisU = Rotate(p.worldToCamera, u);

    // 6.
    const float a = s.normalDirection * 90.0f * 0.017453292f;
    // The angle runs from 0 to 90 degrees as normalDirection goes from 0 to 1. At 0 only the
    // corner part of the normal remains (cosine 1, sine 0), at 1 only the face part.
    const float cosA = PortableCosf(a);
    const float sinA = PortableSinf(a);
    // A billboard's factor is 1 over the square root of 2, which brings a diagonal such as (1, 1)
    // to length 1.
    p.cornerNormalWeight = s.renderMode == kParticleRenderBillboard ? cosA * 0.70710677f : cosA;
    Vector3f face(0.0f, 0.0f, 1.0f);
    if (s.renderMode == kParticleRenderHorizontalBillboard || s.renderMode == kParticleRenderVerticalBillboard)
    {
        // The normal of the plane the two axes span; it stays zero if the right axis collapsed
        // above.
        const Vector3f cross = Cross(p.axisR, p.axisU);
        const float length = Magnitude(cross);
        face = length > 1e-5f ? cross / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
    // Taken back from camera to world space; with normalDirection 0 the weight is 0 and the vector
    // vanishes.
    p.faceNormal = Rotate(p.cameraToWorld, face) * sinA;

    // 7.
    p.uniformRotation = IsUniformRotation(buffer);
}

// Writes two triangles for each group of four vertices: quad 2 has base 8 and gives 8, 9, 10, 8,
// 10, 11. Indices beyond a multiple of 6 are not written. From quad 16384 on, 4 * q no longer fits
// 16 bits and would wrap to 0, so the caller has to keep the count below that.
void WriteParticleQuadIndices(uint16_t* out, uint32_t indexCount)
{
    const uint32_t quads = indexCount / 6;
    for (uint32_t q = 0; q < quads; ++q, out += 6)
    {
        const uint16_t base = static_cast<uint16_t>(4 * q);
        out[0] = base;
        out[1] = static_cast<uint16_t>(base + 1);
        out[2] = static_cast<uint16_t>(base + 2);
        out[3] = base;
        out[4] = static_cast<uint16_t>(base + 2);
        out[5] = static_cast<uint16_t>(base + 3);
    }
}

// Chooses its work from the record and the memory it was given. Index memory alone, with no
// buffer, means the shared quad indices; vertex memory with a buffer means one system's particles.
// In any other case, such as refused memory, nothing is written, but the cleanup at the end still
// runs.
void ParticleGeometryJob(GfxAsyncCommandOutput* output, void* userData)
{
    ParticleGeometryJobRecord* record = static_cast<ParticleGeometryJobRecord*>(userData);
    if (record == nullptr)
        return;
    const bool hasVertices = output != nullptr && output->vertexData != nullptr;
    const bool hasIndices = output != nullptr && output->indexData != nullptr;
    if (!hasVertices && hasIndices && record->buffer == nullptr)
    {
        WriteParticleQuadIndices(static_cast<uint16_t*>(output->indexData), output->indexCount);
    }
    else if (hasVertices && record->buffer != nullptr)
    {
        ComputeGeometryParameters(*record);
        const ParticleMeshBatchTable& table = record->mesh.table;
        // A table with meshes marks a mesh record; billboard records keep the default table.
        if (table.meshCount != 0)
        {
            // Written only into the room the table asked for.
            if (output->vertexCount >= table.GetTotalVertices() && output->indexCount >= table.GetTotalIndices() &&
                record->buffer->GetCount() >= table.GetDrawnParticles())
                WriteMeshParticles(record->mesh, record->params, record->settings, *record->buffer, record->arrays,
                                   output->vertexData, static_cast<uint16_t*>(output->indexData));
        }
        else
        {
            // The buffer cannot have changed since the preparation counted
            // it; never write past the record's vertices all the same.
            const size_t count = std::min<size_t>(record->buffer->GetCount(), output->vertexCount / 4);
            // All or nothing: 10 particles need 40 vertices, and with room for 36 the count comes
            // out as 9 and nothing is written.
            if (count == record->buffer->GetCount())
                WriteBillboardVertices(record->params, record->settings, *record->buffer, record->arrays,
                                       static_cast<ParticleVertex*>(output->vertexData));
        }
    }
    // The end: the meshes' data, the buffer reference (the last one frees
    // the buffer and its shared modules), the arrays and the record.
    record->mesh.Release();
    if (record->buffer != nullptr)
        record->buffer->Release();
    record->arrays.Free();
    // The record was built with placement new, so its destructor is called by hand before the
    // memory goes back under the same label. The output it holds dies with it and must not be read
    // afterwards.
    record->~ParticleGeometryJobRecord();
    QUARN_FREE(kMemTempJobAlloc, record);
}

// Takes the camera's values once and hands them on. A null camera leaves the renderers' cached
// geometry untouched.
void PrepareParticleGeometry(BaseRenderer* const* renderers, int count, Camera* camera,
                             const Matrix4x4f& worldToCamera)
{
    if (camera == nullptr)
        return;
    PrepareParticleGeometry(renderers, count, ParticleCameraView::FromCamera(*camera, worldToCamera));
}

// Walks the renderers once, putting each into the mesh or the billboard list, and then starts at
// most two batches. The renderers of a batch share one chunk and find their data by byte offsets.
void PrepareParticleGeometry(BaseRenderer* const* renderers, int count, const ParticleCameraView& view)
{
    if (renderers == nullptr || count <= 0 || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();

    // 1. Billboard and mesh lists.
    GfxAsyncCommandArgs stackArgs[kStackRecordCount + 1];
    ParticleSystemRenderer* stackTargets[kStackRecordCount];
    GfxAsyncCommandArgs stackMeshArgs[kStackRecordCount];
    ParticleSystemRenderer* stackMeshTargets[kStackRecordCount];
    dynamic_array<GfxAsyncCommandArgs> heapArgs(kMemTempAlloc);
    dynamic_array<ParticleSystemRenderer*> heapTargets(kMemTempAlloc);
    dynamic_array<GfxAsyncCommandArgs> heapMeshArgs(kMemTempAlloc);
    dynamic_array<ParticleSystemRenderer*> heapMeshTargets(kMemTempAlloc);
    GfxAsyncCommandArgs* args = stackArgs;
    ParticleSystemRenderer** targets = stackTargets;
    GfxAsyncCommandArgs* meshArgs = stackMeshArgs;
    ParticleSystemRenderer** meshTargets = stackMeshTargets;
    if (count > kStackRecordCount)
    {
        // One entry more than there are renderers, because the index record may follow the last
        // billboard. Up to 24 renderers fit the stack arrays; the 25th moves all lists to the
        // heap.
        heapArgs.resize_initialized(static_cast<size_t>(count) + 1);
        heapTargets.resize_initialized(static_cast<size_t>(count), nullptr);
        heapMeshArgs.resize_initialized(static_cast<size_t>(count));
        heapMeshTargets.resize_initialized(static_cast<size_t>(count), nullptr);
        args = heapArgs.data();
        targets = heapTargets.data();
        meshArgs = heapMeshArgs.data();
        meshTargets = heapMeshTargets.data();
    }

    // 2.
    uint32_t handle = 0;
    // A handle stays 0 until its group gets a first record, so an empty group allocates none.
    uint32_t meshHandle = 0;
    int jobCount = 0;
    int meshJobCount = 0;
    uint64_t billboardBytes = 0;
    uint64_t meshVertexBytes = 0;
    uint64_t meshIndexBytes = 0;
    uint32_t largestCount = 0;

    // 3.
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemRenderer* renderer = AsParticleRenderer(renderers[i]);
        if (renderer == nullptr)
            continue;
        // Geometry is reused when its chunk is still valid and the culling mask and both matrices
        // match bit for bit; the offsets and counts stored with it then still hold.
        ParticleSystemRenderer::Geometry& geometry = renderer->GetGeometry();
        // 3.1
        if (vbo != nullptr && vbo->IsChunkValid(geometry.chunk) && geometry.cachedCameraKey == view.cullingMask &&
            SameBits(geometry.cachedViewMatrix, view.worldToCamera) &&
            SameBits(geometry.cachedClipMatrix, view.worldToClip))
            continue;
        // 3.2
        ParticleSystem* system = renderer->GetParticleSystem();
        const size_t n = system != nullptr ? system->GetParticleCount() : 0;
        geometry.cachedCameraKey = view.cullingMask;
        geometry.cachedViewMatrix = view.worldToCamera;
        geometry.cachedClipMatrix = view.worldToClip;
        // The old chunk is dropped before any of the exits below, so a renderer that is skipped
        // draws nothing instead of an earlier view's vertices.
        geometry.chunk = DynamicVBOChunkHandle();
        geometry.vertexByteOffset = 0;
        geometry.indexByteOffset = 0;
        geometry.particleCount = static_cast<uint32_t>(n);
        geometry.meshBatches = ParticleMeshBatchTable();
        const ParticleRendererSettings& settings = renderer->GetSettings();
        const bool meshMode = settings.renderMode == kParticleRenderMesh;
        // 3.3 A stored mode past the known ones draws nothing, and so does a
        // Mesh renderer without a first mesh that has vertices.
        const Mesh* firstMesh = renderer->GetCachedMesh(0);
        // The division keeps the vertex bytes of a single renderer within 32 bits without
        // overflowing in the test itself.
        if (settings.renderMode > kParticleRenderMesh || n == 0 || n > UINT32_MAX / kParticleQuadBytes ||
            (meshMode && (firstMesh == nullptr || !firstMesh->HasSharedMeshData() || firstMesh->GetVertexCount() == 0)))
        {
            geometry.particleCount = 0;
            continue;
        }
        // 3.4
        void* memory = QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleGeometryJobRecord), 16);
        // Lives in job memory because it must outlast this call; the job destroys it.
        ParticleGeometryJobRecord* record = new (memory) ParticleGeometryJobRecord();
        ParticleBuffer& buffer = system->GetBuffer();
        const bool sheet = buffer.sharedModules.uv != nullptr && buffer.sharedModules.uv->enabled;
        // No buffer reference has been taken yet, so only the record has to be undone.
        if (!record->arrays.Allocate(n, buffer.uses3DSize, sheet))
        {
            record->~ParticleGeometryJobRecord();
            QUARN_FREE(kMemTempJobAlloc, record);
            geometry.particleCount = 0;
            continue;
        }
        record->settings = settings;
        record->buffer = &buffer;
        // Keeps the buffer and its shared modules alive until the job is done, even if the system
        // goes away first. The job's Release matches it.
        buffer.Retain();
        // Adding arrays changes the buffer, so it happens here, before a job can be reading it.
        if (meshMode && !buffer.usesAxisOfRotation)
            buffer.EnableAxisOfRotation();
        FillGeometryParameters(record->params, settings, *system, view);
        if (meshMode)
        {
            // 3.5 Several meshes make the batches depend on the particles'
            // order: such a system is sorted here, before its table.
            if (settings.sortMode != kParticleSortNone && renderer->GetCachedMesh(1) != nullptr)
            {
                Matrix4x4f particleToCamera, cameraToParticle;
                MultiplyMatrices4x4(&view.worldToCamera, &record->params.particleToWorld, &particleToCamera);
                if (!InvertMatrix3x4(particleToCamera, cameraToParticle))
                    cameraToParticle.SetIdentity();
                SortParticles(particleToCamera, cameraToParticle, buffer, settings.sortMode);
                // Changes the record's copy, not the renderer's settings. Another sort in the job
                // could change the order the table was built for.
                record->settings.sortMode = kParticleSortNone;
            }
            BuildMeshBatchTable(*renderer, record->mesh, *system);
            const ParticleMeshBatchTable& table = record->mesh.table;
            // No job will run for this record, so the same things the job releases at its end are
            // given back here, the buffer reference included.
            if (table.meshCount == 0 || table.vertexStride == 0)
            {
                record->mesh.Release();
                buffer.Release();
                record->arrays.Free();
                record->~ParticleGeometryJobRecord();
                QUARN_FREE(kMemTempJobAlloc, record);
                geometry.particleCount = 0;
                continue;
            }
            record->mesh.localSpace = system->GetMainSettings().moveWithTransform;
            // Copied into the renderer, because the job frees the record before drawing can use
            // it.
            geometry.meshBatches = table;
            geometry.drawMatrix = record->params.particleToWorld;
            geometry.particleCount = table.GetDrawnParticles();
            if (meshHandle == 0)
                meshHandle = device.AllocateAsyncCommandHandle();
            GfxAsyncCommandArgs& entry = meshArgs[meshJobCount];
            entry = GfxAsyncCommandArgs();
            entry.handle = meshHandle;
            entry.output = &record->output;
            entry.userData = record;
            entry.vertexStride = table.vertexStride;
            entry.vertexCount = table.GetTotalVertices();
            entry.indexCount = table.GetTotalIndices();
            const uint64_t stride = table.vertexStride;
            // Raises the offset to a multiple of this table's stride, so that it is a whole number
            // of vertices: after 100 bytes, a stride of 48 gives 144. Billboards need no rounding,
            // as they share one stride.
            const uint64_t offset = (meshVertexBytes + stride - 1) / stride * stride;
            geometry.vertexByteOffset = static_cast<uint32_t>(offset);
            geometry.indexByteOffset = static_cast<uint32_t>(meshIndexBytes);
            meshVertexBytes = offset + stride * entry.vertexCount;
            meshIndexBytes += 2ull * entry.indexCount;
            meshTargets[meshJobCount] = renderer;
            ++meshJobCount;
            continue;
        }
        // 3.6
        if (handle == 0)
            handle = device.AllocateAsyncCommandHandle();
        GfxAsyncCommandArgs& entry = args[jobCount];
        entry = GfxAsyncCommandArgs();
        entry.handle = handle;
        entry.output = &record->output;
        entry.userData = record;
        entry.vertexStride = kParticleVertexStride;
        entry.vertexCount = static_cast<uint32_t>(4 * n);
        // Billboards ask for no indices of their own: they are drawn as quads or share the list
        // added after the loop.
        entry.indexCount = 0;
        geometry.vertexByteOffset = static_cast<uint32_t>(billboardBytes);
        billboardBytes += static_cast<uint64_t>(kParticleQuadBytes) * n;
        // The largest system decides how long the shared index list has to be.
        largestCount = std::max(largestCount, static_cast<uint32_t>(n));
        targets[jobCount] = renderer;
        ++jobCount;
    }

    // 5. The mesh group first, as triangles.
    if (meshJobCount > 0)
    {
        DynamicVBOChunkHandle meshChunk;
        device.RunAsyncCommandBatch(&ParticleGeometryJob, meshArgs, meshJobCount, DynamicVBO::kPrimitiveTriangles,
                                    &meshChunk);
        // From here on only the renderers are touched; the records belong to the jobs. Each
        // renderer finds its part of the common chunk by its offsets.
        for (int i = 0; i < meshJobCount; ++i)
            meshTargets[i]->GetGeometry().chunk = meshChunk;
        device.FinishAsyncCommand(meshHandle);
    }
    if (jobCount == 0)
    {
        // The fence is replaced only when a batch was started; with nothing to do the previous one
        // stays.
        if (meshJobCount > 0)
            ParticlesModule::SetRenderFence(device.InsertCpuFence());
        return;
    }

    // 4.
    const bool nativeQuads = GetGraphicsCapabilities().hasNativeQuads;
    int argCount = jobCount;
    if (!nativeQuads)
    {
        void* memory = QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleGeometryJobRecord), 16);
        ParticleGeometryJobRecord* record = new (memory) ParticleGeometryJobRecord();
        // The null buffer is what tells the job to write indices instead of vertices.
        record->buffer = nullptr;
        GfxAsyncCommandArgs& entry = args[argCount];
        entry = GfxAsyncCommandArgs();
        entry.handle = handle;
        entry.output = &record->output;
        entry.userData = record;
        entry.vertexStride = 1;
        entry.vertexCount = 0;
        // Six indices per quad: a largest system of 10 particles needs 60. The cap bounds the list
        // however large a system is.
        entry.indexCount = 6 * std::min<uint32_t>(largestCount, kParticleMaxQuadsPerRange);
        ++argCount;
    }

    // 5.
    DynamicVBOChunkHandle chunk;
    device.RunAsyncCommandBatch(&ParticleGeometryJob, args, argCount,
                                nativeQuads ? DynamicVBO::kPrimitiveQuads : DynamicVBO::kPrimitiveTriangles, &chunk);
    // A refused chunk leaves the handle empty: nothing is drawn.
    for (int i = 0; i < jobCount; ++i)
        targets[i]->GetGeometry().chunk = chunk;
    // Comes after the only batch that uses this handle. The fence that follows is inserted after
    // both batches, so it covers the mesh jobs too.
    device.FinishAsyncCommand(handle);

    // 6.
    ParticlesModule::SetRenderFence(device.InsertCpuFence());
}
