// The event system: the hub of UI input. At most one is current; it owns
// the selection, keeps the input modules of its object, ticks them every
// frame, chooses the one that processes input, and offers the raycast over
// every registered raycaster.
//
//   current            the first event system enabled while none is current;
//                      none after it is disabled, until one is enabled again
//   RefreshModules     the input modules of its object in component order,
//                      pruned from the end of the absent and the inactive
//   Update             (the current one only) tick every module; switch to
//                      the first module that is supported and should
//                      activate, or, with none current, to the first
//                      supported one; a frame that switches processes
//                      nothing, any other lets the current module process
//   SetSelectedObject  Deselect to the old selection, Select to the new one;
//                      the same object sends nothing; a receiver of either
//                      that selects is refused with an error (the guard,
//                      IsSelecting)
//   CollectRaycastHits every present, active raycaster in registration order
//                      appends its hits, which are then sorted by
//                      CompareRaycastResults: between different raycasters
//                      camera depth (higher first, only when both have a
//                      camera), sort-order priority, render-order priority
//                      (higher first); then sorting-layer value, sorting
//                      order, depth (higher first), distance (smaller first,
//                      an undefined one before every number), insertion
//                      index (smaller first)
//   IsPointerOverObject the current module's answer; false without one
//   lastSelectedGameObject (obsolete) always absent
//
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/InputModuleBase.h"
#include "UI/EventSystem/RaycasterBase.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
struct RaycastComparison : mr::DelegateOf<int32_t, RaycastResult, RaycastResult> {};

struct EventSystem : UIComponent
{
    System::Collections::Generic::List<InputModuleBase*>* inputModules;
    InputModuleBase* currentInputModule;
    GameObject* firstSelectedObject;
    ::Bool navigationEventsEnabled;
    int32_t dragThresholdPixels;
    GameObject* currentSelectedObject;
    ::Bool selectionInProgress;
    EventRecordBase* eventRecordCache;

    struct Statics
    {
        EventSystem* current;
        RaycastComparison* raycastComparison;
    };

    // The constructor: the module list and the defaults.
    static void Construct(ManagedObject* self);

    static EventSystem* get_current();
    static void set_current(EventSystem* value);

    InputModuleBase* get_currentInputModule() { return currentInputModule; }
    GameObject* get_firstSelectedObject() { return firstSelectedObject; }
    void set_firstSelectedObject(GameObject* value) { firstSelectedObject = value; }
    ::Bool get_navigationEventsEnabled() { return navigationEventsEnabled; }
    void set_navigationEventsEnabled(::Bool value) { navigationEventsEnabled = value; }
    int32_t get_dragThresholdPixels() { return dragThresholdPixels; }
    void set_dragThresholdPixels(int32_t value) { dragThresholdPixels = value; }
    GameObject* get_currentSelectedObject() { return currentSelectedObject; }
    GameObject* get_lastSelectedGameObject() { return nullptr; }
    ::Bool IsSelecting() { return selectionInProgress; }

    void RefreshModules();
    void SetSelectedObject(GameObject* object, EventRecordBase* record);
    void SetSelectedObject(GameObject* object);
    EventRecordBase* GetEventRecordCache();
    void CollectRaycastHits(PointerEventRecord* record, RaycastResultList* results);
    static int32_t CompareRaycastResults(RaycastResult a, RaycastResult b);
    ::Bool IsPointerOverObject(int32_t pointerId);
    ::Bool IsPointerOverObject() { return IsPointerOverObject(-1); }

    // Engine messages and their steps.
    void Update();
    void TickModules();
    void ChangeModule(InputModuleBase* module);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);

    // "Selected: <object>", then the current module's text or "No module".
    static ManagedString* ToStringOf(ManagedObject* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RaycastComparison);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::EventSystem);

namespace QuarnEngine::UI
{
void AddEventSystemClasses(mr::AssemblyBuilder& assembly);
}
