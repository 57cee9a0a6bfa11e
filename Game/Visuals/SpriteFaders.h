// Three small sprite components of the levels, all fading through FadeUtil.
//
// SpriteFadeStarter switches between two sprites with a 0.5 s cross-fade
// (its sound with it, while the scene is settled and the fade shows A), or
// at once; a switch's change (its sender an actor flag, read through the
// gameplay world's table) fades while the scene is settled and switches at
// once while a scene change runs. It starts with A hidden and B shown.
//
// SpriteFlicker, every 2, 3 or 4 s (a random whole number of seconds, by an
// invoke of its own step "Flicker"), runs a light pulse along its three
// sprites, from the last to the first, ten hundredths of a second a pass;
// the pulse leaves them at 0.1 alpha, or at 0.5 when it was lit up.
// DimAll dims the three at once and stops a running pulse at its next step;
// it cancels the pending step before it arms a new one, so repeated calls
// leave one chain. LightUp cancels the chain and runs a bright pulse.
// With a sprite count other than 3 it never pulses.
//
// SpriteFader fades its sprite (and its companion sprites) in over 0.5 s or
// out over 1 s and switches two lists of objects: a fade-out switches them
// at once, a fade-in once it ends.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}

// The flicker's invoked step.
extern const char* const kFlickerStepMethod;  // "Flicker"
// SpriteFlicker::Dim's log line, followed by the index.
extern const char* const kFlickerDimText;     // "SpriteFlicker: dim "
inline constexpr float kFlickerDimAlpha = 0.1f;
inline constexpr float kSpriteFadeStarterSeconds = 0.5f;

struct SpriteFadeStarter : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spriteA;
    QuarnEngine::SpriteRenderer* spriteB;
    ManagedString* soundName;

    void Start();
    // A shown when on and B when not, at once; a missing sprite is skipped.
    void SetShownInstant(Bool on);
    // The same as 0.5 s fades; with on, while the scene is settled, the
    // sound (its name trimmed, when not empty) through the sound player.
    void FadeTo(Bool on);
    // Nothing without a sender or when it is no live actor flag; else its
    // flag faded to while the scene is settled, switched to at once while a
    // scene change runs.
    void OnSwitch(ManagedObject* sender);
};

struct SpriteFlicker : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<QuarnEngine::SpriteRenderer*>* sprites;
    Bool stopRequested;

    static void Construct(ManagedObject* self);
    // The first step after a random delay.
    void Start();
    // A pulse, and the next step after a new random delay.
    void Flicker();
    void LightUp();
    void DimAll();
    void Dim(int32_t index);
    // The pulse's coroutine (nothing unless there are exactly 3 sprites).
    System::Collections::IEnumerator* Pulse(Bool bright);
};

struct SpriteFader : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<QuarnEngine::SpriteRenderer*>* extraSprites;
    QuarnEngine::SpriteRenderer* sprite;
    QuarnEngine::Behaviour* toggled;
    System::Collections::Generic::List<QuarnEngine::GameObject*>* hiddenObjects;
    System::Collections::Generic::List<QuarnEngine::GameObject*>* visibleObjects;

    static void Construct(ManagedObject* self);
    // The sprite renderer of its own object, and its first behaviour other
    // than this fader (none when it has no other).
    void Start();
    void SetAlpha(float a);
    void FadeIn();
    void FadeOut();
    // The fade's coroutine: nothing when the sprite is missing.
    System::Collections::IEnumerator* Fade(Bool show, float seconds);
};

QUARN_DECLARE_MANAGED_TYPE(SpriteFadeStarter);
QUARN_DECLARE_MANAGED_TYPE(SpriteFlicker);
QUARN_DECLARE_MANAGED_TYPE(SpriteFader);

// The visuals' table entries of the fade starter: SetShownInstant and
// FadeTo on a SpriteFadeStarter, nothing for an object of another class.
void FadeStarterShowNow(ManagedObject* starter, bool show);
void FadeStarterFade(ManagedObject* starter, bool show);
// The visuals' table entries of the flicker: DimAll and LightUp on a
// SpriteFlicker, nothing for an object of another class.
void FlickerDimAllEntry(ManagedObject* flicker);
void FlickerLightUpEntry(ManagedObject* flicker);

void AddSpriteFaderClasses(mr::AssemblyBuilder& assembly);
