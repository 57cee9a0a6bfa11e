/*
 * Answers the scripts' input calls by forwarding them to the input manager or to the touch
 * tracking. Calls that take a key or mouse button check it first and raise on a bad value; only
 * then do they fetch the manager, so a bad argument raises even when there is no manager. The
 * manager is looked up anew on every call and may be null, in which case readers return a neutral
 * value and setters do nothing. No state is kept here between calls.
 */
#include "Runtime/ScriptingAPI/InputBindings.h"

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

// The managed and native touch records must have the same layout, as no field is converted on the
// way; a field added on one side alone would shift what scripts read, and a changed native size
// stops the build here.
static_assert(sizeof(Touch) == 68, "scripts copy the touch record whole");

namespace
{
void CheckKey(int32_t key)
{
    // The check returns null for a valid key and otherwise the message. The message is passed as
    // an argument to "%s", so a percent sign in it could not be taken for a format.
    if (const char* error = CheckKeyCodeArgument(key))
        RaiseArgumentException("%s", error);
}

void CheckMouseButton(int32_t button)
{
    if (const char* error = CheckMouseButtonArgument(button))
        RaiseArgumentException("%s", error);
}
}  // namespace

Bool InputGetKeyInt(int32_t key)
{
    CheckKey(key);
    const InputManager* input = GetInputManagerPtr();
    return BoolResult(input != nullptr && input->GetKey(key));
}

Bool InputGetKeyDownInt(int32_t key)
{
    CheckKey(key);
    const InputManager* input = GetInputManagerPtr();
    return BoolResult(input != nullptr && input->GetKeyDown(key));
}

Bool InputGetKeyUpInt(int32_t key)
{
    CheckKey(key);
    const InputManager* input = GetInputManagerPtr();
    return BoolResult(input != nullptr && input->GetKeyUp(key));
}

float InputGetAxisRaw(ManagedString* axisName)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxisRaw(StringArgument(axisName)) : 0.0f;
}

Bool InputGetButtonDown(ManagedString* buttonName)
{
    const InputManager* input = GetInputManagerPtr();
    return BoolResult(input != nullptr && input->GetButtonDown(StringArgument(buttonName)));
}

Bool InputGetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManagerPtr();
    return BoolResult(input != nullptr && input->GetMouseButton(button));
}

Bool InputGetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManagerPtr();
    return BoolResult(input != nullptr && input->GetMouseButtonDown(button));
}

Bool InputGetMouseButtonUp(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManagerPtr();
    return BoolResult(input != nullptr && input->GetMouseButtonUp(button));
}

void InputGetMousePosition(Vector3f& position)
{
    const InputManager* input = GetInputManagerPtr();
    const Vector2f mouse = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    // The mouse has two coordinates but scripts receive a three-component vector, so z is filled
    // with 0.
    position = Vector3f(mouse.x, mouse.y, 0.0f);
}

void InputGetMouseScrollDelta(Vector2f& delta)
{
    const InputManager* input = GetInputManagerPtr();
    delta = input != nullptr ? input->GetScrollDelta() : Vector2f(0.0f, 0.0f);
}

Bool InputGetMousePresent()
{
    return BoolResult(IsMousePresent());
}

void InputGetTouch(int32_t index, Touch& touch)
{
    // The valid indices are 0 to count - 1: with two touches, 2 and -1 both raise. With no touches
    // every index does.
    if (index < 0 || index >= GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    // The index has passed the bounds check by now, so a refusal here is reported as an internal
    // error and not as the script's mistake.
    if (!GetTouch(index, touch))
        RaiseQuarnException("Internal error.");
}

int32_t InputGetTouchCount()
{
    return GetTouchCount();
}

Bool InputGetTouchSupported()
{
    return BoolResult(true);
}

void InputSetIMECompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}

ManagedString* InputGetCompositionString()
{
    const InputManager* input = GetInputManagerPtr();
    // Without a manager the script gets an empty string, not null.
    return ManagedStringFromUtf8(input != nullptr ? input->GetCompositionString().c_str() : "");
}

void InputSetCompositionCursorPos(Vector2f& position)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPos(position);
}
