// Style drawing on Mesa (llvmpipe) through the OpenGL ES 3 device, 128 x 64,
// with the GUI shaders the data builder writes and Liberation Sans as the
// built-in "Arial.ttf": the clip texture and the materials, a bordered
// background on snapped pixels, culling, a white label, a button in its
// normal and active states, content cut by text clipping and by a pushed
// clip, a selection over three lines and disabled GUI at half alpha.
#include "Runtime/IMGUI/GUIStyleDrawing.h"

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/Testing/IMGUIGLESTestSupport.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"

namespace
{
// Draws small frames through the style functions and reads single pixels or the brightest value of
// an area back. A test puts solid or framed textures into the state slots of a style, so the
// colour found at a pixel tells which state was drawn and where it was cut. The drawing runs
// inside the callback given to DrawGUIFrame, and the checks follow once the frame is done; they
// count on each frame starting black. The fixture's GUI state and event are shared by the frames
// of a test, so flags changed for one frame are put back.
class IMGUI_GUIStyleDrawingGLES : public imguitest::GUIDrawingGLESTest<128, 64>
{
protected:
    // A style whose normal state shows the texture.
    GUIStyle StyleWith(Texture* background, int border = 0)
    {
        GUIStyle style;
        // The style refers to its texture by instance ID; a null texture becomes kInstanceIDNone,
        // a state without a background.
        style.m_States[0].m_Background = background != nullptr ? background->GetInstanceID() : kInstanceIDNone;
        // Slot 0 holds the border, here the same on all four sides.
        style.m_Offsets[0] = RectOffset{border, border, border, border};
        return style;
    }
    static GUIContent Text(const char16_t* text)
    {
        GUIContent content;
        content.text = text;
        return content;
    }
    const ColorRGBAf red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
};

TEST_F(IMGUI_GUIStyleDrawingGLES, TheClipTextureIsMadeOnceForEveryMaterialWithItsTransparentBorder)
{
    // Has to come before the getters below, since they create the texture.
    EXPECT_FALSE(HasGUIClipTexture());
    // A material is asked for ahead of the texture, so the comparison below covers a texture that
    // was needed by a material first.
    Material* blit = GetGUIBlitMaterial();
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(blit, nullptr);
    ASSERT_NE(clip, nullptr);
    Material* clipMaterial = GetGUIClipMaterial();
    Material* text = GetGUIClipTextMaterial();
    EXPECT_EQ(GetGUIClipTexture(), clip) << "one texture, whichever material came first";
    EXPECT_EQ(GetGUIClipMaterial(), clipMaterial);
    for (Material* material : {blit, clipMaterial, text})
        EXPECT_EQ(material->GetHideFlags(), 61u);
    EXPECT_STREQ(clipMaterial->GetShader()->GetName(), "Hidden/Internal-GUITextureClip");
    EXPECT_STREQ(text->GetShader()->GetName(), "Hidden/Internal-GUITextureClipText");
    EXPECT_STREQ(blit->GetShader()->GetName(), "Hidden/Internal-GUITextureBlit");

    EXPECT_STREQ(clip->GetName(), "QuarnGUIClip");
    EXPECT_EQ(clip->GetHideFlags(), 61u);
    EXPECT_EQ(clip->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(clip->GetWidth(), 16);
    EXPECT_EQ(clip->GetHeight(), 16);
    EXPECT_EQ(clip->GetFilterMode(), 0);
    EXPECT_EQ(clip->GetWrapMode(), 1);
    EXPECT_FALSE(clip->HasMipMap());
    std::vector<ColorRGBAf> texels(256);
    // An assertion, because the loop below would otherwise compare texels that were never filled
    // in.
    ASSERT_TRUE(clip->GetPixels(0, 0, 16, 16, 0, texels.data(), 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Only 1 to 14 counts as inside on both axes: (1, 1) is opaque, (0, 7) and (15, 15)
            // are transparent.
            const bool inside = x > 0 && x < 15 && y > 0 && y < 15;
            EXPECT_EQ(texels[y * 16 + x].a, inside ? 1.0f : 0.0f) << x << ", " << y;
        }
}

TEST_F(IMGUI_GUIStyleDrawingGLES, ABackgroundKeepsItsBorderOnSnappedPixelsAndIsCulledOutsideTheClip)
{
    // 4 x 4: a one-texel red frame around green.
    const ColorRGBAf r = red, g = green;
    // The pattern reads the same upside down, so the order of the rows does not affect the result.
    Texture2D* framed = MakeTexture(4, 4, {r, r, r, r, r, g, g, r, r, g, g, r, r, r, r, r});
    const GUIStyle style = StyleWith(framed, 1);
    // (10.5, 5.4, 100.4, 20.6) draws at (11, 5) with width 100 and height 21.
    DrawGUIFrame([&] { GUIStyleDraw(style, Rectf{10.5f, 5.4f, 100.4f, 20.6f}, GUIContent(), false, false, false, false); });
    // The snapped rectangle covers x 11 to 110 and y 5 to 25. Its outermost pixels are red and the
    // next ones in are green, so the one-texel frame was not stretched with the middle; the pixels
    // just outside stay black.
    EXPECT_TRUE(PixelIs(11, 5, 255, 0, 0));
    EXPECT_TRUE(PixelIs(110, 25, 255, 0, 0));
    EXPECT_TRUE(PixelIs(12, 6, 0, 255, 0));
    EXPECT_TRUE(PixelIs(109, 24, 0, 255, 0));
    EXPECT_TRUE(PixelIs(60, 15, 0, 255, 0));
    EXPECT_TRUE(PixelIs(10, 15, 0, 0, 0));
    EXPECT_TRUE(PixelIs(111, 15, 0, 0, 0));
    EXPECT_TRUE(PixelIs(60, 4, 0, 0, 0));
    EXPECT_TRUE(PixelIs(60, 26, 0, 0, 0));

    // Inside a clip (0, 30, 128, 20): a control wholly above it draws
    // nothing, one that crosses it is cut to it.
    const Vector2f zero(0.0f, 0.0f);
    DrawGUIFrame([&] {
        // Rectangles drawn after the push are relative to the clip's origin, so 30 is added to
        // their y.
        state->clipStack.Push(event, Rectf{0.0f, 30.0f, 128.0f, 20.0f}, zero, zero, false);
        // Lands on y 5 to 25, wholly above the clip's first row at 30.
        GUIStyleDraw(style, Rectf{0.0f, -25.0f, 40.0f, 20.0f}, GUIContent(), false, false, false, false);
        // Lands on y 20 to 60 and is cut to 30 to 50. Both red border rows fall outside, which is
        // why the first and last visible rows are green.
        GUIStyleDraw(style, Rectf{60.0f, -10.0f, 40.0f, 40.0f}, GUIContent(), false, false, false, false);
        state->clipStack.Pop(event);
    });
    EXPECT_TRUE(PixelIs(20, 8, 0, 0, 0));
    EXPECT_TRUE(PixelIs(20, 32, 0, 0, 0));
    EXPECT_TRUE(PixelIs(80, 29, 0, 0, 0)) << "above the clip";
    EXPECT_TRUE(PixelIs(80, 30, 0, 255, 0));
    EXPECT_TRUE(PixelIs(80, 49, 0, 255, 0));
    EXPECT_TRUE(PixelIs(80, 50, 0, 0, 0)) << "below the clip";

    // An empty clip draws nothing at all.
    DrawGUIFrame([&] {
        // The clip has height but no width. The control's rows, -10 to 50 on the screen, overlap
        // it, so being above or below the clip is not what keeps this frame black.
        state->clipStack.Push(event, Rectf{10.0f, 10.0f, 0.0f, 40.0f}, zero, zero, false);
        GUIStyleDraw(style, Rectf{-20.0f, -20.0f, 100.0f, 60.0f}, GUIContent(), false, false, false, false);
        state->clipStack.Pop(event);
    });
    EXPECT_EQ(Brightest(0, 0, 128, 64), 0);
}

TEST_F(IMGUI_GUIStyleDrawingGLES, DisabledGUIDrawsTheNormalStateAtHalfAlpha)
{
    GUIStyle style = StyleWith(MakeSolidTexture(white));
    // Slot 1 is the hover state. Both draws pass hover as true, so red or grey shows whether hover
    // was allowed.
    style.m_States[1].m_Background = MakeSolidTexture(red)->GetInstanceID();
    DrawGUIFrame([&] {
        GUIStyleDraw(style, Rectf{0.0f, 0.0f, 40.0f, 20.0f}, GUIContent(), true, false, false, false);
        // The flag is read at the time of the draw, so one frame can hold an enabled and a
        // disabled control; it is set back for whatever draws next.
        state->enabled = 0;
        GUIStyleDraw(style, Rectf{60.0f, 0.0f, 40.0f, 20.0f}, GUIContent(), true, false, false, false);
        state->enabled = 1;
    });
    EXPECT_TRUE(PixelIs(20, 10, 255, 0, 0)) << "hovered, enabled";
    // White at half alpha over black gives 127.5 a channel, expected as 128.
    EXPECT_TRUE(PixelIs(80, 10, 128, 128, 128)) << "hovered, disabled: normal at half alpha";
}

TEST_F(IMGUI_GUIStyleDrawingGLES, AButtonDrawsItsNormalStateAndItsActiveStateWhileHeld)
{
    GUIStyle style = StyleWith(MakeSolidTexture(blue));
    // Slot 2 is the active state and slot 1 the hover state, so blue, green and red stand for
    // normal, hovered and held.
    style.m_States[2].m_Background = MakeSolidTexture(red)->GetInstanceID();
    style.m_States[1].m_Background = MakeSolidTexture(green)->GetInstanceID();
    // Lives across all the frames, so the button finds the same control ID in it each time.
    BehaviourGUIState component;
    const Rectf rect{20.0f, 10.0f, 60.0f, 30.0f};
    auto frame = [&](float x, float y) {
        DrawGUIFrame(
            [&] {
                // The button takes its control ID from the component named here, so the call has
                // to be enclosed by this pair.
                state->BeginComponentCall(&component);
                GUIButton(rect, GUIContent(), style);
                state->EndComponentCall();
            },
            x, y);
    };
    // The rectangle spans (20, 10) to (80, 40): this mouse position is outside it, while (50, 25)
    // is its centre.
    frame(100.0f, 50.0f);
    EXPECT_TRUE(PixelIs(50, 25, 0, 0, 255)) << "normal";
    frame(50.0f, 25.0f);
    EXPECT_TRUE(PixelIs(50, 25, 0, 255, 0)) << "hovered";
    // Puts the button in the held state without a mouse press, as these frames only repaint. The
    // ID exists only because earlier frames have already run the button.
    state->controlState->hotControl = component.entries[0].id;
    frame(50.0f, 25.0f);
    EXPECT_TRUE(PixelIs(50, 25, 255, 0, 0)) << "held: active";
    EXPECT_EQ(state->mouseOverGUI, 1);
    // Still the hot control, but active also needs the mouse inside the rectangle, so neither red
    // nor green appears.
    frame(100.0f, 50.0f);
    EXPECT_TRUE(PixelIs(50, 25, 0, 0, 255)) << "held with the mouse outside: normal";
    state->controlState->hotControl = 0;
}

TEST_F(IMGUI_GUIStyleDrawingGLES, ALabelDrawsWhiteTextWhereItsSizeSays)
{
    GUIStyle style;
    style.m_States[0].m_TextColor = white;
    const GUIContent label = Text(u"GUI");
    // Measured with the same style that draws, so the label below gets exactly the room the
    // measure claims.
    const Vector2f size = GUIStyleCalcSize(style, label);
    // Liberation Sans at 16: three capitals, about 30 points wide, one line.
    EXPECT_GT(size.x, 20.0f);
    EXPECT_LT(size.x, 40.0f);
    // One line: the face's height at 16, below its line spacing.
    EXPECT_GT(size.y, 12.0f);
    EXPECT_LE(size.y, GUIStyleGetLineHeight(style));
    EXPECT_GT(GUIStyleGetLineHeight(style), 16.0f);
    DrawGUIFrame([&] { GUILabel(Rectf{10.0f, 20.0f, size.x, size.y}, label, style); });
    // Glyph edges are blended, so the test looks for one bright pixel in the label's area rather
    // than for exact colours.
    EXPECT_GT(Brightest(10, 20, 10 + static_cast<int>(size.x), 20 + static_cast<int>(size.y)), 200);
    EXPECT_EQ(Brightest(0, 0, 128, 19), 0);
    // The label ends at 10 plus its width; starting at 12 leaves about two pixels for rounding.
    EXPECT_EQ(Brightest(12 + static_cast<int>(size.x), 0, 128, 64), 0);
    // A label draws only on repaint.
    event = imguitest::MakeEvent(InputEventRecord::kLayout);
    BeginFrame();
    // The same label that was bright a moment ago; a black frame shows that nothing was drawn for
    // the layout event.
    GUILabel(Rectf{10.0f, 20.0f, size.x, size.y}, label, style);
    EndFrame();
    EXPECT_EQ(Brightest(0, 0, 128, 64), 0);
}

TEST_F(IMGUI_GUIStyleDrawingGLES, TextClippingCutsContentThatDoesNotFit)
{
    // A text far wider than its control 30 wide: with clipping it stops at
    // the control's edge, without it runs on.
    GUIStyle style;
    style.m_States[0].m_TextColor = white;
    const GUIContent content = Text(u"MMMMMMMMMM");
    // The check at x 50 to 90 relies on this: text starting at 10 and over 80 wide passes 90, so
    // unclipped glyphs must reach that area.
    ASSERT_GT(GUIStyleCalcSize(style, content).x, 80.0f);
    DrawGUIFrame([&] {
        // The style is changed between two draws of one frame, with the controls 32 rows apart so
        // that each result can be read on its own.
        style.m_TextClipping = 1;
        GUIStyleDraw(style, Rectf{10.0f, 4.0f, 30.0f, 20.0f}, content, false, false, false, false);
        style.m_TextClipping = 0;
        GUIStyleDraw(style, Rectf{10.0f, 36.0f, 30.0f, 20.0f}, content, false, false, false, false);
    });
    EXPECT_GT(Brightest(10, 4, 40, 24), 200);
    // The control ends at 10 + 30 = 40, and stopping at row 30 keeps the unclipped text below out
    // of the area.
    EXPECT_EQ(Brightest(40, 0, 128, 30), 0) << "clipped at the control's right edge";
    EXPECT_GT(Brightest(10, 36, 40, 56), 200);
    EXPECT_GT(Brightest(50, 36, 90, 56), 200) << "not clipped";
}

TEST_F(IMGUI_GUIStyleDrawingGLES, ASelectionOverThreeLinesDrawsThreeRectangles)
{
    GUIStyle style;
    // The text itself invisible: only the selection shows.
    style.m_States[0].m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // A line takes seven indices with its line break, so the lines start at 0, 7 and 14. Index 3
    // is before the d and 17 before the p.
    const GUIContent content = Text(u"abcdef\nghijkl\nmnopqr");
    const Rectf rect{4.0f, 4.0f, 100.0f, 56.0f};
    const float line = GUIStyleGetLineHeight(style);
    const Vector2f a = GUIStyleGetCursorPixelPosition(style, rect, content, 3);
    const Vector2f b = GUIStyleGetCursorPixelPosition(style, rect, content, 17);
    // More than one line apart, so a whole line lies between the two ends; the checks on the
    // middle line depend on it.
    ASSERT_GT(b.y, a.y + line);
    DrawGUIFrame([&] {
        // The fourth flag is keyboard focus, without which no selection is drawn. White is the
        // cursor colour and green the selection colour.
        GUIStyleDrawWithTextSelection(style, rect, content, false, false, false, true, false, 3, 17, white, green);
    });
    auto px = [](float v) { return static_cast<int>(v); };
    // The samples here and below keep a few pixels away from the computed edges, as cursor
    // positions can be fractional.
    EXPECT_TRUE(PixelIs(px(a.x) + 2, px(a.y) + 2, 0, 255, 0)) << "first line, after the start";
    // The content spans x 4 to 104 with no padding, so 102 is just inside its right edge and 5
    // just inside its left.
    EXPECT_TRUE(PixelIs(102, px(a.y) + 2, 0, 255, 0)) << "first line runs to the right edge";
    EXPECT_TRUE(PixelIs(px(a.x) - 3, px(a.y) + 2, 0, 0, 0)) << "first line, before the start";
    EXPECT_TRUE(PixelIs(5, px(a.y + line) + 2, 0, 255, 0)) << "the middle line from the left edge";
    EXPECT_TRUE(PixelIs(102, px(a.y + line) + 2, 0, 255, 0));
    EXPECT_TRUE(PixelIs(5, px(b.y) + 2, 0, 255, 0)) << "the last line from the left edge";
    EXPECT_TRUE(PixelIs(px(b.x) - 2, px(b.y) + 2, 0, 255, 0));
    EXPECT_TRUE(PixelIs(px(b.x) + 4, px(b.y) + 2, 0, 0, 0)) << "the last line stops at the end";

    // Ending at the start of a line: two rectangles, the third is skipped.
    const Vector2f lineStart = GUIStyleGetCursorPixelPosition(style, rect, content, 14);
    // Index 14 is the m at the start of the third line. With its x equal to the content's left
    // edge, a rectangle on that line would have no width.
    ASSERT_EQ(lineStart.x, 4.0f);
    DrawGUIFrame([&] {
        GUIStyleDrawWithTextSelection(style, rect, content, false, false, false, true, false, 3, 14, white, green);
    });
    EXPECT_TRUE(PixelIs(5, px(a.y + line) + 2, 0, 255, 0));
    EXPECT_TRUE(PixelIs(5, px(lineStart.y) + 2, 0, 0, 0)) << "nothing on the line the selection ends at";
    // Without keyboard focus nothing is selected.
    DrawGUIFrame([&] {
        // The same range as the first frame with only the focus flag off, so the black frame is
        // due to that flag.
        GUIStyleDrawWithTextSelection(style, rect, content, false, false, false, false, false, 3, 17, white, green);
    });
    EXPECT_EQ(Brightest(0, 0, 128, 64), 0);
}
}  // namespace
