/*
 * Fills small 3D textures with light probe coefficients on a grid around a volume and publishes
 * one render record per registered volume. An update takes each volume through fixed steps:
 * bounds, then resolution from those bounds, then textures of that resolution, then a coefficient
 * refresh if one is due, and last the record. Each volume keeps two textures and flips between
 * them on refresh. Moved bounds, a changed resolution or new light probes set its dirty flag in
 * the on-change mode, and a refresh clears it. The refresh splits the grid into batches that run
 * as jobs or inline when there is no job queue.
 */
#include "Runtime/Lighting/Lights/ProbeProxyVolumeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TextureVolumes.h"

namespace
{
const char* const kCoefficientTextureName = "LPPV_SHCoefficients";
const uint32_t kCoefficientTextureHideFlags = 61;
const int kFilterBilinear = 1;
const int kWrapClampToEdge = 1;
const int kCellsPerBatch = 64;
const float kMinRendererExtentSqr = 1.1920929e-7f;
const int kMinShaderLevel = 39;

ProbeProxyVolumeManager* s_Manager = nullptr;

// Doubles as the starting value of an empty MinMax, where any finite point replaces it on the
// first Grow.
const float kNoSize = std::numeric_limits<float>::infinity();  // also the unset custom size

bool IsUninitialisedSize(const Vector3f& size)
{
    return size.x == kNoSize && size.y == kNoSize && size.z == kNoSize;
}

Transform* TransformOf(const ProbeProxyVolume& volume)
{
    return volume.gameObject != nullptr ? volume.gameObject->QueryComponent<Transform>() : nullptr;
}

// Renderers that ask for a proxy volume: light-probe usage 2.
Renderer* ProxyRendererOf(Component& component)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&component);
    if (renderer == nullptr)
        return nullptr;
    // Renderers with any other light probe usage count as absent, both for the bounds and for the
    // tetrahedron hint.
    if (renderer->GetRendererData().GetLightProbeUsage() != kLightProbeUsageProxyVolume)
        return nullptr;
    return renderer;
}

// Starts inverted, with min at plus infinity and max at minus infinity, so the first Grow sets
// both to the same point. Testing x alone is enough for IsEmpty because Grow moves all three axes
// together.
struct MinMax
{
    Vector3f min{kNoSize, kNoSize, kNoSize};
    Vector3f max{-kNoSize, -kNoSize, -kNoSize};

    bool IsEmpty() const { return min.x > max.x; }
    void Grow(const Vector3f& p)
    {
        min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
};

// Depth first over the active hierarchy: the world boxes of the proxy
// renderers, through `toSpace` (null for world space). A level that adds
// nothing falls back to the game object's position +- 0.5 (world) or the
// unit box (local).
void GrowRendererBounds(GameObject& go, const Matrix4x4f* toSpace, MinMax& box)
{
    // An inactive object hides its whole subtree, since the walk returns before reaching the
    // children.
    if (!go.IsActive())
        return;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Renderer* renderer = ProxyRendererOf(go.GetComponentAtIndex(i));
        if (renderer == nullptr)
            continue;
        // Refreshed first when its transform or bounds are stale.
        const AABB world = renderer->GetWorldBounds();
        // A box of practically no size is skipped, so a renderer without real geometry does not
        // pull the result towards its position.
        if (SqrMagnitude(world.m_Extent) <= kMinRendererExtentSqr)
            continue;
        if (toSpace == nullptr)
        {
            box.Grow(world.GetMin());
            box.Grow(world.GetMax());
            continue;
        }
        // Under rotation the transformed min and max no longer bound the box, so all eight corners
        // go through the matrix. The bits of the counter pick the signs: corner 5 is binary 101
        // and gives +x, -y, +z.
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f p(world.m_Center.x + ((corner & 1) ? world.m_Extent.x : -world.m_Extent.x),
                             world.m_Center.y + ((corner & 2) ? world.m_Extent.y : -world.m_Extent.y),
                             world.m_Center.z + ((corner & 4) ? world.m_Extent.z : -world.m_Extent.z));
            box.Grow(toSpace->MultiplyPoint3(p));
        }
    }
    if (Transform* transform = go.QueryComponent<Transform>())
    {
        for (size_t c = 0; c < transform->GetChildrenCount(); ++c)
            GrowRendererBounds(transform->GetChild(c).GetGameObject(), toSpace, box);
        // One box is shared by the whole walk, so this asks whether anything visited so far has
        // grown it, not just this level. An empty leaf visited before the first renderer therefore
        // adds its fallback box, while one visited later adds nothing.
        if (box.IsEmpty())
        {
            if (toSpace == nullptr)
            {
                const Vector3f p = transform->GetPosition();
                box.Grow(p - Vector3f(0.5f, 0.5f, 0.5f));
                box.Grow(p + Vector3f(0.5f, 0.5f, 0.5f));
            }
            else
            {
                box.Grow(Vector3f(-0.5f, -0.5f, -0.5f));
                box.Grow(Vector3f(0.5f, 0.5f, 0.5f));
            }
        }
    }
}

// Returns an empty box when there is no game object or it is inactive. A local request without a
// Transform is answered in world space, which agrees with VolumeToWorld giving the identity in
// that case.
MinMax RendererBounds(const ProbeProxyVolume& volume, bool local)
{
    MinMax box;
    if (volume.gameObject == nullptr)
        return box;
    Transform* transform = TransformOf(volume);
    if (local && transform != nullptr)
    {
        const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
        GrowRendererBounds(*volume.gameObject, &worldToLocal, box);
    }
    else
    {
        GrowRendererBounds(*volume.gameObject, nullptr, box);
    }
    return box;
}

// The empty case must be caught first: adding plus and minus infinity for the centre would give
// NaN.
AABB BoxOf(const MinMax& box)
{
    if (box.IsEmpty())
        return AABB();
    return AABB((box.max + box.min) * 0.5f, (box.max - box.min) * 0.5f);
}

// Maps the space of volume.bounds to world space. World bounds are there already and get the
// identity. In custom mode the bounds are centred on zero and the origin lives only in this
// matrix, so bounds and matrix have to be used together.
Matrix4x4f VolumeToWorld(const ProbeProxyVolume& volume)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (volume.boundingBoxMode == ProbeProxyVolume::kBoundsWorld)
        return m;
    if (Transform* transform = TransformOf(volume))
        m = transform->GetLocalToWorldMatrix();
    if (volume.boundingBoxMode == ProbeProxyVolume::kBoundsCustom)
        m.Translate(volume.customOrigin);
    return m;
}

// The result is the axis-aligned box around the eight moved corners, so it can be larger than the
// input: a cube of half size 1 turned 45 degrees about y gets x and z extents of about 1.41.
AABB TransformedBox(const AABB& box, const Matrix4x4f& m)
{
    MinMax out;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f p(box.m_Center.x + ((corner & 1) ? box.m_Extent.x : -box.m_Extent.x),
                         box.m_Center.y + ((corner & 2) ? box.m_Extent.y : -box.m_Extent.y),
                         box.m_Center.z + ((corner & 4) ? box.m_Extent.z : -box.m_Extent.z));
        out.Grow(m.MultiplyPoint3(p));
    }
    return BoxOf(out);
}

// Volumes store instance IDs, not pointers, and resolve them at each use. The result is null for
// an unset ID and for an object that is not a Texture3D, so callers have to check it.
Texture3D* TextureOf(InstanceID id)
{
    return id == kInstanceIDNone ? nullptr : dynamic_cast<Texture3D*>(Object::IDToPointer(id));
}

Texture3D* CreateCoefficientTexture(const int32_t resolution[3])
{
    Texture3D* texture = static_cast<Texture3D*>(
        ClassRegistry::CreateObject(CLASS_Texture3D, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kCoefficientTextureHideFlags);
    texture->SetName(kCoefficientTextureName);
    // The width is four times the x resolution because the channels lie side by side along x.
    // RefreshCoefficients fills the first three quarters with red, green and blue, and
    // EnsureTextures compares against the same factor.
    if (!texture->InitTexture(4 * resolution[0], resolution[1], resolution[2], kTexFormatARGBFloat, false))
    {
        // On failure the half-made object is deleted here, so the caller gets either a usable
        // texture or null.
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetIsReadable(true);
    texture->SetFilterMode(kFilterBilinear);
    texture->SetAnisoLevel(0);
    texture->SetWrapMode(kWrapClampToEdge);
    return texture;
}

// One cell: its world position and the three texels (red, green, blue).
struct CellItem
{
    Vector3f position;
    int32_t texels[3];
};

// The work of one job. The pixel pointer is shared by all batches, but each cell belongs to
// exactly one batch and has its own three texels, so the jobs write without locking.
struct CoefficientBatch
{
    LightProbeContext context;
    int32_t startCell;
    float* pixels;
    bool nativeFloatOrder;
    dynamic_array<CellItem> items{kMemTempAlloc};
};

// Packs one colour channel into four floats: coefficients 1 to 3 and a constant from which
// coefficient 6 is subtracted. Both branches write the same values; the constant goes last in the
// native order and first in the other.
void WriteTexel(float* texel, const SphericalHarmonicsL2& sh, int channel, bool nativeOrder)
{
    const float c0 = sh.GetCoefficient(channel, 0);
    const float c1 = sh.GetCoefficient(channel, 1);
    const float c2 = sh.GetCoefficient(channel, 2);
    const float c3 = sh.GetCoefficient(channel, 3);
    const float c6 = sh.GetCoefficient(channel, 6);
    if (nativeOrder)
    {
        texel[0] = c3;
        texel[1] = c1;
        texel[2] = c2;
        texel[3] = c0 - c6;
    }
    else
    {
        texel[0] = c0 - c6;
        texel[1] = c3;
        texel[2] = c1;
        texel[3] = c2;
    }
}

// Handles the batch at the given index. The signature suits the job scheduler, and the inline path
// in RefreshCoefficients calls it in the same way.
void CoefficientJob(void* userData, unsigned index)
{
    CoefficientBatch& batch = static_cast<CoefficientBatch*>(userData)[index];
    const LightProbeData* probes = batch.context.probes;
    for (const CellItem& item : batch.items)
    {
        LightProbeSample sample;
        if (probes != nullptr && batch.context.HasTetrahedra())
        {
            int32_t cell = batch.startCell;
            Vector4f weights;
            float t = 0.0f;
            probes->FindTetrahedron(item.position, cell, weights, t);
            // The tetrahedron found for this cell becomes the starting point for the next.
            // Neighbouring cells are close together, so the search usually has little distance to
            // cover.
            batch.startCell = cell;
            sample.tetrahedronIndex = cell;
            sample.weights[0] = weights.x;
            sample.weights[1] = weights.y;
            sample.weights[2] = weights.z;
            sample.weights[3] = weights.w;
            sample.t = t;
        }
        // Without probes or tetrahedra the sample keeps its default values and the interpolation
        // still runs, so each cell's texels are written either way.
        SphericalHarmonicsL2 sh;
        batch.context.InterpolateSH(sample, sh);
        for (int channel = 0; channel < 3; ++channel)
            WriteTexel(batch.pixels + 4 * item.texels[channel], sh, channel, batch.nativeFloatOrder);
    }
}

// The bounds' extent; with probes on the box faces each axis of resolution r
// above 1 is stretched by r / (r - 1), so that the outermost cell centres lie
// on the faces.
Vector3f AdjustedExtent(const ProbeProxyVolume& volume)
{
    Vector3f extent = volume.bounds.m_Extent;
    if (volume.probePositionMode != 0)
        return extent;
    float* axes[3] = {&extent.x, &extent.y, &extent.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const int32_t r = volume.resolution[axis];
        // With r = 4 and an extent of 3 the axis becomes 4. The first cell centre is then at -4 +
        // (0.5 / 4) * 8 = -3, exactly on the original face. A resolution of 1 is left alone
        // because r - 1 would be zero; its only cell sits at the centre.
        if (r > 1)
            *axes[axis] *= static_cast<float>(r) / static_cast<float>(r - 1);
    }
    return extent;
}

// The tetrahedron hint of the first proxy renderer found depth first.
bool FindStartCell(GameObject& go, int32_t& outCell)
{
    // Checks an object's own components before its children. If nothing is found, outCell is not
    // touched and the caller's initial value stands.
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        if (Renderer* renderer = ProxyRendererOf(go.GetComponentAtIndex(i)))
        {
            outCell = renderer->GetRendererData().lightProbeTetHint;
            return true;
        }
    }
    if (Transform* transform = go.QueryComponent<Transform>())
    {
        for (size_t c = 0; c < transform->GetChildrenCount(); ++c)
        {
            if (FindStartCell(transform->GetChild(c).GetGameObject(), outCell))
                return true;
        }
    }
    return false;
}
}  // namespace

// The record for a volume that has no texture to show. It binds the default 3D texture, and the
// infinite extent marks it as having no real box.
ProbeProxyVolumeRenderData ProbeProxyVolumeRenderData::MakeDefault()
{
    ProbeProxyVolumeRenderData record;
    record.texture = GetDefaultTextureID(kTexDim3D);
    record.texelSizeX = 1.0f;
    record.center = Vector3f(0.0f, 0.0f, 0.0f);
    record.extent = Vector3f(kNoSize, kNoSize, kNoSize);
    record.worldToVolume.SetIdentity();
    record.localSpace = true;
    return record;
}

ProbeProxyVolume::ProbeProxyVolume()
    : customSize(kNoSize, kNoSize, kNoSize), customOrigin(0.0f, 0.0f, 0.0f)
{
}

void ProbeProxyVolume::DestroyTextures()
{
    for (InstanceID& id : coefficientTextures)
    {
        if (Texture3D* texture = TextureOf(id))
            DeleteObject(texture);
        // The ID is cleared even if the texture is already gone, so EnsureTextures later creates a
        // new one.
        id = kInstanceIDNone;
    }
}

// ---------------------------------------------------------------------------
// Manager

ProbeProxyVolumeManager::ProbeProxyVolumeManager()
    : m_Volumes(kMemDynamicArray), m_RenderData(kMemRenderer), m_Supported(false)
{
}

ProbeProxyVolumeManager::~ProbeProxyVolumeManager() = default;

void ProbeProxyVolumeManager::Create()
{
    // A second call does nothing, which also keeps the callback from being registered twice.
    if (s_Manager != nullptr)
        return;
    s_Manager = QUARN_NEW_ALIGNED(ProbeProxyVolumeManager, kMemDefault, 16)();
    GetLightProbesChangedCallbacks().Register(&ProbeProxyVolumeManager::OnLightProbesChanged);
}

void ProbeProxyVolumeManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // Unregistered before the delete, so no probe change is delivered for a manager that is going
    // away.
    GetLightProbesChangedCallbacks().Unregister(&ProbeProxyVolumeManager::OnLightProbesChanged);
    QUARN_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

ProbeProxyVolumeManager* GetProbeProxyVolumeManager()
{
    return s_Manager;
}

// Adding a volume twice has no effect. The list holds plain pointers that Update dereferences, so
// a volume must be removed before it is destroyed.
void ProbeProxyVolumeManager::AddVolume(ProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void ProbeProxyVolumeManager::RemoveVolume(ProbeProxyVolume& volume)
{
    auto it = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    // Erasing shifts the volumes behind it, so their frameIndex values match the list again only
    // after the next Update.
    if (it != m_Volumes.end())
        m_Volumes.erase(it);
}

void ProbeProxyVolumeManager::OnLightProbesChanged()
{
    if (s_Manager == nullptr)
        return;
    for (ProbeProxyVolume* volume : s_Manager->m_Volumes)
    {
        // Volumes that refresh every frame need no mark, and those in other modes wait until their
        // dirty flag is set elsewhere.
        if (volume->refreshMode == ProbeProxyVolume::kRefreshOnChange)
            volume->dirty = 1;
    }
}

bool IsProbeProxyVolumeSupported()
{
    if (!HasGfxDevice())
        return false;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // Either float channel order will do, since WriteTexel can produce both. The shader level test
    // is strict, so kMinShaderLevel itself does not pass.
    return caps.has3DTextures &&
           (caps.supportsTextureFormat[kTexFormatARGBFloat] || caps.supportsTextureFormat[kTexFormatRGBAFloat]) &&
           caps.shaderCapsLevel > kMinShaderLevel;
}

void ProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    m_RenderData.clear();
    LightmapSettings* lightmaps = GetLightmapSettings();
    m_Supported = lightmaps != nullptr && lightmaps->HasLightProbes() && IsProbeProxyVolumeSupported();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        ProbeProxyVolume& volume = *m_Volumes[i];
        // Exactly one record is pushed per volume in this loop, so this index also finds the
        // volume's entry in m_RenderData.
        volume.frameIndex = static_cast<int16_t>(i);
        UpdateBounds(volume);
        UpdateResolution(volume);
        // While the feature is unsupported the dirty flag stays set, so a pending refresh happens
        // once support returns.
        if (m_Supported && (volume.refreshMode == ProbeProxyVolume::kRefreshEveryFrame || volume.dirty != 0))
        {
            EnsureTextures(volume);
            RefreshCoefficients(volume);
            volume.dirty = 0;
        }
        m_RenderData.push_back(MakeRenderData(volume));
    }
}

void ProbeProxyVolumeManager::UpdateBounds(ProbeProxyVolume& volume)
{
    // A custom volume whose size was never set takes its first size and origin from the renderers
    // in local space. After that the values are finite and this branch is not entered again. If
    // the box is empty the size stays unset and the next update tries again.
    if (volume.boundingBoxMode == ProbeProxyVolume::kBoundsCustom && IsUninitialisedSize(volume.customSize))
    {
        const MinMax box = RendererBounds(volume, true);
        if (!box.IsEmpty())
        {
            volume.customSize = box.max - box.min;
            volume.customOrigin = (box.max + box.min) * 0.5f;
        }
    }
    switch (volume.boundingBoxMode)
    {
        case ProbeProxyVolume::kBoundsCustom:
            // Centred on zero because VolumeToWorld adds customOrigin; putting the origin here too
            // would apply it twice.
            volume.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), volume.customSize * 0.5f);
            break;
        case ProbeProxyVolume::kBoundsWorld:
            volume.bounds = BoxOf(RendererBounds(volume, false));
            break;
        default:
            volume.bounds = BoxOf(RendererBounds(volume, true));
            break;
    }
    const AABB world = TransformedBox(volume.bounds, VolumeToWorld(volume));
    // Comparing in world space catches a moved transform as well as changed bounds. The test must
    // come before worldBounds is overwritten below.
    if (volume.refreshMode == ProbeProxyVolume::kRefreshOnChange && !(world == volume.worldBounds))
        volume.dirty = 1;
    volume.worldBounds = world;
}

// Rounds to the nearest power of two, with ties going up: 5 is 1 from 4 and 3 from 8 and gives 4,
// while 6 is 2 from both and gives 8. Zero and one give 1.
int32_t ProbeProxyVolumeManager::RoundResolution(uint32_t n)
{
    if (n < 2)
        return 1;
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    const uint32_t half = p / 2;
    const uint32_t result = (n - half < p - n) ? half : p;
    return result < 2 ? 1 : static_cast<int32_t>(result);
}

// Turns a size and a density in probes per unit into a cell count. Size 10 at density 0.5 gives
// 5.5, truncated to 5 and rounded to 4. The density is clamped to between 0.01 and 1 first.
int32_t ProbeProxyVolumeManager::AutomaticResolution(float size, float density)
{
    const float d = std::clamp(density, 0.01f, 1.0f);
    const float scaled = size * d + 0.5f;
    // Converting a negative float to unsigned is undefined, so anything not above zero becomes 0,
    // which RoundResolution turns into 1.
    const uint32_t n = scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    return RoundResolution(n);
}

void ProbeProxyVolumeManager::UpdateResolution(ProbeProxyVolume& volume)
{
    Vector3f size = volume.bounds.m_Extent * 2.0f;
    // Local and custom bounds are unscaled, so the object's own scale is applied to get the real
    // size. The absolute value keeps a mirrored axis usable: extent 2 with scale -3 gives size 12.
    // World bounds already include the scale.
    if (volume.boundingBoxMode != ProbeProxyVolume::kBoundsWorld)
    {
        if (Transform* transform = TransformOf(volume))
        {
            const Vector3f scale = transform->GetLocalScale();
            size = Vector3f(std::fabs(size.x * scale.x), std::fabs(size.y * scale.y), std::fabs(size.z * scale.z));
        }
    }
    const float sizes[3] = {size.x, size.y, size.z};
    int32_t wanted[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // Custom values are used as given, without rounding to a power of two. Both modes end up
        // between 1 and kMaxResolution.
        if (volume.resolutionMode != 0)
            wanted[axis] = volume.customResolution[axis] < 2 ? 1 : volume.customResolution[axis];
        else
            wanted[axis] = AutomaticResolution(sizes[axis], volume.probeDensity);
        wanted[axis] = std::min<int32_t>(wanted[axis], ProbeProxyVolume::kMaxResolution);
    }
    // Needs the previous resolution, so it runs before the new one is stored.
    if (volume.refreshMode == ProbeProxyVolume::kRefreshOnChange &&
        (wanted[0] != volume.resolution[0] || wanted[1] != volume.resolution[1] || wanted[2] != volume.resolution[2]))
        volume.dirty = 1;
    for (int axis = 0; axis < 3; ++axis)
        volume.resolution[axis] = wanted[axis];
}

// Brings both textures of the pair to the current resolution, reusing those that already fit. If
// creation fails the ID is left unset, and the code that uses it finds null.
void ProbeProxyVolumeManager::EnsureTextures(ProbeProxyVolume& volume)
{
    for (InstanceID& id : volume.coefficientTextures)
    {
        Texture3D* texture = TextureOf(id);
        if (texture != nullptr &&
            (texture->GetWidth() != 4 * volume.resolution[0] || texture->GetHeight() != volume.resolution[1] ||
             texture->GetDepth() != volume.resolution[2]))
        {
            DeleteObject(texture);
            texture = nullptr;
            id = kInstanceIDNone;
        }
        if (texture == nullptr)
        {
            texture = CreateCoefficientTexture(volume.resolution);
            id = texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
        }
    }
}

void ProbeProxyVolumeManager::RefreshCoefficients(ProbeProxyVolume& volume)
{
    // Switches to the other texture of the pair, so the one used by the previous record is not
    // overwritten. MakeRenderData reads the same index and must run after this.
    volume.currentTexture ^= 1;
    Texture3D* target = TextureOf(volume.coefficientTextures[volume.currentTexture]);
    if (target == nullptr || target->GetData() == nullptr)
        return;
    float* pixels = reinterpret_cast<float*>(target->GetData());

    LightProbeContext context;
    InitSceneLightProbeContext(context);

    // Stays at -1 when no proxy renderer supplies a hint.
    int32_t startCell = -1;
    if (volume.gameObject != nullptr)
        FindStartCell(*volume.gameObject, startCell);

    const int32_t rx = volume.resolution[0];
    const int32_t ry = volume.resolution[1];
    const int32_t rz = volume.resolution[2];
    const int cells = rx * ry * rz;
    // Rounds up so that a partial batch is counted: 65 cells give (65 + 63) / 64 = 2 batches.
    const int batchCount = (cells + kCellsPerBatch - 1) / kCellsPerBatch;
    const bool nativeOrder = GetGraphicsCapabilities().supportsTextureFormat[kTexFormatARGBFloat];

    // This is raw memory, so each batch is built with placement new and needs an explicit
    // destructor call before the block is freed.
    CoefficientBatch* batches = static_cast<CoefficientBatch*>(
        QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CoefficientBatch) * batchCount, alignof(CoefficientBatch)));
    for (int b = 0; b < batchCount; ++b)
    {
        CoefficientBatch* batch = new (&batches[b]) CoefficientBatch();
        batch->context = context;
        batch->startCell = startCell;
        batch->pixels = pixels;
        batch->nativeFloatOrder = nativeOrder;
        batch->items.reserve(kCellsPerBatch);
    }

    const Vector3f extent = AdjustedExtent(volume);
    const Vector3f center = volume.bounds.m_Center;
    const bool local = volume.boundingBoxMode != ProbeProxyVolume::kBoundsWorld;
    const Matrix4x4f toWorld = VolumeToWorld(volume);
    const Vector3f low = center - extent;

    int item = 0;
    for (int32_t z = 0; z < rz; ++z)
    {
        for (int32_t y = 0; y < ry; ++y)
        {
            for (int32_t x = 0; x < rx; ++x, ++item)
            {
                // The centre of the cell, hence the half step. With rx = 2 and an extent of 1
                // around zero, x lands at -0.5 and 0.5.
                Vector3f p(low.x + ((x + 0.5f) / rx) * 2.0f * extent.x, low.y + ((y + 0.5f) / ry) * 2.0f * extent.y,
                           low.z + ((z + 0.5f) / rz) * 2.0f * extent.z);
                if (local)
                    p = toWorld.MultiplyPoint3(p);
                // A row is 4 * rx texels wide, and green and blue follow red at distances of rx
                // and 2 * rx. With rx = ry = 2, cell (1, 1, 0) has t = 1 + 8 = 9 and writes texels
                // 9, 11 and 13.
                const int32_t t = x + 4 * rx * (y + ry * z);
                batches[item / kCellsPerBatch].items.push_back(CellItem{p, {t, t + rx, t + 2 * rx}});
            }
        }
    }

    if (IsJobQueueCreated())
    {
        JobFence fence;
        ScheduleJobForEach(fence, &CoefficientJob, batches, batchCount, nullptr);
        // The wait is required: the jobs use the batches and the texture's pixel data, and both
        // are touched again right below.
        SyncFence(fence);
    }
    else
    {
        for (int b = 0; b < batchCount; ++b)
            CoefficientJob(batches, static_cast<unsigned>(b));
    }

    for (int b = 0; b < batchCount; ++b)
        batches[b].~CoefficientBatch();
    QUARN_FREE(kMemTempJobAlloc, batches);
    target->Apply(false);
}

ProbeProxyVolumeRenderData ProbeProxyVolumeManager::MakeRenderData(const ProbeProxyVolume& volume)
{
    Texture3D* texture = TextureOf(volume.coefficientTextures[volume.currentTexture]);
    if (texture == nullptr)
        return ProbeProxyVolumeRenderData::MakeDefault();
    ProbeProxyVolumeRenderData data;
    data.texture = texture->GetTextureID();
    data.texelSizeX = texture->GetTexelSizeX();
    data.center = volume.bounds.m_Center;
    // The same stretched extent that placed the cells, so a lookup through this record lines up
    // with the positions that were sampled.
    data.extent = AdjustedExtent(volume);
    Matrix4x4f toWorld = VolumeToWorld(volume);
    // A matrix without an inverse, such as one with a zero scale, falls back to the identity.
    if (!InvertMatrix4x4Full(toWorld, data.worldToVolume))
        data.worldToVolume.SetIdentity();
    data.localSpace = volume.boundingBoxMode == ProbeProxyVolume::kBoundsLocal ||
                      volume.boundingBoxMode == ProbeProxyVolume::kBoundsCustom;
    return data;
}
