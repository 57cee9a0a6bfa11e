// The records every UI event is delivered with, and the raycast result.
//
//   ConsumableEventRecord  root: `used` (false when made); virtual Reset,
//                          Use, IsUsed
//   EventRecordBase        selection and button events: the event system that
//                          made it; its current input module, its selection,
//                          and SetSelectedObject through it with this record
//   AxisEventRecord        navigation moves: moveVector, direction (None)
//   PointerEventRecord     everything a finger or a mouse button does: press,
//                          hover and drag state kept from frame to frame by
//                          its input module (fields below in their order;
//                          pointerId -1, applyDragThreshold true, the hover
//                          list made with it). Setting pressedObject to a
//                          different object (absent included) moves the old
//                          one into lastPressedObject; setting the same one
//                          changes nothing. IsMoving: delta is not exactly
//                          (0, 0); IsScrolling likewise for scrollAmount.
//                          GetEnterCamera / GetPressCamera: the camera of the
//                          current / press hit's raycaster, absent (not an
//                          error) without a raycaster. worldPosition and
//                          worldNormal are obsolete and never written.
//   RaycastResult          one hit of a raycaster (a value): object,
//                          raycaster, distance, insertion index, depth,
//                          sorting layer and order, world position and normal,
//                          screen position. HasTarget: object and raycaster
//                          both present. Reset: all zero, the normal (0, 1, 0).
//
// Records are made by the input modules and the event system and reused: a
// module resets a record before each use, a receiver marks it used. Their
// text forms are for diagnostics. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine::UI
{
struct EventSystem;
struct InputModuleBase;
struct RaycasterBase;

struct ConsumableEventRecord : ManagedObject
{
    ::Bool used;

    // Through the class's table.
    void Reset();
    void Use();
    ::Bool IsUsed();

    static void ResetBase(ConsumableEventRecord* self) { self->used = ::Bool::From(false); }
    static void UseBase(ConsumableEventRecord* self) { self->used = ::Bool::From(true); }
    static ::Bool IsUsedBase(ConsumableEventRecord* self) { return self->used; }
};
struct ConsumableEventRecordVTable : mr::ObjectVTable
{
    void (*Reset)(ConsumableEventRecord* self);
    void (*Use)(ConsumableEventRecord* self);
    ::Bool (*IsUsed)(ConsumableEventRecord* self);
};

struct EventRecordBase : ConsumableEventRecord
{
    EventSystem* ownerSystem;

    static EventRecordBase* New(EventSystem* owner);
    void Construct(EventSystem* owner) { ownerSystem = owner; }
    InputModuleBase* GetCurrentInputModule();
    GameObject* GetSelectedObject();
    void SetSelectedObject(GameObject* object);
};

enum class NavigationDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

struct AxisEventRecord : EventRecordBase
{
    Vector2 moveVector;
    NavigationDirection direction;

    static AxisEventRecord* New(EventSystem* owner);
    void Construct(EventSystem* owner);
    Vector2 get_moveVector() { return moveVector; }
    void set_moveVector(Vector2 value) { moveVector = value; }
    NavigationDirection get_direction() { return direction; }
    void set_direction(NavigationDirection value) { direction = value; }
};

struct RaycastResult
{
    GameObject* m_GameObject;
    RaycasterBase* raycaster;
    float distance;
    float insertionIndex;
    int32_t depth;
    int32_t sortingLayerId;
    int32_t sortingOrder;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    GameObject* get_gameObject() { return m_GameObject; }
    void set_gameObject(GameObject* value) { m_GameObject = value; }
    ::Bool HasTarget();
    void Reset();
    // "" without a target, else one line per value.
    ManagedString* ToString();
};

struct PointerEventRecord : EventRecordBase
{
    GameObject* pressedObject;
    System::Collections::Generic::List<GameObject*>* hoveredObjects;
    GameObject* enteredObject;
    GameObject* lastPressedObject;
    GameObject* rawPressedObject;
    GameObject* draggedObject;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    ::Bool clickEligible;
    int32_t pointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressStartPosition;
    Vector3 worldPosition;
    Vector3 worldNormal;
    float lastClickTime;
    int32_t consecutiveClicks;
    Vector2 scrollAmount;
    ::Bool applyDragThreshold;
    ::Bool isDragging;
    PointerButton button;

    static PointerEventRecord* New(EventSystem* owner);
    void Construct(EventSystem* owner);

    GameObject* get_pressedObject() { return pressedObject; }
    // A different object moves the current one into lastPressedObject.
    void set_pressedObject(GameObject* value);
    ::Bool IsMoving();
    ::Bool IsScrolling();
    Camera* GetEnterCamera();
    Camera* GetPressCamera();
    Vector2 GetPosition() { return position; }
    ManagedString* ToString();
};

// The camera a hit's raycaster works with; absent without a raycaster.
Camera* RaycastCameraOf(const RaycastResult& result);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ConsumableEventRecord);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::EventRecordBase);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::NavigationDirection);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::PointerButton);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::AxisEventRecord);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RaycastResult);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::PointerEventRecord);

namespace QuarnEngine::UI
{
void AddEventRecordClasses(mr::AssemblyBuilder& assembly);
}
