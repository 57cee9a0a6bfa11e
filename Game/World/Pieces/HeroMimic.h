// HeroMimic plays the hero's animated entrance on the first visit of a
// level: its animator moves a body sprite along a path while the hero is
// hidden behind the screen overlay and glued to the body (the body's world
// position and local scale copied every frame). Events of the entrance
// animation post MimicCue and NextChapter and finally call Finish, which
// hides the overlay and lets the sliding door play its arrival (the door's
// walk gives the hero its control back). On later visits the entrance is
// shown at its end at once and the door's canvas is put behind.
//
// An enabled mimic without an animator on a first visit leaves the hero its
// control and the overlay hidden (nothing would ever end the entrance) and
// logs kMimicNoAnimatorText.
//
// RequirementShowObject shows its target while a sibling RequirementList is
// satisfied or a sibling ActorFlag is set, following their messages; the
// target starts hidden.
//
// The overlay is the interface's (its table, GameServices.h). Main thread
// only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

struct ActorFlag;
struct Hero;
struct RequirementList;
struct SlidingDoorPair;
namespace QuarnEngine
{
struct SpriteRenderer;
}

extern const char* const kMimicState;          // "MimicEntrance"
extern const char* const kMimicRevealState;    // "MimicReveal"
extern const char* const kMimicNoAnimatorText; // "HeroMimic: no animator plays the entrance; the hero keeps its control"

struct HeroMimic : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    QuarnEngine::SpriteRenderer* body;
    SlidingDoorPair* door;
    Bool enabledAtStart;
    ManagedString* entranceSound;
    Hero* hero;
    Bool following;

    // enabledAtStart set, no entrance sound.
    static void Construct(ManagedObject* self);
    void Start();
    void StartEntrance();
    void Update();
    void PostMimicCue();
    void PostNextChapter();
    void Finish();
    // The reveal at the end of a level's door cut-scene: the overlay shown;
    // with an animator its reveal state played and the mimic following the
    // body (revealed, so Finish ends it); the entrance sound when it has one.
    void Reveal();
};

struct RequirementShowObject : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* target;

    void Start();
    void SetShown(Bool shown);
    // The receivers of ActorFlagChanged and RequirementsChanged.
    void OnActorFlagChanged(ActorFlag* flag);
    void OnRequirementsChanged(RequirementList* list);
};

QUARN_DECLARE_MANAGED_TYPE(HeroMimic);
QUARN_DECLARE_MANAGED_TYPE(RequirementShowObject);

void AddHeroMimicClasses(mr::AssemblyBuilder& assembly);
