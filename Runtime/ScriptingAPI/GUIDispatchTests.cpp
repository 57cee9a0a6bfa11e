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
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"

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
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::GUIProbeScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::GUIDisplayOneScript);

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

void AddGUIDispatchTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUIProbeScript>();
    assembly.Add<GUIDisplayOneScript>();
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
