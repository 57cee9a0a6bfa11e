// The clip stack's repaint projection on Mesa (llvmpipe) through the OpenGL
// ES 3 device, 64 x 64: a quad drawn in a pushed clip's local coordinates
// lands where the clip and the GUI matrix put it.
#include "Runtime/IMGUI/GUIClipStack.h"

#include <gtest/gtest.h>

#include "Runtime/IMGUI/Testing/IMGUIGLESTestSupport.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"

namespace
{
class IMGUI_GUIClipStackGLES : public imguitest::IMGUIGLESTest<64, 64>
{
};

TEST_F(IMGUI_GUIClipStackGLES, AQuadInLocalCoordinatesLandsWhereTheProjectionPutsIt)
{
    LoadBuiltinShader("Hidden/Internal-GUITexture");
    Texture2D* white = MakeSolidTexture(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    struct Case
    {
        const char* name;
        float scale;
        Rectf clip;
        Rectf quad;
    };
    // Both put the quad on display pixels 20 to 27 across, 12 to 19 down.
    const Case cases[] = {
        {"plain", 1.0f, {16.0f, 8.0f, 32.0f, 32.0f}, {4.0f, 4.0f, 8.0f, 8.0f}},
        {"GUI matrix scaling by 2", 2.0f, {8.0f, 4.0f, 20.0f, 20.0f}, {2.0f, 2.0f, 4.0f, 4.0f}},
    };
    const Vector2f zero(0.0f, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipStack stack;
        InputEventRecord event = imguitest::MakeEvent(InputEventRecord::kRepaint);
        BeginFrame();
        stack.Begin(event);
        Matrix4x4f matrix;
        matrix.SetScale(Vector3f(c.scale, c.scale, 1.0f));
        stack.SetMatrix(event, matrix);
        stack.Push(event, c.clip, zero, zero, false);
        DrawGUITextureSimple(c.quad, white, ColorRGBA32(255, 255, 255, 255), nullptr);
        stack.Pop(event);
        stack.End(event);
        EndFrame();

        for (int x : {20, 27})
            for (int y : {12, 19})
                EXPECT_TRUE(PixelIs(x, y, 255, 255, 255));
        for (int x : {19, 28})
            EXPECT_TRUE(PixelIs(x, 15, 0, 0, 0));
        for (int y : {11, 20})
            EXPECT_TRUE(PixelIs(23, y, 0, 0, 0));
    }
}

TEST_F(IMGUI_GUIClipStackGLES, TheScrollOffsetMovesTheContentAndPixelsPerPointScaleTheDisplay)
{
    LoadBuiltinShader("Hidden/Internal-GUITexture");
    Texture2D* white = MakeSolidTexture(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    float pixelsPerPoint = 2.0f;
    GUIClipStack stack(&pixelsPerPoint);
    InputEventRecord event = imguitest::MakeEvent(InputEventRecord::kRepaint);
    BeginFrame();
    stack.Begin(event);
    // Scrolled by (-4, -2): local (0, 0) is point (4, 6) of the display;
    // two pixels per point put it on pixel (8, 12).
    stack.Push(event, Rectf{8.0f, 8.0f, 20.0f, 20.0f}, Vector2f(-4.0f, -2.0f), Vector2f(0.0f, 0.0f), false);
    DrawGUITextureSimple(Rectf{0.0f, 0.0f, 4.0f, 4.0f}, white, ColorRGBA32(255, 255, 255, 255), nullptr);
    stack.Pop(event);
    stack.End(event);
    EndFrame();
    EXPECT_TRUE(PixelIs(8, 12, 255, 255, 255));
    EXPECT_TRUE(PixelIs(15, 19, 255, 255, 255));
    EXPECT_TRUE(PixelIs(7, 14, 0, 0, 0));
    EXPECT_TRUE(PixelIs(16, 14, 0, 0, 0));
    EXPECT_TRUE(PixelIs(10, 11, 0, 0, 0));
    EXPECT_TRUE(PixelIs(10, 20, 0, 0, 0));
}
}  // namespace
