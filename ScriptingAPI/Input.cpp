/*
 * Forwards script input queries to native functions and describes the same types to the managed
 * runtime. Public members that need a conversion or a value record go through a private wrapper;
 * the others are wrappers themselves and pass plain arguments straight on. Each wrapper finds its
 * native function by signature text, on first use, and keeps it in a slot of its own. No input
 * state is held here, so every answer is what the native side returns at that moment. The
 * registration half repeats each member by name, so a new member needs both a body and a
 * registration entry.
 */
#include "ScriptingAPI/Input.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// These shapes must match the native functions exactly: InternalCall casts the stored address to
// them without a check, so a wrong parameter or return type compiles and fails only when called.
// One shape serves all calls of its form, so KeyCall also carries mouse button numbers.
typedef Bool KeyCall(int32_t key);
typedef float AxisCall(ManagedString* name);
typedef Bool ButtonCall(ManagedString* name);
// The reference travels as an address, so a native function declared with a pointer parameter
// fits. The shape doesn't show direction: Vector2Call both fills the scroll delta and hands over
// the cursor position.
typedef void Vector3Call(Vector3& value);
typedef void Vector2Call(Vector2& value);
typedef Bool FlagCall();
typedef void TouchCall(int32_t index, Touch& value);
typedef int32_t CountCall();
typedef void CompositionModeCall(IMECompositionMode mode);
typedef ManagedString* TextCall();
}  // namespace

// --- Managed operations ---

Bool Input::GetKey(KeyCode key)
{
    // The enumeration's number is passed on without a range check. KeyCode::Mouse0 reaches the
    // native function as 323, and a value with no enumerator goes through as it is.
    return GetKeyInt(static_cast<int32_t>(key));
}

Bool Input::GetKeyDown(KeyCode key)
{
    return GetKeyDownInt(static_cast<int32_t>(key));
}

Bool Input::GetKeyUp(KeyCode key)
{
    return GetKeyUpInt(static_cast<int32_t>(key));
}

Vector3 Input::GetMousePosition()
{
    // The helper clears a local vector, lets the wrapper fill it and returns it, so a native
    // function that writes nothing yields (0, 0, 0) and not stack contents.
    return quarnapi::GetThroughAddress(&Input::INTERNAL_get_mousePosition);
}

Vector2 Input::GetMouseScrollDelta()
{
    return quarnapi::GetThroughAddress(&Input::INTERNAL_get_mouseScrollDelta);
}

Touch Input::GetTouch(int32_t index)
{
    // CallForResult takes the result type from the wrapper's last parameter, here Touch, and
    // supplies it cleared. The index isn't compared with get_touchCount. If the native function
    // returns without writing, the caller gets finger 0 in phase Began, since both are zero, so
    // the result alone can't show that a touch exists.
    return quarnapi::CallForResult(&Input::INTERNAL_CALL_GetTouch, index);
}

void Input::SetCompositionCursorPos(Vector2 position)
{
    // The wrapper takes a non-const reference, so the native function may write to it. It gets the
    // helper's copy, and such a write is lost.
    quarnapi::SetThroughCopy(&Input::INTERNAL_set_compositionCursorPos, position);
}

// --- Internal calls ---

Bool Input::GetKeyInt(int32_t key)
{
    // The text is both the look-up key and what gives this wrapper its own slot. A misspelt name
    // still compiles; if nothing is registered under the full name or the part before the
    // parenthesis, each call raises MissingMethodException.
    return quarnapi::InternalCall<"QuarnEngine.Input::GetKeyInt(System.Int32)", KeyCall>()(key);
}

Bool Input::GetKeyDownInt(int32_t key)
{
    return quarnapi::InternalCall<"QuarnEngine.Input::GetKeyDownInt(System.Int32)", KeyCall>()(key);
}

Bool Input::GetKeyUpInt(int32_t key)
{
    return quarnapi::InternalCall<"QuarnEngine.Input::GetKeyUpInt(System.Int32)", KeyCall>()(key);
}

// The string pointer goes on as received. A null or unknown name isn't caught here, so its outcome
// is up to the native function.
float Input::GetAxisRaw(ManagedString* axisName)
{
    return quarnapi::InternalCall<"QuarnEngine.Input::GetAxisRaw(System.String)", AxisCall>()(axisName);
}

Bool Input::GetButtonDown(ManagedString* buttonName)
{
    return quarnapi::InternalCall<"QuarnEngine.Input::GetButtonDown(System.String)", ButtonCall>()(buttonName);
}

// Takes the button number itself, not a KeyCode: the left button is 0 here but 323 in GetKey. The
// two numberings aren't converted into each other.
Bool Input::GetMouseButton(int32_t button)
{
    return quarnapi::InternalCall<"QuarnEngine.Input::GetMouseButton(System.Int32)", KeyCall>()(button);
}

Bool Input::GetMouseButtonDown(int32_t button)
{
    return quarnapi::InternalCall<"QuarnEngine.Input::GetMouseButtonDown(System.Int32)", KeyCall>()(button);
}

Bool Input::GetMouseButtonUp(int32_t button)
{
    return quarnapi::InternalCall<"QuarnEngine.Input::GetMouseButtonUp(System.Int32)", KeyCall>()(button);
}

void Input::INTERNAL_get_mousePosition(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Input::INTERNAL_get_mousePosition(QuarnEngine.Vector3&)", Vector3Call>()(value);
}

void Input::INTERNAL_get_mouseScrollDelta(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Input::INTERNAL_get_mouseScrollDelta(QuarnEngine.Vector2&)", Vector2Call>()(value);
}

Bool Input::get_mousePresent()
{
    return quarnapi::InternalCall<"QuarnEngine.Input::get_mousePresent()", FlagCall>()();
}

void Input::INTERNAL_CALL_GetTouch(int32_t index, Touch& value)
{
    // The parameter list in the text has no blank after the comma. With one, the exact-name
    // look-up would miss and only the cut name could match.
    quarnapi::InternalCall<"QuarnEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,QuarnEngine.Touch&)", TouchCall>()(index, value);
}

int32_t Input::get_touchCount()
{
    return quarnapi::InternalCall<"QuarnEngine.Input::get_touchCount()", CountCall>()();
}

Bool Input::get_touchSupported()
{
    return quarnapi::InternalCall<"QuarnEngine.Input::get_touchSupported()", FlagCall>()();
}

void Input::set_imeCompositionMode(IMECompositionMode mode)
{
    quarnapi::InternalCall<"QuarnEngine.Input::set_imeCompositionMode(QuarnEngine.IMECompositionMode)", CompositionModeCall>()(mode);
}

ManagedString* Input::get_compositionString()
{
    return quarnapi::InternalCall<"QuarnEngine.Input::get_compositionString()", TextCall>()();
}

void Input::INTERNAL_set_compositionCursorPos(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Input::INTERNAL_set_compositionCursorPos(QuarnEngine.Vector2&)", Vector2Call>()(value);
}

// --- Registration ---

namespace
{
// Shared by the enumerations and Touch. Input is registered without the serializable flag.
const uint32_t kValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
const uint32_t kPublic = kMethodAttrPublic;
const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kPrivate = kMethodAttrPrivate;
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::KeyCode)
{
    builder.Name("QuarnEngine", "KeyCode").Attributes(kValueType);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TouchPhase)
{
    builder.Name("QuarnEngine", "TouchPhase").Attributes(kValueType);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TouchType)
{
    builder.Name("QuarnEngine", "TouchType").Attributes(kValueType);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::IMECompositionMode)
{
    builder.Name("QuarnEngine", "IMECompositionMode").Attributes(kValueType);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Touch)
{
    // The names given here are what managed metadata shows, while the member pointers tie them to
    // the native layout. The fourteen fields fill the 68 bytes without gaps, for example m_Phase
    // at offset 36, after the finger id, three vectors, time delta and tap count. Adding or
    // reordering a field would break the match with the engine's record.
    typedef Touch T;
    builder.Name("QuarnEngine", "Touch").Attributes(kValueType);
    builder.Field("m_FingerId", &T::m_FingerId).Field("m_Position", &T::m_Position).Field("m_RawPosition", &T::m_RawPosition);
    builder.Field("m_PositionDelta", &T::m_PositionDelta).Field("m_TimeDelta", &T::m_TimeDelta).Field("m_TapCount", &T::m_TapCount);
    builder.Field("m_Phase", &T::m_Phase).Field("m_Type", &T::m_Type).Field("m_Pressure", &T::m_Pressure);
    builder.Field("m_maximumPossiblePressure", &T::m_maximumPossiblePressure).Field("m_Radius", &T::m_Radius);
    builder.Field("m_RadiusVariance", &T::m_RadiusVariance).Field("m_AltitudeAngle", &T::m_AltitudeAngle);
    builder.Field("m_AzimuthAngle", &T::m_AzimuthAngle);
    // Only these four values have accessors; the other ten fields are described as fields alone.
    builder.Method("get_fingerId", &T::GetFingerId, kAccessor).Method("get_position", &T::GetPosition, kAccessor);
    builder.Method("get_phase", &T::GetPhase, kAccessor).Method("get_type", &T::GetType, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Input)
{
    typedef Input I;
    builder.Name("QuarnEngine", "Input").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("GetKey", &I::GetKey, kPublic).Method("GetKeyDown", &I::GetKeyDown, kPublic).Method("GetKeyUp", &I::GetKeyUp, kPublic);
    builder.Method("get_mousePosition", &I::GetMousePosition, kAccessor).Method("get_mouseScrollDelta", &I::GetMouseScrollDelta, kAccessor);
    builder.Method("GetTouch", &I::GetTouch, kPublic);
    builder.Method("set_compositionCursorPos", &I::SetCompositionCursorPos, kAccessor);
    // The macro expands to a call on a variable named builder and adds the internal-call marker.
    // Wrappers reached through a public member above are private; those that scripts call directly
    // are public or accessors.
    QUARN_INTERNAL_CALL_METHOD("GetKeyInt", &I::GetKeyInt, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetKeyDownInt", &I::GetKeyDownInt, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetKeyUpInt", &I::GetKeyUpInt, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetAxisRaw", &I::GetAxisRaw, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetButtonDown", &I::GetButtonDown, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetMouseButton", &I::GetMouseButton, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetMouseButtonDown", &I::GetMouseButtonDown, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetMouseButtonUp", &I::GetMouseButtonUp, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_mousePosition", &I::INTERNAL_get_mousePosition, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_mouseScrollDelta", &I::INTERNAL_get_mouseScrollDelta, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_mousePresent", &I::get_mousePresent, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetTouch", &I::INTERNAL_CALL_GetTouch, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_touchCount", &I::get_touchCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_touchSupported", &I::get_touchSupported, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_imeCompositionMode", &I::set_imeCompositionMode, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_compositionString", &I::get_compositionString, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_compositionCursorPos", &I::INTERNAL_set_compositionCursorPos, kPrivate);
}

namespace quarnapi
{
void AddInputClasses(mr::AssemblyBuilder& assembly)
{
    // Enumerations go in before Touch, which has fields of two of them, and Touch before Input,
    // which returns it.
    assembly.Add<KeyCode>();
    assembly.Add<TouchPhase>();
    assembly.Add<TouchType>();
    assembly.Add<IMECompositionMode>();
    assembly.Add<Touch>();
    assembly.Add<Input>();
}
}
