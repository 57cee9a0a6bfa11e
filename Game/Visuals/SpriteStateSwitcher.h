// SpriteStateSwitcher: the visual of a token, a small sprite that rests in a
// holder and flies from one holder to another. At rest it drifts gently
// around its parent's origin (a new goal within `driftRadius` every 2 s);
// MoveTo sends it on a local move tween to a point of its parent, with its
// travel effects (an effect object and a particle system) shown until it
// arrives, and then calls the arrival callback with the token. It fades in
// and out over 0.5 s, and shows one of two states (0 plain, 1 special): the
// state picks the sprite ("Tokens/" + "TokenSpecial" or "TokenPlain") and the
// material of the travel effects ("Materials/TokenTrailPlain" or
// "Materials/TokenTrailSpecial" through the material cache).
//
// Main thread only; the tween engine drives the flight and the engine's
// coroutines the fades.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct ParticleSystem;
struct SpriteRenderer;
}

extern const char* const kTokenSpritePrefix;         // "Tokens/"
extern const char* const kTokenSpriteSpecial;        // "TokenSpecial"
extern const char* const kTokenSpritePlain;          // "TokenPlain"
extern const char* const kTokenTrailMaterialPlain;   // "TokenTrailPlain"
extern const char* const kTokenTrailMaterialSpecial; // "TokenTrailSpecial"
// The method the flight's tween calls by name when it ends.
extern const char* const kTokenArrivedMethod;        // "OnMoveDone"

struct SpriteStateSwitcher;
// Called with the token when its flight ends.
struct TokenArrivedHandler : mr::DelegateOf<void, SpriteStateSwitcher*> {};

struct SpriteStateSwitcher : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* effectObject;
    QuarnEngine::ParticleSystem* particles;
    TokenArrivedHandler* arrived;
    Bool floating;
    QuarnEngine::Vector2 driftStart;
    QuarnEngine::Vector2 driftGoal;
    float driftTime;
    float driftRadius;
    QuarnEngine::SpriteRenderer* spriteRenderer;
    int32_t state;

    static void Construct(ManagedObject* self);
    // The sprite renderer among the children (its own object first).
    void Awake();
    // The drift while floating (the local z kept).
    void Update();

    // A new drift leg from the current local position.
    void StartFloat();
    // Travel effects on, the callback kept, the drift stopped, and a local
    // move tween to (x, y, current local z): after a delay in [0.1, 0.4] s
    // when randomDelay is set, else at once; 1.0 s with easing 13 when fast
    // is set, else 0.7 s with easing 21. The tween ends in OnMoveDone.
    void MoveTo(TokenArrivedHandler* callback, Bool randomDelay, Bool fast, float x, float y);
    // Travel effects off, the callback called with the token, drift again.
    void OnMoveDone();
    // Both effect parts shown or hidden (only when both exist); shown plays
    // the particle system.
    void SetEffects(Bool on);
    // Stops the token's coroutines; the renderer on or off (on: alpha 1).
    void SetVisible(Bool on);
    void SetAlpha(float alpha);
    // Stops the token's coroutines and fades in (show) or out over 0.5 s
    // after the delay (none when it is 0 or less); the renderer is enabled
    // when the fade begins and stays so.
    void Fade(Bool show, float delay);
    // The same with a direction: 1 fades in, 0 fades out.
    void StartFade(int32_t direction, float delay);
    // No effect when the state is unchanged; otherwise the state's sprite
    // (kept when it does not load), a fade-in when fadeIn is set, and the
    // state's trail material on both effect parts' renderers.
    void SetState(int32_t newState, Bool fadeIn);
    int32_t GetState() { return state; }
    // The kind the token carries: its state.
    int32_t GetKind() { return state; }
    void SetSortingOrder(int32_t order);
    int32_t GetSortingOrder();
};

QUARN_DECLARE_MANAGED_TYPE(TokenArrivedHandler);
QUARN_DECLARE_MANAGED_TYPE(SpriteStateSwitcher);

void AddSpriteStateSwitcherClasses(mr::AssemblyBuilder& assembly);
