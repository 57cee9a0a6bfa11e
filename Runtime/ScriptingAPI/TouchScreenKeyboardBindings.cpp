/*
 * Ties keyboard objects of scripts to the shell's single keyboard. The constructor hands the
 * arguments to the shell and hangs a new record on the object; from then on the mere presence of
 * that record decides whether the object may read or change the shell's keyboard. Destroy detaches
 * the record before releasing it, and s_LiveRecords follows creation and release.
 */
#include "Runtime/ScriptingAPI/TouchScreenKeyboardBindings.h"

#include <atomic>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
std::atomic<int32_t> s_LiveRecords{0};

// Takes a void pointer so that it can also serve as the callback of PostNativeRelease. The label
// has to match the one used in the allocation.
void FreeRecord(void* record)
{
    QUARN_DELETE(static_cast<TouchScreenKeyboardRecord*>(record), kMemInput);
    s_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
}

// The record of a keyboard object; null when it has none.
TouchScreenKeyboardRecord* RecordOf(ManagedObject* self)
{
    // A null object raises here, which is a different case from an object without a record.
    return static_cast<TouchScreenKeyboardRecord*>(ManagedObjectGetNative(ThrowIfNullPointer(self)));
}
}  // namespace

void TouchScreenKeyboardInternalConstructorHelper(ManagedObject* self, TouchScreenKeyboardArguments& arguments, ManagedString* text,
                                                  ManagedString* placeholder)
{
    ThrowIfNullPointer(self);
    TouchScreenKeyboardRecord* record = QUARN_NEW(TouchScreenKeyboardRecord, kMemInput)();
    s_LiveRecords.fetch_add(1, std::memory_order_relaxed);
    record->keyboardType = static_cast<int32_t>(arguments.keyboardType);
    record->placeholder = StringArgument(placeholder);
    record->autocorrection = arguments.autocorrection != 0;
    record->multiline = arguments.multiline != 0;
    record->secure = arguments.secure != 0;
    record->alert = arguments.alert != 0;
    // Held in a local because the shell is given a bare character pointer, which must stay valid
    // during the call.
    const std::string initialText = StringArgument(text);
    ShellKeyboardShow(record->keyboardType, record->autocorrection ? 1 : 0, record->multiline, record->secure, record->alert,
                      initialText.c_str(), record->placeholder.c_str());
    ShellKeyboardResetVisibleState();
    RequestKeyboardShow();
    // Constructing the same object twice would otherwise leak the first record.
    if (void* previous = ManagedObjectGetNative(self))
        FreeRecord(previous);
    ManagedObjectSetNative(self, record);
}

void TouchScreenKeyboardDestroy(ManagedObject* self)
{
    TouchScreenKeyboardRecord* record = RecordOf(self);
    if (record == nullptr)
        return;
    // Cleared before the release, so a second Destroy, say an explicit one followed by the
    // finalizer, finds nothing to free.
    ManagedObjectSetNative(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
        FreeRecord(record);
    else
        mr::PostNativeRelease(&FreeRecord, record);
}

ManagedString* TouchScreenKeyboardGetText(ManagedObject* self)
{
    if (RecordOf(self) == nullptr)
        return ManagedStringFromUtf8("");
    return ManagedStringFromUtf8(ShellKeyboardGetText().c_str());
}

void TouchScreenKeyboardSetText(ManagedObject* self, ManagedString* text)
{
    if (RecordOf(self) == nullptr)
        return;
    ShellKeyboardSetText(StringArgument(text).c_str());
}

void TouchScreenKeyboardSetHideInput(Bool hidden)
{
    ShellKeyboardSetInputHidden(BoolArgument(hidden));
}

Bool TouchScreenKeyboardGetActive(ManagedObject* self)
{
    // The record is tested first, so a destroyed object answers false without asking the shell.
    return BoolResult(RecordOf(self) != nullptr && ShellKeyboardIsActive());
}

void TouchScreenKeyboardSetActive(ManagedObject* self, Bool active)
{
    if (RecordOf(self) == nullptr)
        return;
    if (BoolArgument(active))
        ShellKeyboardShowNow();
    else
        ShellKeyboardHide();
}

Bool TouchScreenKeyboardGetDone(ManagedObject* self)
{
    return BoolResult(RecordOf(self) != nullptr && ShellKeyboardIsDone());
}

Bool TouchScreenKeyboardGetWasCanceled(ManagedObject* self)
{
    return BoolResult(RecordOf(self) != nullptr && ShellKeyboardIsCanceled());
}

int32_t GetLiveTouchScreenKeyboardRecordCount()
{
    return s_LiveRecords.load(std::memory_order_relaxed);
}
