// The render-target manager on the GL fake, owned by a device: framebuffer
// keys, lazy activation with viewport and scissor only when changed, load
// actions on tile-based GPUs, destroying the bound target, deferred
// deletions across contexts and the blit filters.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using glesfake::Args;
using glesfake::Call;

namespace
{
// A colour surface over a (fake) GL texture registered under a new ID, or a
// depth surface over a renderbuffer.
GfxRenderSurfaceGLES* NewTargetSurface(GfxDeviceGLES& device, bool color, GLuint glName, int size = 32,
                                       uint32_t flags = 0)
{
    // The record comes from the device and has to go back through FreeSurfaceRecord, which
    // FreeTargetSurfaceRecord does. Load and store actions are left as the record has them, so a
    // test that needs others sets them afterwards.
    GfxRenderSurfaceGLES* surface = static_cast<GfxRenderSurfaceGLES*>(device.NewSurfaceRecord(color));
    surface->width = size;
    surface->height = size;
    surface->flags = flags;
    surface->dimension = 2;
    if (color)
    {
        surface->textureID = device.CreateTextureId();
        surface->formatRow = 3;
        // Ties the engine's texture ID to the GL name, so calls on the fake can be matched by that
        // name: a surface made with 900 shows up as 900 in glFramebufferTexture2D.
        RegisterTextureGLES(surface->textureID, glName, 2, size, size);
    }
    else
    {
        surface->renderbuffer = glName;
        surface->formatRow = device.GetInterface().GetTranslation().GetDepthFormatRow(2);
    }
    return surface;
}

// Gives back the ID registration and the record without telling the manager. It therefore comes
// after a test's last use of the surface, and it is still needed after BackendDestroySurface,
// which leaves the record to the caller.
void FreeTargetSurfaceRecord(GfxDeviceGLES& device, GfxRenderSurfaceGLES* surface)
{
    UnregisterTextureGLES(surface->textureID);
    device.FreeSurfaceRecord(surface);
}
}

TEST(GfxDeviceGLES_RenderTargets, KeysGiveOneFramebufferPerDistinctSet)
{
    glestest::FakeDeviceGLES device(2);
    RenderTargetManagerGLES& manager = device.Manager();
    GfxRenderSurfaceGLES* color = NewTargetSurface(*device, true, 900);
    GfxRenderSurfaceGLES* depth = NewTargetSurface(*device, false, 901);
    // GL name 0 together with the placeholder flag makes a colour surface that has nothing to
    // attach.
    GfxRenderSurfaceGLES* placeholder = NewTargetSurface(*device, true, 0, 32, kSurfacePlaceholderGLES);

    AttachmentSetGLES set = RenderTargetManagerGLES::SetForSurfaces(color, depth);
    device.fake.ClearCalls();
    const GLuint first = manager.GetOrCreateFramebuffer(set);
    EXPECT_EQ(first, manager.GetOrCreateFramebuffer(set));
    // The copy differs from the first set in the mip level alone, which has to be enough for a
    // framebuffer of its own.
    AttachmentSetGLES mip1 = set;
    mip1.mipLevel = 1;
    const GLuint second = manager.GetOrCreateFramebuffer(mip1);
    EXPECT_NE(first, second);
    // Three requests have been made by now: the first creates, the second hits the cache, the
    // third creates again. The depth-only requests come later and are not in this count.
    EXPECT_EQ(2, device.fake.Count("glGenFramebuffers"));
    // The last attach call belongs to the mip 1 set: 900 is the registered GL name and the final 1
    // is the mip level.
    EXPECT_EQ((Call{"glFramebufferTexture2D", Args(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 900, 1)}),
              device.fake.Named("glFramebufferTexture2D").back());

    // A set whose only colour surface is a placeholder is the depth-only set.
    const GLuint depthOnly = manager.GetFramebufferForDepth(depth);
    // The depth-only framebuffer is cached first, so the set with the placeholder has to find that
    // entry, which it can only do if the placeholder adds nothing to the key.
    EXPECT_EQ(depthOnly, manager.GetOrCreateFramebuffer(RenderTargetManagerGLES::SetForSurfaces(placeholder, depth)));

    FreeTargetSurfaceRecord(*device, color);
    FreeTargetSurfaceRecord(*device, depth);
    FreeTargetSurfaceRecord(*device, placeholder);
}

TEST(GfxDeviceGLES_RenderTargets, ActivationIsLazyAndViewportAndScissorOnlyWhenChanged)
{
    glestest::FakeDeviceGLES device(2);
    RenderTargetManagerGLES& manager = device.Manager();
    GfxRenderSurfaceGLES* color = NewTargetSurface(*device, true, 900, 32);
    const AttachmentSetGLES set = RenderTargetManagerGLES::SetForSurfaces(color, nullptr);
    // Creating the framebuffer up front keeps the calls of its creation out of the list compared
    // below, which then holds those of the activation alone.
    const GLuint framebuffer = manager.GetOrCreateFramebuffer(set);

    device.fake.ClearCalls();
    manager.SetRenderTarget(set);
    manager.SetViewport(RectInt(0, 0, 16, 16));
    // While an activation is pending, the target and the viewport are only recorded; no state call
    // may reach GL yet.
    EXPECT_TRUE(device.fake.StateCalls().empty());
    manager.ApplyPending();
    // The comparison covers order as well as content. The viewport is the requested 16x16, while
    // the scissor, which nobody set, follows the 32x32 size of the target.
    EXPECT_EQ((std::vector<Call>{{"glBindFramebuffer", Args(GL_DRAW_FRAMEBUFFER, framebuffer)},
                                 {"glViewport", Args(0, 0, 16, 16)},
                                 {"glScissor", Args(0, 0, 32, 32)}}),
              device.fake.StateCalls());
    device.fake.ClearCalls();
    // Nothing is pending any more and both rectangles equal the ones already issued, so these
    // three calls must cost no GL state call.
    manager.ApplyPending();
    manager.SetViewport(RectInt(0, 0, 16, 16));
    manager.SetScissor(RectInt(0, 0, 32, 32));
    EXPECT_TRUE(device.fake.StateCalls().empty());
    // With no activation pending, a changed rectangle is issued at once. Only x moves from 0 to 1,
    // and the unchanged scissor is not sent along.
    manager.SetViewport(RectInt(1, 0, 16, 16));
    EXPECT_EQ((std::vector<Call>{{"glViewport", Args(1, 0, 16, 16)}}), device.fake.StateCalls());
    FreeTargetSurfaceRecord(*device, color);
}

TEST(GfxDeviceGLES_RenderTargets, UnneededContentsAreInvalidatedOnAdreno)
{
    glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) { caps.gles.adrenoWorkarounds = true; });
    RenderTargetManagerGLES& manager = device.Manager();
    GfxRenderSurfaceGLES* color = NewTargetSurface(*device, true, 900);
    GfxRenderSurfaceGLES* depth = NewTargetSurface(*device, false, 901);
    color->loadAction = kSurfaceDontCareGLES;
    depth->loadAction = kSurfaceDontCareGLES;
    manager.SetRenderTarget(RenderTargetManagerGLES::SetForSurfaces(color, depth));
    device.fake.ClearCalls();
    manager.ApplyPending();
    const std::vector<Call> invalidations = device.fake.Named("glInvalidateFramebuffer");
    // Colour and depth go into a single invalidate call with three attachments, not into one call
    // per surface.
    ASSERT_EQ(1u, invalidations.size());
    EXPECT_EQ(GL_FRAMEBUFFER, invalidations[0].args[0]);
    EXPECT_EQ(3, invalidations[0].args[1]);  // colour, depth and stencil
    EXPECT_EQ(0, device.fake.Count("glClear"));
    // Both load actions return to "load" once they have been honoured. If they stayed at "don't
    // care", a later activation of the same set would throw away what had been rendered in
    // between.
    EXPECT_EQ(kSurfaceLoadGLES, color->loadAction);
    EXPECT_EQ(kSurfaceLoadGLES, depth->loadAction);
    FreeTargetSurfaceRecord(*device, color);
    FreeTargetSurfaceRecord(*device, depth);
}

TEST(GfxDeviceGLES_RenderTargets, PreClearingGPUsClearUnneededContentsOnceAndSkipItForAFullClear)
{
    struct Case
    {
        bool fullViewport;
        int clears;
    };
    // A colour clear over the full viewport replaces the pre-clear, leaving one clear. With an 8x8
    // viewport on the 32x32 target it does not count as a full clear, so the pre-clear stays and
    // there are two.
    for (const Case c : {Case{true, 1}, Case{false, 2}})
    {
        glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) { caps.gles.powerVROrMaliWorkarounds = true; });
        RenderTargetManagerGLES& manager = device.Manager();
        GfxRenderSurfaceGLES* color = NewTargetSurface(*device, true, 900, 32);
        color->loadAction = kSurfaceDontCareGLES;
        manager.SetRenderTarget(RenderTargetManagerGLES::SetForSurfaces(color, nullptr));
        if (!c.fullViewport)
            manager.SetViewport(RectInt(0, 0, 8, 8));
        device.fake.ClearCalls();
        const float red[4] = {1, 0, 0, 1};
        // No ApplyPending is needed before this: Clear activates the pending target itself, and
        // that is where the load action is weighed against the requested clear.
        manager.Clear(1, red, 0, 1.0f);
        const std::vector<Call> clears = device.fake.Named("glClearColor");
        ASSERT_EQ(static_cast<size_t>(c.clears), clears.size());
        EXPECT_EQ(c.clears, device.fake.Count("glClear"));
        if (c.clears == 2)
        {
            // The pre-clear comes first, in opaque black, and the requested red follows. In the
            // reverse order the black would wipe out the caller's colour.
            EXPECT_EQ(Args(0.0f, 0.0f, 0.0f, 1.0f), clears[0].args);
        }
        EXPECT_EQ(Args(1.0f, 0.0f, 0.0f, 1.0f), clears.back().args);
        FreeTargetSurfaceRecord(*device, color);
    }
}

TEST(GfxDeviceGLES_RenderTargets, DestroyingTheBoundTargetWarnsAndFallsBackToTheDefault)
{
    glestest::FakeDeviceGLES device(2);
    RenderTargetManagerGLES& manager = device.Manager();
    GfxRenderSurfaceGLES* color = NewTargetSurface(*device, true, 900);
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    // Binding through the device rather than the manager lets the checks at the end also cover
    // what the device reports as bound.
    device->BindRenderTargets(setup);
    manager.ApplyPending();
    const GLuint framebuffer = manager.GetCurrentFramebuffer();
    // A framebuffer other than 0 has to be bound here, or finding 0 after the destruction would
    // prove nothing.
    ASSERT_NE(0u, framebuffer);

    LogCapture log;
    device.fake.ClearCalls();
    device->BackendDestroySurface(color);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ((std::vector<Call>{{"glDeleteFramebuffers", Args(1, framebuffer)}}),
              device.fake.Named("glDeleteFramebuffers"));
    // No ApplyPending runs after the destruction, so the destroy call itself has to leave
    // framebuffer 0 bound.
    EXPECT_EQ(0u, device->GetInterface().GetBoundFramebuffer(0));
    EXPECT_EQ(device->GetScreenColorSurface()->width, device->GetBoundColorSurface(0)->width);
    EXPECT_EQ(manager.GetDefaultColorSurface(), device->GetBoundColorSurface(0));
    FreeTargetSurfaceRecord(*device, color);
}

TEST(GfxDeviceGLES_RenderTargets, SurfacesDestroyedInOneContextAreDeletedInTheOthersAtReset)
{
    glestest::FakeDeviceGLES device(2);
    ContextRegistryGLES& registry = *device->GetContextRegistry();
    // The value serves as a handle for a second context; activating it adds a second record to the
    // registry.
    void* const other = reinterpret_cast<void*>(uintptr_t(0x7000));
    GfxRenderSurfaceGLES* color = NewTargetSurface(*device, true, 900);

    device->SetActiveContext(other);
    ASSERT_EQ(2, registry.GetRecordCount());
    // Manager() is asked again after each context switch because every context record has its own
    // manager and framebuffer cache. A reference kept from before the switch would reach the wrong
    // cache.
    const GLuint otherFramebuffer = device.Manager().GetFramebufferForColor(color);
    device->SetActiveContext(ContextRegistryGLES::kMasterContextHandle);
    device.Manager().GetFramebufferForColor(color);

    device.fake.ClearCalls();
    device->BackendDestroySurface(color);
    // Framebuffer objects are not shared between GL contexts, so the one made in the other context
    // cannot be deleted from here and has to wait until that context is active.
    EXPECT_EQ(1, device.fake.Count("glDeleteFramebuffers"));  // this context's only

    device->SetActiveContext(other);
    device.fake.ClearCalls();
    device.Manager().Reset();
    // The argument matters as much as the count: it must be the name created in this context, not
    // the one already deleted in the master context.
    EXPECT_EQ((std::vector<Call>{{"glDeleteFramebuffers", Args(1, otherFramebuffer)}}),
              device.fake.Named("glDeleteFramebuffers"));
    device->SetActiveContext(ContextRegistryGLES::kMasterContextHandle);
    FreeTargetSurfaceRecord(*device, color);
}

TEST(GfxDeviceGLES_RenderTargets, BlitFiltersFollowScalingAndMultisampling)
{
    struct Case
    {
        int samples;
        bool scaled;
        bool scaledResolve;
        // The filter expected for each glBlitFramebuffer call, in order; the length of the list is
        // the number of blits.
        std::vector<double> filters;
    };
    // Scaling here is 32x32 to 64x64. GL does not let a plain blit scale a multisampled source, so
    // 4 samples with scaling take two steps: a nearest resolve at equal size, then a linear blit.
    // Where scaled resolves exist, one blit with the extension's filter does both.
    const Case cases[] = {
        {4, false, false, {GL_NEAREST}},
        {0, true, false, {GL_LINEAR}},
        {0, false, false, {GL_NEAREST}},
        {4, true, false, {GL_NEAREST, GL_LINEAR}},
        {4, true, true, {GL_SCALED_RESOLVE_FASTEST_EXT}},
    };
    for (const Case& c : cases)
    {
        glestest::FakeDeviceGLES device(
            2, [&](GfxDeviceCaps& caps) { caps.gles.hasMultisampleBlitScaled = c.scaledResolve; });
        // The fake answers the GL_SAMPLES query with this number, which is how the source comes to
        // count as multisampled or not.
        device.fake.integers[GL_SAMPLES] = c.samples;
        device.fake.ClearCalls();
        const RectInt source(0, 0, 32, 32);
        const RectInt destination(0, 0, c.scaled ? 64 : 32, c.scaled ? 64 : 32);
        // Source 5, read-buffer index 3, destination 6 and intermediate 7. The final 0 is the
        // colour blit kind, checked below as the mask in argument 8; argument 9 is the filter.
        device.Manager().Blit(5, 3, 6, 7, source, destination, 0);
        const std::vector<Call> blits = device.fake.Named("glBlitFramebuffer");
        ASSERT_EQ(c.filters.size(), blits.size()) << c.samples << " " << c.scaled;
        for (size_t i = 0; i < blits.size(); ++i)
            EXPECT_EQ(c.filters[i], blits[i].args[9]);
        EXPECT_EQ(GL_COLOR_BUFFER_BIT, blits.back().args[8]);
        EXPECT_EQ(0u, device->GetInterface().GetBoundFramebuffer(0));
    }
}

TEST(GfxDeviceGLES_RenderTargets, DroppedContentsAreInvalidatedWhenThePassEnds)
{
    glestest::FakeDeviceGLES device(2);
    RenderTargetManagerGLES& manager = device.Manager();
    GfxRenderSurfaceGLES* color = NewTargetSurface(*device, true, 900);
    GfxRenderSurfaceGLES* other = NewTargetSurface(*device, true, 902);
    manager.SetRenderTarget(RenderTargetManagerGLES::SetForSurfaces(color, nullptr));
    manager.ApplyPending();
    // The surface is still the bound target, so the drop only marks it: discard when the pass
    // ends, and nothing to load the next time.
    device->DropSurfaceContents(color);
    EXPECT_EQ(kSurfaceDiscardGLES, color->storeAction);
    EXPECT_EQ(kSurfaceDontCareGLES, color->loadAction);
    // A surface outside the requested target keeps its contents stored.
    device->DropSurfaceContents(other);
    EXPECT_EQ(kSurfaceStoreGLES, other->storeAction);

    device.fake.ClearCalls();
    // The invalidate already comes from SetRenderTarget, without ApplyPending, because it has to
    // act while the old framebuffer is still bound.
    manager.SetRenderTarget(RenderTargetManagerGLES::SetForSurfaces(other, nullptr));
    ASSERT_EQ(1, device.fake.Count("glInvalidateFramebuffer"));
    EXPECT_EQ(1, device.fake.Named("glInvalidateFramebuffer")[0].args[1]);
    // The mark is used up by the invalidate; left in place, it would also discard the results of
    // the next pass into this surface.
    EXPECT_EQ(kSurfaceStoreGLES, color->storeAction);
    FreeTargetSurfaceRecord(*device, color);
    FreeTargetSurfaceRecord(*device, other);
}

TEST(GfxDeviceGLES_RenderTargets, MipmapsOfRenderedTexturesAreGeneratedAtTheNextActivation)
{
    glestest::FakeDeviceGLES device(2);
    RenderTargetManagerGLES& manager = device.Manager();
    GfxRenderSurfaceGLES* mipmapped = NewTargetSurface(*device, true, 900, 32, kSurfaceRegenerateMipsGLES);
    GfxRenderSurfaceGLES* plain = NewTargetSurface(*device, true, 902, 32, 0x02);
    manager.SetRenderTarget(RenderTargetManagerGLES::SetForSurfaces(mipmapped, nullptr));
    manager.ApplyPending();
    // Activating the target is enough to put it on the pending list; no draw is needed.
    EXPECT_EQ(1u, device->GetPendingMipmapCount());

    device.fake.ClearCalls();
    manager.SetRenderTarget(RenderTargetManagerGLES::SetForSurfaces(plain, nullptr));
    // Mipmaps are generated when the next target is activated, once rendering into level 0 is
    // over. The empty list afterwards also shows that the plain surface was not added.
    manager.ApplyPending();
    EXPECT_EQ(1, device.fake.Count("glGenerateMipmap"));
    EXPECT_EQ(0u, device->GetPendingMipmapCount());

    // Destroying a surface takes it off the list.
    manager.SetRenderTarget(RenderTargetManagerGLES::SetForSurfaces(mipmapped, nullptr));
    manager.ApplyPending();
    ASSERT_EQ(1u, device->GetPendingMipmapCount());
    // A destroyed surface left on the list would have its mipmaps generated at the next
    // activation, when its texture is already gone.
    device->BackendDestroySurface(mipmapped);
    EXPECT_EQ(0u, device->GetPendingMipmapCount());
    FreeTargetSurfaceRecord(*device, mipmapped);
    FreeTargetSurfaceRecord(*device, plain);
}
