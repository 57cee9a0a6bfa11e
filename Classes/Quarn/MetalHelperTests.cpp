// The Metal steps of a display's surface record over the Metal stand-in:
// the layer's set-up, the target, multisampled, depth and stencil textures
// at two rendering sizes and 4 samples, the frame's drawable, and the
// platform offering Metal only with QUARN_METAL=1.
#include "Classes/Quarn/MetalHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Classes/Quarn/DisplayManager.h"
#include "Classes/Quarn/Testing/DisplayTestSupport.h"
#include "Kits/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"

using displaytest::Params;

namespace
{
int SelectMetal()
{
    return apiMetal;
}

// QUARN_METAL set (or unset) for a scope.
class ScopedMetalVariable
{
public:
    explicit ScopedMetalVariable(const char* value)
    {
        if (const char* old = std::getenv("QUARN_METAL"))
            m_Old = old;
        if (value != nullptr)
            setenv("QUARN_METAL", value, 1);
        else
            unsetenv("QUARN_METAL");
    }
    ~ScopedMetalVariable()
    {
        if (m_Old)
            setenv("QUARN_METAL", m_Old->c_str(), 1);
        else
            unsetenv("QUARN_METAL");
    }

private:
    std::optional<std::string> m_Old;
};

// A main screen of 64 x 48 points at scale 1 with a rendering view, Metal
// selected and offered.
class MetalDisplay
{
public:
    MetalDisplay() : m_Variable("1"), m_PreviousApi(SetSelectedRenderingAPIQuery(SelectMetal))
    {
        ShellScreenDesc desc;
        desc.boundsWidth = 64;
        desc.boundsHeight = 48;
        m_Screen = ShellConnectScreen(desc);
        DisplayManager::Instance();
        displaytest::AttachMainView(m_Screen);
        InitRenderingMTL();
    }
    ~MetalDisplay()
    {
        DisplayManager::Destroy();
        ShellDisconnectScreen(m_Screen);
        SetSelectedRenderingAPIQuery(m_PreviousApi);
        SetRenderingCapsGLES(false, false, false);
    }
    MetalDisplay(const MetalDisplay&) = delete;
    MetalDisplay& operator=(const MetalDisplay&) = delete;

    DisplayConnection& Main() { return *DisplayManager::Instance().GetMainDisplay(); }
    QuarnDisplaySurfaceMTL& Surface() { return *Main().GetSurfaceMTL(); }

private:
    ScopedMetalVariable m_Variable;
    SelectedRenderingAPIQuery m_PreviousApi;
    ShellScreen* m_Screen;
};

mtl::Texture* Tex(void* texture)
{
    return static_cast<mtl::Texture*>(texture);
}
}  // namespace

TEST(Shell_MetalSurfaces, ThePlatformOffersMetalOnlyWithTheVariable)
{
    struct Case
    {
        const char* value;
        bool offered;
    };
    for (const Case& k : {Case{nullptr, false}, Case{"0", false}, Case{"yes", false}, Case{"1", true}})
    {
        ScopedMetalVariable variable(k.value);
        EXPECT_EQ(k.offered, ShellPlatformOffersMetal()) << (k.value != nullptr ? k.value : "unset");
        EXPECT_EQ(k.offered, ShellGetMetalDevice() != nullptr);
        EXPECT_EQ(k.offered, ShellGetMetalCommandQueue() != nullptr);
    }
    ScopedMetalVariable variable("1");
    EXPECT_EQ("Quarn Metal stand-in", ShellGetMetalDevice()->deviceName());
    EXPECT_EQ(ShellGetMetalCommandQueue(), ShellGetMetalCommandQueue()) << "one queue";
    EXPECT_NE(nullptr, ShellGetMetalBundle()->classNamed("MTLTextureDescriptor"));
}

// At the screen's size with no samples only depth and stencil are made; a
// smaller rendering size adds "targetColorRT", 4 samples "targetAAColorRT";
// depth (252) and stencil (253) follow the target size and samples, even
// with depth and stencil disabled; destroying the display frees them all.
TEST(Shell_MetalSurfaces, TheTexturesFollowTheRenderingSizeAndSamples)
{
    {
        // The process's device, queue and bundle, made once.
        ScopedMetalVariable variable("1");
        ASSERT_NE(nullptr, ShellGetMetalCommandQueue());
        ASSERT_NE(nullptr, ShellGetMetalBundle());
    }
    const int64_t alive = mtl::MetalObjectsAlive();
    {
        MetalDisplay display;
        RecreateMainDisplaySurface(Params());
        QuarnDisplaySurfaceMTL& s = display.Surface();
        ASSERT_NE(nullptr, s.layer);
        mtl::Layer* layer = static_cast<mtl::Layer*>(s.layer);
        EXPECT_EQ(ShellGetMetalDevice(), layer->device());
        EXPECT_EQ(80u, layer->pixelFormat());
        EXPECT_EQ(80u, s.colorFormat);
        EXPECT_FALSE(layer->framebufferOnly);
        EXPECT_EQ(64u, layer->drawableSize().width);
        EXPECT_EQ(48u, layer->drawableSize().height);
        EXPECT_EQ(nullptr, s.targetColorRT);
        EXPECT_EQ(nullptr, s.targetAAColorRT);
        ASSERT_NE(nullptr, s.depthTexture);
        ASSERT_NE(nullptr, s.stencilTexture);
        EXPECT_EQ(252u, Tex(s.depthTexture)->pixelFormat());
        EXPECT_EQ(253u, Tex(s.stencilTexture)->pixelFormat());
        EXPECT_EQ(64u, Tex(s.depthTexture)->width());

        struct Case
        {
            int samples, width, height, srgb, disableDepth;
            bool target;
            uint32_t format;
        };
        const Case cases[] = {
            {4, 32, 24, 0, 0, true, 80},
            {4, -1, -1, 1, 1, false, 81},
            {0, 16, 12, 1, 0, true, 81},
        };
        for (const Case& k : cases)
        {
            const std::string what = std::to_string(k.samples) + " samples at " + std::to_string(k.width) + " x " +
                                     std::to_string(k.height);
            RecreateMainDisplaySurface(Params(k.samples, k.width, k.height, k.srgb, k.disableDepth));
            const uint32_t w = k.width > 0 ? (uint32_t)k.width : 64u, h = k.height > 0 ? (uint32_t)k.height : 48u;
            EXPECT_EQ(k.format, layer->pixelFormat()) << what;
            EXPECT_EQ(k.target, s.targetColorRT != nullptr) << what;
            if (s.targetColorRT != nullptr)
            {
                EXPECT_EQ("targetColorRT", Tex(s.targetColorRT)->label()) << what;
                EXPECT_EQ(w, Tex(s.targetColorRT)->width()) << what;
                EXPECT_EQ(h, Tex(s.targetColorRT)->height()) << what;
                EXPECT_EQ(k.format, Tex(s.targetColorRT)->pixelFormat()) << what;
            }
            EXPECT_EQ(k.samples > 1, s.targetAAColorRT != nullptr) << what;
            if (s.targetAAColorRT != nullptr)
            {
                EXPECT_EQ("targetAAColorRT", Tex(s.targetAAColorRT)->label()) << what;
                EXPECT_EQ((uint32_t)mtl::TextureType2DMultisample, Tex(s.targetAAColorRT)->textureType()) << what;
                EXPECT_EQ(4u, Tex(s.targetAAColorRT)->sampleCount()) << what;
                EXPECT_EQ(w, Tex(s.targetAAColorRT)->width()) << what;
            }
            ASSERT_NE(nullptr, s.depthTexture) << what;
            ASSERT_NE(nullptr, s.stencilTexture) << what;
            EXPECT_EQ(w, Tex(s.depthTexture)->width()) << what;
            EXPECT_EQ(h, Tex(s.stencilTexture)->height()) << what;
            EXPECT_EQ(k.samples > 1 ? 4u : 1u, Tex(s.depthTexture)->sampleCount()) << what;
            EXPECT_EQ(k.samples > 1 ? 4u : 1u, Tex(s.stencilTexture)->sampleCount()) << what;
        }
    }
    EXPECT_EQ(alive, mtl::MetalObjectsAlive()) << "every texture, the layer and its drawables freed";
}

// Each frame takes the layer's next drawable (a texture of the system size
// in the layer's format) and drops it at the frame's end; a presented one
// goes back to the layer when its command buffer completes.
TEST(Shell_MetalSurfaces, EachFrameTakesADrawableAndPresentsIt)
{
    MetalDisplay display;
    RecreateMainDisplaySurface(Params(0, 32, 24, 1));
    QuarnDisplaySurfaceMTL& s = display.Surface();
    mtl::Layer* layer = static_cast<mtl::Layer*>(s.layer);
    for (int frame = 0; frame < 5; ++frame)
    {
        ShellStartFrameRendering();
        ASSERT_NE(nullptr, s.drawable) << frame;
        ASSERT_NE(nullptr, s.drawableTexture) << frame;
        EXPECT_EQ(64u, Tex(s.drawableTexture)->width());
        EXPECT_EQ(48u, Tex(s.drawableTexture)->height());
        EXPECT_EQ(81u, Tex(s.drawableTexture)->pixelFormat());
        mtl::AutoreleasePool pool;
        mtl::CommandBuffer* buffer = ShellGetMetalCommandQueue()->commandBuffer();
        PresentSurfaceMTL(&s, buffer);
        buffer->commit();
        ShellEndFrameRendering();
        EXPECT_EQ(nullptr, s.drawable);
        EXPECT_EQ(nullptr, s.drawableTexture);
        buffer->waitUntilCompleted();
    }
    EXPECT_EQ(0, layer->drawablesInFlight()) << "every presented drawable came back";
}
