// The walk-through panel: stages the hero's scripted walk into or out of a
// place (through a map gate, into a passage or back out of it).
//
//   WalkThroughGate (walkingOut)  out: from the hero's position to the far
//          point's; in: from the far point's position to the panel's own
//   WalkInPlace (walkingOut)      out: from the hero's position H to (the
//          panel's x, H.y + 0.3, 0); in: from H + (0, 0.3, 0) down to H
//   Play (walkingOut, start, target)  the level's hero loses control, lets
//          go of its held touch, stops and stands at start. Out: it shows
//          its walk at once and the cover group (when set) fades in over
//          1 s; delay 0. In: the cover shows at once and 0.5 s later the
//          hero (control off again) shows its walk and the cover fades out
//          over 1 s (its object stays active); delay 0.5. A world-space
//          move tween takes the hero to target after the delay in 1.5 s
//          (easing 21) and sends kIntroWalkDoneMessage to the panel's object;
//          with tintHero the tint routine runs (Finish at its end); after
//          delay + 1.5 s the hero's walk ends.
//   OnWalkTweenComplete  Finish when tintHero is clear
//   Finish  the hero's control back, its idle pose, onFinished (when set)
//          called, IntroPanelClosed posted
//
// The tint (each step the colour through Hero::SetTint, then the frame's
// delta added and one frame waited): in, (0, 0, 0, 0) at once, the delay,
// then grey lerp(0.2, 1, t / 1.5) and alpha lerp(0, 1, t / 1.2); out, the
// delay, then grey lerp(0.8, 0, t / 1.5) and alpha 1 up to t 0.3, then
// lerp(1, 0, (t - 0.3) / 1.2); at t 1.5 the callback runs and the last
// colour stays. Walks are independent: a second one may overlap the first,
// and onFinished stays set after a walk.
//
// The interface table's gate walk rows are these: the panel among a gate's
// children (the gate object's own included), a gate walk (entering: the
// walk out of the level through the gate) and the completion callback.
// Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct CanvasGroup;
}
struct GameAction;
struct GameUiServices;
struct Hero;

extern const char* const kIntroWalkDoneMessage;  // "OnWalkTweenComplete"
inline constexpr float kIntroWalkSeconds = 1.5f;
inline constexpr float kIntroWalkInDelay = 0.5f;
inline constexpr float kIntroCoverSeconds = 1.0f;
inline constexpr float kIntroPlaceRise = 0.3f;
inline constexpr int32_t kIntroWalkEasing = 21;

struct LevelIntroPanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* farPoint;
    GameAction* onFinished;
    Bool tintHero;
    QuarnEngine::CanvasGroup* coverGroup;

    // tintHero set.
    static void Construct(ManagedObject* self);
    void WalkInPlace(Bool walkingOut);
    void WalkThroughGate(Bool walkingOut);
    void Play(Bool walkingOut, QuarnEngine::Vector3 start, QuarnEngine::Vector3 target);
    void OnWalkTweenComplete();
    void Finish();
};

// One walk's context: the delayed begin (walking in) and end steps.
struct LevelIntroLink : ManagedObject
{
    Hero* hero;
    Bool walkingOut;
    LevelIntroPanel* panel;

    void Begin();
    void End();
};

QUARN_DECLARE_MANAGED_TYPE(LevelIntroPanel);
QUARN_DECLARE_MANAGED_TYPE(LevelIntroLink);

void AddLevelIntroPanelClasses(mr::AssemblyBuilder& assembly);
void FillLevelIntroPanelRows(GameUiServices& table);
