/*
 * Filters the colliders that enter or leave two kinds of trigger and passes the accepted ones on.
 * DelayedMessageTrigger sends both directions through TriggerRunMessages, which notes the collider
 * and starts the matching message list. HeroTrigger takes the hero from the level controller at
 * Start and, when the hero's solid collider leaves, calls the form services with the hero's rig
 * driver.
 */
#include "Game/World/Story/HeroTriggers.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
bool TriggerLive(ManagedObject* object) { return LevelObjectAlive(object); }

ManagedString* HeroTagText() { return mr::StringFromUtf8(worldnames::TextOf(worldnames::Tags(), "HeroTag")); }

// A solid collider whose tag matches (any tag for an empty one).
bool TriggerAccepts(QuarnEngine::Collider2D* other, ManagedString* tag)
{
    // Trigger colliders are refused before the tag is looked at, so an empty tag still means solid
    // colliders alone.
    if (!TriggerLive(other) || other->get_isTrigger().IsTrue())
        return false;
    return tag == nullptr || tag->length == 0 || other->CompareTag(tag).IsTrue();
}

// Unlike TriggerAccepts, this has no empty-tag case: the hero tag is required.
bool TriggerIsHeroSolid(QuarnEngine::Collider2D* other)
{
    return TriggerLive(other) && !other->get_isTrigger().IsTrue() && other->CompareTag(HeroTagText()).IsTrue();
}

void TriggerRunMessages(DelayedMessageTrigger* trigger, DelayedMessageStarter* messages, QuarnEngine::Collider2D* other)
{
    // A missing list or a refused collider returns before lastCollider is written, so the last
    // accepted collider stays readable through GetLastCollider.
    if (messages == nullptr || !TriggerAccepts(other, trigger->tag))
        return;
    // Stored before the run starts, so a receiver handed this trigger can ask for the collider.
    // The field holds one value: if a second collider enters during a 0.2 s delay, both messages
    // find the second one.
    trigger->lastCollider = other;
    messages->Run(trigger);
}
}  // namespace

// The hero tag is the default from creation on; a tag assigned later, even an empty one, replaces
// it.
void DelayedMessageTrigger::Construct(ManagedObject* self) { static_cast<DelayedMessageTrigger*>(self)->tag = HeroTagText(); }

void DelayedMessageTrigger::OnTriggerEnter2D(QuarnEngine::Collider2D* other) { TriggerRunMessages(this, enterMessages, other); }

void DelayedMessageTrigger::OnTriggerExit2D(QuarnEngine::Collider2D* other) { TriggerRunMessages(this, exitMessages, other); }

// The hero is read once, so a hero set in the level controller after this is not picked up.
void HeroTrigger::Start() { hero = LevelController::Instance()->GetHero(); }

void HeroTrigger::OnTriggerEnter2D(QuarnEngine::Collider2D* other)
{
    // The form's enter side is an empty operation: nothing to tell it.
    (void)other;
}

void HeroTrigger::OnTriggerExit2D(QuarnEngine::Collider2D* other)
{
    if (!TriggerIsHeroSolid(other))
        return;
    // The field is a plain managed object, so it is cast here and checked again, as the hero may
    // have been destroyed since Start.
    Hero* found = mr::As<Hero>(hero);
    if (!TriggerLive(found))
        return;
    const HeroFormServices* forms = GetHeroFormServices();
    // The service receives the rig driver, not the hero. A hero without a driver, or a table
    // without this entry, makes leaving do nothing.
    if (found->GetRigDriver() != nullptr && forms != nullptr && forms->skeletonFormReturnToIdle != nullptr)
        forms->skeletonFormReturnToIdle(found->GetRigDriver());
}

// The constructor is registered here so that instances made by the runtime also begin with the
// hero tag.
QUARN_DEFINE_MANAGED_TYPE(DelayedMessageTrigger)
{
    using namespace gamecore;
    typedef DelayedMessageTrigger T;
    builder.Name("", "DelayedMessageTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("tag", &T::tag, kFieldAttrPublic).Field("enterMessages", &T::enterMessages, kFieldAttrPublic);
    builder.Field("exitMessages", &T::exitMessages, kFieldAttrPublic).Field("lastCollider", &T::lastCollider);
    builder.Method("OnTriggerEnter2D", &T::OnTriggerEnter2D, kGamePrivate).Method("OnTriggerExit2D", &T::OnTriggerExit2D, kGamePrivate);
    builder.Method("GetLastCollider", &T::GetLastCollider, kGamePublic).Method("OnRefresh", &T::OnRefresh, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(HeroTrigger)
{
    using namespace gamecore;
    typedef HeroTrigger T;
    builder.Name("", "HeroTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("invertSide", &T::invertSide, kFieldAttrPublic).Field("hero", &T::hero);
    builder.Method("Start", &T::Start, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &T::OnTriggerEnter2D, kGamePrivate).Method("OnTriggerExit2D", &T::OnTriggerExit2D, kGamePrivate);
    builder.Method("OnRefresh", &T::OnRefresh, kGamePublic);
}

void AddHeroTriggerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<DelayedMessageTrigger>();
    assembly.Add<HeroTrigger>();
}
