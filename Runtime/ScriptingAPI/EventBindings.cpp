/*
 * Reads and writes the native input record behind a managed event, and links such records to the
 * GUI state of a display. The managed object owns its record from init to cleanup, while a display
 * state may merely borrow it as its current event. Freeing a record therefore first visits the
 * display states, which is main-thread work.
 */
#include "Runtime/ScriptingAPI/EventBindings.h"

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
InputEventRecord& Record(ManagedObject* self)
{
    return *static_cast<InputEventRecord*>(RequireNativeHandle(self));
}

void RequireDisplayIndex(int32_t displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        RaiseArgumentException("The display index %d lies outside 0 to %d", displayIndex, kGUIDisplayCount - 1);
}

void FreeRecord(void* pointer)
{
    InputEventRecord* record = static_cast<InputEventRecord*>(pointer);
    // A display state must not keep pointing at a record that goes.
    for (int32_t i = 0; i < kGUIDisplayCount; ++i)
    {
        GUIDisplayState* state = GetGUIDisplayState(i);
        // A state that owns its event holds a record no managed object has, so only a borrowed one
        // is replaced. The replacement carries the state's own index i.
        if (state != nullptr && state->currentEvent == record && !state->ownsEvent)
        {
            state->currentEvent = QUARN_NEW(InputEventRecord, kMemEditorGui)(i);
            state->ownsEvent = true;
        }
    }
    QUARN_DELETE(record, kMemEditorGui);
}
}  // namespace

void EventInit(ManagedObject* self, int32_t displayIndex)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // Checked before the old record is freed, so a refused index such as 8 leaves the event as it
    // was.
    RequireDisplayIndex(displayIndex);
    if (void* previous = ManagedObjectGetNative(self))
        FreeRecord(previous);
    ManagedObjectSetNative(self, QUARN_NEW(InputEventRecord, kMemEditorGui)(displayIndex));
}

void EventCleanup(ManagedObject* self)
{
    void* record = ManagedObjectGetNative(self);
    if (record == nullptr)
        return;
    // Cleared before the release, so a second cleanup finds null and the record is not freed
    // twice, even when its release is still waiting for the main thread.
    ManagedObjectSetNative(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
        FreeRecord(record);
    else
        mr::PostNativeRelease(&FreeRecord, record);
}

int32_t EventGetRawType(ManagedObject* self)
{
    return Record(self).type;
}

int32_t EventGetType(ManagedObject* self)
{
    const InputEventRecord& record = Record(self);
    // The stored index is checked again because the record can be written by other means than the
    // setter.
    RequireDisplayIndex(record.displayIndex);
    const GUIDisplayState* state = GetGUIDisplayState(record.displayIndex);
    return state != nullptr ? GetFilteredEventType(*state, record.type) : record.type;
}

void EventGetMousePosition(ManagedObject* self, Vector2f* out)
{
    *out = Record(self).mousePosition;
}

int32_t EventGetModifiers(ManagedObject* self)
{
    return Record(self).modifiers;
}

char16_t EventGetCharacter(ManagedObject* self)
{
    return static_cast<char16_t>(Record(self).character);
}

int32_t EventGetKeyCode(ManagedObject* self)
{
    return Record(self).keyCode;
}

ManagedString* EventGetCommandName(ManagedObject* self)
{
    const char* name = Record(self).GetCommandName();
    return ManagedStringFromUtf8(name != nullptr ? name : "");
}

void EventSetDisplayIndex(ManagedObject* self, int32_t displayIndex)
{
    InputEventRecord& record = Record(self);
    RequireDisplayIndex(displayIndex);
    record.displayIndex = displayIndex;
}

void EventInternalSetNativeEvent(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("GetRef");
    InputEventRecord* record = static_cast<InputEventRecord*>(pointer);
    RequireDisplayIndex(record->displayIndex);
    if (GUIDisplayState* state = GetGUIDisplayState(record->displayIndex))
        state->SetCurrentEvent(record);
}

Bool EventPopEvent(ManagedObject* outEvent)
{
    // Resolved before the queue is touched: a missing record raises here and no queued event is
    // lost.
    InputEventRecord& record = Record(outEvent);
    return BoolResult(GetGUIEventManager().PopEvent(record));
}
