// The canvas scaler on a root overlay canvas in a UI world, through real
// frames: the screen-size modes over scripted screen sizes, the physical
// size from the fallback density (the default device reports 0 dpi), world
// space, the change filter in front of the canvas, disabling, a nested
// canvas left alone, and the setters' floors.
#include "UI/Layout/CanvasScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Screen.h"
#include "UI/Testing/GraphicDoubles.h"

namespace qe = QuarnEngine;
using qe::UI::CanvasScaler;

namespace
{
class UI_CanvasScaler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        m_World = std::make_unique<uitest::UIWorld>();
        canvas = uitest::MakeGraphicCanvas(*m_World, "Canvas");
    }
    void TearDown() override
    {
        m_World.reset();
        EngineSetScreenSize(uitest::kScreenWidth, uitest::kScreenHeight, 1);
    }

    CanvasScaler* AddScaler(qe::Canvas* on)
    {
        return on->get_gameObject()->AddComponent<CanvasScaler>();
    }

    std::unique_ptr<uitest::UIWorld> m_World;
    qe::Canvas* canvas = nullptr;
};
}  // namespace

TEST_F(UI_CanvasScaler, ScaleWithScreenSizeMatchesWidthHeightBlendExpandOrShrink)
{
    struct Row
    {
        int32_t matchMode;
        float weight;
        float expected;
    };
    const Row rows[] = {
        {qe::UI::kMatchBlendWidthHeight, 0.5f, std::sqrt(2.0f)},
        {qe::UI::kMatchBlendWidthHeight, 0.0f, 2.0f},
        {qe::UI::kMatchBlendWidthHeight, 1.0f, 1.0f},
        {qe::UI::kMatchBlendWidthHeight, 7.0f, 1.0f},   // the weight clamped to 1
        {qe::UI::kMatchBlendWidthHeight, -3.0f, 2.0f},  // and to 0
        {qe::UI::kMatchExpandCanvas, 0.0f, 1.0f},
        {qe::UI::kMatchShrinkCanvas, 0.0f, 2.0f},
    };
    EngineSetScreenSize(1600, 600, 1);
    ASSERT_EQ(qe::Screen::get_width(), 1600);
    CanvasScaler* scaler = AddScaler(canvas);
    scaler->set_uiScaleMode(qe::UI::kScaleWithScreen);
    scaler->set_referencePixelsPerUnit(50.0f);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.matchMode * 100 + row.weight);
        scaler->set_screenMatchMode(row.matchMode);
        scaler->set_matchWidthOrHeight(row.weight);
        m_World->Frames(1);
        EXPECT_NEAR(canvas->get_scaleFactor(), row.expected, 1e-5f);
        EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);
    }
    // The screen changes size: the next frame follows it.
    EngineSetScreenSize(400, 300, 1);
    scaler->set_screenMatchMode(qe::UI::kMatchBlendWidthHeight);
    scaler->set_matchWidthOrHeight(0.0f);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 0.5f);
}

TEST_F(UI_CanvasScaler, PhysicalSizeFixedPixelSizeAndWorldSpace)
{
    CanvasScaler* scaler = AddScaler(canvas);
    ASSERT_EQ(qe::Screen::get_dpi(), 0.0f) << "the default device reports no density";
    // Points (the default unit) at the fallback 96 dpi: 96 / 72, and a
    // sprite of the reference pixels per unit at 96 dpi covers 72 x 100 / 96.
    scaler->set_uiScaleMode(qe::UI::kScaleFixedPhysicalSize);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 96.0f / 72.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 75.0f);
    // Centimetres at 254 dpi: 100 pixels a centimetre.
    scaler->set_physicalUnit(qe::UI::kUnitCentimeters);
    scaler->set_fallbackScreenDPI(254.0f);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 100.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 2.54f * 100.0f / 96.0f);
    // An unknown unit counts one unit an inch.
    scaler->set_physicalUnit(9);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 254.0f);

    scaler->set_uiScaleMode(qe::UI::kScaleFixedPixelSize);
    scaler->set_scaleFactor(3.0f);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 3.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);

    // World space takes the dynamic pixels per unit whatever the mode.
    canvas->set_renderMode(qe::RenderMode::WorldSpace);
    scaler->set_dynamicPixelsPerUnit(4.0f);
    scaler->set_uiScaleMode(qe::UI::kScaleWithScreen);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 4.0f);
}

TEST_F(UI_CanvasScaler, UnchangedValuesLeaveTheCanvasAloneAndDisablingRestoresTheDefaults)
{
    CanvasScaler* scaler = AddScaler(canvas);
    scaler->set_scaleFactor(2.0f);
    m_World->Frames(1);
    ASSERT_FLOAT_EQ(canvas->get_scaleFactor(), 2.0f);
    // Changed behind the scaler's back: the scaler's value did not change,
    // so it writes nothing.
    canvas->set_scaleFactor(5.0f);
    m_World->Frames(2);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 5.0f);
    scaler->set_scaleFactor(2.5f);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.5f);
    scaler->set_referencePixelsPerUnit(64.0f);
    m_World->Frames(1);
    ASSERT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 64.0f);

    scaler->set_enabled(::Bool::From(false));
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f) << "a disabled scaler does not run";
    // Enabled again, it applies at once.
    scaler->set_enabled(::Bool::From(true));
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.5f);
}

TEST_F(UI_CanvasScaler, ANestedCanvasIsLeftAloneAndTheSettersFloorTheirValues)
{
    qe::Canvas* nested = uitest::MakeGraphicCanvas(*m_World, "Nested", canvas->get_gameObject());
    ASSERT_FALSE(nested->get_isRootCanvas().IsTrue());
    CanvasScaler* scaler = AddScaler(nested);
    scaler->set_scaleFactor(3.0f);
    m_World->Frames(1);
    EXPECT_FLOAT_EQ(nested->get_scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);

    scaler->set_scaleFactor(0.0f);
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_scaleFactor(-4.0f);
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    struct Row
    {
        qe::Vector2 given, stored;
    };
    const Row rows[] = {
        {qe::Vector2(0.0f, 600.0f), qe::Vector2(0.00001f, 600.0f)},
        {qe::Vector2(-0.000001f, 5.0f), qe::Vector2(-0.00001f, 5.0f)},
        {qe::Vector2(0.000009f, -0.0f), qe::Vector2(0.00001f, 0.00001f)},
        {qe::Vector2(800.0f, -600.0f), qe::Vector2(800.0f, -600.0f)},
    };
    for (const Row& row : rows)
    {
        scaler->set_referenceResolution(row.given);
        // Component by component: the vector's own equality is approximate.
        EXPECT_EQ(scaler->get_referenceResolution().x, row.stored.x) << row.given.x;
        EXPECT_EQ(scaler->get_referenceResolution().y, row.stored.y) << row.given.y;
    }
}

TEST_F(UI_CanvasScaler, LoadedValuesThatNeverPassedTheSettersAreReadSafely)
{
    // Stored fields written as loading writes them (no setter on the way).
    CanvasScaler* scaler = AddScaler(canvas);
    EngineSetScreenSize(320, 480, 1);
    scaler->scaleMode = qe::UI::kScaleWithScreen;
    struct Row
    {
        const char* what;
        qe::Vector2 reference;
        float weight, expected;
    };
    const Row rows[] = {
        {"a zero width pushed off zero, height matched", {0.0f, 600.0f}, 1.0f, 0.8f},
        {"a NaN weight counts as 0: width matched", {640.0f, 100.0f}, NAN, 0.5f},
    };
    for (const Row& row : rows)
    {
        scaler->referenceResolution = row.reference;
        scaler->matchWeight = row.weight;
        m_World->Frames(1);
        EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), row.expected) << row.what;
    }
    scaler->scaleMode = qe::UI::kScaleFixedPhysicalSize;
    for (float spriteDpi : {0.0f, -5.0f, NAN})
    {
        scaler->spriteDpi = spriteDpi;
        m_World->Frames(1);
        EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 75.0f) << "sprite dpi " << spriteDpi << " reads as 96";
    }
}
