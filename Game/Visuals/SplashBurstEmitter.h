// SplashBurstEmitter: water splashes along the tops of a level's splash
// boxes. At start it clones the splash prefab (kSplashPrefab through the
// resource cache) along the top edge of every active 2D box collider below
// it on the splash layer: starting 0.25 units in from the edge's left end
// and every 0.5 units after it, as long as that distance lies within the
// edge's length (so a turned box ends too); one emitter a point on a solid
// box, a column of int(2 x height) + 1 emitters 0.5 apart reaching down a
// trigger box (a falling sheet of water), each slightly jittered. The
// emitters are made once and then only moved and replayed.
//
// On the hub's splash-start event it runs EmitBursts by name after 0.5 s
// and every 0.5 s; splash-stop cancels that and asks for a new cover check;
// effects-stopped and effects-hidden silence it for the rest of its life.
// A burst step replays each idle, active emitter (z 0, jittered about its
// place) when RandomRangeInt(0, 10) is below burstThreshold (1: one chance
// in ten); on a cover check first every emitter inside the cover zone
// (GameFlow::HasColliderAt) is switched off and every other one on.
//
// The engine's 3D colliders are not built, so the splash boxes are the 2D
// box colliders of the level; their offset is the box's centre, taken
// without the transform's rotation and scale. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct ParticleSystem;
}

extern const char* const kSplashPrefab;          // "Splash" (under "Prefabs/")
extern const char* const kSplashLayerName;       // "Splash"
extern const char* const kSplashStartEvent;      // "SplashStart"
extern const char* const kSplashStopEvent;       // "SplashStop"
// The repeating step's name.
extern const char* const kSplashBurstMethod;     // "EmitBursts"

struct SplashBurstEmitter : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* splashPrefab;
    System::Collections::Generic::List<QuarnEngine::ParticleSystem*>* emitters;
    System::Collections::Generic::List<QuarnEngine::Vector2>* basePositions;
    Bool recheckCover;
    int32_t burstThreshold;

    // Empty lists, recheckCover set, burstThreshold 1.
    static void Construct(ManagedObject* self);
    void OnEnable();
    void OnDisable();
    // The prefab loaded, the emitters placed.
    void Start();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    void RequestCoverCheck() { recheckCover = Bool::From(true); }
    void PlaceEmitters();
    void EmitBursts();
};

QUARN_DECLARE_MANAGED_TYPE(SplashBurstEmitter);

void AddSplashBurstEmitterClasses(mr::AssemblyBuilder& assembly);
