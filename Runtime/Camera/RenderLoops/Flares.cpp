/*
 * Keeps the lens flares of a scene and draws them for a camera as textured quads that face it.
 * Flares live in records whose index is the caller's handle, and a camera registered by a
 * FlareLayer has one brightness per record, so both lists must keep the same length. RenderFlares
 * first fades the brightness in UpdateVisibility, then PlanDraws turns the visible records into
 * geometry batches and texture runs. Jobs write the vertices through WriteFlareGeometry, and one
 * draw is made per run. InstallFlares hooks this into camera rendering, and UninstallFlares takes
 * it out again.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Camera/RenderLoops/Flares.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Created by the first GetFlareManager and destroyed by UninstallFlares or by the runtime cleanup,
// whichever comes first.
FlareManager* s_FlareManager = nullptr;
MaterialReference s_FlareMaterial;

// Can run twice, since deleting null does nothing. Clearing the pointer also lets a later
// GetFlareManager start with a new manager.
void DestroyFlareManager(void*)
{
    delete s_FlareManager;
    s_FlareManager = nullptr;
}
// The value is not used; initialising it is what registers the cleanup at load time.
const int s_FlareCleanupRegistered = RegisterRuntimeInitCleanupStatic(0, nullptr, &DestroyFlareManager, 0, nullptr);

StaticVertexFormatSlot s_FlareVertexFormat;
const bool s_FlareVertexFormatRegistered = StaticVertexFormatSlot::Register(s_FlareVertexFormat, kFlareVertexChannels);

VertexDeclaration* FlareVertexDeclaration(uint32_t passChannels)
{
    MeshVertexFormat* format = s_FlareVertexFormat.format;
    // When the registered slot holds no format, the same channel mask is used to ask the manager
    // for one. The result can still be null, and RenderFlares then skips the draw.
    if (format == nullptr)
    {
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        BuildChannelLayoutFromMask(kFlareVertexChannels, DefaultVertexChannelFormats, layout.channels);
        format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
    return format != nullptr ? format->GetVertexDeclaration(passChannels) : nullptr;
}

ColorRGBA32 PackFlareColour(const ColorRGBAf& colour)
{
    uint8_t bytes[4];
    ColorToPackedColor(colour, bytes);
    return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// One visibility job: up to 10 flares of one camera.
struct FlareVisibilityEntry
{
    FlareRecord* record;
    float* brightness;
    Vector3f viewport;
};
struct FlareVisibilityBatch
{
    FlareVisibilityEntry entries[kFlaresPerVisibilityJob];
    uint32_t count = 0;
    float farClip = 0.0f;
    Vector3f cameraPosition;
    float dt = 0.0f;
    IRaycast* raycast = nullptr;
};

// Moves the brightness of its flares one step towards 1 when they can be seen and towards 0 when
// not. Jobs share no brightness value, so they need no lock.
void FlareVisibilityJob(void* userData)
{
    FlareVisibilityBatch& batch = *static_cast<FlareVisibilityBatch*>(userData);
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        FlareVisibilityEntry& entry = batch.entries[i];
        const FlareRecord& record = *entry.record;
        const float step = record.fadeSpeed * batch.dt;
        const Vector3f& vp = entry.viewport;
        float target = (record.directional || vp.z < batch.farClip) && vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f &&
                               vp.y < 1.0f
                           ? 1.0f
                           : 0.0f;
        // The ray is cast only for flares that passed the viewport test. Without a raycast
        // interface nothing can hide a flare.
        if (target == 1.0f && batch.raycast != nullptr)
        {
            Ray ray;
            ray.origin = batch.cameraPosition;
            // A directional flare has no distance, so its ray has this fixed length. For the
            // others the ray ends at the flare, and objects behind it do not count.
            float length = 10000.0f;
            if (record.directional)
            {
                ray.direction = -record.position;
            }
            else
            {
                const Vector3f delta = record.position - batch.cameraPosition;
                length = Magnitude(delta);
                // A flare exactly at the camera has no direction. The fixed vector avoids a
                // division by zero.
                ray.direction = length > 0.0f ? delta / length : Vector3f(0.0f, 0.0f, 1.0f);
            }
            RaycastHit hit;
            // The mask names the layers that can block, the complement of the ignored ones:
            // ignoreLayers 4 lets the ray pass through layer 2 alone.
            if (batch.raycast->Raycast(ray, length, static_cast<int32_t>(~record.ignoreLayers), 0, hit))
                target = 0.0f;
        }
        // Fading out takes twice as long as fading in. With a fade speed of 3 and dt 0.1 the step
        // is 0.3: the value rises 0, 0.3, 0.6, 0.9 and is then held at 1, and it falls by 0.15 at
        // a time.
        float& v = *entry.brightness;
        if (target > v)
            v = std::min(v + step, 1.0f);
        else if (target < v)
            v = std::max(v - 0.5f * step, 0.0f);
    }
}

void BuildFlareGeometry(GfxAsyncCommandOutput* output, void* userData)
{
    // The output has no vertex memory when the device granted none; the batch is then left
    // unwritten.
    FlareGeometryBatch* batch = static_cast<FlareGeometryBatch*>(userData);
    if (batch == nullptr || output == nullptr || output->vertexData == nullptr)
        return;
    WriteFlareGeometry(*batch, GetActiveColorSpace() == 1, static_cast<FlareVertex*>(output->vertexData));
}

// The asset and texture behind a record, as drawing reads them.
bool ResolveFlareSource(const FlareRecord& record, FlareDrawSource& out)
{
    // The ID may belong to an object of another type, so the cast is checked. False means that the
    // flare is not drawn this time.
    Flare* flare = dynamic_cast<Flare*>(PPtr<Flare>::FromInstanceID(record.flare).Dereference());
    if (flare == nullptr)
        return false;
    Texture* texture = PPtr<Texture>::FromInstanceID(flare->texture).Dereference();
    if (texture == nullptr)
        return false;
    // Borrowed from the asset, not copied. PlanDraws copies the elements into its slots before it
    // resolves the next record.
    out.elements = flare->elements.data();
    out.elementCount = static_cast<uint32_t>(flare->elements.size());
    out.textureLayout = flare->textureLayout;
    out.fadeWithFog = flare->fadeWithFog;
    out.texture = texture->GetInstanceID();
    // Half a texel is the inset that keeps filtering from picking up the neighbouring image.
    out.halfTexelX = texture->GetTexelSizeX() * 0.5f;
    out.halfTexelY = texture->GetTexelSizeY() * 0.5f;
    return true;
}

float SceneFogFactor(float depth)
{
    RenderSettings* settings = GetRenderSettings();
    // Without render settings the factor is 0, which leaves the flare at full strength.
    return settings != nullptr ? settings->CalcFogFactor(depth) : 0.0f;
}
}  // namespace

// ---------------------------------------------------------------------------
// The asset and the layer

template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    // The strings are the stored names and differ from the member names, so renaming a member is
    // harmless while changing a string or the order breaks stored assets. Align pads after the
    // flags.
    transfer.Transfer(imageIndex, "m_ImageIndex");
    transfer.Transfer(linePosition, "m_Position");
    transfer.Transfer(size, "m_Size");
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(tintWithLightColor, "m_UseLightColor");
    transfer.Transfer(rotate, "m_Rotate");
    transfer.Transfer(scaleWithBrightness, "m_Zoom");
    transfer.Transfer(fadeWithBrightness, "m_Fade");
    transfer.Align();
}

Flare::Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Flare::~Flare() = default;

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The asset holds the texture as an instance ID, so it goes through a typed reference, and the
    // ID is copied back only when reading.
    PPtr<Texture> flareTexture = PPtr<Texture>::FromInstanceID(texture);
    transfer.Transfer(flareTexture, "m_FlareTexture");
    transfer.Transfer(textureLayout, "m_TextureLayout");
    transfer.Transfer(elements, "m_Elements");
    transfer.Transfer(fadeWithFog, "m_UseFog");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        texture = flareTexture.GetInstanceID();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Flare)

void Flare::RegisterClass()
{
    RegisterObjectClass<Flare>(false);
}

FlareLayer::FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

FlareLayer::~FlareLayer() = default;

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

namespace
{
// Gives kInstanceIDNone for a layer without a game object or without a camera. Layers in that
// state share one entry in the manager.
InstanceID CameraIDOf(const FlareLayer& layer)
{
    GameObject* go = layer.GetGameObjectPtr();
    Object* camera = go != nullptr ? go->GetComponentExactClass(CLASS_Camera) : nullptr;
    return camera != nullptr ? camera->GetInstanceID() : kInstanceIDNone;
}
}  // namespace

void FlareLayer::AddToManager()
{
    GetFlareManager().AddCamera(CameraIDOf(*this));
}

void FlareLayer::RemoveFromManager()
{
    // If the camera component is already gone, the lookup gives kInstanceIDNone and the camera's
    // own entry stays behind until RenderFlares drops it.
    GetFlareManager().RemoveCamera(CameraIDOf(*this));
}

void FlareLayer::RegisterClass()
{
    RegisterObjectClass<FlareLayer>(false);
}

// ---------------------------------------------------------------------------
// Records and cameras

int32_t FlareManager::AddFlare()
{
    // Takes the first free slot before growing, so indices held by other callers do not move.
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].used)
            continue;
        m_Records[i].used = true;
        // The slot may have been in use before. Resetting it for each camera makes the new flare
        // fade in from 0 and not from its predecessor's brightness.
        for (auto& [camera, values] : m_Cameras)
            values[i] = 0.0f;
        return static_cast<int32_t>(i);
    }
    m_Records.push_back(FlareRecord());
    // Keeps the brightness lists as long as the records, because they are indexed with the same
    // number without a check.
    for (auto& [camera, values] : m_Cameras)
        values.push_back(0.0f);
    return static_cast<int32_t>(m_Records.size() - 1);
}

void FlareManager::UpdateFlare(int32_t index, InstanceID flare, const Vector3f& position, bool directional,
                               const ColorRGBAf& color, uint32_t layers, uint32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    // An index outside the records, such as -1 for a flare that was never added, is ignored.
    if (index < 0 || static_cast<size_t>(index) >= m_Records.size())
        return;
    FlareRecord& record = m_Records[index];
    record.flare = flare;
    record.position = position;
    record.directional = directional;
    record.color = color;
    record.layers = layers;
    record.ignoreLayers = ignoreLayers;
    record.brightness = brightness;
    record.fadeSpeed = fadeSpeed;
}

void FlareManager::DeleteFlare(int32_t index)
{
    // Only marks the slot as free. Erasing it would shift the indices of the flares behind it.
    if (index >= 0 && static_cast<size_t>(index) < m_Records.size())
        m_Records[index].used = false;
}

void FlareManager::AddCamera(InstanceID camera)
{
    // Adding a camera a second time resets its values, so its flares fade in again.
    m_Cameras[camera].assign(m_Records.size(), 0.0f);
}

void FlareManager::RemoveCamera(InstanceID camera)
{
    m_Cameras.erase(camera);
}

const std::vector<float>* FlareManager::GetBrightness(InstanceID camera) const
{
    auto it = m_Cameras.find(camera);
    // The pointer leads into the map and holds until the camera is removed; null means an
    // unregistered camera.
    return it != m_Cameras.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------
// Visibility

void FlareManager::UpdateVisibility(InstanceID camera, const FlareCameraView& view, float dt, IRaycast* raycast)
{
    auto it = m_Cameras.find(camera);
    if (it == m_Cameras.end())
        return;
    std::vector<float>& values = it->second;
    std::vector<FlareVisibilityBatch> batches;
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        FlareRecord& record = m_Records[i];
        if (!record.used)
            continue;
        // A new batch starts when there is none or the last is full, so 23 used records give
        // batches of 10, 10 and 3.
        if (batches.empty() || batches.back().count == kFlaresPerVisibilityJob)
        {
            batches.emplace_back();
            batches.back().farClip = view.farClip;
            batches.back().cameraPosition = view.position;
            batches.back().dt = dt;
            batches.back().raycast = raycast;
        }
        FlareVisibilityBatch& batch = batches.back();
        const Vector3f world = record.directional ? view.position + record.position : record.position;
        // The viewport position is worked out here, on the calling thread, so the jobs do not call
        // into the camera.
        batch.entries[batch.count++] = FlareVisibilityEntry{&record, &values[i], view.worldToViewport(world)};
    }
    if (batches.empty())
        return;
    // The job pointers are taken only now that the batches are complete, because emplace_back may
    // move them while the vector grows.
    std::vector<JobDescription> jobs(batches.size());
    for (size_t i = 0; i < batches.size(); ++i)
        jobs[i] = JobDescription{&FlareVisibilityJob, &batches[i]};
    if (!IsJobQueueCreated())
    {
        for (FlareVisibilityBatch& batch : batches)
            FlareVisibilityJob(&batch);
        return;
    }
    JobFence fence;
    ScheduleJobMultiple(fence, jobs.data(), static_cast<int>(jobs.size()));
    // The batches are local and the jobs write into the manager's values, so the call must not
    // return before they are done.
    SyncFence(fence);
}

// ---------------------------------------------------------------------------
// Geometry

FlareImageRect GetFlareImageRect(int32_t layout, int32_t i, float hx, float hy)
{
    if (layout == kFlareLayoutLargeRestSmall)
    {
        // Image 0 fills the upper half, with v counted from the top. The rest are quarter-high
        // cells in two columns below: image 4 has c = 1 and r = 1, so u runs from 0.5 to 1 and v
        // from 0.75 to 1 before the inset.
        if (i <= 0)
            return {hx, 1.0f - hx, hy, 0.5f - hy};
        const int32_t c = (i - 1) % 2, r = (i - 1) / 2;
        return {c / 2.0f + hx, (c + 1) / 2.0f - hx, 0.5f + r / 4.0f + hy, 0.5f + (r + 1) / 4.0f - hy};
    }
    if (layout == kFlareLayoutMixed)
    {
        if (i <= 0)
            return {0.0f, 1.0f - hx, 0.0f, 0.5f - hy};
        if (i == 1)
            return {0.0f, 0.5f - hx, 0.5f, 0.75f - hy};
        if (i == 2)
            return {0.0f, 0.5f - hx, 0.75f, 1.0f - hy};
        // From image 3 on, small cells fill the lower right quarter in two columns: image 6 has c
        // = 1 and r = 1, so u runs from 0.75 to 1 and v from 0.625 to 0.75.
        const int32_t c = (i - 3) % 2, r = (i - 3) / 2;
        return {0.5f + c / 4.0f + hx, 0.5f + (c + 1) / 4.0f - hx, 0.5f + r / 8.0f + hy, 0.5f + (r + 1) / 8.0f - hy};
    }
    // Other layouts are square grids. The side is at least 1, which keeps the divisions away from
    // zero. With a side of 2, image 3 is column 1, row 1.
    const int32_t n = std::max(layout - 1, 1);
    const int32_t c = i % n, r = i / n;
    const float fn = static_cast<float>(n);
    return {c / fn + hx, (c + 1) / fn - hx, r / fn + hy, (r + 1) / fn - hy};
}

void WriteFlareGeometry(const FlareGeometryBatch& batch, bool linear, FlareVertex* out)
{
    // Runs inside a job and depends on its batch alone; the output needs room for four vertices
    // per slot.
    const Vector3f cameraPosition = batch.cameraToWorld.GetPosition();
    for (uint32_t s = 0; s < batch.count; ++s)
    {
        const FlareGeometrySlot& slot = batch.slots[s];
        const FlareElement& e = slot.element;
        const Vector3f& p = slot.cameraPoint;
        // The direction from the view axis to the flare. Close to the axis it is undefined, so x
        // is used instead of dividing by almost nothing.
        float dx = 1.0f, dy = 0.0f;
        const float length = std::sqrt(p.x * p.x + p.y * p.y);
        if (length > 1e-5f)
        {
            dx = p.x / length;
            dy = p.y / length;
        }
        const FlareImageRect rect = GetFlareImageRect(slot.textureLayout, e.imageIndex, slot.halfTexelX, slot.halfTexelY);
        // Scaling with the depth keeps the size on screen the same at any distance in a
        // perspective view. A size of 50 at a depth of magnitude 10 gives a half side of 5; s0
        // takes the sign of p.z.
        const float s0 = e.size * p.z * (e.scaleWithBrightness ? slot.value * 0.01f : 0.01f);
        // A rotated quad has its corners at (a, b) and the quarter turns of it, so one diagonal
        // follows the flare's direction. Their distance of 1.4 * s0 is close to the sqrt(2) * s0
        // of an unrotated quad.
        const float a = e.rotate ? dx * 1.4f * s0 : s0;
        const float b = e.rotate ? dy * 1.4f * s0 : s0;
        const float g = LinearToGammaSpace(slot.value);
        ColorRGBAf colour = e.color;
        // A tinted element fades with the brightness only when fadeWithBrightness is set; an
        // untinted one fades regardless of that flag.
        if (e.tintWithLightColor)
        {
            colour = ColorRGBAf(colour.r * slot.sourceColor.r, colour.g * slot.sourceColor.g,
                                colour.b * slot.sourceColor.b, colour.a * slot.sourceColor.a);
            if (e.fadeWithBrightness)
                colour = ColorRGBAf(colour.r * g, colour.g * g, colour.b * g, colour.a * g);
        }
        else
        {
            colour = ColorRGBAf(colour.r * g, colour.g * g, colour.b * g, colour.a * g);
        }
        ColorRGBA32 packed = PackFlareColour(colour);
        // In linear colour space the packed bytes are converted once more, without alpha, which is
        // not a colour.
        if (linear)
            packed = PackFlareColour(ColorRGBAf(GammaToLinearSpace(packed.r / 255.0f), GammaToLinearSpace(packed.g / 255.0f),
                                           GammaToLinearSpace(packed.b / 255.0f), packed.a / 255.0f));
        // Moves the element along the line through the screen centre: 0 is at the flare, 1 at the
        // centre and larger values beyond it. With p.x = 4 and t = 1.5 the x becomes -0.5 * 4 =
        // -2. The depth stays the same.
        const float t = e.linePosition;
        const Vector3f q((1.0f - t) * p.x, (1.0f - t) * p.y, p.z);
        const Vector3f E = batch.cameraToWorld.MultiplyPoint3(q);
        Matrix3x3f basis;
        // The rotation cannot be built when the quad lies straight above or below the camera,
        // parallel to the up vector, so another axis serves as up.
        if (!LookRotationToMatrix(cameraPosition - E, Vector3f(0.0f, 1.0f, 0.0f), &basis))
            LookRotationToMatrix(cameraPosition - E, Vector3f(1.0f, 0.0f, 0.0f), &basis);
        const Vector3f R = basis.GetColumn(0);
        const Vector3f U = basis.GetColumn(1);
        FlareVertex* v = out + static_cast<size_t>(s) * 4;
        // The image rectangles count v from the top and the texture from the bottom, hence 1 - v.
        v[0] = FlareVertex{E - R * a - U * b, packed, {rect.uMin, 1.0f - rect.vMin}};
        v[1] = FlareVertex{E + R * b - U * a, packed, {rect.uMax, 1.0f - rect.vMin}};
        v[2] = FlareVertex{E + R * a + U * b, packed, {rect.uMax, 1.0f - rect.vMax}};
        v[3] = FlareVertex{E - R * b + U * a, packed, {rect.uMin, 1.0f - rect.vMax}};
    }
}

// ---------------------------------------------------------------------------
// Drawing

void FlareManager::PlanDraws(InstanceID camera, float nearClip, const Matrix4x4f& worldToCamera,
                             const std::function<bool(const FlareRecord&, FlareDrawSource&)>& resolve,
                             const std::function<float(float)>& fogFactor, FlareDrawPlan& out)
{
    out = FlareDrawPlan();
    const std::vector<float>* values = GetBrightness(camera);
    if (values == nullptr)
        return;
    Matrix4x4f cameraToWorld;
    // The records are turned into camera space for planning, and the jobs use this inverse to
    // bring the corners back to the world.
    InvertMatrix4x4Full(worldToCamera, cameraToWorld);
    FlareGeometryBatch* open = nullptr;
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        const FlareRecord& record = m_Records[i];
        const float b = (*values)[i];
        // Written as a negation so that a NaN brightness is skipped as well.
        if (!record.used || !(b > 0.0f))
            continue;
        FlareDrawSource source;
        if (!resolve(record, source))
            continue;
        if (source.elementCount > kFlareElementsPerJob)
        {
            // The insert succeeds just the first time for a flare asset, so the warning does not
            // repeat in every frame.
            if (m_WarnedFlares.insert(record.flare).second)
                LogFormat(kLogModeWarning, record.flare,
                          "A lens flare of %u elements is not drawn: a flare holds at most %u elements.",
                          source.elementCount, static_cast<unsigned>(kFlareElementsPerJob));
            continue;
        }
        Vector3f p;
        // A directional flare has a direction but no place, so only the rotation applies and it is
        // put in front of the near plane: a near clip of 0.3 gives a distance of 0.6.
        if (record.directional)
            p = worldToCamera.MultiplyVector3(record.position) * -(2.0f * nearClip);
        else
            p = worldToCamera.MultiplyPoint3(record.position);
        float value = b * record.brightness;
        if (source.fadeWithFog && fogFactor)
            value *= 1.0f - fogFactor(p.z);
        // A flare is not split between batches. When its elements do not fit into the rest of the
        // open one, a new batch begins and the old one stays partly empty.
        if (open == nullptr || open->count + source.elementCount > kFlareElementsPerJob)
        {
            out.batches.emplace_back();
            open = &out.batches.back();
            open->cameraToWorld = cameraToWorld;
        }
        for (uint32_t k = 0; k < source.elementCount; ++k)
        {
            FlareGeometrySlot& slot = open->slots[open->count++];
            // Copied, so the jobs do not touch the asset.
            slot.element = source.elements[k];
            slot.value = value;
            slot.sourceColor = record.color;
            slot.textureLayout = source.textureLayout;
            slot.cameraPoint = p;
            slot.halfTexelX = source.halfTexelX;
            slot.halfTexelY = source.halfTexelY;
        }
        // Neighbouring flares with one texture share a draw. Textures A, A, B, A give three runs,
        // as the order of the records is kept. Runs and batches divide the same vertex sequence
        // independently of each other.
        if (out.runs.empty() || out.runs.back().texture != source.texture)
            out.runs.push_back(FlareDrawPlan::Run{source.texture, 0});
        out.runs.back().vertices += 4 * source.elementCount;
        out.drawn.push_back(static_cast<uint32_t>(i));
    }
    // A batch left empty (a flare of no elements) makes no job.
    out.batches.erase(std::remove_if(out.batches.begin(), out.batches.end(),
                                     [](const FlareGeometryBatch& batch) { return batch.count == 0; }),
                      out.batches.end());
}

void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    // Cleared before the first early return, so a frame without flares reports zeros.
    m_LastRender = RenderReport();
    GraphicsSettings* settings = TryGetGraphicsSettings();
    if (settings == nullptr || !HasGfxDevice())
        return;
    GetBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare), s_FlareMaterial, 1);
    Material* material = PPtr<Material>::FromInstanceID(s_FlareMaterial.instanceID).Dereference();
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    Camera* camera = GetCurrentCamera();
    if (camera == nullptr)
        return;

    // Entries of cameras that are gone.
    for (auto it = m_Cameras.begin(); it != m_Cameras.end();)
    {
        // The kInstanceIDNone entry belongs to layers without a camera and is kept, although no
        // object stands behind it.
        if (it->first != kInstanceIDNone && Object::IDToPointer(it->first) == nullptr)
            it = m_Cameras.erase(it);
        else
            ++it;
    }

    const InstanceID cameraID = camera->GetInstanceID();
    FlareCameraView view;
    view.farClip = camera->GetFar();
    view.position = camera->GetPosition();
    view.worldToViewport = [camera](const Vector3f& point) { return camera->WorldToViewportPoint(point); };
    TimeManager* time = GetTimeManagerPtr();
    // Outside play there is no frame time to fade with, so a whole second is used and the flares
    // reach their target quickly.
    const float dt = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    // Has to come before PlanDraws, which reads the brightness written here.
    UpdateVisibility(cameraID, view, dt, GetIRaycast());

    FlareDrawPlan plan;
    PlanDraws(cameraID, camera->GetNear(), worldToCamera, &ResolveFlareSource, &SceneFogFactor, plan);
    if (plan.batches.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const uint32_t handle = device.AllocateAsyncCommandHandle();
    std::vector<GfxAsyncCommandOutput> outputs(plan.batches.size());
    std::vector<GfxAsyncCommandArgs> args(plan.batches.size());
    for (size_t i = 0; i < plan.batches.size(); ++i)
    {
        args[i].handle = handle;
        args[i].vertexStride = sizeof(FlareVertex);
        // Four corners per slot and no indices, as the chunk is drawn as quads.
        args[i].vertexCount = plan.batches[i].count * 4;
        args[i].indexCount = 0;
        args[i].output = &outputs[i];
        args[i].userData = &plan.batches[i];
    }
    DynamicVBOChunkHandle chunk;
    device.RunAsyncCommandBatch(&BuildFlareGeometry, args.data(), static_cast<int>(args.size()),
                                DynamicVBO::kPrimitiveQuads, &chunk);
    // The jobs read the plan and write to the outputs, both local, so they must finish before
    // these go out of scope and before the chunk is drawn.
    device.FinishAsyncCommand(handle);
    m_LastRender.batches = static_cast<uint32_t>(plan.batches.size());

    // A chunk the device did not grant holds no written vertices: nothing is
    // drawn.
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
    if (vbo == nullptr || chunk.vertexData == nullptr)
        return;
    const Matrix4x4f savedModel = device.GetModelMatrix();
    // The vertices are already in world space, so the model matrix must not move them again. The
    // old one is put back at the end.
    device.SetModelMatrix(Matrix4x4f::identity);
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    static const FastPropertyName kFlareTexture("_FlareTexture");
    uint32_t offset = 0;
    for (const FlareDrawPlan::Run& run : plan.runs)
    {
        Texture* texture = PPtr<Texture>::FromInstanceID(run.texture).Dereference();
        if (texture != nullptr)
            context.properties.SetTextureId(kFlareTexture, texture->GetTextureID(), texture->GetDimension());
        const ShaderChannelBindings* bindings = material->ActivatePass(0, context);
        VertexDeclaration* declaration = bindings != nullptr ? FlareVertexDeclaration(bindings->channelMask) : nullptr;
        if (declaration != nullptr)
        {
            // Offsets are in bytes, and a quad counts as 6 indices: a run of 8 vertices has 8 / 4
            // * 6 = 12.
            const DynamicVBODrawRange range{sizeof(FlareVertex), offset * static_cast<uint32_t>(sizeof(FlareVertex)),
                                            run.vertices, 0, run.vertices / 4 * 6};
            vbo->DrawChunk(chunk, *bindings, kFlareVertexChannels, declaration, &range, 1);
            ++m_LastRender.draws;
            m_LastRender.vertices += run.vertices;
        }
        // Advances for a run that was not drawn too, since its vertices still take up their place
        // in the chunk.
        offset += run.vertices;
    }
    device.SetModelMatrix(savedModel);
}

// ---------------------------------------------------------------------------
// Installation

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = new FlareManager();
    return *s_FlareManager;
}

FlareManager* GetFlareManagerPtr()
{
    // Unlike GetFlareManager this does not create the manager, so the result may be null.
    return s_FlareManager;
}

void RenderCameraFlares(Camera& camera, const Matrix4x4f& worldToCamera)
{
    GameObject* go = camera.GetGameObjectPtr();
    if (go == nullptr)
        return;
    FlareLayer* layer = static_cast<FlareLayer*>(go->GetComponentExactClass(CLASS_FlareLayer));
    // A camera without an enabled flare layer draws no flares, even if its entry is still in the
    // manager.
    if (layer != nullptr && layer->GetEnabled())
        GetFlareManager().RenderFlares(worldToCamera);
}

void InstallFlares()
{
    GetFlareManager();
    GetCameraRenderHooks().renderFlares = RenderCameraFlares;
}

void UninstallFlares()
{
    // The hook is cleared only while it is still this function, so one installed by someone else
    // stays. It goes before the manager, because a call through it would create a new one.
    if (GetCameraRenderHooks().renderFlares == RenderCameraFlares)
        GetCameraRenderHooks().renderFlares = nullptr;
    DestroyFlareManager(nullptr);
    s_FlareMaterial = MaterialReference();
}
