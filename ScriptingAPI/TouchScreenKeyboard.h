// QuarnEngine.TouchScreenKeyboard: the on-screen keyboard of scripts. Each
// object holds a native record in its first field, made when it is opened
// and freed by Destroy (its finalizer calls Destroy); the text and the
// active, done and cancelled states belong to the one keyboard of the shell,
// so every keyboard object reads the same. An object whose record is gone
// reads "" and false.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
// The platform's keyboard types 0 to 7.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

struct TouchScreenKeyboard : ManagedObject
{
    void* m_Ptr;

    // Fills the arguments record and makes the native keyboard.
    void Construct(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection, Bool multiline, Bool secure, Bool alert,
                   ManagedString* textPlaceholder);
    // Secure and alert false, an empty placeholder.
    static TouchScreenKeyboard* Open(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection, Bool multiline);
    // Alert false, an empty placeholder.
    static TouchScreenKeyboard* Open(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection, Bool multiline,
                                     Bool secure);
    static TouchScreenKeyboard* Open(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection, Bool multiline,
                                     Bool secure, Bool alert, ManagedString* textPlaceholder);
    // True on the platforms that have an on-screen keyboard: 8, 11, 21, 23,
    // 26, 30 and 31 (Application.platform).
    static Bool IsSupported();

    // Internal calls.
    void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, ManagedString* text,
                                                       ManagedString* textPlaceholder);
    void Destroy();
    ManagedString* get_text();
    void set_text(ManagedString* text);
    static void set_hideInput(Bool hidden);
    Bool get_active();
    void set_active(Bool active);
    Bool get_done();
    Bool get_wasCanceled();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TouchScreenKeyboardType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TouchScreenKeyboard_InternalConstructorHelperArguments);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TouchScreenKeyboard);

namespace quarnapi
{
bool IsKeyboardSupportedOnPlatform(int32_t platform);
// Destroy, then the base finalizer; an exception Destroy raised is raised
// again afterwards.
void TouchScreenKeyboardFinalize(ManagedObject* self);
void AddTouchScreenKeyboardClasses(mr::AssemblyBuilder& assembly);
}
