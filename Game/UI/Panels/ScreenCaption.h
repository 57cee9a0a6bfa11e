// Two world-space interface components that level scripts place in a scene.
//
// ScreenCaption: the prompt of a two-sided passage (a door or an opening the
// hero goes through). The passage's trigger objects call ShowSideA /
// ShowSideB (side 0 / 2) and HidePrompt; each is ignored while a passage is
// under way (busy). SetShown (show, instantly) shows only the side's button
// (A for side 0, B for side 2, none for another side), sets the prompt's
// alpha at once or fades it over 0.5 s (its object stays active) and lets it
// block raycasts exactly while shown. Enter (the buttons' action, and the e
// key's: KeyUp 101 while unlocked, the prompt at alpha 0.5 or more and B's
// or A's button active) on an unlocked passage: busy; the walk-through panel
// on this object or an active child (LevelIntroPanel) walks the hero out in
// place; PassageEntered is posted with the data "4" when B's button shows,
// else "3" (the hub's sender, a text here, is this object's name); the
// prompt fades out; the enter sound plays. The walk's end (at once without a
// panel, so busy never sticks) schedules ArriveAtOtherSide after
// returnDelay by name; it puts the hero at arrivalPointA's place for side 0,
// else at arrivalPointB's, deactivates both points' objects and walks the
// hero in, whose end (again at once without a panel) is OnArrived: the
// points active again, busy cleared.
//
// requiredLevel above 0 locks the passage until that level's record is
// solved: RefreshUnlocked (on enable and at ScrollerRaised) reads it and
// gives both buttons' images the unlocked or the locked sprite
// (kPassageUnlockedSpritePath, kPassageLockedSpritePath); an object under
// the path that is no sprite sets none.
//
// TweenedPanel: a small panel that fades in at a place (ShowAt) and can
// launch its flyer from the anchor to flyTarget with a move tween at 1 world
// unit a second after 0.3 s (LaunchFlyer); ResetFlyer stops the flyer's
// tweens and parks it inactive at the anchor; Dismiss stops them and
// destroys the panel's object. The level directors reach it by message.
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace QuarnEngine::UI
{
struct Selectable;
struct Text;
}

extern const char* const kPassageUnlockedSpritePath;  // "UI/PassageOpen"
extern const char* const kPassageLockedSpritePath;    // "UI/PassageLocked"
extern const char* const kCaptionReturnMethod;        // "ArriveAtOtherSide"
inline constexpr float kCaptionReturnDelay = 0.8f;
inline constexpr float kCaptionFadeSeconds = 0.5f;
inline constexpr int32_t kCaptionEnterKey = 101;
inline constexpr int32_t kCaptionSideA = 0;
inline constexpr int32_t kCaptionSideB = 2;
inline constexpr float kFlyerSpeed = 1.0f;
inline constexpr float kFlyerDelay = 0.3f;
inline constexpr float kTweenedPanelFadeSeconds = 0.5f;
inline constexpr int32_t kMirroredLabelAlignment = 3;

struct ScreenCaption : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* arrivalPointB;
    QuarnEngine::Component* arrivalPointA;
    QuarnEngine::CanvasGroup* promptGroup;
    QuarnEngine::UI::Selectable* buttonA;
    QuarnEngine::UI::Selectable* buttonB;
    float returnDelay;
    int32_t requiredLevel;
    ManagedString* enterSound;
    Bool unlocked;
    Bool busy;
    int32_t side;

    // returnDelay 0.8, requiredLevel -1, unlocked.
    static void Construct(ManagedObject* self);
    void OnEnable();
    void OnDisable();
    void ShowSideA();
    void ShowSideB();
    void HidePrompt();
    void SetShown(Bool show, Bool instantly);
    void RefreshUnlocked();
    void Enter();
    void ScheduleReturn();
    void ArriveAtOtherSide();
    void OnArrived();

    // The hub listener: ScrollerRaised and KeyUp.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct TweenedPanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* anchor;
    QuarnEngine::GameObject* flyer;
    QuarnEngine::CanvasGroup* panelGroup;
    QuarnEngine::UI::Text* label;
    QuarnEngine::Vector3 flyTarget;

    void HideNow();
    void ShowAt(float x, float y, float z);
    void SetFlyTarget(QuarnEngine::Vector3 target);
    void MirrorLabel();
    void Hide();
    void LaunchFlyer();
    void ResetFlyer();
    void Dismiss();
};

QUARN_DECLARE_MANAGED_TYPE(ScreenCaption);
QUARN_DECLARE_MANAGED_TYPE(TweenedPanel);

void AddScreenCaptionClasses(mr::AssemblyBuilder& assembly);
