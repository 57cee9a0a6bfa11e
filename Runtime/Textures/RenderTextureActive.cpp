// The current render target: render textures, explicit colour surfaces or
// the back buffer made current with their viewport and projection flip, the
// resolve of anti-aliased targets that stop being bound, discards, and the
// surface-owner map that answers which render texture a bound surface
// belongs to.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SurfaceOwnerMap.h"

namespace
{
// Setup flags handed to the device.
enum : uint32_t
{
    // These bit values differ from the activation flags of RenderTexture, so the two sets can't be
    // mixed; SetupFlagsFromActivation translates between them. kSetupSkipResolve isn't translated
    // by name but arrives through kPassToDeviceMask.
    kSetupDontCareColor = 0x01,
    kSetupDontCareDepth = 0x02,
    kSetupResolveBound = 0x08,
    kSetupSkipResolve = 0x20,
};

// Null until the first registration and again after ClearSurfaceOwners. Lookup and erase test the
// pointer themselves, so neither of them allocates a map just to find it empty.
SurfaceOwnerMap* s_SurfaceOwners = nullptr;

SurfaceOwnerMap& SurfaceOwners()
{
    if (s_SurfaceOwners == nullptr)
        s_SurfaceOwners = QUARN_NEW(SurfaceOwnerMap, kMemGfxDevice)();
    return *s_SurfaceOwners;
}

// Copies the surface's pending actions into the setup's slots and resets
// them: a discard lasts one activation.
void TakePendingActions(GfxRenderSurface* surface, bool dontCare, uint8_t& outLoad, uint8_t& outStore)
{
    // The caller's dontCare overrides the load action only; the store action is still the pending
    // one. The surface is dereferenced unchecked, so callers must filter out null.
    outLoad = dontCare ? static_cast<uint8_t>(kGfxLoadActionDontCare) : surface->pendingLoadAction;
    outStore = surface->pendingStoreAction;
    // Zero reads as an ordinary load at the next activation. When one surface fills two slots of a
    // setup, the first slot takes the pending action and the second gets zero.
    surface->pendingLoadAction = 0;
    surface->pendingStoreAction = 0;
}

// colorLoadAction of the setup: "contents not needed" only when no colour
// surface needs them.
void SummarizeColorActions(RenderTargetSetup& setup)
{
    // Starting from false for an empty setup makes a depth-only bind report a load. With two
    // colours, {DontCare, Load} gives Load and {DontCare, DontCare} gives DontCare.
    bool allDontCare = setup.colorCount > 0;
    for (int i = 0; i < setup.colorCount; ++i)
        allDontCare = allDontCare && setup.colorLoadActions[i] == kGfxLoadActionDontCare;
    setup.colorLoadAction = allDontCare ? kGfxLoadActionDontCare : kGfxLoadActionLoad;
    // The store side isn't combined like the load side: slot 0 speaks for all colours.
    setup.colorStoreAction = setup.colorCount > 0 ? setup.colorStoreActions[0] : 0;
}

uint32_t SetupFlagsFromActivation(uint32_t flags)
{
    // For example 0x3E becomes 0x3B: bit 1 gives 0x8, bit 2 gives 0x1, bit 3 gives 0x2, and 0x30
    // passes through the mask. kKeepViewport isn't translated here, because ApplySetup reads it
    // from the untranslated activation value.
    uint32_t setup = 0;
    if ((flags & RenderTexture::kDontCareColor) != 0)
        setup |= kSetupDontCareColor;
    if ((flags & RenderTexture::kDontCareDepth) != 0)
        setup |= kSetupDontCareDepth;
    if ((flags & RenderTexture::kResolveBoundTargets) != 0)
        setup |= kSetupResolveBound;
    setup |= flags & RenderTexture::kPassToDeviceMask;
    return setup;
}

bool SetupHasSurface(const RenderTargetSetup& setup, const GfxRenderSurface* surface)
{
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] == surface)
            return true;
    }
    return false;
}

// The order matters: the resolve loop asks the device what is bound, and after BindRenderTargets
// the answer would be the new targets instead of the ones being left.
void ApplySetup(GfxDevice& device, const RenderTargetSetup& setup, RenderTexture* flipSource, uint32_t activation)
{
    // 1. Anti-aliased render textures that stop being bound are resolved.
    if ((setup.flags & kSetupSkipResolve) == 0)
    {
        const int bound = device.GetBoundColorSurfaceCount();
        for (int i = 0; i < bound; ++i)
        {
            GfxRenderSurface* surface = device.GetBoundColorSurface(i);
            // A surface that is also in the new setup will be drawn to again, so its resolve waits
            // until it leaves, unless kSetupResolveBound asks for it now. Only colour slots are
            // compared.
            if (SetupHasSurface(setup, surface) && (setup.flags & kSetupResolveBound) == 0)
                continue;
            // The device knows surfaces, not textures, so the owner map supplies the texture. The
            // screen and other unregistered surfaces give null and are passed over.
            RenderTexture* texture = RenderTexture::GetActive(i);
            if (texture != nullptr && texture->GetAntiAliasing() >= 2)
                RenderTexture::ResolveAntiAliasedSurface(texture);
        }
    }
    // 2.
    device.BindRenderTargets(setup);
    // Slot 0 alone decides. With the screen in slot 0 and textures in later slots, the setup still
    // gets the screen's viewport and no flip.
    const bool backBuffer = setup.color[0] == nullptr || setup.color[0]->backBuffer != 0;
    // 3.
    if ((activation & RenderTexture::kKeepViewport) == 0)
    {
        if (backBuffer)
        {
            RectInt viewport;
            // A camera that is rendering may cover only part of the screen, so its rectangle goes
            // before the full screen size. With neither a camera nor a screen manager the viewport
            // is 0 x 0.
            RenderTextureCameraHooks* hooks = GetRenderTextureCameraHooks();
            if (hooks == nullptr || !hooks->GetRenderingCameraViewport(viewport))
            {
                const ScreenManager* screen = GetScreenManagerPtr();
                viewport = RectInt(0, 0, screen != nullptr ? screen->GetWidth() : 0,
                                   screen != nullptr ? screen->GetHeight() : 0);
            }
            device.SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height);
        }
        else
        {
            // The viewport has the size of the chosen mip level, at least 1 on each side: 16 x 4
            // at level 3 gives 2 x 1, where the plain shift would give a height of 0.
            const GfxRenderSurface* first = setup.color[0];
            device.SetViewportRect(0, 0, std::max(1, first->width >> setup.mipLevel),
                                   std::max(1, first->height >> setup.mipLevel));
        }
    }
    // 4.
    bool flip = false;
    if (!backBuffer && flipSource != nullptr && !GetGraphicsCapabilities().renderTexturesNeedNoFlip)
        flip = flipSource->GetFlipped();
    // Set on every activation, also with kKeepViewport, so that the flip of the previous target
    // can't carry over to this one.
    device.SetFlipProjectionY(flip);
}
}  // namespace

// Returns true even when the texture couldn't be used and the screen was bound in its place. A
// caller that needs to know must ask GetActive afterwards.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    if (!HasGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    // 1.
    if (texture != nullptr && GetGraphicsCapabilities().hasRenderTextures)
    {
        // Creation has to come before the surfaces are read below. IsCreated decides, not the
        // result of Create, and a failure turns the request into one for the back buffer.
        texture->Create();
        if (!texture->IsCreated())
            texture = nullptr;
    }
    else
    {
        texture = nullptr;
    }
    // 2.
    GfxRenderSurface* color;
    GfxRenderSurface* depth;
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
        // A texture without a mip chain drops the requested level here, because SetActiveTargets
        // clamps by surface size only and would accept level 2 for a plain 16 x 16 target.
        mipLevel = texture->GetMipmapCount() > 1 ? mipLevel : 0;
    }
    else
    {
        color = device.GetScreenColorSurface();
        depth = device.GetScreenDepthSurface();
        mipLevel = 0;
    }
    // 3.
    return SetActiveTargets(1, &color, depth, &texture, mipLevel, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActiveTargets(int colorCount, GfxRenderSurface* const* colorSurfaces,
                                     GfxRenderSurface* depthSurface, RenderTexture* const* renderTextures, int mipLevel,
                                     int cubeFace, int depthSlice, uint32_t flags)
{
    if (!HasGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    GfxRenderSurface* screenColor = device.GetScreenColorSurface();
    GfxRenderSurface* screenDepth = device.GetScreenDepthSurface();
    // At least one slot is kept, since slot 0 is dereferenced below without a check. A count of 0
    // therefore binds the screen colour surface.
    colorCount = std::clamp(colorCount, 1, static_cast<int>(kMaxColorRenderTargets));
    // 1.
    const bool supported = GetGraphicsCapabilities().hasRenderTextures;
    if (!supported)
        colorCount = 1;

    // 2.
    RenderTargetSetup setup;
    // Slots past colorCount stay null with zero actions.
    std::memset(&setup, 0, sizeof(setup));
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        // A non-null colorSurfaces must hold colorCount entries after clamping. Of renderTextures
        // only entry 0 is read.
        GfxRenderSurface* surface = supported && colorSurfaces != nullptr ? colorSurfaces[i] : nullptr;
        setup.color[i] = surface != nullptr ? surface : screenColor;
        TakePendingActions(setup.color[i], (flags & kDontCareColor) != 0, setup.colorLoadActions[i],
                           setup.colorStoreActions[i]);
    }
    SummarizeColorActions(setup);
    // Null depth means the screen's depth here, whereas BindRenderSurfaces passes null on to the
    // device.
    setup.depth = supported && depthSurface != nullptr ? depthSurface : screenDepth;
    TakePendingActions(setup.depth, (flags & kDontCareDepth) != 0, setup.depthLoadAction, setup.depthStoreAction);

    // 3.
    if (setup.color[0]->backBuffer == 0)
    {
        // A 16 x 16 surface has 5 levels, so the largest is 4: a request for 5 becomes 4 and one
        // for -3 becomes 0. The inner max keeps the upper bound from falling below the lower one,
        // which std::clamp requires.
        const int largest = CalculateMipMapCount(setup.color[0]->width, setup.color[0]->height, 1) - 1;
        setup.mipLevel = std::clamp(mipLevel, 0, std::max(largest, 0));
    }
    else
    {
        setup.mipLevel = 0;
    }
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    // 4.
    setup.flags = SetupFlagsFromActivation(flags);

    RenderTexture* flipSource = supported && renderTextures != nullptr ? renderTextures[0] : nullptr;
    // Callers may pass bare surfaces without textures; the owner of slot 0 then supplies the flip.
    // A screen surface has no owner, which leaves the flip off.
    if (flipSource == nullptr && supported)
        flipSource = FindOwner(setup.color[0]);
    ApplySetup(device, setup, flipSource, flags);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    if (!HasGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // A bound colour surface settles the answer even if it has no owner; the depth surface is
    // consulted only when the slot is empty, as in a depth-only bind.
    if (const GfxRenderSurface* color = device.GetBoundColorSurface(index))
        return FindOwner(color);
    return FindOwner(device.GetBoundDepthSurface());
}

void RenderTexture::ResolveAntiAliasedSurface(RenderTexture* texture)
{
    // Single-sampled targets and those the device resolves implicitly have no resolve surface, so
    // for them this does nothing.
    if (texture == nullptr || texture->m_ResolveSurface == nullptr || !HasGfxDevice())
        return;
    GetGfxDevice().ResolveMultisampledColor(texture->m_ColorSurface, texture->m_ResolveSurface);
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool discardColor, bool discardDepth)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (texture == nullptr)
    {
        if (discardColor)
            device.DropSurfaceContents(device.GetScreenColorSurface());
        if (discardDepth)
            device.DropSurfaceContents(device.GetScreenDepthSurface());
        return;
    }
    if (discardColor)
    {
        if (texture->m_ColorSurface != nullptr)
            device.DropSurfaceContents(texture->m_ColorSurface);
        // The resolve surface holds the resolved copy of the same colour, so both are dropped
        // together.
        if (texture->m_ResolveSurface != nullptr)
            device.DropSurfaceContents(texture->m_ResolveSurface);
    }
    if (discardDepth && texture->m_DepthSurface != nullptr)
        device.DropSurfaceContents(texture->m_DepthSurface);
}

void RenderTexture::DiscardContentsIfCreated(RenderTexture* texture)
{
    DiscardContentsIfCreated(texture, true, true);
}

void RenderTexture::DiscardContentsIfCreated(RenderTexture* texture, bool discardColor, bool discardDepth)
{
    if (texture != nullptr && texture->IsCreated())
        DiscardContents(texture, discardColor, discardDepth);
}

void RenderTexture::CorrectVerticalTexelSize(RenderTexture* texture, bool flipped)
{
    if (texture == nullptr || GetGraphicsCapabilities().renderTexturesNeedNoFlip)
        return;
    const float y = texture->GetTexelSizeY();
    // Unflipped use wants a negative height and flipped use a positive one. Testing the sign first
    // makes repeated calls harmless: 0.125 unflipped becomes -0.125 and then stays.
    if ((flipped && y < 0.0f) || (!flipped && y > 0.0f))
        texture->SetTexelSize(texture->GetTexelSizeX(), -y);
}

RenderTexture* RenderTexture::FindOwner(const GfxRenderSurface* surface)
{
    if (surface == nullptr || s_SurfaceOwners == nullptr)
        return nullptr;
    // The cast relies on RegisterSurfaceOwner having put in a RenderTexture pointer.
    return static_cast<RenderTexture*>(s_SurfaceOwners->Find(surface));
}

void RenderTexture::RegisterSurfaceOwner(const GfxRenderSurface* surface, RenderTexture* texture)
{
    if (surface != nullptr)
        SurfaceOwners().Insert(surface, texture);
}

void RenderTexture::UnregisterSurfaceOwner(const GfxRenderSurface* surface)
{
    // The entry must go when its surface does: the map is keyed by address, and a later surface at
    // the same address would be given the old owner.
    if (surface != nullptr && s_SurfaceOwners != nullptr)
        s_SurfaceOwners->Erase(surface);
}

void RenderTexture::ClearSurfaceOwners()
{
    if (s_SurfaceOwners != nullptr)
        QUARN_DELETE(s_SurfaceOwners, kMemGfxDevice);
    // Cleared so that the next registration builds a new map instead of using the deleted one.
    s_SurfaceOwners = nullptr;
}

// Hands the surfaces to the device without resolving, setting a viewport or flip, or substituting
// the screen. The flags must already be setup flags, and the mip level isn't clamped.
void BindRenderSurfaces(GfxDevice& device, int colorCount, GfxRenderSurface* const* colorSurfaces,
                        GfxRenderSurface* depthSurface, int mipLevel, int cubeFace, int depthSlice, uint32_t setupFlags)
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    // Zero colours are allowed here, for depth-only binds; colorSurfaces isn't read then.
    setup.colorCount = std::clamp(colorCount, 0, static_cast<int>(kMaxColorRenderTargets));
    for (int i = 0; i < setup.colorCount; ++i)
    {
        setup.color[i] = colorSurfaces[i];
        // An empty slot stays null and keeps the zero actions from the memset.
        if (setup.color[i] != nullptr)
            TakePendingActions(setup.color[i], false, setup.colorLoadActions[i], setup.colorStoreActions[i]);
    }
    SummarizeColorActions(setup);
    setup.depth = depthSurface;
    if (depthSurface != nullptr)
        TakePendingActions(depthSurface, false, setup.depthLoadAction, setup.depthStoreAction);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = setupFlags;
    device.BindRenderTargets(setup);
}
