// Native bodies of the internal calls of QuarnEngine.Input: keys, virtual
// axes and buttons, the mouse and the text composition from the input
// manager, touches from the touch tracking's snapshot of the frame.
//
//   "GetKeyInt", "GetKeyDownInt", "GetKeyUpInt"   key code 0 reads false; a
//         code outside 0 to 569 raises ArgumentException "Invalid KeyCode
//         enum."; held or pressed this frame / pressed / released this frame
//   "GetAxisRaw"                   of the axes of that name, the value of
//         largest magnitude (the first wins ties; 0 with none)
//   "GetButtonDown"                a key of a key axis of that name went down
//   "GetMouseButton", "GetMouseButtonDown", "GetMouseButtonUp"
//         buttons 0 to 6 as key codes 323 + button; any other button raises
//         ArgumentException "Invalid mouse button index."
//   "INTERNAL_get_mousePosition"   (x, y, 0); "INTERNAL_get_mouseScrollDelta"
//   "get_mousePresent"             false: no mouse on this platform
//   "INTERNAL_CALL_GetTouch"       the 68-byte touch record of the snapshot;
//         an index outside the touch count raises ArgumentException "Index
//         out of bounds.", a record the tracking refuses QuarnException
//         "Internal error."
//   "get_touchCount"               touches of this frame (at most 128)
//   "get_touchSupported"           true
//   "set_imeCompositionMode", "get_compositionString",
//   "INTERNAL_set_compositionCursorPos"   the input manager's composition
//
// Without an input manager every key, button and axis reads false or 0 and
// the composition calls change nothing. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct Touch;
struct Vector2f;
struct Vector3f;

Bool InputGetKeyInt(int32_t key);
Bool InputGetKeyDownInt(int32_t key);
Bool InputGetKeyUpInt(int32_t key);
float InputGetAxisRaw(ManagedString* axisName);
Bool InputGetButtonDown(ManagedString* buttonName);
Bool InputGetMouseButton(int32_t button);
Bool InputGetMouseButtonDown(int32_t button);
Bool InputGetMouseButtonUp(int32_t button);
void InputGetMousePosition(Vector3f& position);
void InputGetMouseScrollDelta(Vector2f& delta);
Bool InputGetMousePresent();
void InputGetTouch(int32_t index, Touch& touch);
int32_t InputGetTouchCount();
Bool InputGetTouchSupported();
void InputSetIMECompositionMode(int32_t mode);
ManagedString* InputGetCompositionString();
void InputSetCompositionCursorPos(Vector2f& position);
