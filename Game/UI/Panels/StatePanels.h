// Three small script components that mirror gameplay state into the scene.
//
// SensorStatePanel: for n = the smaller of its two lists' lengths, on the
// circle sensors' SensorReleased each target's enabled flag becomes
// (its switch's state is not 0); on SensorStateChanged each target whose
// switch's state is 1 and that carries nothing (SwitchObject::HasOccupant)
// is enabled, the others left as they are. A list entry that is no live
// switch or behaviour is skipped.
//
// RegisteredObjectPanel: at start it finds the first of its four level ids
// whose level record is missing or not done. Coming back from one of the
// four levels (the level the hero left through the last gate), that
// level's registered item (RegisteredItem) gets state 1 after 2.0 s, through
// a RegisteredObjectLink; arriving from elsewhere, the first level's item
// gets it at once, only when the save holds mark 901
// (SaveManager::IsStoryUnseen false). All four done: nothing.
//
// EmptyUiBehaviourB: a script component with one 32-bit field, -1 by
// default, and no behaviour. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

inline constexpr float kRegisteredPanelDelay = 2.0f;
inline constexpr int32_t kRegisteredPanelMark = 901;
inline constexpr int32_t kRegisteredPanelState = 1;
inline constexpr int32_t kRegisteredPanelLevelCount = 4;

struct SensorStatePanel : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<ManagedObject*>* sensorLinks;  // SwitchObject
    System::Collections::Generic::List<ManagedObject*>* targets;      // Behaviour

    static void Construct(ManagedObject* self);
    void OnEnable();
    void OnDisable();
    void OnSensorReleased();
    void OnSensorStateChanged();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct RegisteredObjectPanel;

struct RegisteredObjectLink : ManagedObject
{
    int32_t index;
    RegisteredObjectPanel* panel;

    static RegisteredObjectLink* New(RegisteredObjectPanel* panel);
    void Highlight();
};

struct RegisteredObjectPanel : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<int32_t>* levelIds;

    // The four level ids of the game's table.
    static void Construct(ManagedObject* self);
    void Start();
    void Refresh();
    int32_t IndexOf(int32_t id);
    void HighlightFirst();
};

struct EmptyUiBehaviourB : QuarnEngine::MonoBehaviour
{
    int32_t value;

    static void Construct(ManagedObject* self);
};

QUARN_DECLARE_MANAGED_TYPE(SensorStatePanel);
QUARN_DECLARE_MANAGED_TYPE(RegisteredObjectLink);
QUARN_DECLARE_MANAGED_TYPE(RegisteredObjectPanel);
QUARN_DECLARE_MANAGED_TYPE(EmptyUiBehaviourB);

// The game's four level ids of the panel: 101, 102, 103, 104.
const int32_t* RegisteredPanelLevelIds();

void AddStatePanelClasses(mr::AssemblyBuilder& assembly);
