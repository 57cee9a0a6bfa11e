// FadeUtil: the game's one set of fade routines. Each fade function returns
// a new coroutine (an iterator the caller starts with StartCoroutine on one
// of its own components); nothing is shared between two of them.
//
// The fade rule (sprites, UI graphics and canvas groups):
//   first step  a missing or destroyed target ends the coroutine there,
//               touching nothing; otherwise t = 0 and from/to are fixed;
//   t < d       alpha = Lerp(from, to, t / d) is applied, then t grows by
//               Time.deltaTime and the step yields null (one frame);
//   t >= d      alpha = to exactly, the end action runs, and the coroutine
//               ends in that step without yielding.
// So the first frame shows exactly the start value, and a duration of 0 or
// less finishes in the first step. Sprites and graphics keep the red, green
// and blue they have at each step (re-read every step); only alpha changes.
//
// A stopped fade leaves the last alpha it applied (no end value, no end
// action). A target destroyed mid-fade raises the null-reference exception
// in the next step, which ends the coroutine. Resetting a coroutine raises
// NotSupportedException; disposing it finishes it.
//
// UI graphics are reached through the game core's UI table (the graphic's
// colour property): a live object the table does not read as a graphic, or
// no table at all, raises the null-reference exception at its first colour
// access. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedSprite.h"

struct FadeUtil : ManagedObject
{
    // Alpha 0 -> 1 (show) or 1 -> 0.
    static System::Collections::IEnumerator* FadeSprite(QuarnEngine::SpriteRenderer* renderer, Bool show,
                                                        float duration);
    // The same on a UI graphic's colour.
    static System::Collections::IEnumerator* FadeGraphic(QuarnEngine::Component* graphic, Bool show, float duration);
    // Alpha 0 -> target (show) or target -> 0; with deactivateAtEnd the
    // group's object is deactivated after the final alpha, whether the fade
    // showed or hid.
    static System::Collections::IEnumerator* FadeCanvasGroup(QuarnEngine::CanvasGroup* group, Bool show,
                                                             Bool deactivateAtEnd, float duration, float targetAlpha);
    // The same fade after one WaitForSeconds of the delay (from and to are
    // fixed first; the alpha is left alone meanwhile). A delay of 0 or less
    // starts at once.
    static System::Collections::IEnumerator* FadeCanvasGroupDelayed(QuarnEngine::CanvasGroup* group, Bool show,
                                                                    Bool deactivateAtEnd, float delay,
                                                                    float duration, float targetAlpha);
    // `count` out-and-in blinks (phase 1 -> 0, then 0 -> 1, each of the
    // duration, ending at the first step with t >= duration without an
    // exact final value); -1 blinks until stopped; 0 or any other negative
    // count ends at once. With a duration of 0 or less each phase applies
    // its end alpha and lasts one frame, so -1 never holds the frame.
    static System::Collections::IEnumerator* BlinkSprite(QuarnEngine::SpriteRenderer* renderer, int32_t count,
                                                         float duration);
    // Colour (1, 1, 1, 1) or (1, 1, 1, 0) at once; a missing renderer raises
    // the null-reference exception.
    static void SetSpriteShown(QuarnEngine::SpriteRenderer* renderer, Bool shown);
};

QUARN_DECLARE_MANAGED_TYPE(FadeUtil);

void AddFadeUtilClasses(mr::AssemblyBuilder& assembly);
