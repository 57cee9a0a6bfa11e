// HeroMimic runs a level's entrance cut-scene the first time the level is
// visited: an animator drives a stand-in body while the real hero sits
// under the screen overlay, copying the body's world position and local
// scale each frame. Animation events call PostMimicCue, PostNextChapter
// and, last, Finish: the overlay goes away and the sliding door plays its
// arrival, whose walk hands control back. Revisits jump straight to the
// end pose and push the door's canvas behind. Reveal replays the body for
// a door cut-scene at the end of a level.
//
// With no animator on a first visit nothing could end the cut-scene, so
// the mimic logs kMimicNoAnimatorText and leaves the hero in control.
//
// RequirementShowObject keeps its target hidden until a sibling
// RequirementList is met or a sibling ActorFlag is raised, tracking their
// change messages.
//
// The overlay goes through the interface table (GameServices.h). Main
// thread only.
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
