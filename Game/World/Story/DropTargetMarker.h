// DropTargetMarker: the marker over the level object that would receive the
// held piece. On the hub's DropTargetShown whose data is a world touch
// controller it moves under that object's transform (its world position
// kept) and shows itself there: the first time since it was cleared it
// activates its object, plays kDropMarkerShowState from its start and
// stands at the object's (x, y, 0); while it is shown, a new target only
// takes it as a child. DropTargetCleared plays kDropMarkerHideState (also
// when it is hidden already); the object stays active, the hide animation
// makes it invisible. It listens while enabled. Main thread only.
#pragma once

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

extern const char* const kDropMarkerShowState;   // "DropMarkerShow"
extern const char* const kDropMarkerHideState;   // "DropMarkerHide"

struct DropTargetMarker : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    Bool shown;

    void Awake();
    void OnEnable();
    void OnDisable();
    void ShowAt(QuarnEngine::Vector2 point);
    void HideMarker();

    // The hub listener: DropTargetShown, DropTargetCleared.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(DropTargetMarker);

void AddDropTargetMarkerClasses(mr::AssemblyBuilder& assembly);
