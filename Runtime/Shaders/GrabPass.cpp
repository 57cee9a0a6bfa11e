/*
 * Takes screen copies for grab passes and publishes them as texture properties. Both routes get
 * their texture from AcquireGrabTexture, which keeps the frame's textures in file-level state:
 * GrabImmediately copies at once, while the cache's Prepare only reserves the texture and Apply
 * copies later. Prepare must therefore come before Apply for a name, and ReleaseFrameGrabTextures
 * must run while the services are still installed, or the textures are dropped without going back
 * to the pool. A cache holds pointers into frame textures but does not own them.
 */
#include "Runtime/Shaders/GrabPass.h"

#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Borrowed, never deleted here; whoever installs the services keeps them alive until they are
// replaced.
GrabPassServices* s_Services = nullptr;

FastPropertyName s_DefaultGrabName("_GrabTexture");

const char* const kGrabTextureName = "GrabPass Temp";

struct NamedGrabTexture
{
    int32_t name;
    RenderTexture* texture;
};

// The frame's grab textures.
RenderTexture* s_UnnamedTexture = nullptr;
// Holds at most one entry per name, because AcquireGrabTexture searches it before adding.
dynamic_array<NamedGrabTexture> s_NamedTextures(kMemShader);

const float kUnitScale[2] = {1.0f, 1.0f};
const float kZeroOffset[2] = {0.0f, 0.0f};

void ForgetFrameGrabTextures(void*)
{
    ResetFrameGrabTextures();
}

// The variable exists only so that its initializer registers the clean-up callback during static
// initialization.
[[maybe_unused]] const int s_GrabTexturesRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &ForgetFrameGrabTextures, 0, nullptr);

FastPropertyName EffectiveName(FastPropertyName name)
{
    return name.IsValid() ? name : GetDefaultGrabTextureName();
}

// Sizes a new grab texture. An active render texture is taken whole and the camera's viewport
// ignored; the viewport counts only when drawing to the screen.
RectInt GrabRectangle(GrabPassServices& services, Camera* camera)
{
    RenderTexture* active = services.GetActiveRenderTexture();
    if (active != nullptr)
        return RectInt(0, 0, services.GetWidth(active), services.GetHeight(active));
    return services.GetCameraPixelRect(camera);
}

void CopyCurrentTarget(GfxRenderSurface* destination, const RectInt& rect)
{
    if (!HasGfxDevice() || destination == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.CopyScreenToRenderTexture(device.GetBoundColorSurface(0), destination, rect.x, rect.y, rect.width,
                                     rect.height);
}
}  // namespace

GrabPassServices* SetGrabPassServices(GrabPassServices* services)
{
    GrabPassServices* previous = s_Services;
    s_Services = services;
    return previous;
}

GrabPassServices* GetGrabPassServices()
{
    return s_Services;
}

FastPropertyName GetDefaultGrabTextureName()
{
    return s_DefaultGrabName;
}

// The order matters: the negative origin is folded in first, then the size is limited. For (-10,
// 5, 100, 20) and an 80 by 32 texture, the width drops to 90, x becomes 0, and the width is then
// cut to 80.
RectInt ClipGrabRect(const RectInt& rect, int textureWidth, int textureHeight)
{
    RectInt clipped = rect;
    if (clipped.x < 0)
    {
        clipped.width += clipped.x;
        clipped.x = 0;
    }
    if (clipped.y < 0)
    {
        clipped.height += clipped.y;
        clipped.y = 0;
    }
    if (clipped.width > textureWidth)
        clipped.width = textureWidth;
    if (clipped.height > textureHeight)
        clipped.height = textureHeight;
    // A rectangle lying wholly left of the origin gets here with a negative width: x -50 and width
    // 20 give -30, which becomes 0.
    if (clipped.width < 0)
        clipped.width = 0;
    if (clipped.height < 0)
        clipped.height = 0;
    return clipped;
}

RenderTexture* AcquireGrabTexture(Camera* camera, FastPropertyName name, bool unnamed, bool grabNow, bool& outReused)
{
    outReused = false;
    if (s_Services == nullptr)
        return nullptr;
    GrabPassServices& services = *s_Services;
    const RectInt rect = GrabRectangle(services, camera);
    const int format = services.IsCameraHDR(camera) ? kGrabTextureFormatHDR : kGrabTextureFormatDefault;

    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        // The old texture goes back before the new one is requested, so at most one unnamed
        // texture is held. If the pool then gives none, the pointer is null and nothing is
        // released twice.
        if (s_UnnamedTexture != nullptr)
            services.ReleaseTempBuffer(s_UnnamedTexture);
        s_UnnamedTexture = services.GetTempBuffer(rect.width, rect.height, 0, format, kGrabTextureName);
        texture = s_UnnamedTexture;
    }
    else
    {
        // Only the name is compared, so a hit keeps the size and format chosen by the frame's
        // first grab of that name.
        for (const NamedGrabTexture& named : s_NamedTextures)
        {
            if (named.name == name.index)
            {
                outReused = true;
                return named.texture;
            }
        }
        texture = services.GetTempBuffer(rect.width, rect.height, 0, format, kGrabTextureName);
        // A failed request is not recorded, so the next grab of the name asks the pool again.
        if (texture != nullptr)
            s_NamedTextures.push_back(NamedGrabTexture{name.index, texture});
    }
    if (texture == nullptr)
        return nullptr;

    services.CreateRenderTexture(texture);
    services.CorrectVerticalTexelSize(texture, false);
    // Clipped to the size the texture really has, which can differ from the size requested.
    if (grabNow)
        CopyCurrentTarget(services.GetColorSurface(texture),
                          ClipGrabRect(rect, services.GetWidth(texture), services.GetHeight(texture)));
    services.SetFilterMode(texture, kGrabTextureFilterBilinear);
    return texture;
}

void GrabImmediately(FastPropertyName passGrabName, ShaderPassContext& context)
{
    if (s_Services == nullptr)
        return;
    Camera* camera = s_Services->GetCurrentCamera();
    if (camera == nullptr)
        return;
    const FastPropertyName name = EffectiveName(passGrabName);
    bool reused = false;
    // Whether the grab is unnamed is judged from the pass's own name, as the effective name is
    // already replaced by the default. A pass that names "_GrabTexture" itself therefore counts as
    // named and shares its texture.
    RenderTexture* texture = AcquireGrabTexture(camera, name, !passGrabName.IsValid(), true, reused);
    if (texture == nullptr)
        return;
    // Also runs for a reused texture, since this context may not have the property yet.
    context.properties.SetTextureWithScaleOffset(name, s_Services->GetTextureSource(texture), kUnitScale,
                                                 kZeroOffset);
}

void ReleaseFrameGrabTextures()
{
    if (s_Services != nullptr)
    {
        if (s_UnnamedTexture != nullptr)
            s_Services->ReleaseTempBuffer(s_UnnamedTexture);
        for (const NamedGrabTexture& named : s_NamedTextures)
            s_Services->ReleaseTempBuffer(named.texture);
    }
    s_UnnamedTexture = nullptr;
    s_NamedTextures.clear_dealloc();
}

void ResetFrameGrabTextures()
{
    s_UnnamedTexture = nullptr;
    s_NamedTextures.clear_dealloc();
}

// ---------------------------------------------------------------------------
// GrabPassTextureCache

enum
{
    // Bits combined in Result::flags; the first is fixed by Prepare, the second can also be set
    // later by Apply.
    kGrabResultUnnamed = 1,
    kGrabResultGrabbed = 2,
};

// Has no destructor, so the sheet must be released by hand before the result is deleted, as Clear
// does.
struct GrabPassTextureCache::Result
{
    explicit Result(MemoryLabel label) : sheet(QUARN_NEW(ShaderPropertySheet, label)(label)) {}

    ShaderPropertySheet* sheet;
    GfxRenderSurface* surface = nullptr;
    RectInt rect;
    uint8_t flags = 0;
};

GrabPassTextureCache::GrabPassTextureCache(MemoryLabel label) : m_Label(label), m_Results(label)
{
}

GrabPassTextureCache::~GrabPassTextureCache()
{
    Clear();
}

GrabPassTextureCache::Result* GrabPassTextureCache::Find(FastPropertyName name) const
{
    for (const Entry& entry : m_Results)
    {
        if (entry.name == name.index)
            return entry.result;
    }
    return nullptr;
}

bool GrabPassTextureCache::Prepare(FastPropertyName passGrabName, Camera* camera)
{
    const FastPropertyName key = EffectiveName(passGrabName);
    // A repeat within one loop stops here, before the pool is touched. This holds for unnamed
    // grabs too, which would otherwise release the texture that the stored result points at.
    if (Find(key) != nullptr)
        return true;
    if (s_Services == nullptr)
        return false;

    bool reused = false;
    RenderTexture* texture = AcquireGrabTexture(camera, key, !passGrabName.IsValid(), false, reused);
    if (texture == nullptr)
        return false;
    GfxRenderSurface* surface = s_Services->GetColorSurface(texture);
    if (surface == nullptr)
        return false;

    Result* result = QUARN_NEW(Result, m_Label)(m_Label);
    result->surface = surface;
    result->rect = ClipGrabRect(s_Services->GetCameraRenderRect(camera), s_Services->GetWidth(texture),
                                s_Services->GetHeight(texture));
    result->sheet->SetTextureWithScaleOffset(key, s_Services->GetTextureSource(texture), kUnitScale, kZeroOffset);
    // A reused texture starts out marked as grabbed, so Apply will not copy over what the frame's
    // earlier user of the name put there.
    result->flags = (uint8_t)((!passGrabName.IsValid() ? kGrabResultUnnamed : 0) | (reused ? kGrabResultGrabbed : 0));

    // Finds the first entry not below the new handle, which keeps the array sorted: 5 added to 3
    // and 7 goes in at position 1.
    size_t position = 0;
    while (position < m_Results.size() && m_Results[position].name < key.index)
        ++position;
    m_Results.insert(m_Results.begin() + position, Entry{key.index, result});

    // Publishes the binding only; the texture's contents arrive when Apply copies.
    if (ShaderPassContext* global = GetGlobalShaderPassContext())
        global->properties.CopyTextureFrom(*result->sheet, key);
    return true;
}

void GrabPassTextureCache::Apply(FastPropertyName passGrabName, ShaderPassContext& context)
{
    const FastPropertyName key = EffectiveName(passGrabName);
    Result* result = Find(key);
    if (result == nullptr)
        return;
    // True for every unnamed grab, whose masked flags are 1 or 3, and for a named one not yet
    // grabbed, with 0. Only the value 2, named and grabbed, skips the copy.
    if ((result->flags & (kGrabResultUnnamed | kGrabResultGrabbed)) != kGrabResultGrabbed)
    {
        CopyCurrentTarget(result->surface, result->rect);
        result->flags |= kGrabResultGrabbed;
    }
    context.properties.CopyTextureFrom(*result->sheet, key);
}

void GrabPassTextureCache::Clear()
{
    // Frees the results and sheets but leaves the textures alone; those go back through
    // ReleaseFrameGrabTextures.
    for (Entry& entry : m_Results)
    {
        entry.result->sheet->Release(m_Label);
        QUARN_DELETE(entry.result, m_Label);
    }
    m_Results.clear_dealloc();
}
