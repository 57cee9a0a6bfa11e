/*
 * Keeps the list of light halos and, for a camera, turns the visible ones into one triangle strip
 * and draws it. Lights add, update and delete records by handle through the light services object,
 * while the camera's render hook leads to RenderHalos. There the list is culled and split into
 * jobs, the records are copied into them, the jobs write vertices into a dynamic vertex buffer
 * chunk, and one draw follows once they have finished. Both paths reach the manager through a
 * file-wide pointer that is null before InstallHalos and after UninstallHalos, so they test it
 * first.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Camera/RenderLoops/Halos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/Flares.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/LightServices.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
HaloManager* s_HaloManager = nullptr;
MaterialReference s_HaloMaterial;

StaticVertexFormatSlot s_HaloVertexFormat;
// The flag exists for its initialiser, which registers the slot during static initialisation. The
// slot must stay defined above it, since statics of one source file are set up in order.
const bool s_HaloVertexFormatRegistered = StaticVertexFormatSlot::Register(s_HaloVertexFormat, kHaloVertexChannels);

// Prefers the format held by the registered slot. While the slot is empty, the same channel mask
// is looked up through the format manager on each call, and the result is not stored back. Null
// means there is nothing to draw with.
VertexDeclaration* HaloVertexDeclaration(uint32_t passChannels)
{
    MeshVertexFormat* format = s_HaloVertexFormat.format;
    if (format == nullptr)
    {
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        BuildChannelLayoutFromMask(kHaloVertexChannels, DefaultVertexChannelFormats, layout.channels);
        format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
    return format != nullptr ? format->GetVertexDeclaration(passChannels) : nullptr;
}

uint8_t PackChannel(float value)
{
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, which
    // truncates to 255. The clamp keeps the cast within a byte.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

ColorRGBA32 FadedColour(const HaloRecord& halo, float z, bool linear)
{
    ColorRGBA32 c = halo.color;
    const float s = halo.size;
    if (z > -2.0f * s)
    {
        // At 1.5 radii this is floor(128) + 1 = 129, so a byte of 200 becomes 200 * 129 >> 8 =
        // 100. The + 1 lets k reach 256 near two radii, where the shift gives the byte back
        // unchanged. PlanHaloBatches drops halos nearer than one radius, so k is at least 1 here,
        // and a planned halo of size 0 never reaches the division.
        const int32_t k = static_cast<int32_t>(std::floor(255.0f * (-z / s) - 255.0f + 0.5f)) + 1;
        auto scale = [k](uint8_t byte) { return static_cast<uint8_t>((static_cast<int32_t>(byte) * k) >> 8); };
        c = ColorRGBA32(scale(c.r), scale(c.g), scale(c.b), scale(c.a));
    }
    // Decoding comes after the fade, so the fade works on the stored bytes. Alpha is faded too but
    // not decoded.
    if (linear)
        c = ColorRGBA32(PackChannel(GammaToLinearSpace(c.r / 255.0f)), PackChannel(GammaToLinearSpace(c.g / 255.0f)),
                        PackChannel(GammaToLinearSpace(c.b / 255.0f)), c.a);
    return c;
}

// One geometry job: up to 64 halos with their depths.
struct HaloJob
{
    GfxAsyncCommandOutput output;
    HaloRecord halos[kHalosPerJob];
    float depths[kHalosPerJob];
    Vector3f cameraPosition;
    uint32_t count = 0;
    bool linear = false;
};

void BuildHaloGeometry(GfxAsyncCommandOutput* output, void* userData)
{
    HaloJob* job = static_cast<HaloJob*>(userData);
    // Without vertex memory there is nowhere to write, so the job ends quietly; RenderHalos checks
    // the chunk itself before drawing.
    if (job == nullptr || output == nullptr || output->vertexData == nullptr)
        return;
    WriteHaloGeometry(job->halos, job->depths, job->count, job->cameraPosition, job->linear,
                      static_cast<HaloVertex*>(output->vertexData));
}

// --- The lights' services ---

class HaloLightServices : public LightServices
{
public:
    // Handles from the manager start at 1, so 0 matches no record and later updates or deletes
    // with it do nothing.
    int32_t AddHalo() override { return s_HaloManager != nullptr ? s_HaloManager->AddHalo() : 0; }
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask,
                    Light&) override
    {
        // Size and layer mask change places between this interface and the manager's. Both are
        // numbers that convert implicitly, so a mix-up would still compile.
        if (s_HaloManager != nullptr)
            s_HaloManager->UpdateHalo(handle, position, color, layerMask, size);
    }
    void DeleteHalo(int32_t handle) override
    {
        if (s_HaloManager != nullptr)
            s_HaloManager->DeleteHalo(handle);
    }
    // Flares: a reference resolves when it names a Flare asset.
    bool ResolveFlare(InstanceID flare) override
    {
        return flare != kInstanceIDNone && dynamic_cast<Flare*>(PPtr<Flare>::FromInstanceID(flare).Dereference()) != nullptr;
    }
    int32_t AddFlare() override { return GetFlareManager().AddFlare(); }
    void UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool infinite,
                     const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                     float fadeSpeed) override
    {
        GetFlareManager().UpdateFlare(handle, flare, position, infinite, color, layerMask, ignoreLayers, brightness,
                                      fadeSpeed);
    }
    void DeleteFlare(int32_t handle) override
    {
        // Uses the pointer getter, so deleting a flare when there is no flare manager does
        // nothing.
        if (FlareManager* manager = GetFlareManagerPtr())
            manager->DeleteFlare(handle);
    }
    float GetHaloStrength() override
    {
        RenderSettings* settings = GetRenderSettings();
        return settings != nullptr ? settings->GetHaloStrength() : 0.5f;
    }
    float GetFlareStrength() override
    {
        RenderSettings* settings = GetRenderSettings();
        return settings != nullptr ? settings->GetFlareStrength() : 1.0f;
    }
    float GetFlareFadeSpeed() override
    {
        RenderSettings* settings = GetRenderSettings();
        return settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f;
    }
    RenderingCommandBuffer* CopyCommandBuffer(const RenderingCommandBuffer& buffer) override
    {
        // The copy lives on the heap and is given back through ReleaseCommandBuffer.
        return new RenderingCommandBuffer(buffer);
    }
    void ReleaseCommandBuffer(RenderingCommandBuffer* buffer) override
    {
        if (buffer != nullptr)
            buffer->ReleaseAndDelete();
    }
};
HaloLightServices s_LightServices;

void RenderCameraHalos(Camera& camera, CameraCullingResults& results, ShaderPassContext& context,
                       const Matrix4x4f& worldToCamera)
{
    if (s_HaloManager != nullptr)
        s_HaloManager->RenderHalos(camera, &results, context, worldToCamera);
}
}  // namespace

// ---------------------------------------------------------------------------
// Records

int32_t HaloManager::AddHalo()
{
    HaloRecord record;
    // Handles rise along the list, so the last one is the largest and adding 1 keeps live handles
    // distinct. A number can come back: after 3 is deleted from 1, 2, 3, the next halo is 3 again,
    // so a caller must drop a handle once it has deleted it.
    record.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(record);
    return record.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layers, float size)
{
    for (HaloRecord& record : m_Halos)
    {
        if (record.handle != handle)
            continue;
        record.position = position;
        record.color = color;
        record.layers = layers;
        record.size = size;
        return;
    }
}

void HaloManager::DeleteHalo(int32_t handle)
{
    // The remaining records must keep their order, because AddHalo takes the last handle as the
    // largest. Filling the gap with the last record would turn 1, 2, 3 into 3, 2 after deleting 1,
    // and the next halo would get a second 3.
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [&](const HaloRecord& r) { return r.handle == handle; });
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

// ---------------------------------------------------------------------------
// Geometry

void WriteHaloGeometry(const HaloRecord* halos, const float* depths, uint32_t count, const Vector3f& cameraPosition,
                       bool linear, HaloVertex* out)
{
    for (uint32_t h = 0; h < count; ++h)
    {
        const HaloRecord& halo = halos[h];
        const ColorRGBA32 colour = FadedColour(halo, depths[h], linear);
        const Vector3f P = halo.position;
        const float s = halo.size;
        Matrix3x3f basis;
        // The basis looks from the halo to the camera. World up cannot serve when that direction
        // is vertical, so the X axis stands in for it.
        if (!LookRotationToMatrix(cameraPosition - P, Vector3f(0.0f, 1.0f, 0.0f), &basis))
            LookRotationToMatrix(cameraPosition - P, Vector3f(1.0f, 0.0f, 0.0f), &basis);
        const Vector3f R = basis.GetColumn(0) * s;
        const Vector3f U = basis.GetColumn(1) * s;
        const Vector3f F = basis.GetColumn(2);
        // F points towards the camera, so subtracting it puts the fan's centre behind the square.
        const Vector3f Q = P - F * (0.333f * s);
        struct Corner
        {
            Vector3f position;
            float u, v;
        };
        // The last entry repeats the first to close the ring: nine points bound eight triangles.
        const Corner ring[9] = {{P - R, 0.0f, 0.5f},     {P - R - U, 0.0f, 0.0f}, {P - U, 0.5f, 0.0f},
                                {P + R - U, 1.0f, 0.0f}, {P + R, 1.0f, 0.5f},     {P + R + U, 1.0f, 1.0f},
                                {P + U, 0.5f, 1.0f},     {P - R + U, 0.0f, 1.0f}, {P - R, 0.0f, 0.5f}};
        HaloVertex* v = out + static_cast<size_t>(h) * kHaloVerticesPerHalo;
        auto centre = [&](HaloVertex& vertex) { vertex = HaloVertex{Q, colour, {0.5f, 0.5f}}; };
        // Centres alternate with ring points, so the strip reads Q, Q, r0, Q, r1, Q and so on to
        // r8, Q, Q. Triangles such as r0, Q, r1 are visible; those with Q twice have no area. The
        // doubled centres at both ends make the joint to the next halo vanish too: with a single Q
        // at the end, r8, Q and the next halo's centre would form a stray triangle.
        centre(v[0]);
        centre(v[1]);
        for (int i = 0; i < 9; ++i)
        {
            v[2 + 2 * i] = HaloVertex{ring[i].position, colour, {ring[i].u, ring[i].v}};
            centre(v[3 + 2 * i]);
        }
        centre(v[20]);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void PlanHaloBatches(const dynamic_array<HaloRecord>& halos, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                     HaloBatchPlan& out)
{
    out = HaloBatchPlan();
    for (size_t i = 0; i < halos.size(); ++i)
    {
        const HaloRecord& halo = halos[i];
        // Only the third row of the matrix is needed for the depth. The camera looks down negative
        // z, so a halo of size 2 is skipped at z = -1.5 and kept at z = -2.
        const float z = worldToCamera.Get(2, 0) * halo.position.x + worldToCamera.Get(2, 1) * halo.position.y +
                        worldToCamera.Get(2, 2) * halo.position.z + worldToCamera.Get(2, 3);
        if (z > -halo.size || (halo.layers & cullingMask) == 0)
            continue;
        // A new job opens only when the last one is full, so visible entry i belongs to job i /
        // 64. With 150 visible halos the sizes are 64, 64 and 22, and the vertex count is 3150.
        if (out.jobSizes.empty() || out.jobSizes.back() == kHalosPerJob)
            out.jobSizes.push_back(0);
        ++out.jobSizes.back();
        out.visible.push_back(static_cast<uint32_t>(i));
        out.depths.push_back(z);
        out.vertices += kHaloVerticesPerHalo;
    }
}

void HaloManager::RenderHalos(Camera& camera, const CameraCullingResults* results, ShaderPassContext& context,
                              const Matrix4x4f& worldToCamera)
{
    // Cleared before the early returns, so a call that draws nothing does not leave the previous
    // call's report.
    m_LastRender = RenderReport();
    if (m_Halos.empty() || !HasGfxDevice())
        return;
    if (results != nullptr && results->replacementShader != kInstanceIDNone)
        return;
    GraphicsSettings* settings = TryGetGraphicsSettings();
    if (settings == nullptr)
        return;
    GetBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo), s_HaloMaterial, 1);
    Material* material = PPtr<Material>::FromInstanceID(s_HaloMaterial.instanceID).Dereference();
    if (material == nullptr)
        return;

    const uint32_t mask = camera.GetCullingMask();
    Matrix4x4f cameraToWorld;
    // The camera position comes from the matrix passed in, so the squares face the same view that
    // the depths are measured in.
    InvertMatrix4x4Full(worldToCamera, cameraToWorld);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const bool linear = GetActiveColorSpace() == 1;

    HaloBatchPlan plan;
    PlanHaloBatches(m_Halos, worldToCamera, mask, plan);
    // Sized once and not resized afterwards: the arguments below hold pointers to the elements.
    std::vector<HaloJob> jobs(plan.jobSizes.size());
    for (size_t i = 0; i < plan.visible.size(); ++i)
    {
        HaloJob& job = jobs[i / kHalosPerJob];
        job.cameraPosition = cameraPosition;
        job.linear = linear;
        // The plan stores list indices, and the job takes a copy of the record. Visible entry 130
        // lands in job 2, slot 2.
        job.halos[job.count] = m_Halos[plan.visible[i]];
        job.depths[job.count] = plan.depths[i];
        ++job.count;
    }
    const uint32_t total = plan.vertices;
    // The code below relies on at least one job, for instance in jobs.back().
    if (jobs.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const uint32_t handle = device.AllocateAsyncCommandHandle();
    std::vector<GfxAsyncCommandArgs> args(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // The jobs share one handle, so a single finish call covers the batch.
        args[i].handle = handle;
        args[i].vertexStride = sizeof(HaloVertex);
        args[i].vertexCount = jobs[i].count * kHaloVerticesPerHalo;
        args[i].indexCount = 0;
        args[i].output = &jobs[i].output;
        args[i].userData = &jobs[i];
    }
    DynamicVBOChunkHandle chunk;
    device.RunAsyncCommandBatch(&BuildHaloGeometry, args.data(), static_cast<int>(args.size()),
                                DynamicVBO::kPrimitiveTriangleStrip, &chunk);
    // The jobs read the local jobs vector and write the vertices drawn below, so they must be done
    // before the draw and before this function returns.
    device.FinishAsyncCommand(handle);
    // Recorded before the chunk is checked, so the counts tell what was planned and only the drawn
    // flag tells whether a draw was issued.
    m_LastRender.jobs = static_cast<uint32_t>(jobs.size());
    m_LastRender.lastJobHalos = jobs.back().count;
    m_LastRender.vertices = total;

    // A chunk the device did not grant holds no written vertices: nothing is
    // drawn.
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
    if (vbo == nullptr || chunk.vertexData == nullptr)
        return;
    const Matrix4x4f savedModel = device.GetModelMatrix();
    // The vertices are already in world space, so a leftover model matrix would move them. The
    // saved one is restored below even when the pass or the vertex declaration is missing.
    device.SetModelMatrix(Matrix4x4f::identity);
    if (const ShaderChannelBindings* bindings = material->ActivatePass(0, context))
    {
        if (VertexDeclaration* declaration = HaloVertexDeclaration(bindings->channelMask))
        {
            // One range over the whole strip, with no indices. It starts at vertex 0 and runs
            // across the output of all jobs.
            const DynamicVBODrawRange range{sizeof(HaloVertex), 0, total, 0, 0};
            vbo->DrawChunk(chunk, *bindings, kHaloVertexChannels, declaration, &range, 1);
            m_LastRender.drawn = true;
        }
    }
    device.SetModelMatrix(savedModel);
}

// ---------------------------------------------------------------------------
// Installation

HaloManager* GetHaloManager()
{
    return s_HaloManager;
}

// Calling this again keeps the existing manager and its records. Light services that are already
// set stay in place, whereas the camera hook is overwritten.
void InstallHalos()
{
    if (s_HaloManager == nullptr)
        s_HaloManager = new HaloManager();
    if (GetLightServices() == nullptr)
        SetLightServices(&s_LightServices);
    GetCameraRenderHooks().renderHalos = RenderCameraHalos;
}

void UninstallHalos()
{
    // The hook and the services are cleared only if they are still the ones from here, so a
    // replacement set by other code survives.
    if (GetCameraRenderHooks().renderHalos == RenderCameraHalos)
        GetCameraRenderHooks().renderHalos = nullptr;
    if (GetLightServices() == &s_LightServices)
        SetLightServices(nullptr);
    delete s_HaloManager;
    // Light services calls that arrive later find null and do nothing to halos. The records went
    // with the manager, so handles from before mean nothing after a new install.
    s_HaloManager = nullptr;
    s_HaloMaterial = MaterialReference();
}
