/*
 * Implements the managed class for the on-screen keyboard as a thin layer over the engine's
 * internal calls. The Open overloads end in one that allocates the object and runs Construct,
 * which packs the options and hands them to the native constructor helper. The property methods
 * forward straight to the engine and keep no copy of the state here. The finalizer releases the
 * native side through Destroy. The type definitions at the end describe the classes to the managed
 * runtime, and AddTouchScreenKeyboardClasses puts them into an assembly.
 */
#include "ScriptingAPI/TouchScreenKeyboard.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// The signatures through which the internal calls are made. Instance calls take the object as an
// explicit first parameter; HideInputCall and PlatformCall have none because they belong to no
// object. A signature has to agree with the native function, as the call is matched by its name
// text.
typedef void ConstructorHelperCall(TouchScreenKeyboard* self, TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                   ManagedString* text, ManagedString* textPlaceholder);
typedef void SelfCall(TouchScreenKeyboard* self);
typedef ManagedString* TextCall(TouchScreenKeyboard* self);
typedef void SetTextCall(TouchScreenKeyboard* self, ManagedString* text);
typedef void HideInputCall(Bool hidden);
typedef Bool StateCall(TouchScreenKeyboard* self);
typedef void SetActiveCall(TouchScreenKeyboard* self, Bool active);
typedef int32_t PlatformCall();

// Gives exactly 1 or 0 for the 32-bit fields of the argument block.
uint32_t Unsigned(Bool flag)
{
    return flag.IsTrue() ? 1u : 0u;
}
}  // namespace

// Works on an object that is already allocated. The five options travel in one block of 32-bit
// fields, while the two strings go separately as managed references. The block lives on this stack
// frame, so it is valid only during the call.
void TouchScreenKeyboard::Construct(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection, Bool multiline,
                                    Bool secure, Bool alert, ManagedString* textPlaceholder)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = Unsigned(autocorrection);
    arguments.multiline = Unsigned(multiline);
    arguments.secure = Unsigned(secure);
    arguments.alert = Unsigned(alert);
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

// The shorter overloads only fill in defaults, false for secure and alert, and leave the work to
// the overload with seven parameters; a change in behaviour belongs there.
TouchScreenKeyboard* TouchScreenKeyboard::Open(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection,
                                               Bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, Bool::From(false), Bool::From(false), mr::StringFromUtf8(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection,
                                               Bool multiline, Bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, Bool::From(false), mr::StringFromUtf8(""));
}

// Allocation and construction are separate steps here, so Construct has to be called explicitly.
// If it raises, the exception passes to the caller and no keyboard is returned.
TouchScreenKeyboard* TouchScreenKeyboard::Open(ManagedString* text, TouchScreenKeyboardType keyboardType, Bool autocorrection,
                                               Bool multiline, Bool secure, Bool alert, ManagedString* textPlaceholder)
{
    TouchScreenKeyboard* keyboard = mr::New<TouchScreenKeyboard>();
    keyboard->Construct(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

// Asks the engine for the platform number at each call and leaves the decision to
// IsKeyboardSupportedOnPlatform, which can thereby be used with any number, without a running
// engine.
Bool TouchScreenKeyboard::IsSupported()
{
    const int32_t platform = quarnapi::InternalCall<"QuarnEngine.Application::get_platform()", PlatformCall>()();
    return Bool::From(quarnapi::IsKeyboardSupportedOnPlatform(platform));
}

// The text names the engine function and must match its registered name, including the "&" that
// marks the block as passed by reference. The two literals are joined by the compiler into one
// name.
void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                                                        ManagedString* text, ManagedString* textPlaceholder)
{
    quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                           "QuarnEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)",
                           ConstructorHelperCall>()(this, arguments, text, textPlaceholder);
}

// Called by the finalizer and private in the metadata, so managed code outside the class does not
// reach it in the ordinary way.
void TouchScreenKeyboard::Destroy()
{
    quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::Destroy()", SelfCall>()(this);
}

ManagedString* TouchScreenKeyboard::get_text()
{
    return quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::get_text()", TextCall>()(this);
}

void TouchScreenKeyboard::set_text(ManagedString* text)
{
    quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::set_text(System.String)", SetTextCall>()(this, text);
}

// Passes no object: the setting applies to keyboard input as a whole and not to one keyboard.
void TouchScreenKeyboard::set_hideInput(Bool hidden)
{
    quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", HideInputCall>()(hidden);
}

Bool TouchScreenKeyboard::get_active()
{
    return quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::get_active()", StateCall>()(this);
}

void TouchScreenKeyboard::set_active(Bool active)
{
    quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::set_active(System.Boolean)", SetActiveCall>()(this, active);
}

Bool TouchScreenKeyboard::get_done()
{
    return quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::get_done()", StateCall>()(this);
}

Bool TouchScreenKeyboard::get_wasCanceled()
{
    return quarnapi::InternalCall<"QuarnEngine.TouchScreenKeyboard::get_wasCanceled()", StateCall>()(this);
}

namespace quarnapi
{
// Any number not listed, negative ones included, counts as unsupported: 11 gives true, 12 gives
// false. A further platform needs a case here before get_isSupported reports it.
bool IsKeyboardSupportedOnPlatform(int32_t platform)
{
    switch (platform)
    {
    case 8:
    case 11:
    case 21:
    case 23:
    case 26:
    case 30:
    case 31: return true;
    default: return false;
    }
}

// Acts like a try/finally around Destroy: the base finalizer must run even when Destroy raises, so
// the exception is kept and raised again afterwards. Should the base finalizer raise as well, its
// exception leaves this function and the kept one is dropped.
void TouchScreenKeyboardFinalize(ManagedObject* self)
{
    ManagedObject* raised = nullptr;
    try
    {
        static_cast<TouchScreenKeyboard*>(self)->Destroy();
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    // Both the class and its finalizer may be absent, in which case there is nothing further to
    // run.
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TouchScreenKeyboardType)
{
    builder.Name("QuarnEngine", "TouchScreenKeyboardType").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
}

// Without the public attribute, since the block only serves the call between Construct and the
// engine. Field names and members must be kept in step with the struct that Construct fills.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TouchScreenKeyboard_InternalConstructorHelperArguments)
{
    typedef TouchScreenKeyboard_InternalConstructorHelperArguments A;
    builder.Name("QuarnEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments").Attributes(kTypeAttrSealed);
    builder.Field("keyboardType", &A::keyboardType).Field("autocorrection", &A::autocorrection).Field("multiline", &A::multiline);
    builder.Field("secure", &A::secure).Field("alert", &A::alert);
}

// Methods added with builder.Method have their code in this file, while QUARN_INTERNAL_CALL_METHOD
// is used for those that forward to the engine call of the same name.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TouchScreenKeyboard)
{
    typedef TouchScreenKeyboard K;
    typedef TouchScreenKeyboardType T;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "TouchScreenKeyboard").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("m_Ptr", &K::m_Ptr);
    builder.Finalizer(&quarnapi::TouchScreenKeyboardFinalize);
    // The constructor shares kAccessor for its special-name bit, which .NET metadata expects on
    // ".ctor" as on property accessors.
    builder.Method(".ctor", &K::Construct, kAccessor);
    // The casts pick one overload each, as the address of Open alone would be ambiguous. All three
    // share a name in the metadata and differ by their 4, 5 and 7 parameters.
    builder.Method("Open", static_cast<K* (*)(ManagedString*, T, Bool, Bool)>(&K::Open), kPublic);
    builder.Method("Open", static_cast<K* (*)(ManagedString*, T, Bool, Bool, Bool)>(&K::Open), kPublic);
    builder.Method("Open", static_cast<K* (*)(ManagedString*, T, Bool, Bool, Bool, Bool, ManagedString*)>(&K::Open), kPublic);
    builder.Method("get_isSupported", &K::IsSupported, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("TouchScreenKeyboard_InternalConstructorHelper", &K::TouchScreenKeyboard_InternalConstructorHelper,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Destroy", &K::Destroy, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_text", &K::get_text, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_text", &K::set_text, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_hideInput", &K::set_hideInput, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_active", &K::get_active, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_active", &K::set_active, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_done", &K::get_done, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_wasCanceled", &K::get_wasCanceled, kAccessor);
}

namespace quarnapi
{
// Adds the enum and the argument block along with the class, because the class's method signatures
// refer to both.
void AddTouchScreenKeyboardClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TouchScreenKeyboardType>();
    assembly.Add<TouchScreenKeyboard_InternalConstructorHelperArguments>();
    assembly.Add<TouchScreenKeyboard>();
}
}
