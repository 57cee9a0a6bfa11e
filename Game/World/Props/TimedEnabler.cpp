/*
 * Switches an object's collider off at start and on again after kTimedEnablerSeconds, and keeps a
 * flag telling whether the hero is inside its trigger. The delayed part runs through a small link
 * object that holds the collider and is the target of the coroutine's delegate. The trigger
 * callbacks let only the hero's solid collider through to SetHeroInside, which sends a message
 * when the flag changes. Code elsewhere can read the flag through a reader function, once that has
 * been installed.
 */
#include "Game/World/Props/TimedEnabler.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"

const char* const kTimedEnablerMessage = "OnTimedEnablerToggled";

namespace
{
void EnableLinked(TimedEnablerLink* link) { link->Enable(); }

// The hero's solid collider: tagged HeroTag and not a trigger.
bool EnablerHeroBody(QuarnEngine::Collider2D* collider)
{
    // The alive test comes first, so the trigger and tag queries run only on a live collider.
    return LevelObjectAlive(collider) && !collider->get_isTrigger().IsTrue() &&
           collider->CompareTag(mr::StringFromUtf8(worldnames::TextOf(worldnames::Tags(), "HeroTag"))).IsTrue();
}
}  // namespace

void TimedEnablerLink::Enable()
{
    // Checked again at the end of the delay: the object may have had no collider, or it may have
    // been destroyed meanwhile.
    if (LevelObjectAlive(target))
        target->set_enabled(Bool::From(true));
}

void TimedEnabler::Start()
{
    TimedEnablerLink* link = mr::New<TimedEnablerLink>();
    link->target = get_gameObject()->GetComponent<QuarnEngine::Collider2D>();
    if (LevelObjectAlive(link->target))
        link->target->set_enabled(Bool::From(false));
    GameAction* enable = mr::DelegateFromFunction<GameAction>(link, &EnableLinked);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, enable, kTimedEnablerSeconds));
}

void TimedEnabler::OnTriggerEnter2D(QuarnEngine::Collider2D* collider)
{
    if (EnablerHeroBody(collider))
        SetHeroInside(true);
}

void TimedEnabler::OnTriggerExit2D(QuarnEngine::Collider2D* collider)
{
    if (EnablerHeroBody(collider))
        SetHeroInside(false);
}

void TimedEnabler::SetHeroInside(bool on)
{
    // A repeated enter or exit changes nothing, so receivers get one message per change.
    if (flag.IsTrue() == on)
        return;
    // Set before the message goes out, so a receiver that reads the flag sees the new value.
    flag = Bool::From(on);
    SendMessage(mr::StringFromUtf8(kTimedEnablerMessage), this, QuarnEngine::SendMessageOptions::DontRequireReceiver);
}

bool ReadTimedEnablerFlag(ManagedObject* sender, bool* flag)
{
    TimedEnabler* enabler = mr::As<TimedEnabler>(sender);
    // A sender of another type comes out of the cast as null and fails here too; the caller's flag
    // is then left untouched.
    if (!LevelObjectAlive(enabler))
        return false;
    *flag = enabler->flag.IsTrue();
    return true;
}

void InstallTimedEnablerFlagReader() { SetTimedEnablerFlagReader(&ReadTimedEnablerFlag); }

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TimedEnablerLink)
{
    using namespace gamecore;
    builder.Name("", "TimedEnablerLink").Attributes(kGameSealedClass);
    builder.Field("target", &TimedEnablerLink::target, kFieldAttrPublic);
    builder.Method("Enable", &TimedEnablerLink::Enable, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TimedEnabler)
{
    using namespace gamecore;
    builder.Name("", "TimedEnabler").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("flag", &TimedEnabler::flag, kFieldAttrPublic);
    // Registered under the names by which the engine finds its callbacks, so renaming one would
    // stop it from being called.
    builder.Method("Start", &TimedEnabler::Start, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &TimedEnabler::OnTriggerEnter2D, kGamePrivate);
    builder.Method("OnTriggerExit2D", &TimedEnabler::OnTriggerExit2D, kGamePrivate);
}

void AddTimedEnablerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TimedEnablerLink>();
    assembly.Add<TimedEnabler>();
}
