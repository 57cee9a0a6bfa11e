// A camera's render on Mesa (llvmpipe) through the OpenGL ES 3 device: the
// camera is culled and rendered as a frame does, with no forward pass
// installed, so what reaches the 64 x 64 screen is the camera's own clear
// inside its viewport.
#include "Runtime/Camera/RenderLoops/CameraRender.h"

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// The device, the pass hooks and the camera hooks are process-wide, so the fixture saves what was
// installed and puts it back in TearDown. Empty hook tables make the result depend on the camera's
// own clear alone, whatever an earlier test installed.
class RenderLoops_CameraRenderGLES : public cullingtest::CullingTest
{
protected:
    void SetUp() override
    {
        cullingtest::CullingTest::SetUp();
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64));
        // The skip leaves SetUp before anything below is saved, yet googletest still calls
        // TearDown. That is why TearDown tests Ready() again before it writes the saved values
        // back.
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_PreviousDevice = SetGfxDevice(real->device);
        m_Screen->width = 64;
        m_Screen->height = 64;
        // Noted before CreateGlobal runs, so that TearDown destroys the pass context only when
        // this test brought it into being.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        m_PreviousLoopHooks = GetRenderLoopPassHooks();
        GetRenderLoopPassHooks() = RenderLoopPassHooks{};
        m_PreviousHooks = GetCameraRenderHooks();
        GetCameraRenderHooks() = CameraRenderHooks{};
    }
    void TearDown() override
    {
        if (real && real->Ready())
        {
            GetRenderLoopPassHooks() = m_PreviousLoopHooks;
            GetCameraRenderHooks() = m_PreviousHooks;
            SetGfxDevice(m_PreviousDevice);
        }
        cullingtest::CullingTest::TearDown();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        // Goes last: by now the previous device is current again, so the global device pointer
        // does not refer to the one destroyed here.
        real.reset();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;

private:
    RenderLoopPassHooks m_PreviousLoopHooks = {};
    CameraRenderHooks m_PreviousHooks = {};
    bool m_CreatedContext = false;
    GfxDevice* m_PreviousDevice = nullptr;
};

TEST_F(RenderLoops_CameraRenderGLES, ASolidColourCameraClearsItsViewportOfTheScreen)
{
    GfxDeviceGLES& device = *real->device;
    device.StartFrame();
    device.SetViewportRect(0, 0, 64, 64);
    // Blue over the whole screen first, so pixels the camera leaves alone can be told from those
    // it clears.
    device.ClearTarget(7, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);

    Camera* camera = MakeCamera("Main");
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    // Half of 64 columns is 32, so the camera owns columns 0 to 31; the checks at x = 31 and x =
    // 32 sit on either side of that edge.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    CameraCullingResults results;
    CameraCulling::Cull(*camera, results, false);
    CameraRender::RenderCulled(*camera, results, *GetGlobalShaderPassContext(), nullptr, kRenderFlagSetTarget);
    device.FinishFrame();
    device.ShowFrame();

    // The background in bytes: 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(8, 32), 51, 102, 153, 255, 1)) << "inside the camera's rect";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(31, 2), 51, 102, 153, 255, 1));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, 32), 0, 0, 255, 255, 1)) << "outside it: untouched";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(60, 60), 0, 0, 255, 255, 1));
}
}  // namespace
