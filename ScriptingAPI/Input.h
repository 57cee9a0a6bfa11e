// QuarnEngine.Input and QuarnEngine.Touch: the per-frame state of keys,
// virtual axes and buttons, the mouse, touches and the text composition,
// read through the engine's internal calls. Values change only between
// frames. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
// Key codes 1 to 569 (0: none); mouse button b is 323 + b.
enum class KeyCode : int32_t
{
    None = 0,
    Mouse0 = 323,
};

// 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

// 0 direct, 1 indirect, 2 stylus.
enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

// The input method's composition: 0 automatic, 1 on, 2 off.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// One touch as the touch tracking recorded it for the frame: 68 bytes, the
// engine's record copied whole.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t GetFingerId() const { return m_FingerId; }
    Vector2 GetPosition() const { return m_Position; }
    TouchPhase GetPhase() const { return m_Phase; }
    TouchType GetType() const { return m_Type; }
};

struct Input : ManagedObject
{
    static Bool GetKey(KeyCode key);
    static Bool GetKeyDown(KeyCode key);
    static Bool GetKeyUp(KeyCode key);
    static Vector3 GetMousePosition();
    static Vector2 GetMouseScrollDelta();
    // A zeroed touch filled by the engine.
    static Touch GetTouch(int32_t index);
    static void SetCompositionCursorPos(Vector2 position);

    // Internal calls.
    static Bool GetKeyInt(int32_t key);
    static Bool GetKeyDownInt(int32_t key);
    static Bool GetKeyUpInt(int32_t key);
    static float GetAxisRaw(ManagedString* axisName);
    static Bool GetButtonDown(ManagedString* buttonName);
    static Bool GetMouseButton(int32_t button);
    static Bool GetMouseButtonDown(int32_t button);
    static Bool GetMouseButtonUp(int32_t button);
    static void INTERNAL_get_mousePosition(Vector3& value);
    static void INTERNAL_get_mouseScrollDelta(Vector2& value);
    static Bool get_mousePresent();
    static void INTERNAL_CALL_GetTouch(int32_t index, Touch& value);
    static int32_t get_touchCount();
    static Bool get_touchSupported();
    static void set_imeCompositionMode(IMECompositionMode mode);
    static ManagedString* get_compositionString();
    static void INTERNAL_set_compositionCursorPos(Vector2& value);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::KeyCode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TouchPhase);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TouchType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::IMECompositionMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Touch);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Input);

namespace quarnapi
{
// Adds Input, Touch and their enumerations.
void AddInputClasses(mr::AssemblyBuilder& assembly);
}
