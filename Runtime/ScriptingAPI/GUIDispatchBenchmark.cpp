// One frame of the immediate-mode GUI with 50 script components whose OnGUI
// lays out two labels and two buttons each: the module's two player-loop
// hooks (the queued input, here none, and the repaint of display 0, which
// runs every component's layout pass and then its repaint, in depth order);
// against the same 50 components' GUI code run directly, each for a layout
// event and a repaint inside a GUI pass of its own (GUIUtility.BeginGUI,
// OnGUI, EndGUI) without the module's dispatch. The counter "frameBytes" is
// the managed memory one dispatched frame allocates after the first. The
// text is measured with a font of the world's own (no glyphs, a line height).
//
// One mouse move dispatched by the module with one script component that
// declares 20 overlapping GUI windows each frame (through the windows' test
// call, as a script's window entry would), each with an empty function: the
// layout pass declares and lays out the 20 windows, the move goes to the
// window under the mouse; against the same dispatch with the component
// declaring no window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/GUIWindowTestSupport.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Text/Font.h"
#include "ScriptingAPI/GuiLayoutFacade.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGUISkin.h"
#include "ScriptingAPI/ManagedText.h"

namespace apitest
{
struct GUIBenchScript : QuarnEngine::MonoBehaviour
{
    ManagedString* first;
    ManagedString* second;

    void OnGUI()
    {
        QuarnEngine::GUILayout::Label(first);
        QuarnEngine::GUILayout::Button(second);
        QuarnEngine::GUILayout::Label(second);
        QuarnEngine::GUILayout::Button(first);
    }
};
// Declares windowCount windows of 40 x 40 points, each 2 points right of
// and below the one before, with an empty function.
struct GUIWindowBenchScript : QuarnEngine::MonoBehaviour
{
    int32_t windowCount;

    void OnGUI();
    static void WindowBody(int32_t) {}
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::GUIBenchScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::GUIWindowBenchScript);
QUARN_DEFINE_MANAGED_TYPE(apitest::GUIBenchScript)
{
    typedef apitest::GUIBenchScript S;
    builder.Name("ApiTests", "GUIBenchScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("first", &S::first).Field("second", &S::second);
    builder.Method("OnGUI", &S::OnGUI, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(apitest::GUIWindowBenchScript)
{
    typedef apitest::GUIWindowBenchScript S;
    builder.Name("ApiTests", "GUIWindowBenchScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("windowCount", &S::windowCount);
    builder.Method("OnGUI", &S::OnGUI, kMethodAttrPrivate);
}

void apitest::GUIWindowBenchScript::OnGUI()
{
    if (windowCount == 0)
        return;
    imguitest::WindowObjects objects;
    objects.function = mr::DelegateFromStatic<QuarnEngine::WindowFunction>(&GUIWindowBenchScript::WindowBody);
    objects.skin = QuarnEngine::GUI::get_skin();
    objects.style = objects.skin != nullptr ? static_cast<QuarnEngine::GUISkin*>(objects.skin)->get_window() : nullptr;
    for (int32_t i = 0; i < windowCount; ++i)
        imguitest::DeclareGUIWindow(i + 1, Rectf(2.0f * i, 2.0f * i, 40.0f, 40.0f), u"", objects, false);
}

void apitest::AddGUIDispatchBenchmarkClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUIBenchScript>();
    assembly.Add<GUIWindowBenchScript>();
}

namespace
{
namespace qe = QuarnEngine;
const int kGUIComponents = 50;

class GUIDispatchWorld : public apitest::ScriptingAPITest
{
public:
    void TestBody() override {}
    void RegisterExtraClasses() override { TextRenderingPrivate::Font::RegisterClass(); }
    // With components GUI components of GUIBenchScript.
    bool Start(bool module, int components = kGUIComponents)
    {
        SetUp();
        if (HasFatalFailure())
            return false;
        // The labels and buttons measure their text with a font of their
        // own: without one every look-up would log that the built-in font
        // is missing, and both sides would time the log.
        TextRenderingPrivate::Font* font = Make<TextRenderingPrivate::Font>();
        font->m_LineSpacing = 14.0f;
        font->m_FontSize = 10;
        SetGUIDefaultFont(font->GetInstanceID());
        if (module)
            InitializeIMGUIModule();
        else
            CreateGUIDisplayStates();
        m_Skin = qe::ScriptableObject::CreateInstance<qe::GUISkin>();
        // A skin that becomes current makes its font the default.
        m_Skin->set_font(static_cast<qe::Font*>(ManagedWrapperForObject(font)));
        m_Skin->get_button()->set_fixedWidth(60.0f);
        m_Skin->get_button()->set_fixedHeight(20.0f);
        m_Skin->get_label()->set_fixedWidth(40.0f);
        m_Skin->get_label()->set_fixedHeight(12.0f);
        SetGUIDefaultSkin(GetInstanceIDFromManagedObject(m_Skin));
        for (int i = 0; i < components; ++i)
        {
            std::string error;
            GameObject* owner = MakeGameObject(("gui" + std::to_string(i)).c_str());
            Component* added = AddComponent(*owner, CLASS_MonoBehaviour, mr::ClassOf<apitest::GUIBenchScript>(), &error);
            if (added == nullptr)
                return false;
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(added);
            apitest::GUIBenchScript* script = static_cast<apitest::GUIBenchScript*>(behaviour->GetInstance());
            script->first = mr::StringFromUtf8("First");
            script->second = mr::StringFromUtf8("Second");
            m_Components.push_back(behaviour);
        }
        return true;
    }
    // A component of GUIWindowBenchScript declaring windowCount windows.
    bool AddWindows(int32_t windowCount)
    {
        std::string error;
        GameObject* owner = MakeGameObject("windows");
        Component* added = AddComponent(*owner, CLASS_MonoBehaviour, mr::ClassOf<apitest::GUIWindowBenchScript>(), &error);
        if (added == nullptr)
            return false;
        static_cast<apitest::GUIWindowBenchScript*>(static_cast<MonoBehaviour*>(added)->GetInstance())->windowCount =
            windowCount;
        return true;
    }
    void Stop(bool module)
    {
        SetGUIDefaultSkin(kInstanceIDNone);
        SetGUIDefaultFont(kInstanceIDNone);
        if (module)
            CleanupIMGUIModule();
        else
            DestroyGUIDisplayStates();
        TearDown();
    }
    std::vector<MonoBehaviour*> m_Components;

private:
    qe::GUISkin* m_Skin = nullptr;
};

void BM_GUIDispatch_FrameOf50ComponentsThroughTheModule(benchmark::State& run)
{
    GUIDispatchWorld world;
    if (!world.Start(true))
    {
        run.SkipWithError("no managed runtime");
        return;
    }
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    auto frame = [&] {
        hooks.Call(kHookIMGUIInput);
        hooks.CallWithDisplay(kHookIMGUIDraw, 0);
    };
    frame();
    size_t frameBytes = 0;
    for (auto _ : run)
    {
        const size_t before = mr::GCTotalAllocatedBytes();
        frame();
        frameBytes = std::max(frameBytes, mr::GCTotalAllocatedBytes() - before);
    }
    run.counters["frameBytes"] = static_cast<double>(frameBytes);
    run.SetItemsProcessed(run.iterations() * kGUIComponents);
    world.Stop(true);
}
BENCHMARK(BM_GUIDispatch_FrameOf50ComponentsThroughTheModule);

void BM_GUIDispatch_FrameOf50ComponentsRunDirectly(benchmark::State& run)
{
    GUIDispatchWorld world;
    if (!world.Start(false))
    {
        run.SkipWithError("no managed runtime");
        return;
    }
    qe::Event::Internal_MakeMasterEventCurrent(0);
    GUIDisplayState* state = GetGUIDisplayState(0);
    InputEventRecord& event = state->GetCurrentEvent();
    std::vector<BehaviourGUIState> states(world.m_Components.size());
    auto pass = [&](size_t i, int32_t type) {
        event.type = type;
        state->clipStack.Begin(event);
        state->BeginComponentCall(&states[i]);
        const InstanceID id = world.m_Components[i]->GetInstanceID();
        qe::GUIUtility::BeginGUI(0, id, 1);
        static_cast<apitest::GUIBenchScript*>(world.m_Components[i]->GetInstance())->OnGUI();
        qe::GUIUtility::EndGUI(1);
        state->EndComponentCall();
        state->clipStack.End(event);
    };
    PushGUIDisplay(0);
    for (auto _ : run)
    {
        for (size_t i = 0; i < world.m_Components.size(); ++i)
            pass(i, InputEventRecord::kLayout);
        for (size_t i = world.m_Components.size(); i > 0; --i)
            pass(i - 1, InputEventRecord::kRepaint);
    }
    PopGUIDisplay();
    run.SetItemsProcessed(run.iterations() * kGUIComponents);
    world.Stop(false);
}
BENCHMARK(BM_GUIDispatch_FrameOf50ComponentsRunDirectly);

// One mouse move through the module's dispatcher with one component that
// declares windowCount windows.
void RunOneMoveWithWindows(benchmark::State& run, int32_t windowCount)
{
    GUIDispatchWorld world;
    if (!world.Start(true, 0))
    {
        run.SkipWithError("no managed runtime");
        return;
    }
    if (!world.AddWindows(windowCount))
    {
        run.SkipWithError("the windows' component cannot be added");
        world.Stop(true);
        return;
    }
    InputEventRecord move(0);
    move.type = InputEventRecord::kMouseMove;
    move.mousePosition = Vector2f(30.0f, 30.0f);
    auto dispatch = [&] {
        InputEventRecord event = move;
        GetGUIEventDispatcher()->Dispatch(event, true);
    };
    dispatch();
    const GUIWindowList* list = GetGUIEventDispatcher()->GetWindowList(0);
    if ((list != nullptr ? list->windows.size() : 0u) != static_cast<size_t>(windowCount))
    {
        run.SkipWithError("the windows were not declared");
        world.Stop(true);
        return;
    }
    for (auto _ : run)
        dispatch();
    run.SetItemsProcessed(run.iterations());
    world.Stop(true);
}

void BM_GUIWindows_OneMoveThrough20Windows(benchmark::State& run)
{
    RunOneMoveWithWindows(run, 20);
}
BENCHMARK(BM_GUIWindows_OneMoveThrough20Windows);

void BM_GUIWindows_OneMoveWithNoWindow(benchmark::State& run)
{
    RunOneMoveWithWindows(run, 0);
}
BENCHMARK(BM_GUIWindows_OneMoveWithNoWindow);
}  // namespace
