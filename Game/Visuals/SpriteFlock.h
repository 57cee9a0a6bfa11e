// SpriteFlipWander keeps a flock of twenty small sprites (birds, leaves)
// cloned from a template: while the flock flees, every 20th frame each clone
// within half a unit (in x) of the hero that has not fled yet flies off
// away from the hero on a five-second move tween, fading out; a clone's
// horizontal flip marks it as gone, from its flight until it comes back.
// Each flight ends in ReturnToPool (sent by name to the flock's object with
// the clone); while the flock does not flee, every 20th frame one pooled
// clone comes back near the template and fades in. The hero is the level
// controller's, reached through the gameplay world's table; without one a
// flee step or StartFlee raises NullReferenceException.
//
// RandomDrift bobs its object up and down by `range` about where it was
// placed: it starts at one end (chosen at random), waits a random part of
// `duration`, then moves from end to end in `duration` seconds, resting one
// frame at each end. Its local z stays as it was.
//
// Randomness is the engine's generator (Random.Range). Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}

inline constexpr int32_t kFlockSize = 20;
inline constexpr int32_t kFlockFrameInterval = 20;
// The method the flee tweens call by name when they end.
extern const char* const kFlockReturnMethod;  // "ReturnToPool"

struct SpriteFlipWander : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* templateSprite;  // "template"
    System::Collections::Generic::List<QuarnEngine::SpriteRenderer*>* flock;
    System::Collections::Generic::List<QuarnEngine::SpriteRenderer*>* pool;
    Bool fleeing;
    Bool fleeRight;

    static void Construct(ManagedObject* self);
    // The 20 clones under the template's parent, each near the template
    // (x within 1, y up to 0.15 above) and scaled to s in [0.5, 1].
    void Start();
    // On every 20th frame (by the engine's frame count): a flee step while
    // fleeing, else one return.
    void Update();
    // Fleeing, away from the hero: to the right when the hero stands at or
    // left of the template.
    void StartFlee();
    void StopFlee() { fleeing = Bool::From(false); }
    void FleeStep();
    void ReturnToPool(QuarnEngine::SpriteRenderer* clone);
    // A random pooled clone back near the template, fading in over 0.5 s.
    void ReturnOne();
};

struct RandomDrift : QuarnEngine::MonoBehaviour
{
    float range;
    float elapsed;
    QuarnEngine::Vector2 pointA;
    QuarnEngine::Vector2 pointB;
    float duration;
    Bool towardA;
    Bool running;

    // range 0.3, duration 6.
    static void Construct(ManagedObject* self);
    void Start();
    void Update();
    void StartMoving() { running = Bool::From(true); }
};

QUARN_DECLARE_MANAGED_TYPE(SpriteFlipWander);
QUARN_DECLARE_MANAGED_TYPE(RandomDrift);

void AddSpriteFlockClasses(mr::AssemblyBuilder& assembly);
