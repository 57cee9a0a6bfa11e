/*
 * Plays an entrance in which an animated body leads the hero: while the follow flag is set, Update
 * copies the body's position and scale to the hero each frame. Start either begins the entrance on
 * a first visit or jumps to its end pose on a later one. StartEntrance and Reveal raise the screen
 * overlay and set the flag; Finish takes both back and slides the door. The two Post methods send
 * cues to the hub for other listeners. A separate small component shows or hides one object when
 * an actor flag or a requirement list reports a change.
 */
#include "Game/World/Pieces/HeroMimic.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kMimicState = "MimicEntrance";
const char* const kMimicRevealState = "MimicReveal";
const char* const kMimicNoAnimatorText = "HeroMimic: no animator plays the entrance; the hero keeps its control";

namespace
{
// One liveness test for every reference in this file, covering both unset and destroyed objects.
bool MimicLive(ManagedObject* object) { return LevelObjectAlive(object); }

ManagedString* MimicText(const char* text) { return mr::StringFromUtf8(text); }

// A missing target is skipped quietly, so the component below can be left without one.
void MimicSetObjectShown(QuarnEngine::Component* target, bool shown)
{
    if (MimicLive(target))
        target->get_gameObject()->SetActive(Bool::From(shown));
}
}  // namespace

// --- HeroMimic ---

void HeroMimic::Construct(ManagedObject* self)
{
    HeroMimic* mimic = static_cast<HeroMimic*>(self);
    mimic->enabledAtStart = Bool::From(true);
    mimic->entranceSound = mr::StringFromUtf8("");
}

void HeroMimic::Start()
{
    // Only the sprite is hidden. The body's transform is still what the animation moves and what
    // Update reads.
    if (MimicLive(body))
        FadeUtil::SetSpriteShown(body, Bool::From(false));
    Hero* levelHero = mr::As<Hero>(LevelController::Instance()->GetHero());
    // Stored before the enabledAtStart check, so an entrance started later by a direct call still
    // has a hero to move.
    hero = MimicLive(levelHero) ? levelHero : nullptr;
    if (!enabledAtStart.IsTrue())
        return;
    if (LevelStateManager::Instance()->firstVisit.IsTrue())
    {
        // Tested before control is taken away: without an animator no entrance would run, and the
        // hero would stand there without control for nothing.
        if (!MimicLive(animator))
        {
            QuarnEngine::ScriptDebug::ReportErrorWithContext(MimicText(kMimicNoAnimatorText), this);
            return;
        }
        if (hero != nullptr)
            hero->SetControl(Bool::From(false));
        StartEntrance();
        return;
    }
    // The last argument is the normalised time: 1.0 shows the finished pose at once, where
    // StartEntrance passes 0.0 to play from the beginning.
    if (MimicLive(animator))
        animator->Play(MimicText(kMimicState), -1, 1.0f);
    // A returning player sees no slide, so the door's canvas order is set directly; on a first
    // visit Finish starts the slide instead.
    if (MimicLive(door))
        door->SetCanvasOrder(Bool::From(false));
}

// Public, so it can be called without going through Start, and therefore checks the animator
// itself.
void HeroMimic::StartEntrance()
{
    // Shown without an animator, the overlay would never be taken away.
    if (!MimicLive(animator))
    {
        QuarnEngine::ScriptDebug::ReportErrorWithContext(MimicText(kMimicNoAnimatorText), this);
        return;
    }
    SetScreenOverlayShown(true);
    animator->Play(MimicText(kMimicState), -1, 0.0f);
    // From the next Update on, the hero is tied to the body, until Finish clears the flag.
    following = Bool::From(true);
    WorldPlaySfx(entranceSound);
}

void HeroMimic::Reveal()
{
    SetScreenOverlayShown(true);
    if (MimicLive(animator))
    {
        // Uses a state of its own, but the following works as in the entrance, so Finish ends both
        // in the same way.
        animator->Play(MimicText(kMimicRevealState));
        following = Bool::From(true);
    }
    // The null test has to come first, because the length is read from the string object.
    if (entranceSound != nullptr && entranceSound->length > 0)
        WorldPlaySfx(entranceSound);
}

void HeroMimic::Update()
{
    // The hero or the body may be destroyed in the middle of the animation, so both are checked
    // each frame and not just once at the start.
    if (!following.IsTrue() || !MimicLive(hero) || !MimicLive(body))
        return;
    QuarnEngine::Transform* from = body->get_transform();
    QuarnEngine::Transform* to = hero->get_transform();
    // The position is copied in world space but the scale is local, so the two match in size only
    // if their parents are scaled alike. Rotation is left alone.
    to->set_position(from->get_position());
    to->set_localScale(from->get_localScale());
}

void HeroMimic::PostMimicCue() { EventHub::Instance()->Send(WorldEventType("MimicCue")); }

void HeroMimic::PostNextChapter() { EventHub::Instance()->Send(WorldEventType("NextChapter")); }

void HeroMimic::Finish()
{
    // The flag also makes the ending happen once: a second call, or one without a running
    // entrance, neither touches the overlay nor slides the door.
    if (!following.IsTrue())
        return;
    SetScreenOverlayShown(false);
    following = Bool::From(false);
    if (MimicLive(door))
        door->StartSlide(Bool::From(false));
}

// --- RequirementShowObject ---

void RequirementShowObject::Start() { MimicSetObjectShown(target, false); }

void RequirementShowObject::SetShown(Bool shown) { MimicSetObjectShown(target, shown.IsTrue()); }

// The new state is read from the sender, so a destroyed or missing flag leaves the target as it
// was.
void RequirementShowObject::OnActorFlagChanged(ActorFlag* flag)
{
    if (MimicLive(flag))
        SetShown(flag->IsSet());
}

void RequirementShowObject::OnRequirementsChanged(RequirementList* list)
{
    // One unmet requirement is enough to hide the target again, since the list's overall answer is
    // applied on each change.
    if (MimicLive(list))
        SetShown(list->AllSatisfied());
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(HeroMimic)
{
    using namespace gamecore;
    typedef HeroMimic M;
    builder.Name("", "HeroMimic").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&M::Construct);
    builder.Field("animator", &M::animator, kFieldAttrPublic).Field("body", &M::body, kFieldAttrPublic);
    builder.Field("door", &M::door, kFieldAttrPublic).Field("enabledAtStart", &M::enabledAtStart, kFieldAttrPublic);
    builder.Field("entranceSound", &M::entranceSound, kFieldAttrPublic);
    // Registered without the public attribute, unlike the fields above: these two are set while
    // running, not configured.
    builder.Field("hero", &M::hero).Field("following", &M::following);
    builder.Method("Start", &M::Start, kGamePrivate).Method("StartEntrance", &M::StartEntrance, kGamePublic);
    builder.Method("Update", &M::Update, kGamePrivate);
    builder.Method("PostMimicCue", &M::PostMimicCue, kGamePublic).Method("PostNextChapter", &M::PostNextChapter, kGamePublic);
    builder.Method("Finish", &M::Finish, kGamePublic).Method("Reveal", &M::Reveal, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RequirementShowObject)
{
    using namespace gamecore;
    typedef RequirementShowObject R;
    builder.Name("", "RequirementShowObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("target", &R::target, kFieldAttrPublic);
    builder.Method("Start", &R::Start, kGamePrivate).Method("SetShown", &R::SetShown, kGamePublic);
    // The handlers are registered under the message names and not under their C++ names, so a
    // sender finds them only as long as these keys match its own.
    builder.Method(WorldMessage("ActorFlagChanged"), &R::OnActorFlagChanged, kGamePublic);
    builder.Method(WorldMessage("RequirementsChanged"), &R::OnRequirementsChanged, kGamePublic);
}

// Both types have to be added here, as each has its own definition above.
void AddHeroMimicClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HeroMimic>();
    assembly.Add<RequirementShowObject>();
}
