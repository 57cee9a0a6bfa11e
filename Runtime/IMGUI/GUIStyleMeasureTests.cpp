// Measuring with a style over a text layout of fixed metrics (8 points a
// character, 10 a line): content sizes by image position and constraint,
// heights at a width, minimum and maximum widths, line heights, cursor
// positions and indices, characters that fit, the state chosen for the
// flags, and the label and the button on their events.
#include "Runtime/IMGUI/GUIStyleDrawing.h"

#include <gtest/gtest.h>

#include <tuple>

#include "Runtime/Camera/GUITexture/Testing/GUITextureTestSupport.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/FakeGUITextLayout.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/Text/Testing/FontTestSupport.h"

namespace
{
using imguitest::FakeGUITextLayout;
using imguitest::MakeEvent;
using TextRenderingPrivate::Font;

class IMGUI_GUIStyleMeasure : public fonttest::FontTest
{
protected:
    void RegisterMoreClasses() override { guitexturetest::SizedTexture::RegisterClass(); }

    void SetUp() override
    {
        fonttest::FontTest::SetUp();
        CreateGUIDisplayStates();
        PushGUIDisplay(0);
        state = GetGUIDisplayState(0);
        state->SetCurrentEvent(&event);
        // A font for the line heights: 14 points a line at size 10.
        font = Make<Font>();
        font->m_LineSpacing = 14.0f;
        font->m_FontSize = 10;
        style.m_Font = font->GetInstanceID();
    }
    void TearDown() override
    {
        PopGUIDisplay();
        DestroyGUIDisplayStates();
        ResetGUIDefaults();
        fonttest::FontTest::TearDown();
    }

    InstanceID Image(int width, int height)
    {
        guitexturetest::SizedTexture* texture = Make<guitexturetest::SizedTexture>();
        texture->SetSize(width, height, width, height);
        return texture->GetInstanceID();
    }
    static GUIContent Content(const char16_t* text, InstanceID image = kInstanceIDNone)
    {
        GUIContent content;
        content.text = text;
        content.image = image;
        return content;
    }
    static void SetPadding(GUIStyle& style, int left, int right, int top, int bottom)
    {
        style.m_Offsets[2] = RectOffset{left, right, top, bottom};
    }

    FakeGUITextLayout layout;
    GUIStyle style;
    InputEventRecord event = MakeEvent(InputEventRecord::kRepaint);
    GUIDisplayState* state = nullptr;
    Font* font = nullptr;
};

TEST_F(IMGUI_GUIStyleMeasure, ContentSizesFollowTheImagePositionAndTheConstraints)
{
    // Text "abcd" measures 32 x 10; the images 20 x 30 and 40 x 10.
    const InstanceID tall = Image(20, 30);
    const InstanceID wide = Image(40, 10);
    struct Case
    {
        const char* name;
        int32_t imagePosition;
        InstanceID image;
        Vector2f constraint;
        Vector2f size;  // before the padding
    };
    const Case cases[] = {
        {"text only", 3, tall, {0, 0}, {32, 10}},
        {"image only", 2, tall, {0, 0}, {20, 30}},
        {"image only keeps its size", 2, tall, {5, 5}, {20, 30}},
        {"left: no constraint", 0, tall, {0, 0}, {52, 30}},
        {"left: the width bites", 0, tall, {40, 0}, {40, 12}},
        {"left: the height bites", 0, tall, {0, 15}, {42, 15}},
        {"left: both, the height is tighter", 0, tall, {36, 20}, {32 + 20 * 20 / 30.0f, 20}},
        {"left: both, the width is tighter", 0, wide, {34, 9.5f}, {34, 10}},
        {"left: a constraint that does not bite", 0, tall, {60, 40}, {52, 30}},
        {"above: no constraint", 1, tall, {0, 0}, {32, 40}},
        {"above: both, the width is tighter", 1, tall, {10, 25}, {32, 25}},
        {"above: the height bites", 1, tall, {0, 25}, {32, 25}},
        {"above: narrower than the text", 1, tall, {16, 0}, {32, 34}},
        {"above: wider than the text", 1, tall, {40, 0}, {32, 40}},
        {"left without an image", 0, kInstanceIDNone, {10, 10}, {32, 10}},
        {"an unknown position", 7, tall, {0, 0}, {0, 0}},
    };
    SetPadding(style, 1, 2, 3, 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        style.m_ImagePosition = c.imagePosition;
        const Vector2f size = GUIStyleCalcSizeWithConstraints(style, Content(u"abcd", c.image), c.constraint);
        EXPECT_FLOAT_EQ(size.x, c.size.x + 3.0f);
        EXPECT_FLOAT_EQ(size.y, c.size.y + 7.0f);
    }
    // CalcSize is the same without constraints.
    style.m_ImagePosition = 0;
    const Vector2f plain = GUIStyleCalcSize(style, Content(u"abcd", tall));
    EXPECT_EQ(plain, Vector2f(55.0f, 37.0f));
}

TEST_F(IMGUI_GUIStyleMeasure, FixedSizesAndEmptyContentTakeThePlaceOfTheMeasure)
{
    SetPadding(style, 1, 2, 3, 4);
    style.m_FixedWidth = 100.0f;
    style.m_FixedHeight = 20.0f;
    EXPECT_EQ(GUIStyleCalcSize(style, Content(u"abcd")), Vector2f(100.0f, 20.0f));
    style.m_FixedHeight = 0.0f;
    EXPECT_EQ(GUIStyleCalcSize(style, Content(u"abcd")), Vector2f(100.0f, 17.0f));
    style.m_FixedWidth = 0.0f;
    // Neither text nor image: one line of the font.
    EXPECT_EQ(GUIStyleCalcSize(style, Content(u"")), Vector2f(3.0f, 21.0f));
    style.m_ImagePosition = 2;
    EXPECT_EQ(GUIStyleCalcSize(style, Content(u"")), Vector2f(3.0f, 7.0f));
}

TEST_F(IMGUI_GUIStyleMeasure, HeightsAtAWidthWrapTheTextAndAddTheImageByPosition)
{
    const InstanceID tall = Image(20, 30);
    SetPadding(style, 2, 2, 1, 1);
    style.m_WordWrap = 1;
    // Width 44 less the padding: 40 points, five characters a line, so
    // "abcdefgh" takes two lines (20 points); beside the image (drawn 20
    // wide) the text wraps at 20 points, two characters a line.
    struct Case
    {
        int32_t imagePosition;
        float height;
    };
    const Case cases[] = {{0, 40}, {1, 50}, {2, 30}, {3, 20}, {5, 0}};
    for (const Case& c : cases)
    {
        style.m_ImagePosition = c.imagePosition;
        EXPECT_FLOAT_EQ(GUIStyleCalcHeight(style, Content(u"abcdefgh", tall), 44.0f), c.height + 2.0f) << c.imagePosition;
    }
    EXPECT_FLOAT_EQ(layout.last.wrapWidth, 40.0f);
    style.m_FixedHeight = 33.0f;
    EXPECT_FLOAT_EQ(GUIStyleCalcHeight(style, Content(u"abcdefgh", tall), 44.0f), 33.0f);
}

TEST_F(IMGUI_GUIStyleMeasure, MinimumAndMaximumWidthsComeFromTheUnwrappedText)
{
    const InstanceID image = Image(20, 30);
    SetPadding(style, 2, 3, 0, 0);
    struct Case
    {
        const char* name;
        const char16_t* text;
        bool wordWrap;
        int32_t imagePosition;
        InstanceID image;
        float min, max;  // before the padding
    };
    const Case cases[] = {
        {"no wrap", u"abcdefgh", false, 0, kInstanceIDNone, 64, 64},
        {"wrap: the minimum stops at 32", u"abcdefgh", true, 0, kInstanceIDNone, 32, 64},
        {"wrap: a short text", u"abc", true, 0, kInstanceIDNone, 24, 24},
        {"wrap: no text", u"", true, 0, kInstanceIDNone, 0, 0},
        {"an image beside adds", u"abc", false, 0, image, 44, 44},
        {"an image above narrower than the text", u"abc", false, 1, image, 24, 24},
        {"an image above wider than the text", u"a", true, 1, image, 20, 20},
        {"image only", u"abcdefgh", false, 2, image, 20, 20},
        {"text only", u"abc", false, 3, image, 24, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        style.m_WordWrap = c.wordWrap ? 1 : 0;
        style.m_ImagePosition = c.imagePosition;
        float min = -1.0f, max = -1.0f;
        GUIStyleCalcMinMaxWidth(style, Content(c.text, c.image), min, max);
        EXPECT_FLOAT_EQ(min, c.min + 5.0f);
        EXPECT_FLOAT_EQ(max, c.max + 5.0f);
    }
    EXPECT_FLOAT_EQ(layout.last.wrapWidth, 0.0f) << "measured unwrapped";
    EXPECT_EQ(layout.last.color, ColorRGBA32(255, 255, 255, 255));

    style.m_FixedWidth = 70.0f;
    float min = 0.0f, max = 0.0f;
    GUIStyleCalcMinMaxWidth(style, Content(u"abc"), min, max);
    EXPECT_EQ(min, 70.0f);
    EXPECT_EQ(max, 70.0f);

    // Without a text layout nothing is written.
    style.m_FixedWidth = 0.0f;
    layout.available = false;
    min = -7.0f;
    max = -8.0f;
    GUIStyleCalcMinMaxWidth(style, Content(u"abc"), min, max);
    EXPECT_EQ(min, -7.0f);
    EXPECT_EQ(max, -8.0f);
    EXPECT_EQ(GUIStyleCalcSize(style, Content(u"abc")), Vector2f(5.0f, 0.0f)) << "text measures as empty";
}

TEST_F(IMGUI_GUIStyleMeasure, TheGeneratorIsKeyedByTheStyleAndTheWrapLeavesRoomForTheImage)
{
    state->pixelsPerPoint = 2.0f;
    state->color = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
    style.m_Alignment = 4;
    style.m_RichText = 0;
    style.m_FontSize = 12;
    style.m_FontStyle = 2;
    style.m_States[0].m_TextColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    const Rectf rect{0.0f, 0.0f, 100.0f, 40.0f};
    GUIStyleGetCursorPixelPosition(style, rect, Content(u"abc"), 0);
    EXPECT_EQ(layout.lastText, u"abc");
    EXPECT_EQ(layout.last.font, font);
    EXPECT_EQ(layout.last.anchor, 4);
    EXPECT_FALSE(layout.last.richText);
    EXPECT_EQ(layout.last.fontSize, 12);
    EXPECT_EQ(layout.last.fontStyle, 2);
    EXPECT_EQ(layout.last.pixelsPerPoint, 2.0f);
    EXPECT_EQ(layout.last.color, ColorRGBA32(255, 128, 255, 255));
    EXPECT_EQ(layout.last.wrapWidth, 0.0f);

    // Word wrap: the content width, less the image drawn left of the text
    // (40 x 80 scaled into 100 x 40 by 0.5: 20).
    style.m_WordWrap = 1;
    style.m_ImagePosition = 0;
    GUIStyleGetCursorPixelPosition(style, rect, Content(u"abc", Image(40, 80)), 0);
    EXPECT_EQ(layout.last.wrapWidth, 80.0f);
    // Image only with word wrap: no generator at all.
    style.m_ImagePosition = 2;
    const int before = layout.requests;
    GUIStyleGetCursorPixelPosition(style, rect, Content(u"abc"), 0);
    EXPECT_EQ(layout.requests, before);
}

TEST_F(IMGUI_GUIStyleMeasure, CursorPositionsIndicesAndCharactersThatFitTakeThePaddingAndOffsets)
{
    SetPadding(style, 4, 6, 2, 0);
    style.m_ContentOffset = GUIStyleOffset{1.0f, 2.0f};
    style.m_ClipOffset = GUIStyleOffset{10.0f, 20.0f};
    const Rectf rect{100.0f, 50.0f, 200.0f, 40.0f};
    const GUIContent text = Content(u"abcdef");
    // Character 3: three advances into the content rectangle (104, 52).
    EXPECT_EQ(GUIStyleGetCursorPixelPosition(style, rect, text, 3), Vector2f(104.0f + 24.0f + 11.0f, 52.0f + 22.0f));
    EXPECT_EQ(GUIStyleGetCursorStringIndex(style, rect, text, Vector2f(104.0f + 16.0f + 11.0f, 52.0f + 22.0f)), 2);
    EXPECT_EQ(GUIStyleGetCursorPixelPosition(style, rect, Content(u""), 0), Vector2f(11.0f, 22.0f));
    EXPECT_EQ(GUIStyleGetNumCharactersThatFitWithinWidth(style, u"abcdef", 35.0f), 3);
    EXPECT_FLOAT_EQ(layout.lastFitWidth, 25.0f);
}

TEST_F(IMGUI_GUIStyleMeasure, TheLineHeightScalesTheFontsSpacingBySizeUpTo500)
{
    struct Case
    {
        int32_t styleSize;
        int32_t fontSize;
        float height;
    };
    const Case cases[] = {{0, 10, 14.0f}, {20, 10, 28.0f}, {600, 10, 700.0f}, {20, 0, 14.0f}};
    for (const Case& c : cases)
    {
        style.m_FontSize = c.styleSize;
        font->m_FontSize = c.fontSize;
        EXPECT_FLOAT_EQ(GUIStyleGetLineHeight(style), c.height) << c.styleSize << " " << c.fontSize;
    }
    // Without a font of its own, no default font and no built-in font: no
    // line, and the missing font is reported at every look-up.
    style.m_Font = kInstanceIDNone;
    style.m_FontSize = 0;
    imguitest::LogCapture log;
    EXPECT_FLOAT_EQ(GUIStyleGetLineHeight(style), 0.0f);
    EXPECT_FLOAT_EQ(GUIStyleGetLineHeight(style), 0.0f);
    EXPECT_EQ(log.Count("Couldn't load default font or font material!"), 2u);
    // The default font stands in for a style without one.
    SetGUIDefaultFont(font->GetInstanceID());
    EXPECT_FLOAT_EQ(GUIStyleGetLineHeight(style), 14.0f);
    EXPECT_EQ(log.Count("Couldn't load default font"), 2u);
}

TEST_F(IMGUI_GUIStyleMeasure, TheStateIsChosenByTheFlagsAmongThoseWithABackground)
{
    const InstanceID background = Image(4, 4);
    GUIStyle s;
    // Backgrounds on hover, active, focused, on normal and on hover; none
    // on normal, on active and on focused.
    for (int i : {1, 2, 3, 4, 5})
        s.m_States[i].m_Background = background;
    struct Case
    {
        bool hover, active, on, focus, enabled;
        int expected;
    };
    const Case cases[] = {
        {false, false, false, false, true, 0}, {true, false, false, false, true, 1},
        {true, true, false, false, true, 2},   {false, true, false, false, true, 0},
        {false, false, false, true, true, 3},  {true, false, false, false, false, 0},
        {false, false, true, false, true, 4},  {true, false, true, false, true, 5},
        {true, true, true, false, true, 5},    {false, false, true, true, true, 5},
        {true, false, true, false, false, 4},
    };
    for (const Case& c : cases)
    {
        state->enabled = c.enabled ? 1 : 0;
        const GUIStyleState& chosen = GUIStyleSelectState(s, c.hover, c.active, c.on, c.focus);
        EXPECT_EQ(&chosen, &s.m_States[c.expected])
            << c.hover << c.active << c.on << c.focus << c.enabled << " gives state " << (&chosen - s.m_States);
    }
    // Without any background the normal state, on or off.
    GUIStyle bare;
    EXPECT_EQ(&GUIStyleSelectState(bare, true, true, true, true), &bare.m_States[0]);
    // A focused control takes the hover state when focused has none.
    s.m_States[3].m_Background = kInstanceIDNone;
    state->enabled = 1;
    EXPECT_EQ(&GUIStyleSelectState(s, false, false, false, true), &s.m_States[1]);
}

TEST_F(IMGUI_GUIStyleMeasure, AButtonTakesTheMouseAndIsClickedOnlyWhenReleasedInside)
{
    BehaviourGUIState component;
    const Rectf rect{10.0f, 10.0f, 50.0f, 20.0f};
    auto pass = [&](int32_t type, float x, float y, uint16_t character = 0) {
        InputEventRecord e = MakeEvent(type, x, y);
        e.character = character;
        state->SetCurrentEvent(&e);
        state->clipStack.Begin(e);
        state->BeginComponentCall(&component);
        const bool clicked = GUIButton(rect, Content(u"OK"), style);
        const int32_t changed = state->changed;
        state->EndComponentCall();
        state->clipStack.End(e);
        state->SetCurrentEvent(&event);
        return std::make_tuple(clicked, e.type, changed);
    };
    GUIControlState& control = *state->controlState;

    // Pressed inside, released outside: not clicked, the mouse freed, the
    // release used.
    EXPECT_EQ(pass(InputEventRecord::kMouseDown, 20.0f, 20.0f), std::make_tuple(false, int32_t(InputEventRecord::kUsed), 0));
    const int32_t id = component.entries[0].id;
    EXPECT_EQ(control.hotControl, id);
    EXPECT_EQ(pass(InputEventRecord::kMouseDrag, 200.0f, 20.0f), std::make_tuple(false, int32_t(InputEventRecord::kUsed), 0));
    EXPECT_EQ(pass(InputEventRecord::kMouseUp, 200.0f, 20.0f), std::make_tuple(false, int32_t(InputEventRecord::kUsed), 0));
    EXPECT_EQ(control.hotControl, 0);

    // Pressed and released inside: clicked, and changed is set.
    pass(InputEventRecord::kMouseDown, 20.0f, 20.0f);
    EXPECT_EQ(pass(InputEventRecord::kMouseUp, 21.0f, 21.0f), std::make_tuple(true, int32_t(InputEventRecord::kUsed), 1));
    // A press outside is not taken; a release without the mouse held is not
    // taken either.
    EXPECT_EQ(pass(InputEventRecord::kMouseDown, 200.0f, 20.0f),
              std::make_tuple(false, int32_t(InputEventRecord::kMouseDown), 0));
    EXPECT_EQ(pass(InputEventRecord::kMouseUp, 20.0f, 20.0f), std::make_tuple(false, int32_t(InputEventRecord::kMouseUp), 0));

    // Space clicks the button with keyboard focus.
    EXPECT_EQ(pass(InputEventRecord::kKeyDown, 0.0f, 0.0f, 32), std::make_tuple(false, int32_t(InputEventRecord::kKeyDown), 0));
    state->keyboardControl = id;
    EXPECT_EQ(pass(InputEventRecord::kKeyDown, 0.0f, 0.0f, 32), std::make_tuple(true, int32_t(InputEventRecord::kUsed), 1));
    EXPECT_EQ(pass(InputEventRecord::kKeyDown, 0.0f, 0.0f, 13), std::make_tuple(false, int32_t(InputEventRecord::kKeyDown), 0));
    EXPECT_EQ(component.entries.size(), 1u) << "one ID through all of it";
}
}  // namespace
