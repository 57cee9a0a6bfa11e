// Native bodies of the internal calls of QuarnEngine.TouchScreenKeyboard:
// the on-screen keyboard of scripts, over the shell's one keyboard
// (Runtime/Player/Services/ShellServices.h). A keyboard object holds its
// native record (type, placeholder, the four flags) in its first field; the
// text and the active, done and cancelled states are the shell keyboard's,
// the same for every keyboard object.
//
//   "TouchScreenKeyboard_InternalConstructorHelper" (this, arguments,
//         text, placeholder)   makes the record, prepares the shell's
//         keyboard (ShellKeyboardShow), resets its visible state and marks
//         the request, so the shell shows it at its next repaint
//   "Destroy"           frees the record and clears the field; without one,
//         nothing. Off the main thread (the finalizer thread) the field is
//         cleared at once and the record is freed on the main thread
//   "get_text"          "" without a record, else the shell's text
//   "set_text"          with a record: replaces the shell's text
//   "set_hideInput"     (static) whether the text field above the keyboard
//         is hidden; an active keyboard follows at once
//   "get_active", "get_done", "get_wasCanceled"   false without a record,
//         else the shell's state
//   "set_active"        with a record: true shows the keyboard again, false
//         hides it
//
// Main thread, except Destroy.
#pragma once

#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedTypes.h"

// The constructor's arguments as the managed side fills them: the keyboard
// type and the flags as unsigned integers (1 or 0), in this order.
struct TouchScreenKeyboardArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// The native record of one keyboard object.
struct TouchScreenKeyboardRecord
{
    int32_t keyboardType = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

void TouchScreenKeyboardInternalConstructorHelper(ManagedObject* self, TouchScreenKeyboardArguments& arguments, ManagedString* text,
                                                  ManagedString* placeholder);
void TouchScreenKeyboardDestroy(ManagedObject* self);
ManagedString* TouchScreenKeyboardGetText(ManagedObject* self);
void TouchScreenKeyboardSetText(ManagedObject* self, ManagedString* text);
void TouchScreenKeyboardSetHideInput(Bool hidden);
Bool TouchScreenKeyboardGetActive(ManagedObject* self);
void TouchScreenKeyboardSetActive(ManagedObject* self, Bool active);
Bool TouchScreenKeyboardGetDone(ManagedObject* self);
Bool TouchScreenKeyboardGetWasCanceled(ManagedObject* self);

// Keyboard records alive now (tests).
int32_t GetLiveTouchScreenKeyboardRecordCount();
