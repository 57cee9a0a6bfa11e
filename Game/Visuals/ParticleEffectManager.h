// ParticleEffectManager: the scene-independent owner of the game's ambient
// particle systems (weather), its object's direct children. One per run:
// Instance finds or makes it (from the prefab kEffectManagerPrefab through
// the resource cache) and keeps it across scene changes. It shows or hides
// its systems by moving itself in depth (z 0 shown, z -20 hidden, outside
// what the cameras draw; the systems run on while hidden), plays and stops
// every active system under it (their child systems with them), doubles the
// rate and the box width of the systems it collected for wide levels, and
// moves to a level's position. It answers the hub's effects-shown,
// effects-hidden and effects-stopped events while enabled.
//
// The systems it scales are collected once, as it wakes: the active
// systems whose parent is its own transform, each with the constant rate
// and the box width it had then, so SetIntensity(false) restores them and
// SetIntensity(true) always gives twice those values. The boot sequence,
// the level's entry, the level builder and the options reach it through the
// visuals' table (VisualServices.h). Main thread only.
#pragma once

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct ParticleSystem;
}

extern const char* const kEffectManagerPrefab;  // "ParticleEffects" (under "Prefabs/")
extern const char* const kEffectsShownEvent;    // "EffectsShown"
extern const char* const kEffectsHiddenEvent;   // "EffectsHidden"
extern const char* const kEffectsStoppedEvent;  // "EffectsStopped"
inline constexpr float kEffectsHiddenDepth = -20.0f;

// One collected system with its rate and box width as collected.
struct ParticleData : ManagedObject
{
    QuarnEngine::ParticleSystem* particle;
    float baseRate;
    float baseBoxWidth;
};

struct ParticleEffectManager : QuarnEngine::MonoBehaviour
{
    // ParticleSystem to ParticleData.
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* effects;

    static void Construct(ManagedObject* self);
    // The stored manager while it lives; else the first one loaded, stored;
    // else a clone of the prefab (which must exist: a missing one raises
    // ArgumentException), stored and kept across scene changes.
    static ParticleEffectManager* Instance();

    // CollectEffects, and the object kept across scene changes.
    void Awake();
    void OnEnable();
    void OnDisable();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    // World z 0 or -20; x and y kept.
    void SetVisible(Bool visible);
    // Every active system under the object that is not playing.
    void PlayAll();
    void StopAll();
    // Rate and box width of the collected systems: twice the collected
    // values when doubled, else the collected values; the box keeps its y
    // and z.
    void SetIntensity(Bool doubled);
    void SetPosition(float x, float y, float z);
    // The active direct children's systems; a system met twice raises
    // ArgumentException.
    void CollectEffects();
};

QUARN_DECLARE_MANAGED_TYPE(ParticleData);
QUARN_DECLARE_MANAGED_TYPE(ParticleEffectManager);

// The visuals' table entries over the manager (VisualServices.h).
ManagedObject* EffectManagerEntry();
void EffectsVisibleEntry(bool visible);
void EffectsPlayAllEntry();
void EffectsWideEntry(bool wide);
void EffectsOffsetEntry(float x, float y, float z);

void AddParticleEffectManagerClasses(mr::AssemblyBuilder& assembly);
