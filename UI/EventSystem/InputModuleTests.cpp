// Touches reach UI elements: scripted touch timelines over real frames of
// the UI harness against a code-built overlay canvas (a graphic raycaster,
// test graphics) and an event system with a standalone input module, whose
// receivers record every pointer event; the raycasters' tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/EventSystem/EventReceivers.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/PointerInputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Testing/GraphicDoubles.h"

namespace qe = QuarnEngine;
using qe::UI::GraphicRaycaster;
using qe::UI::StandaloneInputModule;
using qe::UI::UIEventKind;
using uitest::UIWorld;

namespace uitest
{
// Records "<object>:<kind name>" for every pointer kind it receives.
struct PointerRecorder : QuarnEngine::MonoBehaviour {};
// The same for the drag kinds only.
struct DragRecorder : QuarnEngine::MonoBehaviour {};
}  // namespace uitest
QUARN_DECLARE_MANAGED_TYPE(uitest::PointerRecorder);
QUARN_DECLARE_MANAGED_TYPE(uitest::DragRecorder);

namespace
{
// Receivers append here in the order of delivery, so comparing whole lists also checks the order
// of the events.
std::vector<std::string>& InputJournal()
{
    static std::vector<std::string> lines;
    return lines;
}

// RecordPointer indexes this by the numeric value of the kind, so the names must keep the order of
// UIEventKind.
const char* const kInputKindNames[] = {"Enter", "Exit", "Down", "Up", "Click", "DragPrepare", "DragBegin", "Drag",
                                  "DragEnd", "Drop", "Scroll"};

// The kind is a template argument because a receiver is handed only its object and the record,
// neither of which names the event. Each kind therefore gets its own function.
template<UIEventKind K>
void RecordPointer(ManagedObject* self, qe::UI::PointerEventRecord* record)
{
    std::string line = mr::StringToUtf8(static_cast<qe::Component*>(self)->get_gameObject()->get_name()) + ":" +
                       kInputKindNames[static_cast<int>(K)];
    // The count lets a test tell a single click from a repeated one, as in "Button:Click 2".
    if (K == UIEventKind::PointerClick)
        line += " " + std::to_string(record->consecutiveClicks);
    InputJournal().push_back(line);
}

// Makes one single-entry table per kind. DragPrepare and Scroll get none, so the expected lists
// hold no DragPrepare line although a press on a draggable object sends one.
#define RECORDER_TABLE(Kind, Name) const qe::UI::Name##VTable k##Kind##Table = {&RecordPointer<UIEventKind::Kind>};
RECORDER_TABLE(PointerEnter, PointerEnterReceiver)
RECORDER_TABLE(PointerExit, PointerExitReceiver)
RECORDER_TABLE(PointerDown, PointerDownReceiver)
RECORDER_TABLE(PointerUp, PointerUpReceiver)
RECORDER_TABLE(PointerClick, PointerClickReceiver)
RECORDER_TABLE(DragBegin, DragBeginReceiver)
RECORDER_TABLE(Drag, DragReceiver)
RECORDER_TABLE(DragEnd, DragEndReceiver)
RECORDER_TABLE(Drop, DropReceiver)
#undef RECORDER_TABLE

void AddInputDoubles(mr::AssemblyBuilder& assembly)
{
    assembly.Add<uitest::PointerRecorder>();
    assembly.Add<uitest::DragRecorder>();
}
// Both registrations run during static initialisation; SetUp checks the flag before it starts the
// player.
const bool s_InputDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses),
                      uitest::AddUITestClasses(&AddInputDoubles), true);

// Every test gets its own world with one event system, one standalone module and one overlay
// canvas, and starts with an empty journal.
class UI_InputModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_InputDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        world = std::make_unique<UIWorld>();
        InputJournal().clear();
        qe::GameObject* events = world->MakeObject("Events");
        // Added before the module, which binds the event system of its object when it is enabled.
        system = events->AddComponent<qe::UI::EventSystem>();
        module = events->AddComponent<StandaloneInputModule>();
        canvas = uitest::MakeGraphicCanvas(*world, "Canvas");
        raycaster = canvas->get_gameObject()->AddComponent<GraphicRaycaster>();
    }
    void TearDown() override
    {
        world.reset();
        // Emptied after the world is gone, so lines logged while its objects are destroyed do not
        // reach the next test.
        InputJournal().clear();
    }

    // A recording graphic of the size, centred at the screen point.
    uitest::TestGraphic* Target(const char* name, qe::Vector2 centre, qe::Vector2 size, qe::GameObject* parent = nullptr)
    {
        uitest::TestGraphic* graphic =
            uitest::MakeGraphic(*world, name, parent != nullptr ? parent : canvas->get_gameObject(), size);
        // Turns a screen point into an offset from the middle: a centre at half the screen size
        // gives (0, 0).
        graphic->GetRectTransform()->set_anchoredPosition(
            centre - (parent != nullptr ? Centre(parent) : qe::Vector2(uitest::kScreenWidth / 2.0f, uitest::kScreenHeight / 2.0f)));
        // The recorder also receives Drag, Drop and PointerClick, so a graphic made here is found
        // as drag, drop and click handler of its own presses.
        graphic->get_gameObject()->AddComponent<uitest::PointerRecorder>();
        return graphic;
    }
    static qe::Vector2 Centre(qe::GameObject* object)
    {
        (void)object;
        return qe::Vector2(uitest::kScreenWidth / 2.0f, uitest::kScreenHeight / 2.0f);
    }
    // Takes the lines out as well as returning them, so each check sees only the events since the
    // one before.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines = InputJournal();
        InputJournal().clear();
        return lines;
    }

    // Owns everything the raw pointers below refer to; they must not be used after TearDown resets
    // it.
    std::unique_ptr<UIWorld> world;
    qe::UI::EventSystem* system = nullptr;
    StandaloneInputModule* module = nullptr;
    qe::Canvas* canvas = nullptr;
    GraphicRaycaster* raycaster = nullptr;
};
typedef std::vector<std::string> Lines;
}  // namespace

// The tables are namespace constants, so the pointers handed to the builder stay valid for the
// whole run.
QUARN_DEFINE_MANAGED_TYPE(uitest::PointerRecorder)
{
    builder.Name("ManagedUITests", "PointerRecorder").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    QuarnEngine::UI::ImplementReceiverMarker(builder);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::PointerEnter>(builder, &kPointerEnterTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::PointerExit>(builder, &kPointerExitTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::PointerDown>(builder, &kPointerDownTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::PointerUp>(builder, &kPointerUpTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::PointerClick>(builder, &kPointerClickTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::DragBegin>(builder, &kDragBeginTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::Drag>(builder, &kDragTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::DragEnd>(builder, &kDragEndTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::Drop>(builder, &kDropTable);
}

// Leaves out press, click, hover and drop, so a search for the handler of one of those climbs past
// an object that carries only this recorder.
QUARN_DEFINE_MANAGED_TYPE(uitest::DragRecorder)
{
    builder.Name("ManagedUITests", "DragRecorder").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    QuarnEngine::UI::ImplementReceiverMarker(builder);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::DragBegin>(builder, &kDragBeginTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::Drag>(builder, &kDragTable);
    QuarnEngine::UI::ImplementReceiver<UIEventKind::DragEnd>(builder, &kDragEndTable);
}

// The press lands on the child, but PointerDown climbs to the parent while the drag handler is the
// child. The 10 pixel move begins the drag, which ends the parent's press with PointerUp and
// withdraws its click. The release then finds no pressed object and sends Drop, which climbs to
// the parent, before the child's DragEnd.
TEST_F(UI_InputModules, DraggingAnotherObjectThanThePressedOneCancelsTheClickAndDrops)
{
    // A parent taking presses, a child that only drags.
    uitest::TestGraphic* parent = Target("Parent", qe::Vector2(160.0f, 240.0f), qe::Vector2(200.0f, 200.0f));
    // Made directly rather than through Target, which would add a PointerRecorder and let the
    // child take the press itself.
    uitest::TestGraphic* child = uitest::MakeGraphic(*world, "Child", parent->get_gameObject(), qe::Vector2(50.0f, 50.0f));
    child->get_gameObject()->AddComponent<uitest::DragRecorder>();
    world->Frames(1);
    // The first argument is the number of the frame in which the touch happens and the second the
    // finger id, so the script is laid out before the frames run.
    world->TouchDown(2, 1, qe::Vector2(160.0f, 240.0f));
    world->TouchMove(3, 1, qe::Vector2(170.0f, 240.0f));
    world->TouchUp(4, 1, qe::Vector2(170.0f, 240.0f));
    world->Frames(4);
    EXPECT_EQ(Take(), (Lines{"Parent:Enter", "Parent:Down", "Child:DragBegin", "Parent:Up", "Child:Drag", "Parent:Drop",
                             "Child:DragEnd", "Parent:Exit"}));
}

TEST_F(UI_InputModules, ATapDeliversDownUpAndClickToTheGraphicUnderTheFinger)
{
    Target("Button", qe::Vector2(160.0f, 240.0f), qe::Vector2(100.0f, 100.0f));
    world->Frames(2);
    // The button covers x 110 to 210 and y 190 to 290, so this point is inside it but off its
    // centre.
    world->TouchDown(3, 1, qe::Vector2(150.0f, 250.0f));
    world->TouchUp(4, 1, qe::Vector2(150.0f, 250.0f));
    world->Frames(3);
    // Exit closes the list although the finger never left the button: a lifted finger hovers over
    // nothing, so the release of a touch sends it.
    EXPECT_EQ(Take(), (Lines{"Button:Enter", "Button:Down", "Button:Up", "Button:Click 1", "Button:Exit"}));

    // Pressed and released in one frame: both halves run.
    world->TouchDown(6, 2, qe::Vector2(150.0f, 250.0f));
    world->TouchUp(6, 2, qe::Vector2(150.0f, 250.0f));
    world->Frames(2);
    const Lines lines = Take();
    ASSERT_FALSE(lines.empty());
    // The count is 1 again because the first tap's record was removed on its release, so nothing
    // of it carries over.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Button:Click 1"), lines.end()) << lines.size();

    // A tap beside the graphic reaches nothing.
    world->TouchDown(9, 3, qe::Vector2(20.0f, 20.0f));
    world->TouchUp(10, 3, qe::Vector2(20.0f, 20.0f));
    world->Frames(3);
    EXPECT_TRUE(Take().empty());
}

// The mouse through stand-ins of the input's mouse calls: a frame's button
// went down, went up, the position.
struct ScriptedMouse
{
    bool down = false;
    bool up = false;
    bool held = false;
    qe::Vector2 position{160.0f, 240.0f};
};
ScriptedMouse& Mouse()
{
    static ScriptedMouse mouse;
    return mouse;
}
::Bool MouseDown(int32_t button) { return ::Bool::From(button == 0 && Mouse().down); }
::Bool MouseUp(int32_t button) { return ::Bool::From(button == 0 && Mouse().up); }
::Bool MouseHeld(int32_t button) { return ::Bool::From(button == 0 && Mouse().held); }
::Bool MousePresent() { return ::Bool::From(true); }
// The third component is filler; the module reads only x and y.
void MousePosition(qe::Vector3& value) { value = qe::Vector3(Mouse().position.x, Mouse().position.y, 0.0f); }

TEST_F(UI_InputModules, ASecondMousePressWithinThreeTenthsOfASecondCountsAnotherClick)
{
    // The five replacements last until the end of the test. Together they cover the mouse calls
    // the test scripts: both button edges, the held state, presence and position.
    mr::ScopedInternalCall down("QuarnEngine.Input::GetMouseButtonDown", &MouseDown);
    mr::ScopedInternalCall up("QuarnEngine.Input::GetMouseButtonUp", &MouseUp);
    mr::ScopedInternalCall held("QuarnEngine.Input::GetMouseButton", &MouseHeld);
    mr::ScopedInternalCall present("QuarnEngine.Input::get_mousePresent", &MousePresent);
    mr::ScopedInternalCall position("QuarnEngine.Input::INTERNAL_get_mousePosition", &MousePosition);
    // Starts from no button, whatever an earlier use of the static left behind.
    Mouse() = ScriptedMouse{};
    Target("Button", qe::Vector2(160.0f, 240.0f), qe::Vector2(100.0f, 100.0f));
    world->Frames(2);
    // Frames are 0.02 s apart: presses 14 frames apart are 0.28 s apart
    // (the count goes up), 16 frames 0.32 s (it starts again at 1).
    auto click = [&](int framesAfter, qe::Vector2 at) {
        // The press comes framesAfter frames after the previous release, and that release came one
        // frame after its own press. Press to press is therefore framesAfter + 1 frames: 13 gives
        // 14 frames or 0.28 s, 15 gives 16 frames or 0.32 s.
        world->Frames(framesAfter - 1);
        Mouse().position = at;
        Mouse().down = true;
        Mouse().held = true;
        world->Frames(1);
        // The down edge lasts a single frame; left set, it would count as another press in the
        // release frame.
        Mouse().down = false;
        Mouse().up = true;
        Mouse().held = false;
        world->Frames(1);
        // Cleared without running a frame, so the idle frames of the next click see no button
        // edge.
        Mouse().up = false;
    };
    // Two presses beside the button on the fresh left record count up: both
    // press targets are absent.
    click(1, qe::Vector2(10.0f, 10.0f));
    // Six frames, or 0.12 s, after the first press, well inside the limit.
    click(5, qe::Vector2(10.0f, 10.0f));
    // Unlike a finger's record, which goes on release, the mouse records stay in the module
    // between clicks. That is what lets the count carry on.
    qe::UI::PointerEventRecord* left = module->GetLastPointerRecord(qe::UI::PointerModuleBase::kMouseLeftId);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->consecutiveClicks, 2);
    // Only two frames after the last press, yet it counts as 1: the pressed object changed from
    // none to the button.
    click(1, qe::Vector2(160.0f, 240.0f));
    click(13, qe::Vector2(160.0f, 240.0f));
    click(15, qe::Vector2(160.0f, 240.0f));
    // Hover, press and release lines are left out, since only the counts matter here.
    Lines clicks;
    for (const std::string& line : Take())
        if (line.find("Click") != std::string::npos)
            clicks.push_back(line);
    EXPECT_EQ(clicks, (Lines{"Button:Click 1", "Button:Click 2", "Button:Click 1"}));
    // The mouse is ignored in a frame with a touch.
    Take();
    // The touch is off the button and reaches nothing itself, while the mouse press is right on
    // it. An empty journal thus shows that the mouse was not processed.
    world->TouchDown(world->FrameNumber() + 1, 1, qe::Vector2(10.0f, 10.0f));
    Mouse().position = qe::Vector2(160.0f, 240.0f);
    Mouse().down = true;
    world->Frames(1);
    Mouse().down = false;
    EXPECT_TRUE(Take().empty());
}

TEST_F(UI_InputModules, ADragStartsAtFivePixelsAndDraggingThePressedObjectKeepsItsClick)
{
    // One graphic that takes presses and drags: a move of 4.9 pixels begins
    // no drag, one of 5 does; the dragged object is the pressed one, so the
    // release still clicks.
    uitest::TestGraphic* button = Target("Button", qe::Vector2(160.0f, 240.0f), qe::Vector2(200.0f, 200.0f));
    world->Frames(1);
    struct Case
    {
        float move;
        bool drags;
    };
    // The first case uses frames 2 to 4 and the second frames 32 to 34, so the two scripts do not
    // overlap.
    int frame = 2;
    // The threshold is compared squared: 4.9 gives 24.01, below 25, while 5 gives exactly 25 and
    // passes.
    for (const Case& c : {Case{4.9f, false}, Case{5.0f, true}})
    {
        world->TouchDown(frame, 1, qe::Vector2(160.0f, 240.0f));
        world->TouchMove(frame + 1, 1, qe::Vector2(160.0f + c.move, 240.0f));
        world->TouchUp(frame + 2, 1, qe::Vector2(160.0f + c.move, 240.0f));
        // Runs up to the frame after the release, counted from wherever the world stands now.
        world->Frames(frame + 3 - world->FrameNumber());
        const Lines lines = Take();
        const bool began = std::find(lines.begin(), lines.end(), "Button:DragBegin") != lines.end();
        EXPECT_EQ(began, c.drags) << c.move;
        // The pressed object is the dragged one: the click still comes.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Button:Click 1"), lines.end()) << c.move;
        // A release sends DragEnd only when a drag had begun, so the shorter move has none to look
        // for.
        if (c.drags)
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Button:DragEnd"), lines.end());
        frame += 30;
    }
    (void)button;
}

// The graphics span x 30 to 130 and 190 to 290, so neither finger can hit the other's.
TEST_F(UI_InputModules, TwoFingersKeepTheirOwnRecordsAndEachTapsItsOwnGraphic)
{
    uitest::TestGraphic* left = Target("Left", qe::Vector2(80.0f, 240.0f), qe::Vector2(100.0f, 100.0f));
    uitest::TestGraphic* right = Target("Right", qe::Vector2(240.0f, 240.0f), qe::Vector2(100.0f, 100.0f));
    world->Frames(1);
    world->TouchDown(2, 1, qe::Vector2(80.0f, 240.0f));
    world->TouchDown(2, 2, qe::Vector2(240.0f, 240.0f));
    // The second finger lifts while the first is still down; removing its record must leave the
    // other's press alone.
    world->TouchUp(3, 2, qe::Vector2(240.0f, 240.0f));
    world->TouchUp(4, 1, qe::Vector2(80.0f, 240.0f));
    world->Frames(4);
    // The order between the fingers is not checked, only the order within each. Everything that
    // does not start with "Left" goes to the second list, so a line from an unexpected object
    // fails the comparison there.
    Lines l, r;
    for (const std::string& line : Take())
        (line.rfind("Left", 0) == 0 ? l : r).push_back(line);
    EXPECT_EQ(l, (Lines{"Left:Enter", "Left:Down", "Left:Up", "Left:Click 1", "Left:Exit"}));
    EXPECT_EQ(r, (Lines{"Right:Enter", "Right:Down", "Right:Up", "Right:Click 1", "Right:Exit"}));
    (void)left;
    (void)right;
}

TEST_F(UI_InputModules, TheGraphicRaycasterRanksOverlayCanvasesAndSkipsReversedGraphics)
{
    // The overlay raycaster: no camera, its canvas's sorting order.
    canvas->set_sortingOrder(7);
    EXPECT_EQ(raycaster->GetRaycastCamera(), nullptr);
    EXPECT_EQ(raycaster->GetSortOrderPriority(), 7);
    // The later sibling draws over the earlier one.
    uitest::TestGraphic* back = Target("Back", qe::Vector2(160.0f, 240.0f), qe::Vector2(100.0f, 100.0f));
    uitest::TestGraphic* front = Target("Front", qe::Vector2(160.0f, 240.0f), qe::Vector2(100.0f, 100.0f));
    world->Frames(2);
    // The record is made by hand and given to the raycaster directly, so no module and no scripted
    // touch takes part.
    qe::UI::PointerEventRecord* record = qe::UI::PointerEventRecord::New(system);
    qe::UI::RaycastResultList* results = mr::New<qe::UI::RaycastResultList>();
    record->position = qe::Vector2(160.0f, 240.0f);
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 2);
    EXPECT_EQ(results->get_Item(0).m_GameObject, front->get_gameObject()) << "the higher depth first";
    EXPECT_EQ(results->get_Item(0).distance, 0.0f);
    EXPECT_EQ(results->get_Item(0).sortingOrder, 7);

    // A graphic turned to face away, or exactly sideways, is skipped.
    for (float angle : {180.0f, 90.0f})
    {
        // Only the graphic behind is turned, so the single hit left has to be the front one.
        back->get_transform()->set_rotation(qe::Quaternion::Euler(0.0f, angle, 0.0f));
        // Emptied before each Raycast so that the count is that of one call alone.
        results->Clear();
        raycaster->Raycast(record, results);
        ASSERT_EQ(results->get_Count(), 1) << angle;
        EXPECT_EQ(results->get_Item(0).m_GameObject, front->get_gameObject());
    }
    // The graphic behind still stands at 90 degrees from the last pass of the loop, so the second
    // hit comes from switching the check off.
    raycaster->SetIgnoreReversedGraphics(::Bool::From(false));
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 2);

    // Outside the screen, and on the viewport's edge.
    for (const auto& [point, hits] : std::vector<std::pair<qe::Vector2, int>>{{{-1.0f, 240.0f}, 0}, {{330.0f, 240.0f}, 0}})
    {
        results->Clear();
        record->position = point;
        raycaster->Raycast(record, results);
        EXPECT_EQ(results->get_Count(), hits) << point.x;
    }
    // Not accepting raycasts: not hit.
    front->SetAcceptsRaycasts(::Bool::From(false));
    back->SetAcceptsRaycasts(::Bool::From(false));
    results->Clear();
    record->position = qe::Vector2(160.0f, 240.0f);
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 0);
}
