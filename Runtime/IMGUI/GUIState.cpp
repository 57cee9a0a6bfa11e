#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/Services/GUIEventManager.h"

namespace
{
struct GUIStates
{
    GUIControlState* control = nullptr;
    GUIDisplayState* displays[kGUIDisplayCount] = {};
};

GUIStates s_States;

int32_t s_DisplayStack[kGUIDisplayStackSize];
int32_t s_DisplayStackTop = -1;

const Rectf kNoRect{-1.0f, -1.0f, -1.0f, -1.0f};
}  // namespace

// ---------------------------------------------------------------------------
// Component and display states

void BehaviourGUIState::BeginPass()
{
    tabPhase = 1;
    firstFocusable = -1;
    lastFocusable = -1;
    beforeFocus = -1;
    afterFocus = -1;
    holdsFocus = false;
    cursor = 0;
}

GUIDisplayState::GUIDisplayState(int32_t index, GUIControlState& control)
    : clipStack(&pixelsPerPoint),
      controlState(&control),
      currentEvent(QUARN_NEW(InputEventRecord, kMemEditorGui)(index)),
      displayIndex(index)
{
}

GUIDisplayState::~GUIDisplayState()
{
    if (ownsEvent)
        QUARN_DELETE(currentEvent, kMemEditorGui);
}

void GUIDisplayState::BeginComponentCall(BehaviourGUIState* state)
{
    color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    enabled = 1;
    changed = 0;
    depth = 1;
    componentState = state;
    if (state != nullptr)
        state->BeginPass();
    ++callDepth;
}

void GUIDisplayState::EndComponentCall()
{
    componentState = nullptr;
    --callDepth;
}

int32_t GUIDisplayState::GetControlID(int32_t hint, int32_t focusType, const Rectf* rect)
{
    if (componentState == nullptr)
        return controlState->nextControlID++;
    const int32_t type = currentEvent->type;
    if (type == InputEventRecord::kUsed)
        return -1;

    const bool focusable = IsKeyboardFocusable(focusType);
    BehaviourGUIState& state = *componentState;
    ControlIDEntry* entry = nullptr;
    for (size_t i = state.cursor; i < state.entries.size(); ++i)
    {
        if (state.entries[i].hint == hint)
        {
            if (state.entries[i].id != 0)
            {
                entry = &state.entries[i];
                state.cursor = i + 1;
            }
            break;
        }
    }
    if (entry == nullptr)
    {
        state.entries.push_back(ControlIDEntry{hint, controlState->nextControlID++, focusable, kNoRect});
        state.cursor = state.entries.size();
        entry = &state.entries.back();
    }
    const int32_t id = entry->id;

    if (type == InputEventRecord::kKeyDown && enabled == 1 && focusable)
    {
        if (state.tabPhase == 2)
        {
            state.afterFocus = id;
            state.tabPhase = 3;
        }
        else if (state.tabPhase == 1)
        {
            if (state.firstFocusable == -1)
                state.firstFocusable = id;
            if (id == keyboardControl)
            {
                state.tabPhase = 2;
                state.holdsFocus = true;
            }
            else
                state.beforeFocus = id;
        }
        state.lastFocusable = id;
    }
    if (rect != nullptr && focusable && type != InputEventRecord::kLayout && type != InputEventRecord::kUsed)
        entry->rect = *rect;
    return id;
}

void GUIDisplayState::SetCurrentEvent(InputEventRecord* record)
{
    if (record == currentEvent)
        return;
    if (ownsEvent)
        QUARN_DELETE(currentEvent, kMemEditorGui);
    ownsEvent = false;
    currentEvent = record;
}

// ---------------------------------------------------------------------------
// The set of states

void CreateGUIDisplayStates()
{
    if (s_States.control != nullptr)
        return;
    s_States.control = QUARN_NEW(GUIControlState, kMemEditorGui)();
    for (int32_t i = 0; i < kGUIDisplayCount; ++i)
        s_States.displays[i] = QUARN_NEW(GUIDisplayState, kMemEditorGui)(i, *s_States.control);
}

void DestroyGUIDisplayStates()
{
    for (GUIDisplayState*& state : s_States.displays)
    {
        QUARN_DELETE(state, kMemEditorGui);
        state = nullptr;
    }
    QUARN_DELETE(s_States.control, kMemEditorGui);
    s_States.control = nullptr;
    s_DisplayStackTop = -1;
}

bool HasGUIDisplayStates()
{
    return s_States.control != nullptr;
}

GUIDisplayState* GetGUIDisplayState(int32_t displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return nullptr;
    return s_States.displays[displayIndex];
}

GUIControlState* GetGUIControlState()
{
    return s_States.control;
}

bool PushGUIDisplay(int32_t displayIndex)
{
    if (s_DisplayStackTop + 1 >= kGUIDisplayStackSize)
    {
        DebugLog("GUI display stack is full: a display push beyond 128 entries is refused", 0, __FILE__, __LINE__,
                 kLogModeError);
        return false;
    }
    s_DisplayStack[++s_DisplayStackTop] = displayIndex;
    return true;
}

void PopGUIDisplay()
{
    if (s_DisplayStackTop >= 0)
        --s_DisplayStackTop;
}

int32_t GetCurrentGUIDisplay()
{
    return s_DisplayStackTop >= 0 ? s_DisplayStack[s_DisplayStackTop] : 0;
}

int32_t GetGUIDisplayStackDepth()
{
    return s_DisplayStackTop + 1;
}

GUIDisplayState* GetCurrentGUIState()
{
    return GetGUIDisplayState(GetCurrentGUIDisplay());
}

// ---------------------------------------------------------------------------
// Tab

int32_t NextKeyboardControl(BehaviourGUIState* const* states, size_t count, bool forward)
{
    if (count == 0)
        return 0;
    size_t holder = count;
    for (size_t i = 0; i < count; ++i)
    {
        if (states[i] != nullptr && states[i]->holdsFocus)
        {
            holder = i;
            break;
        }
    }
    const bool hasHolder = holder < count;
    if (forward)
    {
        if (hasHolder && states[holder]->afterFocus != -1)
            return states[holder]->afterFocus;
        const size_t start = hasHolder ? (holder + 1) % count : 0;
        for (size_t n = 0; n < count; ++n)
        {
            const BehaviourGUIState* state = states[(start + n) % count];
            if (state != nullptr && state->firstFocusable != -1)
                return state->firstFocusable;
        }
        return 0;
    }
    if (hasHolder && states[holder]->beforeFocus != -1)
        return states[holder]->beforeFocus;
    const size_t start = hasHolder ? (holder + count - 1) % count : count - 1;
    for (size_t n = 0; n < count; ++n)
    {
        const BehaviourGUIState* state = states[(start + count - n) % count];
        if (state != nullptr && state->lastFocusable != -1)
            return state->lastFocusable;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Event types as GUI code reads them

int32_t GetFilteredEventType(const GUIDisplayState& state, int32_t type)
{
    if (state.enabled != 0)
    {
        if (!state.clipStack.IsMouseInside())
        {
            switch (type)
            {
                case InputEventRecord::kMouseDown:
                case InputEventRecord::kMouseUp:
                case InputEventRecord::kDragUpdated:
                case InputEventRecord::kDragPerform:
                case InputEventRecord::kContextClick:
                    return InputEventRecord::kIgnore;
                default:
                    break;
            }
        }
        return type;
    }
    if (type == InputEventRecord::kRepaint || type == InputEventRecord::kLayout || type == InputEventRecord::kUsed)
        return type;
    return InputEventRecord::kIgnore;
}

int32_t GetEventTypeForControl(const GUIDisplayState& state, int32_t type, int32_t controlID)
{
    const int32_t hot = state.controlState->hotControl;
    if (hot == 0)
        return GetFilteredEventType(state, type);
    const bool enabled = state.enabled != 0;
    const bool inside = state.clipStack.IsMouseInside();
    switch (type)
    {
        case InputEventRecord::kKeyDown:
        case InputEventRecord::kKeyUp:
        case InputEventRecord::kScrollWheel:
            return enabled && (inside || controlID == hot || controlID == state.keyboardControl) ? type
                                                                                                : InputEventRecord::kIgnore;
        case InputEventRecord::kMouseDown:
        case InputEventRecord::kMouseUp:
        case InputEventRecord::kMouseMove:
        case InputEventRecord::kMouseDrag:
            return enabled && (inside || controlID == hot) ? type : InputEventRecord::kIgnore;
        default:
            // Above 6 (and anything else) reads unchanged, even disabled.
            return type;
    }
}

// ---------------------------------------------------------------------------
// Last input times

namespace
{
float s_LastInputTimes[kGUIDisplayCount] = {};
}  // namespace

float GetGUILastInputTime(int32_t displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount ? s_LastInputTimes[displayIndex] : 0.0f;
}

void SetGUILastInputTime(int32_t displayIndex, float time)
{
    if (displayIndex >= 0 && displayIndex < kGUIDisplayCount)
        s_LastInputTimes[displayIndex] = time;
}
