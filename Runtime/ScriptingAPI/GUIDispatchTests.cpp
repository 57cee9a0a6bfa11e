// The immediate-mode GUI module's dispatch of GUI events to script
// components with OnGUI, over the real managed entry points (BeginGUI,
// EndGUI, EndGUIFromException) and the module installed as the player
// installs it: the layout pass and the depth order, the stop at the first
// use, components without layout, the queue after three events, exceptions,
// display masks, Tab and Shift-Tab, and a mouse down outside every control.
#include "Runtime/IMGUI/IMGUIModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Testing/GUIWindowTestSupport.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGUISkin.h"

namespace apitest
{
// A component whose OnGUI notes "<tag>:<event type>", sets the GUI depth it
// was given, takes keyboard-focusable control IDs, uses the event of one
// type and raises on another (2: a GUIExitException, 1: a plain error).
struct GUIProbeScript : QuarnEngine::MonoBehaviour
{
    int32_t tag;
    int32_t depth;
    int32_t useOnType;
    int32_t raiseOnType;
    int32_t raiseKind;
    int32_t focusControls;

    void OnGUI();
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
};
// The same on display 1 only.
struct GUIDisplayOneScript : GUIProbeScript
{
};
// A probe that also declares GUI windows (bit i of declareMask: window i + 1;
// bit i of modalMask: that window is modal) at fixed rectangles: 1 at (0, 0,
// 50, 50), 2 at (20, 20, 50, 50), 3 at (100, 100, 20, 20). Each window's
// function notes "w<id>:<type>" (on repaint with ":h<hover allowed>"), uses
// the event of WindowUse().type in window WindowUse().id and raises in
// window WindowRaise().id.
struct GUIWindowScript : GUIProbeScript
{
    int32_t declareMask;
    int32_t modalMask;

    void OnGUI();
    static void WindowBody(int32_t id);
    struct Rule
    {
        int32_t id = -1;
        int32_t type = -1;
    };
    static Rule& WindowUse()
    {
        static Rule rule;
        return rule;
    }
    static Rule& WindowRaise()
    {
        static Rule rule;
        return rule;
    }
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::GUIProbeScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::GUIDisplayOneScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::GUIWindowScript);

namespace apitest
{
void GUIProbeScript::OnGUI()
{
    QuarnEngine::Event* current = QuarnEngine::Event::get_current();
    const int32_t type = static_cast<int32_t>(current->get_type());
    Calls().push_back(std::to_string(tag) + ":" + std::to_string(type));
    if (depth != 0)
        GetCurrentGUIState()->depth = depth;
    for (int32_t i = 0; i < focusControls; ++i)
        QuarnEngine::GUIUtility::GetControlID(100 + i, QuarnEngine::FocusType::Keyboard);
    if (type == raiseOnType && raiseKind == 2)
        mr::Raise(mr::ObjectNewConstructed(mr::ClassOf<QuarnEngine::GUIExitException>()));
    if (type == raiseOnType && raiseKind == 1)
        mr::RaiseNamed("System", "InvalidOperationException", "probe failure");
    if (type == useOnType)
        static_cast<InputEventRecord*>(current->m_Ptr)->type = InputEventRecord::kUsed;
}

void GUIWindowScript::OnGUI()
{
    GUIProbeScript::OnGUI();
    static const Rectf kRects[3] = {{0, 0, 50, 50}, {20, 20, 50, 50}, {100, 100, 20, 20}};
    imguitest::WindowObjects objects;
    objects.function = mr::DelegateFromStatic<QuarnEngine::WindowFunction>(&GUIWindowScript::WindowBody);
    // As a script's window entry: the current skin and its window style.
    QuarnEngine::GUISkin* skin = QuarnEngine::GUI::get_skin();
    objects.skin = skin;
    objects.style = skin != nullptr ? skin->get_window() : nullptr;
    for (int32_t i = 0; i < 3; ++i)
    {
        if ((declareMask >> i) & 1)
            imguitest::DeclareGUIWindow(i + 1, kRects[i], u"window", objects, ((modalMask >> i) & 1) != 0);
    }
}

void GUIWindowScript::WindowBody(int32_t id)
{
    QuarnEngine::Event* current = QuarnEngine::Event::get_current();
    const int32_t type = static_cast<int32_t>(current->get_type());
    std::string call = "w" + std::to_string(id) + ":" + std::to_string(type);
    if (type == InputEventRecord::kRepaint)
        call += ":h" + std::to_string(GetGUIControlState()->hoverAllowed ? 1 : 0);
    Calls().push_back(call);
    if (id == WindowRaise().id && type == WindowRaise().type)
        mr::RaiseNamed("System", "InvalidOperationException", "window failure");
    if (id == WindowUse().id && type == WindowUse().type)
        static_cast<InputEventRecord*>(current->m_Ptr)->type = InputEventRecord::kUsed;
}

void AddGUIDispatchTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUIProbeScript>();
    assembly.Add<GUIDisplayOneScript>();
    assembly.Add<GUIWindowScript>();
}
}  // namespace apitest

QUARN_DEFINE_MANAGED_TYPE(apitest::GUIProbeScript)
{
    typedef apitest::GUIProbeScript S;
    builder.Name("ApiTests", "GUIProbeScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("tag", &S::tag, kFieldAttrPublic).Field("depth", &S::depth, kFieldAttrPublic);
    builder.Field("useOnType", &S::useOnType, kFieldAttrPublic).Field("raiseOnType", &S::raiseOnType, kFieldAttrPublic);
    builder.Field("raiseKind", &S::raiseKind, kFieldAttrPublic).Field("focusControls", &S::focusControls, kFieldAttrPublic);
    builder.Method("OnGUI", &S::OnGUI, kMethodAttrPrivate);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::GUIWindowScript)
{
    typedef apitest::GUIWindowScript S;
    builder.Name("ApiTests", "GUIWindowScript").Base<apitest::GUIProbeScript>().Attributes(kTypeAttrPublic);
    builder.Field("declareMask", &S::declareMask, kFieldAttrPublic).Field("modalMask", &S::modalMask, kFieldAttrPublic);
    builder.Method("OnGUI", &S::OnGUI, kMethodAttrPrivate);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::GUIDisplayOneScript)
{
    typedef apitest::GUIProbeScript S;
    builder.Name("ApiTests", "GUIDisplayOneScript").Base<apitest::GUIProbeScript>().Attributes(kTypeAttrPublic);
    builder.Method("OnGUI", &S::OnGUI, kMethodAttrPrivate).Attribute<QuarnEngine::GUITargetAttribute>(2);
}

namespace
{
namespace qe = QuarnEngine;
using apitest::GUIProbeScript;

class ScriptingAPI_GUIDispatch : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        InitializeIMGUIModule();
        // A skin of the test's own as the default one: nothing is looked up
        // in the built-in resources.
        m_Skin = qe::ScriptableObject::CreateInstance<qe::GUISkin>();
        SetGUIDefaultSkin(GetInstanceIDFromManagedObject(m_Skin));
        GUIProbeScript::Calls().clear();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        GetGUIEventManager().Clear();
        SetGUIDefaultSkin(kInstanceIDNone);
        if (::Object* skin = ::Object::IDToPointer(GetInstanceIDFromManagedObject(m_Skin)))
            DestroyObjectWithChecks(skin);
        CleanupIMGUIModule();
        apitest::ScriptingAPITest::TearDown();
    }

    GUIProbeScript* Probe(int32_t tag, ManagedClass* klass = nullptr, bool layout = true)
    {
        std::string error;
        GameObject* owner = MakeGameObject(("probe" + std::to_string(tag)).c_str(), nullptr, false);
        Component* added = AddComponent(*owner, CLASS_MonoBehaviour, klass != nullptr ? klass : mr::ClassOf<GUIProbeScript>(), &error);
        EXPECT_TRUE(error.empty()) << error;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(added);
        behaviour->SetUseGUILayout(layout);
        GUIProbeScript* script = static_cast<GUIProbeScript*>(behaviour->GetInstance());
        script->tag = tag;
        script->useOnType = -1;
        script->raiseOnType = -1;
        owner->SetActive(true);
        return script;
    }
    qe::GUISkin* m_Skin = nullptr;

    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(GUIProbeScript::Calls());
        return calls;
    }
    static InputEventRecord Event(int32_t type, int32_t display = 0)
    {
        InputEventRecord event(display);
        event.type = type;
        event.mousePosition = Vector2f(5.0f, 5.0f);
        return event;
    }
    static int32_t Dispatch(InputEventRecord event, bool frontToBack = true)
    {
        GetGUIEventDispatcher()->Dispatch(event, frontToBack);
        return event.type;
    }
    static InputEventRecord Key(uint16_t character, int32_t modifiers = 0)
    {
        InputEventRecord event = Event(InputEventRecord::kKeyDown);
        event.character = character;
        event.modifiers = modifiers;
        return event;
    }
};

typedef std::vector<std::string> Calls;

TEST_F(ScriptingAPI_GUIDispatch, TheModuleIsInstalledWithItsHooks)
{
    EXPECT_NE(GetIIMGUI(), nullptr);
    EXPECT_NE(GetScriptGUIHost(), nullptr);
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookIMGUIInput));
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookIMGUIDraw));
    EXPECT_EQ(GetIIMGUI()->Query(), 0);
    EXPECT_EQ(GetIIMGUI()->GetGUIStyleClass(), mr::ClassOf<qe::GUIStyle>());
    EXPECT_NE(GetGUIDisplayState(7), nullptr);
}

TEST_F(ScriptingAPI_GUIDispatch, InputGoesFrontToBackByDepthUntilUsedAndRepaintBackToFront)
{
    GUIProbeScript* back = Probe(1);
    back->depth = 5;
    GUIProbeScript* front = Probe(2);
    front->depth = -1;
    GUIProbeScript* middle = Probe(3);
    EXPECT_EQ(GetGUIEventDispatcher()->GetComponentCount(), 3u);

    // The layout pass in collection order, then the event by depth.
    EXPECT_EQ(Dispatch(Event(InputEventRecord::kMouseDown)), InputEventRecord::kMouseDown);
    EXPECT_EQ(TakeCalls(), (Calls{"1:8", "2:8", "3:8", "2:0", "3:0", "1:0"}));
    ASSERT_EQ(GetGUIEventDispatcher()->GetOrderCount(), 3u);
    EXPECT_EQ(GetGUIEventDispatcher()->GetOrderEntry(0).depth, -1);

    // The middle one uses it: the back one is not called, the caller sees 12.
    middle->useOnType = InputEventRecord::kMouseUp;
    EXPECT_EQ(Dispatch(Event(InputEventRecord::kMouseUp)), InputEventRecord::kUsed);
    EXPECT_EQ(TakeCalls(), (Calls{"1:8", "2:8", "3:8", "2:1", "3:1"}));

    Dispatch(Event(InputEventRecord::kRepaint), false);
    EXPECT_EQ(TakeCalls(), (Calls{"1:8", "2:8", "3:8", "1:7", "3:7", "2:7"}));

    // Without layout: one call with the event itself, none once used.
    GUIProbeScript* plain = Probe(4, nullptr, false);
    plain->useOnType = InputEventRecord::kKeyUp;
    GUIProbeScript* second = Probe(5, nullptr, false);
    Dispatch(Event(InputEventRecord::kKeyUp));
    const Calls calls = TakeCalls();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0], "4:5");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "5:5"), 0) << "not called after the use";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "4:8"), 0) << "no layout event";
    (void)second;
}

TEST_F(ScriptingAPI_GUIDispatch, UsedQueuedEventsLeaveTheQueueAndMouseMovesStay)
{
    GUIProbeScript* probe = Probe(1);
    probe->useOnType = InputEventRecord::kMouseUp;
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(Event(InputEventRecord::kMouseDown));
    queue.QueueEvent(Event(InputEventRecord::kMouseUp));
    queue.QueueEvent(Event(InputEventRecord::kMouseMove));
    queue.QueueEvent(Event(InputEventRecord::kKeyDown));
    GetPlayerLoopHookTable().Call(kHookIMGUIInput);
    ASSERT_EQ(queue.GetCount(), 3u);
    EXPECT_EQ(queue.GetEvent(0)->type, InputEventRecord::kMouseDown);
    EXPECT_EQ(queue.GetEvent(1)->type, InputEventRecord::kMouseMove);
    EXPECT_EQ(queue.GetEvent(2)->type, InputEventRecord::kKeyDown);
    const Calls calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "1:2"), 0) << "mouse moves are not dispatched";
    // The newest event is the display's last one, repainted after its cameras.
    EXPECT_EQ(GetGUIEventDispatcher()->GetLastEvent(0).type, InputEventRecord::kKeyDown);
    GetPlayerLoopHookTable().CallWithDisplay(kHookIMGUIDraw, 0);
    EXPECT_EQ(TakeCalls(), (Calls{"1:8", "1:7"}));
}

TEST_F(ScriptingAPI_GUIDispatch, AnExitExceptionIsHandledQuietlyAndAPlainOneIsLogged)
{
    GUIProbeScript* first = Probe(1);
    first->raiseOnType = InputEventRecord::kMouseDown;
    first->raiseKind = 2;
    Probe(2);
    {
        LogCapture log;
        Dispatch(Event(InputEventRecord::kMouseDown));
        for (const LogCapture::Entry& entry : log.Entries())
            ADD_FAILURE() << "logged: " << entry.message;
    }
    EXPECT_EQ(TakeCalls(), (Calls{"1:8", "2:8", "1:0", "2:0"})) << "the next component runs normally";
    EXPECT_EQ(GetGUIDisplayState(0)->clipStack.GetCount(), 0u);

    first->raiseKind = 1;
    LogCapture log;
    Dispatch(Event(InputEventRecord::kMouseDown));
    EXPECT_EQ(log.Count("probe failure"), 1);
    EXPECT_EQ(GetGUIDisplayState(0)->clipStack.GetCount(), 0u);
}

TEST_F(ScriptingAPI_GUIDispatch, ComponentsGetTheEventsOfTheirDisplays)
{
    Probe(1);
    Probe(2, mr::ClassOf<apitest::GUIDisplayOneScript>());
    Dispatch(Event(InputEventRecord::kMouseDown, 0));
    EXPECT_EQ(TakeCalls(), (Calls{"1:8", "1:0"})) << "without a target attribute: display 0 only";
    Dispatch(Event(InputEventRecord::kMouseDown, 1));
    EXPECT_EQ(TakeCalls(), (Calls{"2:8", "2:0"}));
}

TEST_F(ScriptingAPI_GUIDispatch, TabMovesKeyboardFocusAndAMouseDownNobodyUsedClearsIt)
{
    GUIProbeScript* first = Probe(1);
    first->focusControls = 2;
    GUIProbeScript* second = Probe(2);
    second->focusControls = 1;
    // Learn the IDs: a repaint runs every control.
    Dispatch(Event(InputEventRecord::kRepaint), false);
    TakeCalls();
    Dispatch(Key(9));
    const int32_t a = GetGUIDisplayState(0)->keyboardControl;
    EXPECT_NE(a, 0);
    Dispatch(Key(9));
    const int32_t b = GetGUIDisplayState(0)->keyboardControl;
    EXPECT_NE(b, a);
    // Shift-Tab arrives as 25 with Shift.
    Dispatch(Key(25, InputEventRecord::kModifierShift));
    EXPECT_EQ(GetGUIDisplayState(0)->keyboardControl, a) << "Shift-Tab goes back";
    Dispatch(Key(9, InputEventRecord::kModifierShift));
    EXPECT_NE(GetGUIDisplayState(0)->keyboardControl, a) << "Tab with Shift goes back too";
    const int32_t before = GetGUIDisplayState(0)->keyboardControl;

    // A Tab a control used moves nothing.
    second->useOnType = InputEventRecord::kKeyDown;
    EXPECT_EQ(Dispatch(Key(9)), InputEventRecord::kUsed);
    EXPECT_EQ(GetGUIDisplayState(0)->keyboardControl, before);
    second->useOnType = -1;

    // A mouse down outside every control clears the focus.
    Dispatch(Event(InputEventRecord::kMouseDown));
    EXPECT_EQ(GetGUIDisplayState(0)->keyboardControl, 0);
}
}  // namespace

namespace
{
class ScriptingAPI_GUIWindows : public ScriptingAPI_GUIDispatch
{
protected:
    void SetUp() override
    {
        ScriptingAPI_GUIDispatch::SetUp();
        apitest::GUIWindowScript::WindowUse() = {};
        apitest::GUIWindowScript::WindowRaise() = {};
    }
    apitest::GUIWindowScript* Windows(int32_t declareMask, int32_t modalMask = 0)
    {
        auto* script = static_cast<apitest::GUIWindowScript*>(Probe(9, mr::ClassOf<apitest::GUIWindowScript>()));
        script->declareMask = declareMask;
        script->modalMask = modalMask;
        return script;
    }
    static InputEventRecord At(int32_t type, float x, float y)
    {
        InputEventRecord event = Event(type);
        event.mousePosition = Vector2f(x, y);
        return event;
    }
    static GUIWindowList* List() { return GetGUIEventDispatcher()->GetWindowList(0); }
    static std::vector<int32_t> FrontToBack()
    {
        std::vector<int32_t> ids;
        for (GUIWindow* window : List()->windows)
            ids.push_back(window->id);
        return ids;
    }
    static Calls WindowCalls()
    {
        Calls windows;
        for (const std::string& call : TakeCalls())
        {
            if (call[0] == 'w')
                windows.push_back(call);
        }
        return windows;
    }
};

// Two overlapping windows (the later one declared in front): a mouse down
// goes to the front one under the mouse; a mouse down on the back one
// focuses it and sorts it to the front (depth -1, renumbered 0).
TEST_F(ScriptingAPI_GUIWindows, AClickFocusesTheWindowUnderTheMouseAndBringsItToTheFront)
{
    Windows(0b011);
    // The layout pass declares both (the later one in front) and calls each
    // for its layout; the mouse down goes to the front one under the mouse.
    Dispatch(At(InputEventRecord::kMouseDown, 30, 30));
    ASSERT_NE(nullptr, List());
    EXPECT_EQ((std::vector<int32_t>{2, 1}), FrontToBack());
    EXPECT_EQ((Calls{"w2:8", "w1:8", "w2:0"}), WindowCalls());
    EXPECT_EQ(2, List()->focusedID);

    // A click where only window 1 lies: it is focused and sorted to the
    // front, the depths renumbered.
    Dispatch(At(InputEventRecord::kMouseDown, 5, 5));
    EXPECT_EQ((std::vector<int32_t>{1, 2}), FrontToBack());
    EXPECT_EQ(0, List()->windows[0]->depth);
    EXPECT_EQ(1, List()->windows[1]->depth);
    EXPECT_EQ(1, List()->focusedID);
    EXPECT_EQ((Calls{"w2:8", "w1:8", "w1:0"}), WindowCalls()) << "laid out in the order before the click";

    // Repaint back to front; hover only in the window under the mouse.
    Dispatch(At(InputEventRecord::kRepaint, 5, 5), false);
    EXPECT_EQ((Calls{"w1:8", "w2:8", "w2:7:h0", "w1:7:h1"}), WindowCalls());

    // A click on no window: no focus, the order stays.
    Dispatch(At(InputEventRecord::kMouseDown, 300, 300));
    EXPECT_EQ(-1, List()->focusedID);
    EXPECT_EQ((std::vector<int32_t>{1, 2}), FrontToBack());
    // A mouse up over window 2 while no control holds the mouse goes to it.
    TakeCalls();
    Dispatch(At(InputEventRecord::kMouseUp, 60, 60));
    EXPECT_EQ((Calls{"w1:8", "w2:8", "w2:1"}), WindowCalls());
}

// A window not declared in a frame disappears at that frame's layout pass
// and loses the focus; its rectangle reads (0, 0, 0, 0) from then on.
TEST_F(ScriptingAPI_GUIWindows, AWindowNotDeclaredDisappearsAtTheLayoutPassAndLosesFocus)
{
    apitest::GUIWindowScript* script = Windows(0b011);
    Dispatch(At(InputEventRecord::kMouseDown, 60, 60));
    ASSERT_EQ(2, List()->focusedID);
    script->declareMask = 0b001;
    Dispatch(At(InputEventRecord::kMouseMove, 60, 60));
    EXPECT_EQ((std::vector<int32_t>{1}), FrontToBack());
    EXPECT_EQ(-1, List()->focusedID);
    EXPECT_EQ(nullptr, List()->Find(2));
    // Every handle of the remaining window was given back after the event,
    // each once (the destroyed one's with it).
    EXPECT_EQ(0u, List()->windows[0]->function);
    const uint32_t pinned = mr::GCHandleCount(mr::kGCHandlePinned);
    Dispatch(At(InputEventRecord::kMouseMove, 60, 60));
    EXPECT_EQ(pinned, mr::GCHandleCount(mr::kGCHandlePinned)) << "each event's handles are freed, once";
}

// A modal window takes a click outside it; everything behind reads the
// event as ignore and no other window is called.
TEST_F(ScriptingAPI_GUIWindows, AModalWindowSwallowsAClickOutsideIt)
{
    Windows(0b101, 0b100);
    GUIProbeScript* behind = Probe(4);
    behind->depth = 5;
    TakeCalls();
    EXPECT_EQ(InputEventRecord::kIgnore, Dispatch(At(InputEventRecord::kMouseDown, 10, 10)));
    const Calls calls = TakeCalls();
    // Outside its clip the modal window's function reads the click as ignore.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "w3:11"), 1) << "the modal window got it";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "w1:0"), 0) << "the window under the mouse did not";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "4:11"), 1) << "the component behind read ignore";
    EXPECT_EQ(3, List()->focusedID);
    // On repaint the modal window comes last of all, and nothing else may
    // show hover.
    Dispatch(At(InputEventRecord::kRepaint, 10, 10), false);
    const Calls painted = WindowCalls();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ("w3:7:h1", painted.back());
    EXPECT_EQ(std::count(painted.begin(), painted.end(), "w1:7:h0"), 1);
}

// An exception in a window function is logged, the window's clip and state
// are unwound, and the other windows are still called.
TEST_F(ScriptingAPI_GUIWindows, AnExceptionInAWindowIsLoggedAndUnwound)
{
    Windows(0b011);
    apitest::GUIWindowScript::WindowRaise() = {2, InputEventRecord::kRepaint};
    LogCapture log;
    Dispatch(At(InputEventRecord::kRepaint, 5, 5), false);
    EXPECT_TRUE(log.Contains("window failure"));
    EXPECT_FALSE(log.Contains("GUI Error")) << "the clips balance";
    EXPECT_FALSE(log.Contains("GUIClip")) << "the clips balance";
    const Calls calls = WindowCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "w2:7:h0"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "w1:7:h1"), 1) << "the window after it still drawn";
    EXPECT_EQ(GetGUIDisplayState(0)->componentState, nullptr);
    EXPECT_EQ(GetGUIDisplayState(0)->callDepth, 0);

    // A window that uses the event keeps it from the components behind.
    apitest::GUIWindowScript::WindowRaise() = {};
    apitest::GUIWindowScript::WindowUse() = {1, InputEventRecord::kMouseDown};
    GUIProbeScript* behind = Probe(4);
    behind->depth = 5;
    EXPECT_EQ(InputEventRecord::kUsed, Dispatch(At(InputEventRecord::kMouseDown, 5, 5)));
    const Calls used = TakeCalls();
    EXPECT_EQ(std::count(used.begin(), used.end(), "4:0"), 0);
}
}  // namespace
