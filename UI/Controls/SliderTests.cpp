// Sliders and scrollbars built in code on an overlay canvas: values, limits
// and rounding; their elements' anchors; touches through the standalone
// input module (presses on the handle and on the track, drags, the held
// track press of a scrollbar) on real frames; move events from the event
// system's delivery.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Slider.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/Graphics/Image.h"
#include "UI/Testing/ControlDoubles.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::UI::ControlDirection;
using qe::UI::Scrollbar;
using qe::UI::Slider;

namespace
{
const bool s_SliderDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

std::vector<float>& ValueJournal()
{
    static std::vector<float> values;
    return values;
}
void RecordSliderValue(Slider*, float value)
{
    ValueJournal().push_back(value);
}
void RecordBarValue(Scrollbar*, float value)
{
    ValueJournal().push_back(value);
}

// A child rect transform stretched over its parent (anchors (0, 0) to
// (1, 1), no size delta).
qe::RectTransform* Stretched(uitest::UIWorld& world, const char* name, qe::GameObject* parent)
{
    qe::RectTransform* rect = world.MakeObject(name, parent)->AddComponent<qe::RectTransform>();
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
    return rect;
}

class UI_Slider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_SliderDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        scene = std::make_unique<uitest::ControlScene>();
        ValueJournal().clear();
        uitest::LoggedWarnings().clear();
    }
    void TearDown() override { scene.reset(); }

    // A 200 x 20 slider centred at (160, 240): a fill area and a handle
    // area over its whole rectangle, a fill in the first and a 20-wide
    // handle in the second.
    Slider* MakeSlider(ControlDirection direction = ControlDirection::LeftToRight, Vector2 size = Vector2(200.0f, 20.0f))
    {
        Slider* slider = scene->Make<Slider>("Slider", Vector2(160.0f, 240.0f), size);
        qe::RectTransform* fillArea = Stretched(*scene->world, "Fill Area", slider->get_gameObject());
        fill = Stretched(*scene->world, "Fill", fillArea->get_gameObject());
        qe::RectTransform* handleArea = Stretched(*scene->world, "Handle Area", slider->get_gameObject());
        handle = Stretched(*scene->world, "Handle", handleArea->get_gameObject());
        handle->set_sizeDelta(IsHorizontal(direction) ? Vector2(20.0f, 0.0f) : Vector2(0.0f, 20.0f));
        slider->SetDirection(direction);
        slider->SetFillRect(fill);
        slider->SetHandleRect(handle);
        slider->GetOnValueChanged()->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<float>>(slider, &RecordSliderValue));
        return slider;
    }
    // A 200 x 20 horizontal scrollbar centred at (160, 240) whose handle
    // lies in a track over its whole rectangle.
    Scrollbar* MakeScrollbar()
    {
        Scrollbar* bar = scene->Make<Scrollbar>("Scrollbar", Vector2(160.0f, 240.0f), Vector2(200.0f, 20.0f));
        qe::RectTransform* track = Stretched(*scene->world, "Track", bar->get_gameObject());
        handle = Stretched(*scene->world, "Handle", track->get_gameObject());
        bar->SetHandleRect(handle);
        bar->GetOnValueChanged()->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<float>>(bar, &RecordBarValue));
        return bar;
    }
    void Move(qe::UI::Selectable* control, qe::UI::NavigationDirection direction)
    {
        qe::UI::AxisEventRecord* record = qe::UI::AxisEventRecord::New(scene->system);
        record->direction = direction;
        qe::UI::EventExecution::Execute(control->get_gameObject(), record, qe::UI::UIEventKind::Move);
    }
    std::vector<float> Take()
    {
        std::vector<float> values = ValueJournal();
        ValueJournal().clear();
        return values;
    }

    std::unique_ptr<uitest::ControlScene> scene;
    qe::RectTransform* fill = nullptr;
    qe::RectTransform* handle = nullptr;
};
}  // namespace

TEST_F(UI_Slider, WholeNumbersRoundHalvesToEvenAndLimitsMoveTheValue)
{
    Slider* slider = MakeSlider();
    slider->SetMinValue(-10.0f);
    slider->SetMaxValue(10.0f);
    slider->SetWholeNumbers(::Bool::From(true));
    scene->world->Frames(1);
    Take();
    struct Case
    {
        float input, stored;
    };
    const Case cases[] = {{2.5f, 2.0f}, {3.5f, 4.0f}, {-2.5f, -2.0f}, {12.0f, 10.0f}, {-11.0f, -10.0f}};
    for (const Case& c : cases)
    {
        slider->SetValue(c.input);
        EXPECT_EQ(slider->m_Value, c.stored) << c.input;
    }
    EXPECT_EQ(slider->GetStepSize(), 1.0f);
    // A stored 2.5 (written directly) reads as 2.
    slider->m_Value = 2.5f;
    EXPECT_EQ(slider->GetValue(), 2.0f);

    // Without whole numbers the step is 10 % of the range; raising the
    // minimum above the value moves it and raises the event.
    slider->SetWholeNumbers(::Bool::From(false));
    EXPECT_FLOAT_EQ(slider->GetStepSize(), 2.0f);
    slider->SetValue(1.0f);
    Take();
    slider->SetMinValue(4.0f);
    EXPECT_EQ(slider->GetValue(), 4.0f);
    EXPECT_EQ(Take(), (std::vector<float>{4.0f}));
    slider->SetValue(4.0f);
    EXPECT_TRUE(Take().empty()) << "an equal value raises nothing";

    // Limits approximately equal: the normalised value is 0, and a drag
    // sets the minimum.
    slider->SetMaxValue(4.0f);
    EXPECT_EQ(slider->GetNormalizedValue(), 0.0f);
}

TEST_F(UI_Slider, TheFillAndHandleAnchorsShowTheValueFromEitherEnd)
{
    struct Case
    {
        ControlDirection direction;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    };
    const Case cases[] = {
        {ControlDirection::LeftToRight, {0.0f, 0.0f}, {0.25f, 1.0f}, {0.25f, 0.0f}, {0.25f, 1.0f}},
        {ControlDirection::RightToLeft, {0.75f, 0.0f}, {1.0f, 1.0f}, {0.75f, 0.0f}, {0.75f, 1.0f}},
        {ControlDirection::BottomToTop, {0.0f, 0.0f}, {1.0f, 0.25f}, {0.0f, 0.25f}, {1.0f, 0.25f}},
        {ControlDirection::TopToBottom, {0.0f, 0.75f}, {1.0f, 1.0f}, {0.0f, 0.75f}, {1.0f, 0.75f}},
    };
    for (const Case& c : cases)
    {
        Slider* slider = MakeSlider(c.direction);
        slider->SetValue(0.25f);
        EXPECT_EQ(fill->get_anchorMin(), c.fillMin) << static_cast<int>(c.direction);
        EXPECT_EQ(fill->get_anchorMax(), c.fillMax) << static_cast<int>(c.direction);
        EXPECT_EQ(handle->get_anchorMin(), c.handleMin) << static_cast<int>(c.direction);
        EXPECT_EQ(handle->get_anchorMax(), c.handleMax) << static_cast<int>(c.direction);
        scene->world->DestroyNow(slider->get_gameObject());
    }
}

TEST_F(UI_Slider, ArrowsAlongTheAxisChangeTheValueAndOthersLeave)
{
    Slider* slider = MakeSlider(ControlDirection::RightToLeft);
    qe::UI::Selectable* above = scene->Make<qe::UI::Selectable>("Above", Vector2(160.0f, 320.0f));
    scene->world->Frames(1);
    slider->Select();
    slider->SetValue(0.5f);
    Take();
    // Reversed: left raises the value.
    Move(slider, qe::UI::NavigationDirection::Left);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.6f);
    Move(slider, qe::UI::NavigationDirection::Right);
    Move(slider, qe::UI::NavigationDirection::Right);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.4f);
    EXPECT_EQ(Take().size(), 3u);
    EXPECT_EQ(scene->system->get_currentSelectedObject(), slider->get_gameObject()) << "the own axis never leaves";
    Move(slider, qe::UI::NavigationDirection::Up);
    EXPECT_EQ(scene->system->get_currentSelectedObject(), above->get_gameObject());
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.4f);
}

TEST_F(UI_Slider, APressOnTheHandleKeepsTheValueAndElsewhereJumps)
{
    Slider* slider = MakeSlider();
    slider->SetValue(0.5f);
    scene->world->Frames(1);
    Take();
    // The handle is centred at x 160; a press 5 pixels right of its centre
    // keeps the value, and dragging 20 pixels on moves it by 20 / 200.
    scene->world->TouchDown(2, 1, Vector2(165.0f, 240.0f));
    scene->world->Frames(1);
    EXPECT_EQ(slider->GetValue(), 0.5f);
    EXPECT_TRUE(Take().empty());
    scene->world->TouchMove(3, 1, Vector2(185.0f, 240.0f));
    scene->world->TouchUp(4, 1, Vector2(185.0f, 240.0f));
    scene->world->Frames(2);
    EXPECT_NEAR(slider->GetValue(), 0.6f, 1e-5f);

    // A press on the track 150 pixels from the left end jumps there.
    scene->world->TouchDown(6, 2, Vector2(210.0f, 240.0f));
    scene->world->TouchUp(7, 2, Vector2(210.0f, 240.0f));
    scene->world->Frames(2);
    EXPECT_NEAR(slider->GetValue(), 0.75f, 1e-5f);

    // The right button does nothing, not even select.
    scene->system->SetSelectedObject(nullptr);
    qe::UI::PointerEventRecord* right = qe::UI::PointerEventRecord::New(scene->system);
    right->button = qe::UI::PointerButton::Right;
    right->position = Vector2(80.0f, 240.0f);
    qe::UI::EventExecution::Execute(slider->get_gameObject(), right, qe::UI::UIEventKind::PointerDown);
    EXPECT_NEAR(slider->GetValue(), 0.75f, 1e-5f);
    EXPECT_EQ(scene->system->get_currentSelectedObject(), nullptr);
}

TEST_F(UI_Slider, NumbersThatAreNotFiniteBecomeTheMinimumWithOneWarning)
{
    Slider* slider = MakeSlider();
    scene->world->Frames(1);
    slider->set_enabled(::Bool::From(false));
    slider->m_Value = std::numeric_limits<float>::quiet_NaN();
    slider->m_MaxValue = std::numeric_limits<float>::infinity();
    slider->set_enabled(::Bool::From(true));
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(slider->GetMaxValue(), 1.0f);
    EXPECT_EQ(fill->get_anchorMax(), Vector2(0.0f, 1.0f));
    ASSERT_EQ(uitest::LoggedWarnings().size(), 1u);
    EXPECT_NE(uitest::LoggedWarnings()[0].find("Slider"), std::string::npos) << uitest::LoggedWarnings()[0];

    // A slider of no width never divides by it: a drag changes nothing.
    Slider* flat = MakeSlider(ControlDirection::LeftToRight, Vector2(0.0f, 20.0f));
    flat->SetValue(0.3f);
    qe::UI::PointerEventRecord* press = qe::UI::PointerEventRecord::New(scene->system);
    press->position = Vector2(160.0f, 240.0f);
    flat->UpdateDrag(press, nullptr);
    EXPECT_EQ(flat->GetValue(), 0.3f);
}

TEST_F(UI_Slider, ScrollbarValuesAreQuantisedAndTheSizeRaisesNothing)
{
    Scrollbar* bar = MakeScrollbar();
    scene->world->Frames(1);
    bar->SetNumberOfSteps(3);
    Take();
    struct Case
    {
        float input, read;
    };
    const Case cases[] = {{0.25f, 0.0f}, {0.75f, 1.0f}, {0.3f, 0.5f}, {1.5f, 1.0f}};
    for (const Case& c : cases)
    {
        bar->SetValue(c.input);
        EXPECT_EQ(bar->GetValue(), c.read) << c.input;
    }
    EXPECT_EQ(bar->GetStepSize(), 0.5f);
    Take();
    bar->SetSize(0.5f);
    bar->SetSize(2.0f);
    EXPECT_EQ(bar->GetSize(), 1.0f);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(handle->get_anchorMin(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(handle->get_anchorMax(), Vector2(1.0f, 1.0f)) << "size 1 fills the track";

    // Size 1: no room, a drag changes nothing.
    bar->SetNumberOfSteps(0);
    bar->SetValue(0.4f);
    Take();
    scene->world->TouchDown(2, 1, Vector2(160.0f, 240.0f));
    scene->world->TouchMove(3, 1, Vector2(240.0f, 240.0f));
    scene->world->TouchUp(4, 1, Vector2(240.0f, 240.0f));
    scene->world->Frames(3);
    EXPECT_EQ(bar->GetValue(), 0.4f);

    // Reversed anchors: m = v (1 - s) from the far end.
    bar->SetSize(0.2f);
    bar->SetDirection(ControlDirection::RightToLeft);
    EXPECT_NEAR(handle->get_anchorMin().x, 1.0f - 0.4f * 0.8f - 0.2f, 1e-6f);
    EXPECT_NEAR(handle->get_anchorMax().x, 1.0f - 0.4f * 0.8f, 1e-6f);
}

// The page repeat waits for the end of each frame, which only frames that
// render reach: this world renders.
TEST_F(UI_Slider, AHeldTrackPressJumpsOnePagePerFrameUntilTheHandleIsUnderIt)
{
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    scene = std::make_unique<uitest::ControlScene>(true);
    for (float timeScale : {1.0f, 0.0f})
    {
        Scrollbar* bar = MakeScrollbar();
        bar->SetSize(0.1f);
        scene->world->Frames(1);
        scene->world->SetTimeScale(timeScale);
        Take();
        // Handle over x 60..80 at value 0; the pointer rests at x 200. (The
        // press goes to the bar as the input module delivers it.)
        qe::UI::PointerEventRecord* press = qe::UI::PointerEventRecord::New(scene->system);
        press->button = qe::UI::PointerButton::Left;
        press->position = Vector2(200.0f, 240.0f);
        qe::UI::EventExecution::Execute(bar->get_gameObject(), press, qe::UI::UIEventKind::PointerDown);
        EXPECT_NEAR(bar->GetValue(), 0.1f, 1e-6f) << "one jump at the press";
        scene->world->Frames(2);
        EXPECT_NEAR(bar->GetValue(), 0.3f, 1e-6f) << "then one per frame";
        // The handle at value v covers 60 + 180 v ... +20: x 200 lies in it
        // from v = 0.7.
        scene->world->Frames(10);
        EXPECT_NEAR(bar->GetValue(), 0.7f, 1e-5f) << "stops once the handle is under the finger, time scale " << timeScale;
        EXPECT_EQ(Take().size(), 7u);
        qe::UI::EventExecution::Execute(bar->get_gameObject(), press, qe::UI::UIEventKind::PointerUp);
        scene->world->Frames(2);
        scene->world->SetTimeScale(1.0f);
        scene->world->DestroyNow(bar->get_gameObject());
    }

    // Navigation along the axis steps by 0.1 without steps.
    Scrollbar* bar = MakeScrollbar();
    scene->world->Frames(1);
    Move(bar, qe::UI::NavigationDirection::Right);
    EXPECT_NEAR(bar->GetValue(), 0.1f, 1e-6f);
}

// A slider across the display on the OpenGL ES device, its fill a filled
// image (horizontal, from the left) in red over a black clear: the red ends
// at the middle at value 0.5 and reaches the right end at 1.
TEST(UI_SliderGLES, AFilledFillImageShowsTheValue)
{
    ASSERT_TRUE(s_SliderDoublesAdded);
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    uitest::ControlScene scene(true);
    scene.world->UseDisplaySizedScreen();
    qe::Camera* camera = scene.world->MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    const float width = static_cast<float>(uitest::kDisplaySize);
    Slider* slider = scene.Make<Slider>("Slider", Vector2(0.0f, 0.0f), Vector2(width, 16.0f));
    slider->GetTargetGraphic()->GetRectTransform()->set_anchoredPosition(Vector2(0.0f, 0.0f));
    slider->GetTargetGraphic()->SetColour(qe::Color(0.0f, 0.0f, 0.0f, 0.0f));
    qe::RectTransform* area = Stretched(*scene.world, "Fill Area", slider->get_gameObject());
    qe::RectTransform* fill = Stretched(*scene.world, "Fill", area->get_gameObject());
    fill->get_gameObject()->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = fill->get_gameObject()->AddComponent<qe::UI::Image>();
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, ::Bool::From(false));
    auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t i = 0; i < 16; ++i)
        pixels->Set(i, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    texture->SetPixels(pixels);
    texture->Apply();
    image->SetSprite(qe::Sprite::Create(texture, qe::Rect(0.0f, 0.0f, 4.0f, 4.0f), Vector2(0.5f, 0.5f), 100.0f, 0,
                                        Quarn::kSpriteMeshTypeFullRect, qe::Vector4(0, 0, 0, 0)));
    image->SetImageType(qe::UI::kImageFilled);
    image->SetFillMethod(qe::UI::kFillHorizontal);
    image->SetFillOrigin(0);
    image->SetColour(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
    slider->SetFillRect(fill);
    slider->SetValue(0.5f);
    EXPECT_EQ(image->GetFillAmount(), 0.5f);
    EXPECT_EQ(fill->get_anchorMax(), Vector2(1.0f, 1.0f)) << "a filled image keeps its anchors";

    const int row = uitest::kDisplaySize / 2;
    auto red = [&](int x) {
        uint8_t rgba[4] = {};
        EXPECT_TRUE(scene.world->FramePixel(x, row, rgba));
        return rgba[0] > 200 && rgba[1] < 30 && rgba[2] < 30;
    };
    scene.world->Frames(3);
    EXPECT_TRUE(red(2));
    EXPECT_TRUE(red(uitest::kDisplaySize / 2 - 3));
    EXPECT_FALSE(red(uitest::kDisplaySize / 2 + 3));
    EXPECT_FALSE(red(uitest::kDisplaySize - 3));
    slider->SetValue(1.0f);
    scene.world->Frames(2);
    EXPECT_TRUE(red(uitest::kDisplaySize / 2 + 3));
    EXPECT_TRUE(red(uitest::kDisplaySize - 3));
    scene.world->DestroyNow(texture);
}
