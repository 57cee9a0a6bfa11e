// The active render target: back-buffer fallback, mip levels and viewports,
// resolves on leaving, discards, flips, texel-size correction and raw
// surface binds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

using namespace rendertexturetest;

namespace
{
class Textures_RenderTextureActive : public RenderTextureTest
{
protected:
    RectInt Viewport() { return m_Device.GetViewportRect(); }
};

bool SameRect(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

// Follows a texture whose Create fails through SetActive, then checks which of the three viewport
// sources wins in each situation.
TEST_F(Textures_RenderTextureActive, UncreatableTargetFallsBackToTheBackBuffer)
{
    m_Device.ResizeScreen(64, 64);
    // A width of 0 makes Create fail, which is what sends SetActive to the screen.
    RenderTexture* broken = MakeTarget(0, 16);
    // A rectangle unlike any expected one, so that the check below proves the viewport was
    // written.
    m_Device.SetViewportRect(5, 5, 5, 5);
    // The result is true despite the failed creation, and the requested mip level 3 is dropped
    // along with the texture.
    EXPECT_TRUE(RenderTexture::SetActive(broken, 3, -1, 0, 0));
    EXPECT_EQ(m_Device.GetBoundColorSurface(0), m_Device.GetScreenColorSurface());
    EXPECT_EQ(m_Device.GetBoundDepthSurface(), m_Device.GetScreenDepthSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_FALSE(m_Device.IsProjectionFlipped());
    const ScreenManager* screen = GetScreenManagerPtr();
    EXPECT_TRUE(SameRect(Viewport(), RectInt(0, 0, screen != nullptr ? screen->GetWidth() : 0,
                                             screen != nullptr ? screen->GetHeight() : 0)))
        << "the whole screen";

    // The camera in the middle of rendering gives the viewport.
    m_Cameras.cameraRendering = true;
    // Neither at the origin nor of screen size, so it can't be confused with the full-screen
    // fallback.
    m_Cameras.cameraViewport = RectInt(8, 4, 20, 10);
    RenderTexture::SetActive(broken, 0, -1, 0, 0);
    EXPECT_TRUE(SameRect(Viewport(), RectInt(8, 4, 20, 10)));

    // Activation bit 0 keeps the viewport.
    m_Device.SetViewportRect(1, 2, 3, 4);
    // The camera is still marked as rendering, so without the flag this call would set 8, 4, 20,
    // 10 again.
    RenderTexture::SetActive(nullptr, 0, -1, 0, RenderTexture::kKeepViewport);
    EXPECT_TRUE(SameRect(Viewport(), RectInt(1, 2, 3, 4)));
}

TEST_F(Textures_RenderTextureActive, MipLevelsAreClampedAndSetTheViewport)
{
    StartCapturingBinds();
    RenderTexture* mipped = MakeTarget(16, 16);
    mipped->SetMipMap(true);
    struct Case
    {
        RenderTexture* texture;
        int requested;
        int level;
        int viewport;
    };
    RenderTexture* plain = MakeTarget(16, 16);
    // The levels of a 16 x 16 target measure 16, 8, 4, 2 and 1. Level 5 is therefore clamped to 4,
    // with a viewport of 16 >> 4 = 1, and level 2 gives 4. The plain texture has no chain, so its
    // request for level 2 ends at 0.
    const Case cases[] = {
        {mipped, 5, 4, 1},
        {mipped, 2, 2, 4},
        {mipped, -3, 0, 16},
        {plain, 2, 0, 16},
    };
    for (const Case& c : cases)
    {
        // Emptied per case, so that the count of one below concerns this activation alone.
        m_Binds.clear();
        RenderTexture::SetActive(c.texture, c.requested, -1, 0, 0);
        ASSERT_EQ(m_Binds.size(), 1u);
        EXPECT_EQ(m_Binds[0].mipLevel, c.level) << c.requested;
        EXPECT_TRUE(SameRect(Viewport(), RectInt(0, 0, c.viewport, c.viewport))) << c.requested;
        // The surfaces can be compared only after SetActive, which creates them on the first use
        // of each texture.
        EXPECT_EQ(m_Binds[0].color[0], c.texture->GetColorSurface());
        EXPECT_EQ(m_Binds[0].depth, c.texture->GetDepthSurface());
        EXPECT_EQ(m_Binds[0].colorCount, 1);
    }
}

TEST_F(Textures_RenderTextureActive, AntiAliasedTargetsResolveWhenTheyStopBeingBound)
{
    // Left uncreated here, so its first activation in the steps below makes the surfaces.
    RenderTexture* smooth = MakeTarget(32, 32);
    smooth->SetAntiAliasing(4);
    RenderTexture* other = MakeTarget(32, 32);
    ASSERT_TRUE(other->Create());
    struct Step
    {
        RenderTexture* next;
        uint32_t flags;
        int resolves;
    };
    // The steps form one sequence: each starts from the target that the step before left bound, so
    // reordering them changes the expected counts. The fifth step leaves a single-sample target
    // and therefore resolves nothing.
    const Step steps[] = {
        {smooth, 0, 0},                                     // nothing bound before
        {smooth, 0, 0},                                     // re-bound: stays
        {smooth, RenderTexture::kResolveBoundTargets, 1},   // bit 1 resolves one that stays
        {other, RenderTexture::kSkipResolve, 0},            // bit 5 skips the resolve
        {smooth, 0, 0},
        {other, 0, 1},                                      // leaving resolves
        {nullptr, 0, 0},                                    // a single-sample target needs none
    };
    for (const Step& step : steps)
    {
        // The call record is cleared so that only this step's resolves are counted.
        m_Device.ClearCalls();
        RenderTexture::SetActive(step.next, 0, -1, 0, step.flags);
        const std::vector<const RecordedGfxCall*> resolves = m_Device.GetCallsTo(kGfxOp_ResolveMultisampledColor);
        ASSERT_EQ((int)resolves.size(), step.resolves);
        if (step.resolves == 1)
        {
            // The multisampled colour surface is the source and the resolve surface the
            // destination.
            EXPECT_EQ(resolves[0]->arguments[0].pointer, smooth->GetColorSurface());
            EXPECT_EQ(resolves[0]->arguments[1].pointer, smooth->GetResolveSurface());
        }
    }
    // Setup flags: colour bit 2 -> 0x1, depth bit 3 -> 0x2, bit 1 -> 0x8,
    // bits 4-5 passed on.
    StartCapturingBinds();
    RenderTexture::SetActive(other, 0, -1, 0, 0x3E);
    ASSERT_EQ(m_Binds.size(), 1u);
    // Written out, 0x8 + 0x1 + 0x2 + 0x30 = 0x3B. Bit 0 is left out of the input because it
    // concerns the viewport and not the device setup.
    EXPECT_EQ(m_Binds[0].flags, 0x3Bu);
}

TEST_F(Textures_RenderTextureActive, ADiscardLastsOneActivation)
{
    StartCapturingBinds();
    RenderTexture* texture = MakeTarget(32, 32);
    ASSERT_TRUE(texture->Create());
    // Only colour is discarded, so the first bind must still load depth.
    RenderTexture::DiscardContents(texture, true, false);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    // Here the don't-care comes from the activation flag, with no pending discard on the depth
    // surface.
    RenderTexture::SetActive(texture, 0, -1, 0, RenderTexture::kDontCareDepth);
    ASSERT_EQ(m_Binds.size(), 3u);
    EXPECT_EQ(m_Binds[0].colorLoadActions[0], kGfxLoadActionDontCare);
    EXPECT_EQ(m_Binds[0].colorLoadAction, kGfxLoadActionDontCare);
    EXPECT_EQ(m_Binds[0].depthLoadAction, kGfxLoadActionLoad);
    EXPECT_EQ(m_Binds[1].colorLoadActions[0], kGfxLoadActionLoad) << "the next activation loads again";
    EXPECT_EQ(m_Binds[2].depthLoadAction, kGfxLoadActionDontCare);

    // Uncreated targets are left alone by the checked form; null means the
    // back buffer.
    RenderTexture* idle = MakeTarget(8, 8);
    RenderTexture::DiscardContentsIfCreated(idle);
    EXPECT_FALSE(idle->IsCreated());
    RenderTexture::DiscardContents(nullptr, false, true);
    // Nothing has been activated since the discard, so the action is still waiting on the screen's
    // depth surface.
    EXPECT_EQ(m_Device.GetScreenDepthSurface()->pendingLoadAction, kGfxLoadActionDontCare);
}

TEST_F(Textures_RenderTextureActive, SeveralTargetsFlipsAndOwners)
{
    StartCapturingBinds();
    RenderTexture* first = MakeTarget(32, 32);
    RenderTexture* second = MakeTarget(32, 32);
    ASSERT_TRUE(first->Create());
    ASSERT_TRUE(second->Create());
    // The gap in the middle shows that an empty entry keeps its position: the second texture stays
    // in slot 2 and isn't moved up.
    GfxRenderSurface* colors[3] = {first->GetColorSurface(), nullptr, second->GetColorSurface()};
    RenderTexture* owners[3] = {first, nullptr, second};
    RenderTexture::SetActiveTargets(3, colors, first->GetDepthSurface(), owners, 0, -1, 0, 0);
    ASSERT_EQ(m_Binds.size(), 1u);
    EXPECT_EQ(m_Binds[0].colorCount, 3);
    EXPECT_EQ(m_Binds[0].color[1], m_Device.GetScreenColorSurface()) << "empty entries take the screen";
    EXPECT_EQ(RenderTexture::GetActive(2), second);
    // The screen surface is bound in slot 1, but no render texture is registered for it.
    EXPECT_EQ(RenderTexture::GetActive(1), nullptr);
    // The flip comes from the first owner, and textures start out flipped.
    EXPECT_TRUE(m_Device.IsProjectionFlipped());

    first->SetFlipped(false);
    RenderTexture::SetActive(first, 0, -1, 0, 0);
    EXPECT_FALSE(m_Device.IsProjectionFlipped());
    first->SetFlipped(true);
    // The texture itself is still flipped; the capability alone turns the projection flip off.
    Caps().renderTexturesNeedNoFlip = true;
    RenderTexture::SetActive(first, 0, -1, 0, 0);
    EXPECT_FALSE(m_Device.IsProjectionFlipped());

    // A depth-only binding answers with the depth surface's owner.
    GfxRenderSurface* none[1] = {nullptr};
    // With a count of 0 the array isn't read and colour slot 0 stays empty, which leads GetActive
    // to the depth surface.
    BindRenderSurfaces(m_Device, 0, none, second->GetDepthSurface(), 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), second);

    // Without render-texture support every surface is the screen's.
    Caps().hasRenderTextures = false;
    m_Binds.clear();
    // The arguments are those of the three-target bind above, so the difference in the result
    // comes from the capability: one slot, holding the screen.
    RenderTexture::SetActiveTargets(3, colors, first->GetDepthSurface(), owners, 0, -1, 0, 0);
    ASSERT_EQ(m_Binds.size(), 1u);
    EXPECT_EQ(m_Binds[0].colorCount, 1);
    EXPECT_EQ(m_Binds[0].color[0], m_Device.GetScreenColorSurface());
    EXPECT_EQ(m_Binds[0].depth, m_Device.GetScreenDepthSurface());
}

TEST_F(Textures_RenderTextureActive, BindRenderSurfacesBindsAsGiven)
{
    StartCapturingBinds();
    RenderTexture* texture = MakeTarget(32, 32);
    ASSERT_TRUE(texture->Create());
    // Leaves a pending don't-care on the surface, to show that the raw bind consumes discards as
    // an activation does.
    m_Device.DropSurfaceContents(texture->GetColorSurface());
    m_Device.SetViewportRect(1, 1, 1, 1);
    GfxRenderSurface* colors[1] = {texture->GetColorSurface()};
    // Level, face and slice all differ, so a mix-up between them would fail a check. Level 3 would
    // be valid for 32 x 32, but the texture has no mip chain.
    BindRenderSurfaces(m_Device, 1, colors, nullptr, 3, 2, 1, 0x10);
    ASSERT_EQ(m_Binds.size(), 1u);
    EXPECT_EQ(m_Binds[0].depth, nullptr);
    EXPECT_EQ(m_Binds[0].mipLevel, 3) << "no clamping";
    EXPECT_EQ(m_Binds[0].cubemapFace, 2);
    EXPECT_EQ(m_Binds[0].depthSlice, 1);
    EXPECT_EQ(m_Binds[0].flags, 0x10u);
    EXPECT_EQ(m_Binds[0].colorLoadActions[0], kGfxLoadActionDontCare);
    EXPECT_EQ(texture->GetColorSurface()->pendingLoadAction, 0) << "reset";
    EXPECT_TRUE(SameRect(Viewport(), RectInt(1, 1, 1, 1))) << "the viewport is left";
}

TEST_F(Textures_RenderTextureActive, CorrectVerticalTexelSizeSetsTheSign)
{
    RenderTexture* texture = MakeTarget(16, 8);  // texel size (1/16, 1/8)
    // Each value of flipped comes twice in a row, to show that the call sets the sign and doesn't
    // toggle it. The fractions are exact in binary, which allows comparison with EXPECT_EQ.
    const struct
    {
        bool flipped;
        float expected;
    } steps[] = {{false, -0.125f}, {false, -0.125f}, {true, 0.125f}, {true, 0.125f}};
    for (const auto& step : steps)
    {
        RenderTexture::CorrectVerticalTexelSize(texture, step.flipped);
        EXPECT_EQ(texture->GetTexelSizeY(), step.expected) << step.flipped;
        EXPECT_EQ(texture->GetTexelSizeX(), 0.0625f);
    }
    Caps().renderTexturesNeedNoFlip = true;
    // The height is positive after the last step, so on a device with flips this call would make
    // it -0.125.
    RenderTexture::CorrectVerticalTexelSize(texture, false);
    EXPECT_EQ(texture->GetTexelSizeY(), 0.125f) << "devices without flips keep it";
}
