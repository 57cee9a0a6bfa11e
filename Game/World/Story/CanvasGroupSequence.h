// CanvasGroupSequence: a step-by-step guide through pairs of level objects.
// Step k names the objects ids[k] and ids[k + 1] (level-object ids of the
// level controller; a negative first id is the hero). A marker object shows
// at the first object (A); when the player selects A (the hub's
// TargetSelected with A's game object) the marker moves to the second (B);
// selecting B, or releasing A (TargetDeselected, then Hide 0.2 s later by a
// delayed call of the world's HideMethod), ends the step and the next pair
// is shown. Two canvas groups carry the texts of the first and the second
// half of step 0, and one sprite per step marks the steps: all fade in when
// the guide begins, and the sprite of a finished step fades out.
//
// Scene wiring calls ShowStep (by name) to begin the guide. Once the last
// pair is done the guide shows nothing more and forgets its anchors. A pair
// whose object is not registered (or a hero that is missing) ends the guide
// with the logged error kGuideMissingObjectError: the marker goes and the
// anchors are forgotten.
//
// All fades are FadeUtil's (0.5 s), started on this component. Main thread
// only; hub dispatch is synchronous.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct CanvasGroup;
struct SpriteRenderer;
}

// The error of a step whose object is missing: kGuideMissingObjectError,
// the id, " of step <step> on <the guide's object name>", then
// kGuideMissingObjectErrorEnd.
extern const char* const kGuideMissingObjectError;     // "CanvasGroupSequence: no object for id "
extern const char* const kGuideMissingObjectErrorEnd;  // "; the guide ends"

inline constexpr float kGuideFadeSeconds = 0.5f;
inline constexpr float kGuideLeaveDelay = 0.2f;
// A second group above this alpha counts as shown.
inline constexpr float kGuideGroupShownAlpha = 0.1f;

struct CanvasGroupSequence : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* marker;
    QuarnEngine::CanvasGroup* firstGroup;
    QuarnEngine::CanvasGroup* secondGroup;
    System::Collections::Generic::List<int32_t>* ids;
    System::Collections::Generic::List<QuarnEngine::SpriteRenderer*>* stepSprites;
    QuarnEngine::GameObject* anchorA;
    QuarnEngine::GameObject* anchorB;
    QuarnEngine::Vector3 positionB;
    QuarnEngine::Vector3 positionA;
    int32_t step;

    // The two lists, empty.
    static void Construct(ManagedObject* self);
    // Joins the hub; the marker hidden, both groups transparent, step 0,
    // every step sprite transparent at once.
    void OnEnable();
    void OnDisable();

    void ShowStep();
    void SetAnchorA(QuarnEngine::GameObject* anchor);
    void SetAnchorB(QuarnEngine::GameObject* anchor);
    void ShowAtA();
    void ShowAtB();
    // Its name is the world's HideMethod.
    void Hide();
    void OnAnchorReached(QuarnEngine::GameObject* anchor);
    void OnAnchorLeft(QuarnEngine::GameObject* anchor);

    // The hub listener: TargetSelected, TargetDeselected.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(CanvasGroupSequence);

void AddCanvasGroupSequenceClasses(mr::AssemblyBuilder& assembly);
