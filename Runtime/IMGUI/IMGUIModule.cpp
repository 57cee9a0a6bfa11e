/*
 * Runs the script components' GUI for queued input and for each display's repaint, and connects
 * this to the player through hooks and module callbacks. GUIEventDispatcher::Dispatch copies an
 * event into the display's state, runs a layout pass that records the components' depths, then
 * sends the event front to back or paints back to front with the windows in between. Each
 * component call goes through Call, and RunGUIPass and RunComponentGUI wrap its OnGUI in the
 * managed begin and end calls. Focus and window lists stay in the dispatcher between events and
 * are lent to the display state during one. InitializeIMGUIModule must come first, and
 * CleanupIMGUIModule undoes it.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/BlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScriptMethods.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
// Displays 0 to 7 have an event slot. A pool block must be large enough for one GUIOrderEntry,
// since the pool's raw blocks are used as entries directly.
enum
{
    kEventDisplayCount = 8,
    kOrderBlockSize = 48,
    kOrderPageSize = 32768,
};

// The components' GUI host and the module's interface in one object.
class IMGUIModule : public IIMGUI, public ScriptGUIHost
{
public:
    // IIMGUI
    bool RunComponentGUI(int32_t displayIndex, BehaviourGUIState& state, int32_t layoutType, int32_t skinMode,
                         ManagedMethod* onGUI, InstanceID instanceID) override;
    void AddGUIComponent(BehaviourListNode& node) override;
    ManagedClass* GetGUIStyleClass() override { return IMGUIScriptTable::Class(IMGUIScriptMethods::kGUIStyleClass); }
    int32_t Query() override { return 0; }
    int32_t GetGUITargetDisplays(ManagedClass* scriptClass) override;

    // ScriptGUIHost
    int32_t GetGUITargetMask(ManagedClass* scriptClass) override { return GetGUITargetDisplays(scriptClass); }
    void RegisterGUINode(BehaviourListNode& node) override { AddGUIComponent(node); }
    void RunGUIPass(MonoBehaviour& behaviour, MonoBehaviourGUIState*& state, ManagedMethod* onGUI, InstanceID instanceID,
                    void* moduleArguments) override;
    void DestroyGUIState(MonoBehaviourGUIState* state) override;
};

IMGUIModule* s_Module = nullptr;
GUIEventDispatcher* s_Dispatcher = nullptr;
// The components' GUI states this module made; the ones still alive are
// freed with the module, and a state it did not make is never touched.
dynamic_array<MonoBehaviourGUIState*>* s_ComponentGUIStates = nullptr;

bool IsModuleState(MonoBehaviourGUIState* state)
{
    // False once the list is gone, so a state handed back after clean-up is left alone and not
    // deleted twice.
    return s_ComponentGUIStates != nullptr && std::find(s_ComponentGUIStates->begin(), s_ComponentGUIStates->end(), state) != s_ComponentGUIStates->end();
}
IIMGUI* s_PreviousModule = nullptr;
ScriptGUIHost* s_PreviousHost = nullptr;

ManagedObject* InstanceOf(InstanceID id)
{
    // The component is looked up by ID at the time of the call; one that has been destroyed, or an
    // ID of another kind of object, gives null.
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

void ProcessQueuedGUIEvents()
{
    if (s_Dispatcher != nullptr)
        s_Dispatcher->ProcessQueuedEvents();
}

void RepaintGUIDisplay(int32_t displayIndex)
{
    if (s_Dispatcher != nullptr)
        s_Dispatcher->RepaintDisplay(displayIndex);
}

void RegisteredIMGUIModule() {}

bool ByDepth(const GUIOrderEntry* a, const GUIOrderEntry* b)
{
    return a->depth < b->depth;
}

float RealtimeNow()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
}
}  // namespace

// --- The module ---

bool IMGUIModule::RunComponentGUI(int32_t displayIndex, BehaviourGUIState& componentState, int32_t layoutType,
                                  int32_t skinMode, ManagedMethod* onGUI, InstanceID instanceID)
{
    GUIDisplayState* state = GetGUIDisplayState(displayIndex);
    if (state == nullptr)
        return false;
    InputEventRecord& event = state->GetCurrentEvent();
    // Begin is paired with End on the normal path and with Reset after an exception, so the clip
    // stack is closed whichever way the call ends.
    state->clipStack.Begin(event);
    state->BeginComponentCall(&componentState);

    if (ManagedMethod* begin = IMGUIScriptTable::Method(IMGUIScriptMethods::kBeginGUI))
    {
        ScriptingInvocation call(begin);
        call.arguments.AddInt(skinMode);
        call.arguments.AddInt(instanceID);
        call.arguments.AddInt(layoutType);
        call.contextInstanceID = instanceID;
        call.Invoke(nullptr);
    }

    ManagedObject* raised = nullptr;
    ScriptingInvocation run(InstanceOf(instanceID), onGUI);
    // The exception is caught in raised and not logged at once, because EndGUIFromException may
    // recognise and handle it.
    run.logException = false;
    run.Invoke(&raised);
    if (raised != nullptr)
    {
        bool handled = false;
        if (ManagedMethod* fromException = IMGUIScriptTable::Method(IMGUIScriptMethods::kEndGUIFromException))
        {
            ScriptingInvocation end(fromException);
            end.arguments.AddObject(raised);
            ManagedObject* endRaised = nullptr;
            handled = end.InvokeReturningBool(&endRaised) && endRaised == nullptr;
        }
        // The function broke off at an unknown clip depth, so the stack is reset and not ended.
        // EndGUI is skipped on this path.
        state->clipStack.Reset();
        state->EndComponentCall();
        // An unhandled exception is logged and counts as not used, so the event goes on to the
        // next component. A handled one reports used according to the event's type, as a normal
        // end does.
        if (!handled)
        {
            LogManagedException(raised, instanceID);
            return false;
        }
        return state->GetCurrentEvent().type == InputEventRecord::kUsed;
    }

    if (ManagedMethod* end = IMGUIScriptTable::Method(IMGUIScriptMethods::kEndGUI))
    {
        ScriptingInvocation call(end);
        call.arguments.AddInt(layoutType);
        call.contextInstanceID = instanceID;
        call.Invoke(nullptr);
    }
    state->EndComponentCall();
    state->clipStack.End(state->GetCurrentEvent());
    return state->GetCurrentEvent().type == InputEventRecord::kUsed;
}

void IMGUIModule::AddGUIComponent(BehaviourListNode& node)
{
    if (s_Dispatcher != nullptr)
        s_Dispatcher->AddComponent(node);
}

int32_t IMGUIModule::GetGUITargetDisplays(ManagedClass* scriptClass)
{
    ManagedMethod* lookup = IMGUIScriptTable::Method(IMGUIScriptMethods::kGetGUITargetAttrValue);
    if (lookup == nullptr || scriptClass == nullptr)
        return 1;
    ScriptingInvocation call(lookup);
    call.arguments.AddObject(ManagedClassGetTypeObject(scriptClass));
    call.arguments.AddCString("OnGUI");
    ManagedObject* raised = nullptr;
    const int32_t mask = call.InvokeReturningInt(&raised);
    // Bit n of the mask stands for display n, so 5 means displays 0 and 2. An exception or a
    // result of -1 falls back to 1, the first display alone, as does a missing lookup method
    // above.
    return raised != nullptr || mask == -1 ? 1 : mask;
}

void IMGUIModule::RunGUIPass(MonoBehaviour&, MonoBehaviourGUIState*& state, ManagedMethod* onGUI, InstanceID instanceID,
                             void* moduleArguments)
{
    GUICallArguments* arguments = static_cast<GUICallArguments*>(moduleArguments);
    if (arguments == nullptr)
        return;
    // The state is made on the component's first GUI pass and kept through the reference for later
    // ones. A state from another host is replaced but not freed, as it is not this module's to
    // delete.
    if (state == nullptr || !IsModuleState(state))
    {
        state = QUARN_NEW(MonoBehaviourGUIState, kMemEditorGui)();
        if (s_ComponentGUIStates != nullptr)
            s_ComponentGUIStates->push_back(state);
    }
    arguments->state = &state->state;
    arguments->used = RunComponentGUI(arguments->displayIndex, state->state, arguments->layoutType,
                                      arguments->skinMode, onGUI, instanceID);
}

void IMGUIModule::DestroyGUIState(MonoBehaviourGUIState* state)
{
    if (!IsModuleState(state))
        return;
    // Taken off the list before the delete, so that clean-up does not free it a second time.
    s_ComponentGUIStates->erase(std::find(s_ComponentGUIStates->begin(), s_ComponentGUIStates->end(), state));
    QUARN_DELETE(state, kMemEditorGui);
}

// --- The dispatcher ---

GUIEventDispatcher::GUIEventDispatcher()
    : m_Order(kMemEditorGui),
      m_Collected(kMemEditorGui),
      m_Pool(QUARN_NEW(BlockPool, kMemPoolAlloc)("mempoolalloc", kOrderBlockSize, kOrderPageSize, kMemPoolAlloc))
{
    // The list is a ring with m_Components as its end mark; pointing to itself means empty, so
    // adding and removing need no null checks.
    m_Components.prev = &m_Components;
    m_Components.next = &m_Components;
}

GUIEventDispatcher::~GUIEventDispatcher()
{
    // The entries must go back while the pool still exists; it is deleted last.
    ClearOrder();
    // The nodes are not owned here. They are unlinked one by one so that none keeps pointing into
    // this object after it is gone.
    while (m_Components.next != &m_Components)
        m_Components.next->RemoveFromList();
    m_Components.prev = nullptr;
    m_Components.next = nullptr;
    for (FocusRecord& focus : m_Focus)
    {
        if (focus.windowList != nullptr)
            QUARN_DELETE(focus.windowList, kMemEditorGui);
        focus.windowList = nullptr;
    }
    QUARN_DELETE(m_Pool, kMemPoolAlloc);
}

void GUIEventDispatcher::AddComponent(BehaviourListNode& node)
{
    // Unlinking first lets a component be added again: it moves to the end of the list and is not
    // linked in two places.
    node.RemoveFromList();
    node.prev = m_Components.prev;
    node.next = &m_Components;
    m_Components.prev->next = &node;
    m_Components.prev = &node;
}

size_t GUIEventDispatcher::GetComponentCount() const
{
    size_t count = 0;
    for (const BehaviourListNode* node = m_Components.next; node != &m_Components; node = node->next)
        ++count;
    return count;
}

void GUIEventDispatcher::ClearOrder()
{
    for (GUIOrderEntry* entry : m_Order)
        m_Pool->Deallocate(entry);
    m_Order.clear();
}

bool GUIEventDispatcher::Call(InstanceID component, int32_t displayIndex, int32_t layoutType, BehaviourGUIState** outState)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(component));
    if (outState != nullptr)
        *outState = nullptr;
    // An earlier component's GUI may have destroyed this one, which then counts as not having used
    // the event; outState is already null by then.
    if (behaviour == nullptr)
        return false;
    GUICallArguments arguments;
    arguments.displayIndex = displayIndex;
    arguments.layoutType = layoutType;
    arguments.skinMode = 0;
    // RunGUIPass writes the component's state and the used flag into this record, and both are
    // read back below.
    behaviour->DoGUI(&arguments);
    if (outState != nullptr)
        *outState = arguments.state;
    return arguments.used;
}

void GUIEventDispatcher::ProcessQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    for (int32_t display = 0; display < kEventDisplayCount; ++display)
    {
        // The newest event is remembered for each display, because RepaintDisplay builds its
        // repaint event from it, mouse position included.
        if (InputEventRecord* newest = queue.FindLastEventForDisplay(display))
            m_LastEvents[display].CopyFrom(*newest);
    }
    dynamic_array<size_t> usedPositions(kMemTempAlloc);
    for (size_t position = 0; position < queue.GetCount(); ++position)
    {
        // The components work on a copy; the queue itself changes just by the removals after the
        // loop, so positions stay valid while it runs.
        InputEventRecord copy(*queue.GetEvent(position));
        if (copy.type == InputEventRecord::kMouseMove)
            continue;
        if (copy.type == InputEventRecord::kMouseDown || copy.type == InputEventRecord::kMouseUp ||
            copy.type == InputEventRecord::kKeyDown)
            SetGUILastInputTime(copy.displayIndex, RealtimeNow());
        Dispatch(copy, true);
        if (copy.type == InputEventRecord::kUsed)
            usedPositions.push_back(position);
    }
    // Removing from the highest position down keeps the others right. With 1 and 3 used, taking 3
    // first leaves 1 in place, while taking 1 first would shift 3 to 2.
    for (size_t i = usedPositions.size(); i > 0; --i)
        queue.RemoveEvent(usedPositions[i - 1]);
}

void GUIEventDispatcher::RepaintDisplay(int32_t displayIndex)
{
    // The index picks a slot in m_LastEvents, so one outside 0 to 7 must not get past here.
    if (displayIndex < 0 || displayIndex >= kEventDisplayCount)
        return;
    InputEventRecord repaint(m_LastEvents[displayIndex]);
    repaint.type = InputEventRecord::kRepaint;
    repaint.displayIndex = displayIndex;
    Dispatch(repaint, false);
}

void GUIEventDispatcher::Dispatch(InputEventRecord& event, bool frontToBack)
{
    const int32_t display = event.displayIndex;
    GUIDisplayState* state = GetGUIDisplayState(display);
    ManagedMethod* makeCurrent = IMGUIScriptTable::Method(IMGUIScriptMethods::kMakeMasterEventCurrent);
    if (state == nullptr || makeCurrent == nullptr)
        return;
    {
        ScriptingInvocation call(makeCurrent);
        call.arguments.AddInt(display);
        call.Invoke(nullptr);
    }
    InputEventRecord& current = state->GetCurrentEvent();
    // The event passed in may already be the display's current one, in which case there is nothing
    // to copy.
    if (&current != &event)
        current.CopyFrom(event);

    PushGUIDisplay(display);
    // The window list is moved, not shared: the record's pointer is cleared while the display
    // state has it, so one of the two holds it at a time. restoreFocus moves it back, including a
    // list created during this event, and must run before each return from here on.
    FocusRecord& focus = m_Focus[display];
    state->keyboardControl = focus.keyboardControl;
    state->keyboardFocusShown = focus.keyboardFocusShown;
    state->windowList = focus.windowList;
    focus.windowList = nullptr;
    state->pixelsPerPoint = 1.0f;
    auto restoreFocus = [&]() {
        focus.keyboardControl = state->keyboardControl;
        focus.keyboardFocusShown = state->keyboardFocusShown;
        focus.windowList = state->windowList;
        state->windowList = nullptr;
    };

    // With no components there is nothing to call, but the focus, the event's type and the pushed
    // display still have to be put back as at the normal end.
    if (m_Components.next == &m_Components)
    {
        restoreFocus();
        m_MouseOverGUI = false;
        event.type = current.type;
        PopGUIDisplay();
        return;
    }

    const int32_t originalType = current.type;
    int32_t tabDirection = 0;
    // The direction comes from the shift modifier and not from the character: either character
    // gives 1 without shift and -1 with it.
    if (current.type == InputEventRecord::kKeyDown && (current.character == 9 || current.character == 25))
        tabDirection = (current.modifiers & InputEventRecord::kModifierShift) != 0 ? -1 : 1;

    // Collect: layout users for the layout pass, the others called at once.
    m_Collected.clear();
    m_Collected.reserve(GetComponentCount());
    bool used = false;
    {
        typedef BehaviourListNode::Walk Walk;
        Walk walk{&m_Components, m_Components.next, BehaviourListNode::CurrentWalk()};
        BehaviourListNode::CurrentWalk() = &walk;
        while (walk.cursor != &m_Components && walk.cursor != nullptr)
        {
            BehaviourListNode* node = walk.cursor;
            // The cursor moves on before the component is called, so a component that unlinks its
            // own node does not break the loop. The walk lives on the stack, so CurrentWalk must
            // get the outer one back before this block ends.
            walk.cursor = node->next;
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(node->owner);
            if (behaviour == nullptr || ((behaviour->GetGUITargetMask() >> display) & 1) == 0)
                continue;
            // Layout users are kept as instance IDs, so one destroyed before its turn is noticed
            // in Call. The others run at once in list order, and after one has used the event the
            // rest of them are skipped.
            if (behaviour->GetUseGUILayout())
                m_Collected.push_back(behaviour->GetInstanceID());
            else if (!used)
                used = Call(behaviour->GetInstanceID(), display, 0, nullptr) || used;
        }
        BehaviourListNode::CurrentWalk() = walk.outer;
    }

    ClearOrder();
    // The windows' calls at the dispatch's points, each returning at once
    // while the display has no window; noModal while it has no modal one.
    const auto noModal = [&]() { return state->windowList == nullptr || state->windowList->modal == nullptr; };
    if (!m_Collected.empty())
    {
        // If a component without layout has already used the event, savedType is kUsed; putting it
        // back after the layout pass keeps the event from the ordered components.
        const int32_t savedType = current.type;
        current.type = InputEventRecord::kLayout;
        // This clears the windows' used marks and so must come before the components declare their
        // windows; the finish below destroys the ones that stayed unmarked.
        DispatchGUIWindows(*state, true, noModal());
        for (InstanceID component : m_Collected)
        {
            BehaviourGUIState* componentState = nullptr;
            Call(component, display, 1, &componentState);
            GUIOrderEntry* entry = static_cast<GUIOrderEntry*>(m_Pool->Allocate());
            if (entry == nullptr)
                continue;
            // Read straight after the call, while the display state still holds the depth this
            // component's function left there.
            entry->depth = state->depth;
            entry->component = component;
            entry->state = componentState;
            m_Order.push_back(entry);
        }
        if (state->windowList != nullptr)
        {
            // FinishGUIWindows does not begin the clip stack itself, and CallGUIWindow does
            // nothing while the stack is empty, so the clipping is set up around it.
            state->clipStack.Begin(current);
            FinishGUIWindows(*state, noModal());
            state->clipStack.End(current);
        }
        // Lower depths come first and are in front; components of equal depth keep the order in
        // which they were added.
        std::stable_sort(m_Order.begin(), m_Order.end(), &ByDepth);
        current.type = savedType;
    }

    if (frontToBack)
    {
        state->mouseOverGUI = m_MouseOverGUI ? 1 : 0;
        if (!m_Order.empty() && current.type != InputEventRecord::kUsed)
        {
            // The windows get the event once: before the first entry at
            // depth 1 or more (the first with a modal window), else before
            // the last one.
            const bool hasModal = !noModal();
            // With depths -1, 0, 1, 2 the windows go before index 2, the first at 1 or more. With
            // -1, 0, 0 there is none, so the last index, 2, stays.
            size_t windowsAt = m_Order.size() - 1;
            for (size_t i = 0; i < m_Order.size(); ++i)
            {
                if (hasModal || m_Order[i]->depth >= 1)
                {
                    windowsAt = i;
                    break;
                }
            }
            for (size_t i = 0; i < m_Order.size(); ++i)
            {
                if (i == windowsAt && state->windowList != nullptr)
                {
                    DispatchGUIWindows(*state, true, noModal());
                    const bool taken = current.type == InputEventRecord::kUsed;
                    // The component at this place gets the event just when no window took it.
                    // Either way FinishGUIWindows runs before the loop is left, so its release of
                    // the window handles is not skipped.
                    if (!taken && Call(m_Order[i]->component, display, 1, nullptr))
                    {
                        FinishGUIWindows(*state, noModal());
                        break;
                    }
                    FinishGUIWindows(*state, noModal());
                    if (taken)
                        break;
                    continue;
                }
                if (Call(m_Order[i]->component, display, 1, nullptr))
                    break;
            }
        }
        used = current.type == InputEventRecord::kUsed;
        // A mouse down that nothing used takes the keyboard focus away from the control that had
        // it.
        if (originalType == InputEventRecord::kMouseDown && !used)
            state->keyboardControl = 0;
        if ((originalType == InputEventRecord::kMouseDown || originalType == InputEventRecord::kMouseUp) && used)
            state->mouseOverGUI = 1;
    }
    else
    {
        // Cleared before painting, because the repaint works it out afresh: a window that holds
        // the mouse sets it again when it is called.
        state->mouseOverGUI = 0;
        m_MouseOverGUI = false;
        const bool windows = state->windowList != nullptr;
        if (windows)
            DispatchGUIWindows(*state, true, noModal());
        bool painted = false;
        for (size_t i = m_Order.size(); i > 0; --i)
        {
            Call(m_Order[i - 1]->component, display, 1, nullptr);
            // The windows right after the entry that has one at depth
            // below 1 in front of it, or after the front-most one.
            if (windows && !painted && (i == 1 || m_Order[i - 2]->depth < 1))
            {
                state->clipStack.Begin(current);
                FinishGUIWindows(*state, noModal());
                state->clipStack.End(current);
                painted = true;
            }
        }
        if (state->windowList != nullptr && state->windowList->modal != nullptr)
        {
            state->clipStack.Begin(current);
            RepaintModalGUIWindow(*state);
            state->clipStack.End(current);
        }
    }

    if (tabDirection != 0 && current.type != InputEventRecord::kUsed && !m_Order.empty())
    {
        dynamic_array<BehaviourGUIState*> lists(kMemTempAlloc);
        GUIWindowList* windows = state->windowList;
        // With a focused window, tabbing stays among that window's controls; otherwise it runs
        // through the components' lists in depth order, front first.
        GUIWindow* focused = windows != nullptr && windows->focusedID != -1 ? windows->Find(windows->focusedID) : nullptr;
        if (focused != nullptr)
            lists.push_back(&focused->controlIDs);
        else
        {
            for (GUIOrderEntry* entry : m_Order)
            {
                if (entry->state != nullptr)
                    lists.push_back(entry->state);
            }
        }
        state->keyboardControl = NextKeyboardControl(lists.data(), lists.size(), tabDirection > 0);
    }

    // Catches the handles that FinishGUIWindows kept because of a modal window; those already
    // freed are 0 and are passed over.
    if (state->windowList != nullptr && originalType != InputEventRecord::kLayout)
        ReleaseGUIWindowHandles(*state->windowList);
    restoreFocus();
    // Kept for the next event, whose front-to-back pass starts from this value.
    m_MouseOverGUI = state->mouseOverGUI != 0;
    if (m_MouseOverGUI)
    {
        ScriptingInvocation moved("QuarnEngine.dll", "QuarnEngine", "SendMouseEvents", "SetMouseMoved");
        if (moved.method != nullptr)
            moved.Invoke(nullptr);
    }
    // The result goes back through the caller's event; ProcessQueuedEvents reads kUsed from it to
    // decide on the removal.
    event.type = current.type;
    PopGUIDisplay();
}

GUIEventDispatcher* GetGUIEventDispatcher()
{
    return s_Dispatcher;
}

// --- Start-up and clean-up ---

void InitializeIMGUIModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = QUARN_NEW(IMGUIModule, kMemEditorGui)();
    // The module and host that were installed before are remembered, so that clean-up can put them
    // back.
    s_PreviousModule = SetIIMGUI(s_Module);
    s_PreviousHost = SetScriptGUIHost(s_Module);
    GetPlayerLoopHookTable().SetHook(kHookIMGUIInput, &ProcessQueuedGUIEvents);
    GetPlayerLoopHookTable().SetDisplayHook(kHookIMGUIDraw, &RepaintGUIDisplay);
    s_Dispatcher = QUARN_NEW(GUIEventDispatcher, kMemEditorGui)();
    s_ComponentGUIStates = QUARN_NEW(dynamic_array<MonoBehaviourGUIState*>, kMemEditorGui)(kMemEditorGui);
    CreateGUIDisplayStates();
}

void CleanupIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    DestroyGUIDisplayStates();
    QUARN_DELETE(s_Dispatcher, kMemEditorGui);
    s_Dispatcher = nullptr;
    // These are the states whose components did not hand them back through DestroyGUIState. The
    // dispatcher is already gone, so no GUI pass from it can still reach them.
    for (MonoBehaviourGUIState* state : *s_ComponentGUIStates)
        QUARN_DELETE(state, kMemEditorGui);
    QUARN_DELETE(s_ComponentGUIStates, kMemEditorGui);
    s_ComponentGUIStates = nullptr;
    GetPlayerLoopHookTable().SetHook(kHookIMGUIInput, nullptr);
    GetPlayerLoopHookTable().SetDisplayHook(kHookIMGUIDraw, nullptr);
    // The previous host and module come back just if this one is still installed; one that was
    // installed later stays in place.
    if (GetScriptGUIHost() == s_Module)
        SetScriptGUIHost(s_PreviousHost);
    if (GetIIMGUI() == s_Module)
        SetIIMGUI(s_PreviousModule);
    QUARN_DELETE(s_Module, kMemEditorGui);
    // Null again, so a later InitializeIMGUIModule sets everything up anew.
    s_Module = nullptr;
}

void RegisterIMGUIModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The Contains checks make repeated registration harmless: each callback is entered once, so
    // start-up and clean-up do not run twice for one event.
    if (!callbacks.initializedModule.Contains(&InitializeIMGUIModule))
        callbacks.initializedModule.Register(&InitializeIMGUIModule);
    if (!callbacks.registeredModule.Contains(&RegisteredIMGUIModule))
        callbacks.registeredModule.Register(&RegisteredIMGUIModule);
    if (!callbacks.cleanupModule.Contains(&CleanupIMGUIModule))
        callbacks.cleanupModule.Register(&CleanupIMGUIModule);
}
