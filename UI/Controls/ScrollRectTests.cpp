// Scroll views built in code on an overlay canvas: drags and wheel events as
// the event system delivers them, a fling by touches through the standalone
// input module, coasting and springing back on stepped clocks of 30 and 60
// frames per second, the normalised position, the linked scrollbars and the
// layout passes that hide them and expand the view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Testing/ControlDoubles.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::UI::MovementMode;
using qe::UI::Scrollbar;
using qe::UI::ScrollbarVisibilityMode;
using qe::UI::ScrollRect;
using qe::UI::UIEventKind;

namespace
{
const bool s_ScrollDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

std::vector<Vector2>& PositionJournal()
{
    static std::vector<Vector2> positions;
    return positions;
}
void RecordPosition(ScrollRect*, Vector2 position)
{
    PositionJournal().push_back(position);
}

// A rect transform under the parent, placed by its anchors, pivot, size
// delta and anchored position.
qe::RectTransform* Placed(uitest::UIWorld& world, const char* name, qe::GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                          Vector2 pivot, Vector2 sizeDelta, Vector2 anchored = Vector2(0.0f, 0.0f))
{
    qe::RectTransform* rect = world.MakeObject(name, parent)->AddComponent<qe::RectTransform>();
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_pivot(pivot);
    rect->set_sizeDelta(sizeDelta);
    rect->set_anchoredPosition(anchored);
    return rect;
}

class UI_ScrollRect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ScrollDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        scene = std::make_unique<uitest::ControlScene>();
        PositionJournal().clear();
    }
    void TearDown() override { scene.reset(); }

    // A 100 x 100 scroll view centred at (160, 240) on the screen (its own
    // rect is the view: local x and y run from -50 to 50) whose content,
    // a child of the size, hangs from the view's top-left corner (anchors
    // and pivot (0, 1)), so that its anchored position (0, 0) shows its
    // top-left corner.
    ScrollRect* MakeView(Vector2 contentSize, MovementMode mode)
    {
        ScrollRect* view = scene->Make<ScrollRect>("Scroll View", Vector2(160.0f, 240.0f), Vector2(100.0f, 100.0f));
        content = Placed(*scene->world, "Content", view->get_gameObject(), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f),
                         Vector2(0.0f, 1.0f), contentSize);
        view->SetContent(content);
        view->SetMovementType(mode);
        view->GetOnValueChanged()->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<Vector2>>(view, &RecordPosition));
        return view;
    }
    qe::UI::PointerEventRecord* Pointer(Vector2 screen)
    {
        qe::UI::PointerEventRecord* record = qe::UI::PointerEventRecord::New(scene->system);
        record->button = qe::UI::PointerButton::Left;
        record->position = screen;
        return record;
    }
    // A drag by the event system's delivery from the view's centre by the
    // screen delta, without its end.
    void DragBy(ScrollRect* view, Vector2 delta)
    {
        qe::GameObject* object = view->get_gameObject();
        qe::UI::PointerEventRecord* record = Pointer(Vector2(160.0f, 240.0f));
        qe::UI::EventExecution::Execute(object, record, UIEventKind::DragPrepare);
        qe::UI::EventExecution::Execute(object, record, UIEventKind::DragBegin);
        record->position = Vector2(160.0f, 240.0f) + delta;
        qe::UI::EventExecution::Execute(object, record, UIEventKind::Drag);
    }
    void EndDrag(ScrollRect* view)
    {
        qe::UI::EventExecution::Execute(view->get_gameObject(), Pointer(Vector2(160.0f, 240.0f)), UIEventKind::DragEnd);
    }
    void Wheel(ScrollRect* view, Vector2 amount)
    {
        qe::UI::PointerEventRecord* record = Pointer(Vector2(160.0f, 240.0f));
        record->scrollAmount = amount;
        qe::UI::EventExecution::Execute(view->get_gameObject(), record, UIEventKind::Scroll);
    }
    Vector2 At() { return content->get_anchoredPosition(); }

    std::unique_ptr<uitest::ControlScene> scene;
    qe::RectTransform* content = nullptr;
};

::testing::AssertionResult Near(Vector2 expected, Vector2 actual, float tolerance = 1e-3f)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), found (" << actual.x << ", "
                                         << actual.y << ")";
}

// The rubber band of an overstretch in a view 100 wide.
float Band(float overstretch)
{
    return (1.0f - 1.0f / (std::fabs(overstretch) * 0.55f / 100.0f + 1.0f)) * 100.0f * (overstretch < 0.0f ? -1.0f : 1.0f);
}
}  // namespace

// Content 300 x 300 in the 100 x 100 view: its anchored position may run
// from -200 to 0 across and from 0 to 200 up without leaving the view.
TEST_F(UI_ScrollRect, DragsMoveByTheModeAndTheAxisLocks)
{
    struct Case
    {
        const char* what;
        MovementMode mode;
        bool horizontal;
        bool vertical;
        Vector2 drag;
        Vector2 expected;
    };
    const Case cases[] = {
        {"unrestricted: by the drag", MovementMode::Unrestricted, true, true, Vector2(30.0f, -20.0f), Vector2(30.0f, -20.0f)},
        {"inside the range, any mode", MovementMode::Clamped, true, true, Vector2(-30.0f, 20.0f), Vector2(-30.0f, 20.0f)},
        {"clamped: exactly at the edges", MovementMode::Clamped, true, true, Vector2(30.0f, -20.0f), Vector2(0.0f, 0.0f)},
        {"elastic: the rubber band past the edges", MovementMode::Elastic, true, true, Vector2(30.0f, -20.0f),
         Vector2(Band(30.0f), Band(-20.0f))},
        {"elastic: one axis past its edge", MovementMode::Elastic, true, true, Vector2(-30.0f, -20.0f),
         Vector2(-30.0f, Band(-20.0f))},
        {"horizontal only", MovementMode::Unrestricted, true, false, Vector2(30.0f, -20.0f), Vector2(30.0f, 0.0f)},
        {"vertical only", MovementMode::Unrestricted, false, true, Vector2(30.0f, -20.0f), Vector2(0.0f, -20.0f)},
        {"vertical only, clamped", MovementMode::Clamped, false, true, Vector2(30.0f, 50.0f), Vector2(0.0f, 50.0f)},
    };
    for (const Case& c : cases)
    {
        ScrollRect* view = MakeView(Vector2(300.0f, 300.0f), c.mode);
        view->SetHorizontal(::Bool::From(c.horizontal));
        view->SetVertical(::Bool::From(c.vertical));
        scene->world->Frames(1);
        DragBy(view, c.drag);
        EXPECT_TRUE(Near(c.expected, At())) << c.what;
        EXPECT_TRUE(view->dragging.IsTrue()) << c.what;
        EndDrag(view);
        EXPECT_FALSE(view->dragging.IsTrue()) << c.what;
        scene->world->DestroyNow(view->get_gameObject());
    }

    // Without content nothing takes the drag; the right button neither.
    ScrollRect* empty = MakeView(Vector2(300.0f, 300.0f), MovementMode::Unrestricted);
    empty->SetContent(nullptr);
    scene->world->Frames(1);
    DragBy(empty, Vector2(30.0f, 30.0f));
    EXPECT_FALSE(empty->dragging.IsTrue());
    empty->SetContent(content);
    qe::UI::PointerEventRecord* right = Pointer(Vector2(160.0f, 240.0f));
    right->button = qe::UI::PointerButton::Right;
    qe::UI::EventExecution::Execute(empty->get_gameObject(), right, UIEventKind::DragBegin);
    right->position = Vector2(190.0f, 270.0f);
    qe::UI::EventExecution::Execute(empty->get_gameObject(), right, UIEventKind::Drag);
    EXPECT_FALSE(empty->dragging.IsTrue());
    EXPECT_TRUE(Near(Vector2(0.0f, 0.0f), At()));
}

TEST_F(UI_ScrollRect, WheelEventsMoveByTheModeAndTheAxisLocks)
{
    struct Case
    {
        const char* what;
        MovementMode mode;
        bool horizontal;
        bool vertical;
        float sensitivity;
        Vector2 wheel;
        Vector2 expected;
    };
    const Case cases[] = {
        {"the wheel's y is negated", MovementMode::Elastic, true, true, 1.0f, Vector2(-10.0f, -30.0f), Vector2(-10.0f, 30.0f)},
        {"times the sensitivity", MovementMode::Elastic, true, true, 2.0f, Vector2(0.0f, -10.0f), Vector2(0.0f, 20.0f)},
        {"unrestricted past the end", MovementMode::Unrestricted, true, true, 1.0f, Vector2(0.0f, 30.0f), Vector2(0.0f, -30.0f)},
        {"elastic past the end, for the spring", MovementMode::Elastic, true, true, 1.0f, Vector2(0.0f, 30.0f),
         Vector2(0.0f, -30.0f)},
        {"clamped stops exactly at the edge", MovementMode::Clamped, true, true, 1.0f, Vector2(20.0f, 30.0f), Vector2(0.0f, 0.0f)},
        {"vertical only: a larger sideways delta scrolls vertically", MovementMode::Unrestricted, false, true, 1.0f,
         Vector2(40.0f, 5.0f), Vector2(0.0f, 40.0f)},
        {"vertical only: a smaller sideways delta is dropped", MovementMode::Unrestricted, false, true, 1.0f,
         Vector2(5.0f, -40.0f), Vector2(0.0f, 40.0f)},
        {"horizontal only: a larger vertical delta scrolls sideways", MovementMode::Unrestricted, true, false, 1.0f,
         Vector2(5.0f, 40.0f), Vector2(-40.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        ScrollRect* view = MakeView(Vector2(300.0f, 300.0f), c.mode);
        view->SetHorizontal(::Bool::From(c.horizontal));
        view->SetVertical(::Bool::From(c.vertical));
        view->SetScrollSensitivity(c.sensitivity);
        scene->world->Frames(1);
        view->SetVelocity(Vector2(3.0f, 4.0f));
        Wheel(view, c.wheel);
        EXPECT_TRUE(Near(c.expected, At())) << c.what;
        EXPECT_EQ(view->GetVelocity(), Vector2(3.0f, 4.0f)) << c.what << ": the velocity is left alone";
        scene->world->DestroyNow(view->get_gameObject());
    }
}

TEST_F(UI_ScrollRect, TheNormalisedPositionReadsTheEndsAndMovesPastAThreshold)
{
    ScrollRect* view = MakeView(Vector2(300.0f, 300.0f), MovementMode::Unrestricted);
    scene->world->Frames(1);
    EXPECT_TRUE(Near(Vector2(0.0f, 1.0f), view->GetNormalizedPosition())) << "left and top";
    view->SetVerticalNormalizedPosition(0.0f);
    EXPECT_TRUE(Near(Vector2(0.0f, 200.0f), At())) << "the bottom";
    view->SetNormalizedPosition(Vector2(1.0f, 0.5f));
    EXPECT_TRUE(Near(Vector2(-200.0f, 100.0f), At()));
    EXPECT_TRUE(Near(Vector2(1.0f, 0.5f), view->GetNormalizedPosition()));
    view->SetHorizontalNormalizedPosition(1.5f);
    EXPECT_TRUE(Near(Vector2(-300.0f, 100.0f), At())) << "not clamped";

    // A change of no more than 0.0001 moves nothing and keeps the velocity;
    // a larger one stops that axis only.
    view->SetHorizontalNormalizedPosition(1.0f);
    view->SetVelocity(Vector2(30.0f, 40.0f));
    view->SetVerticalNormalizedPosition(0.5f + 0.00005f / 200.0f);
    EXPECT_EQ(At(), Vector2(-200.0f, 100.0f));
    EXPECT_EQ(view->GetVelocity(), Vector2(30.0f, 40.0f));
    view->SetVerticalNormalizedPosition(0.5f + 0.02f / 200.0f);
    EXPECT_NEAR(At().y, 99.98f, 1e-3f);
    EXPECT_EQ(view->GetVelocity(), Vector2(30.0f, 0.0f));

    // Content no larger than the view reads 0 or 1 by the side it lies on.
    struct Case
    {
        Vector2 anchored;
        Vector2 expected;
    };
    const Case cases[] = {
        {Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)},
        {Vector2(10.0f, 10.0f), Vector2(0.0f, 0.0f)},
        {Vector2(-10.0f, -10.0f), Vector2(1.0f, 1.0f)},
    };
    ScrollRect* small = MakeView(Vector2(50.0f, 50.0f), MovementMode::Unrestricted);
    scene->world->Frames(1);
    for (const Case& c : cases)
    {
        content->set_anchoredPosition(c.anchored);
        EXPECT_EQ(small->GetNormalizedPosition(), c.expected) << c.anchored.x;
    }
}

// A velocity of 1,000 coasts down to about 13.5 % of itself after one
// second at either frame rate, then snaps to 0 once it falls below 1 and the
// content stays.
TEST_F(UI_ScrollRect, AFlingLeavesTheDecelerationRateAfterOneSecondAtAnyFrameRate)
{
    std::vector<float> travelled;
    for (int rate : {30, 60})
    {
        ScrollRect* view = MakeView(Vector2(300.0f, 100000.0f), MovementMode::Unrestricted);
        scene->world->Frames(2);
        view->SetVelocity(Vector2(0.0f, 1000.0f));
        scene->world->FramesAtRate(rate, rate);
        EXPECT_NEAR(view->GetVelocity().y, 135.0f, 0.5f) << rate << " frames per second";
        EXPECT_EQ(view->GetVelocity().x, 0.0f);
        travelled.push_back(At().y);
        scene->world->FramesAtRate(3 * rate, rate);
        EXPECT_EQ(view->GetVelocity(), Vector2(0.0f, 0.0f)) << "snapped to 0 below 1";
        const Vector2 stopped = At();
        scene->world->FramesAtRate(rate, rate);
        EXPECT_EQ(At(), stopped);
        scene->world->DestroyNow(view->get_gameObject());
    }
    // The distance of the first second is nearly the same at both rates
    // (each frame moves by the speed after its decay; the integral is
    // 1000 × 0.865 / ln(1 / 0.135) ≈ 432).
    EXPECT_NEAR(travelled[0], 432.0f, 20.0f);
    EXPECT_NEAR(travelled[1], 432.0f, 10.0f);
    EXPECT_NEAR(travelled[1], travelled[0], 0.03f * travelled[0]);
}

// Content dragged 40 below its top edge springs back within a few
// elasticity periods (0.1 s) and then stays exactly still: once the spring's
// speed falls below 1 it snaps to 0 and the content rests where it is, a
// small fraction of a unit from the edge.
TEST_F(UI_ScrollRect, AnElasticOverscrollSpringsBackAndThenStaysStill)
{
    for (int rate : {30, 60})
    {
        ScrollRect* view = MakeView(Vector2(300.0f, 300.0f), MovementMode::Elastic);
        scene->world->Frames(2);
        content->set_anchoredPosition(Vector2(0.0f, -40.0f));
        PositionJournal().clear();
        scene->world->FramesAtRate(rate / 2, rate);
        EXPECT_NEAR(At().y, 0.0f, 0.1f) << rate << " frames per second, after 0.5 s";
        EXPECT_FALSE(PositionJournal().empty()) << "the position was reported";
        scene->world->FramesAtRate(rate / 2, rate);
        const Vector2 rested = At();
        EXPECT_NEAR(rested.y, 0.0f, 0.1f);
        EXPECT_EQ(view->GetVelocity(), Vector2(0.0f, 0.0f));
        PositionJournal().clear();
        scene->world->FramesAtRate(600, rate);
        EXPECT_EQ(At().y, rested.y) << "no creep";
        EXPECT_TRUE(PositionJournal().empty()) << "nothing more to report";
        scene->world->DestroyNow(view->get_gameObject());
    }

    // A wheel past the end of a clamped view never springs.
    ScrollRect* clamped = MakeView(Vector2(300.0f, 300.0f), MovementMode::Clamped);
    scene->world->Frames(2);
    Wheel(clamped, Vector2(0.0f, 30.0f));
    scene->world->Frames(5);
    EXPECT_EQ(At(), Vector2(0.0f, 0.0f));
}

// A touch drag through the input module: with inertia the content keeps
// moving after the release, without it the content stops there.
TEST_F(UI_ScrollRect, ARealFlingCoastsOnlyWithInertia)
{
    for (bool inertia : {true, false})
    {
        ScrollRect* view = MakeView(Vector2(300.0f, 5000.0f), MovementMode::Elastic);
        view->SetInertia(::Bool::From(inertia));
        scene->world->Frames(2);
        const int start = scene->world->FrameNumber() + 1;
        scene->world->TouchDown(start, 1, Vector2(160.0f, 200.0f));
        for (int i = 1; i <= 4; ++i)
            scene->world->TouchMove(start + i, 1, Vector2(160.0f, 200.0f + 15.0f * static_cast<float>(i)));
        scene->world->TouchUp(start + 5, 1, Vector2(160.0f, 260.0f));
        scene->world->Frames(5);
        EXPECT_TRUE(view->dragging.IsTrue());
        EXPECT_GT(At().y, 20.0f) << "the drag moved the content up";
        scene->world->Frames(1);
        EXPECT_FALSE(view->dragging.IsTrue());
        const Vector2 released = At();
        scene->world->Frames(5);
        if (inertia)
        {
            EXPECT_GT(At().y, released.y + 5.0f) << "coasting";
            EXPECT_GT(view->GetVelocity().y, 0.0f);
        }
        else
        {
            EXPECT_EQ(At(), released) << "stopped at the release";
            EXPECT_EQ(view->GetVelocity(), Vector2(0.0f, 0.0f));
        }
        scene->world->DestroyNow(view->get_gameObject());
    }
}

TEST_F(UI_ScrollRect, AFrameOfNoLengthChangesNothing)
{
    ScrollRect* view = MakeView(Vector2(300.0f, 300.0f), MovementMode::Elastic);
    scene->world->Frames(2);
    // Coasting while overscrolled.
    content->set_anchoredPosition(Vector2(-50.0f, -40.0f));
    view->SetVelocity(Vector2(-300.0f, 0.0f));
    scene->world->FramesOfNoLength(3);
    EXPECT_EQ(At(), Vector2(-50.0f, -40.0f));
    EXPECT_EQ(view->GetVelocity(), Vector2(-300.0f, 0.0f));

    // Dragging with inertia: no velocity estimate (it divides by the frame
    // time).
    content->set_anchoredPosition(Vector2(-50.0f, 50.0f));
    view->SetVelocity(Vector2(0.0f, 0.0f));
    DragBy(view, Vector2(-10.0f, 10.0f));
    scene->world->FramesOfNoLength(2);
    EXPECT_EQ(view->GetVelocity(), Vector2(0.0f, 0.0f));
    EXPECT_TRUE(Near(Vector2(-60.0f, 60.0f), At()));
    scene->world->Frames(1);
    EXPECT_TRUE(std::isfinite(view->GetVelocity().x) && std::isfinite(view->GetVelocity().y));
}

TEST_F(UI_ScrollRect, TheRubberBandOfAViewWithoutSizeIsZero)
{
    EXPECT_NEAR(ScrollRect::RubberBandDelta(30.0f, 100.0f), Band(30.0f), 1e-5f);
    EXPECT_NEAR(ScrollRect::RubberBandDelta(-30.0f, 100.0f), -Band(30.0f), 1e-5f);
    EXPECT_EQ(ScrollRect::RubberBandDelta(0.0f, 100.0f), 0.0f);
    EXPECT_NEAR(ScrollRect::RubberBandDelta(1e9f, 100.0f), 100.0f, 1e-3f) << "approaches the view size";
    EXPECT_EQ(ScrollRect::RubberBandDelta(30.0f, 0.0f), 0.0f);
    EXPECT_EQ(ScrollRect::RubberBandDelta(30.0f, -5.0f), 0.0f);
    EXPECT_EQ(ScrollRect::RubberBandDelta(30.0f, std::nanf("")), 0.0f);

    // A view of no size keeps an elastic drag's content finite.
    ScrollRect* view = MakeView(Vector2(300.0f, 300.0f), MovementMode::Elastic);
    view->GetRectTransform()->set_sizeDelta(Vector2(0.0f, 0.0f));
    scene->world->Frames(2);
    DragBy(view, Vector2(30.0f, -20.0f));
    EXPECT_TRUE(std::isfinite(At().x) && std::isfinite(At().y));
    EndDrag(view);
    scene->world->Frames(3);
    EXPECT_TRUE(std::isfinite(At().x) && std::isfinite(At().y));
}

// --- Scrollbars and the layout passes ---

namespace
{
// A scroll view with a viewport (stretched over it, inset by 5 on every
// side until the layout drives it), a vertical scrollbar 10 wide along its
// right edge and a horizontal one 10 high along its bottom, each with a
// handle in a track.
struct BarredView
{
    ScrollRect* view;
    qe::RectTransform* viewport;
    qe::RectTransform* content;
    Scrollbar* vertical;
    Scrollbar* horizontal;
};

Scrollbar* MakeBar(uitest::UIWorld& world, const char* name, qe::GameObject* parent, bool vertical)
{
    qe::RectTransform* rect = vertical ? Placed(world, name, parent, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f),
                                                Vector2(10.0f, 0.0f))
                                       : Placed(world, name, parent, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 0.0f),
                                                Vector2(0.0f, 10.0f));
    qe::RectTransform* track = Placed(world, "Track", rect->get_gameObject(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f),
                                      Vector2(0.5f, 0.5f), Vector2(0.0f, 0.0f));
    qe::RectTransform* handle = Placed(world, "Handle", track->get_gameObject(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f),
                                       Vector2(0.5f, 0.5f), Vector2(0.0f, 0.0f));
    Scrollbar* bar = rect->get_gameObject()->AddComponent<Scrollbar>();
    bar->SetHandleRect(handle);
    bar->SetDirection(vertical ? qe::UI::ControlDirection::BottomToTop : qe::UI::ControlDirection::LeftToRight);
    return bar;
}
}  // namespace

TEST_F(UI_ScrollRect, HiddenScrollbarsGiveTheirRoomToTheView)
{
    struct Case
    {
        const char* what;
        Vector2 contentSize;
        ScrollbarVisibilityMode mode;
        bool verticalOutside;
        bool verticalShown;
        bool horizontalShown;
        Vector2 viewSizeDelta;
        float horizontalBarSizeDelta;
    };
    const auto expand = ScrollbarVisibilityMode::AutoHideAndExpandView;
    const Case cases[] = {
        {"content that fits: both hidden, the view fills", Vector2(80.0f, 80.0f), expand, false, false, false, Vector2(0.0f, 0.0f),
         0.0f},
        {"only too tall: the view narrows by the bar and spacing", Vector2(80.0f, 300.0f), expand, false, true, false,
         Vector2(-12.0f, 0.0f), -12.0f},
        {"only too wide: the view is lower by the bar and spacing", Vector2(300.0f, 80.0f), expand, false, false, true,
         Vector2(0.0f, -13.0f), 0.0f},
        {"too tall once the horizontal bar took its room", Vector2(150.0f, 95.0f), expand, false, true, true,
         Vector2(-12.0f, -13.0f), -12.0f},
        {"a bar outside the scroll view: no expansion, hiding still", Vector2(80.0f, 80.0f), expand, true, false, false,
         Vector2(-10.0f, -10.0f), 0.0f},
        {"auto-hide only: no expansion", Vector2(80.0f, 300.0f), ScrollbarVisibilityMode::AutoHide, false, true, false,
         Vector2(-10.0f, -10.0f), 0.0f},
        {"permanent bars stay", Vector2(80.0f, 80.0f), ScrollbarVisibilityMode::Permanent, false, true, true,
         Vector2(-10.0f, -10.0f), 0.0f},
        {"less than 0.01 more than the view still fits", Vector2(80.0f, 100.005f), expand, false, false, false, Vector2(0.0f, 0.0f), 0.0f},
        {"0.02 more does not", Vector2(80.0f, 100.02f), expand, false, true, false, Vector2(-12.0f, 0.0f), -12.0f},
    };
    for (const Case& c : cases)
    {
        ScrollRect* view = scene->Make<ScrollRect>("Scroll View", Vector2(160.0f, 240.0f), Vector2(100.0f, 100.0f));
        qe::GameObject* object = view->get_gameObject();
        qe::RectTransform* viewport = Placed(*scene->world, "Viewport", object, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f),
                                             Vector2(0.0f, 1.0f), Vector2(-10.0f, -10.0f));
        content = Placed(*scene->world, "Content", viewport->get_gameObject(), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f),
                         Vector2(0.0f, 1.0f), c.contentSize);
        Scrollbar* vertical = MakeBar(*scene->world, "Vertical", c.verticalOutside ? scene->canvas->get_gameObject() : object, true);
        Scrollbar* horizontal = MakeBar(*scene->world, "Horizontal", object, false);
        view->SetContent(content);
        view->SetViewport(viewport);
        view->SetVerticalScrollbar(vertical);
        view->SetHorizontalScrollbar(horizontal);
        view->SetVerticalScrollbarVisibility(c.mode);
        view->SetHorizontalScrollbarVisibility(c.mode);
        view->SetVerticalScrollbarSpacing(2.0f);
        view->SetHorizontalScrollbarSpacing(3.0f);
        // Visibility changes on the frame; the view's resizing follows at
        // the layout pass it marks.
        scene->world->Frames(3);
        EXPECT_EQ(vertical->get_gameObject()->get_activeSelf().IsTrue(), c.verticalShown) << c.what;
        EXPECT_EQ(horizontal->get_gameObject()->get_activeSelf().IsTrue(), c.horizontalShown) << c.what;
        EXPECT_TRUE(Near(c.viewSizeDelta, viewport->get_sizeDelta(), 1e-4f)) << c.what;
        if (c.mode == expand && !c.verticalOutside)
        {
            EXPECT_EQ(viewport->get_anchorMin(), Vector2(0.0f, 0.0f)) << c.what;
            EXPECT_EQ(viewport->get_anchorMax(), Vector2(1.0f, 1.0f)) << c.what;
        }
        qe::RectTransform* horizontalRect = horizontal->GetComponent<qe::RectTransform>();
        EXPECT_NEAR(horizontalRect->get_sizeDelta().x, c.horizontalBarSizeDelta, 1e-4f) << c.what;
        scene->world->DestroyNow(vertical->get_gameObject());
        scene->world->DestroyNow(object);
    }
}

TEST_F(UI_ScrollRect, ScrollbarsFollowTheContentAndMoveIt)
{
    ScrollRect* view = MakeView(Vector2(300.0f, 400.0f), MovementMode::Elastic);
    qe::GameObject* object = view->get_gameObject();
    Scrollbar* vertical = MakeBar(*scene->world, "Vertical", object, true);
    Scrollbar* horizontal = MakeBar(*scene->world, "Horizontal", object, false);
    view->SetVerticalScrollbar(vertical);
    view->SetHorizontalScrollbar(horizontal);
    scene->world->Frames(2);
    EXPECT_NEAR(vertical->GetSize(), 0.25f, 1e-6f);
    EXPECT_NEAR(horizontal->GetSize(), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(vertical->GetValue(), 1.0f, 1e-6f) << "at the top";
    EXPECT_NEAR(horizontal->GetValue(), 0.0f, 1e-6f) << "at the left";

    // The scrollbar's value moves the content; the loop settles.
    vertical->SetValue(0.0f);
    EXPECT_TRUE(Near(Vector2(0.0f, 300.0f), At()));
    scene->world->Frames(2);
    EXPECT_NEAR(vertical->GetValue(), 0.0f, 1e-6f);
    EXPECT_TRUE(Near(Vector2(0.0f, 300.0f), At()));

    // Overscrolled 40 past the top (the bar stays at its end, 1), the
    // handle is shorter by the overscroll.
    vertical->SetValue(1.0f);
    EXPECT_TRUE(Near(Vector2(0.0f, 0.0f), At()));
    content->set_anchoredPosition(Vector2(0.0f, -40.0f));
    view->UpdateBounds();
    view->UpdateScrollbars(view->ComputeOffset(Vector2(0.0f, 0.0f)));
    EXPECT_NEAR(vertical->GetSize(), (100.0f - 40.0f) / 400.0f, 1e-6f);
    EXPECT_TRUE(Near(Vector2(0.0f, -40.0f), At()));

    // No content: the handles are whole and nothing raises.
    view->SetContent(nullptr);
    view->UpdateBounds();
    EXPECT_EQ(uitest::RaisedClassName([&] { view->UpdateScrollbars(Vector2(0.0f, 0.0f)); }), "");
    EXPECT_EQ(vertical->GetSize(), 1.0f);
    EXPECT_EQ(horizontal->GetSize(), 1.0f);
    view->SetContent(content);

    // A scrollbar replaced is no longer listened to.
    content->set_anchoredPosition(Vector2(0.0f, 0.0f));
    view->SetVerticalScrollbar(nullptr);
    vertical->SetValue(0.5f);
    EXPECT_TRUE(Near(Vector2(0.0f, 0.0f), At()));
    // As a layout input the scroll view answers -1 everywhere.
    const qe::UI::ILayoutInputVTable* input = qe::UI::LayoutInputOf(view);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetMinWidth(view), -1.0f);
    EXPECT_EQ(input->GetPreferredHeight(view), -1.0f);
    EXPECT_EQ(input->GetFlexibleWidth(view), -1.0f);
    EXPECT_EQ(input->GetLayoutPriority(view), -1);
}

TEST_F(UI_ScrollRect, AViewOfAComponentWithoutARectTransformIsRefused)
{
    qe::GameObject* plain = scene->world->MakeObject("Plain");
    ScrollRect* view = plain->AddComponent<ScrollRect>();
    EXPECT_EQ(uitest::RaisedClassName([&] { view->GetViewRect(); }), "InvalidCastException");
}

// A masked scroll view on the OpenGL ES device over a black clear: content
// twice the view's height, red in its top half and green in its bottom
// half; at the vertical normalised position 0 the view shows green, and
// outside the view nothing of the content is drawn.
TEST(UI_ScrollRectGLES, AMaskedViewShowsTheBottomOfItsContent)
{
    ASSERT_TRUE(s_ScrollDoublesAdded);
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    uitest::ControlScene scene(true);
    scene.world->UseDisplaySizedScreen();
    qe::Camera* camera = scene.world->MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    // A 32 x 32 view at the display's centre, clipped by a rect mask.
    ScrollRect* view = scene.Make<ScrollRect>("Scroll View", Vector2(0.0f, 0.0f), Vector2(32.0f, 32.0f));
    view->GetRectTransform()->set_anchoredPosition(Vector2(0.0f, 0.0f));
    uitest::TestGraphic* background = view->GetComponent<uitest::TestGraphic>();
    background->SetColour(qe::Color(0.0f, 0.0f, 0.0f, 0.0f));
    view->get_gameObject()->AddComponent<qe::UI::RectMask2D>();
    qe::GameObject* object = view->get_gameObject();
    qe::RectTransform* content = Placed(*scene.world, "Content", object, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f),
                                        Vector2(0.0f, 1.0f), Vector2(32.0f, 64.0f));
    // The halves are images (maskable graphics) over the content's top and
    // bottom.
    for (bool upper : {true, false})
    {
        qe::RectTransform* half = Placed(*scene.world, upper ? "Top" : "Bottom", content->get_gameObject(),
                                         Vector2(0.0f, upper ? 0.5f : 0.0f), Vector2(1.0f, upper ? 1.0f : 0.5f),
                                         Vector2(0.5f, 0.5f), Vector2(0.0f, 0.0f));
        half->get_gameObject()->AddComponent<qe::CanvasRenderer>();
        qe::UI::Image* image = half->get_gameObject()->AddComponent<qe::UI::Image>();
        image->SetColour(upper ? qe::Color(1.0f, 0.0f, 0.0f, 1.0f) : qe::Color(0.0f, 1.0f, 0.0f, 1.0f));
    }
    view->SetContent(content);
    view->SetMovementType(MovementMode::Clamped);

    auto pixel = [&](int x, int y) {
        uint8_t rgba[4] = {};
        EXPECT_TRUE(scene.world->FramePixel(x, y, rgba));
        return std::vector<int>{rgba[0] > 128, rgba[1] > 128, rgba[2] > 128};
    };
    const int centre = uitest::kDisplaySize / 2;
    scene.world->Frames(3);
    EXPECT_EQ(pixel(centre, centre), (std::vector<int>{1, 0, 0})) << "the top half at first";
    EXPECT_EQ(pixel(centre, centre - 20), (std::vector<int>{0, 0, 0})) << "above the view: the clear";
    view->SetVerticalNormalizedPosition(0.0f);
    scene.world->Frames(3);
    EXPECT_EQ(pixel(centre, centre), (std::vector<int>{0, 1, 0})) << "the bottom half";
    EXPECT_EQ(pixel(centre, centre - 8), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(pixel(centre, centre - 20), (std::vector<int>{0, 0, 0})) << "the red half lies above the mask";
    EXPECT_EQ(pixel(centre, centre + 20), (std::vector<int>{0, 0, 0}));
}
