/*
 * Runs a ride from contact to release. The hero's tagged trigger collider picks one of three
 * targets, MoveTo boards the hero and starts a tween, and the tween's completion message leads to
 * OnMoveDone, which keeps the hero aboard or lets it go. The settled flag, set by PlaceUsed or by
 * a releasing arrival, makes later PlaceUsed and MoveTo calls return early. heroParent, filled at
 * boarding, is where OnMoveDone and OnDisable send the hero back to. Several steps are reached by
 * registered name, so the registration at the end is part of the control flow.
 */
#include "Game/World/Hero/ColliderSwitchObject.h"

#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/CarriedHero.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using QuarnEngine::Vector3;

const char* const kHeroCarrierSfxMove = "CarrierMove";

namespace
{
bool RideLive(ManagedObject* object) { return LevelObjectAlive(object); }
ManagedString* RideText(const char* text) { return mr::StringFromUtf8(text); }

template<class T>
ManagedObject* RideBox(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// Looked up afresh at each step rather than kept on the carrier, so a hero that went away during a
// ride shows up as null and the caller skips its part.
Hero* RideLevelHero()
{
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return RideLive(hero) ? hero : nullptr;
}

void RideSetEnabled(QuarnEngine::Behaviour* behaviour, bool on)
{
    if (RideLive(behaviour))
        behaviour->set_enabled(Bool::From(on));
}

void RideRaiseFinished(ColliderSwitchObject* carrier, bool released)
{
    // The delegate is null until a first handler is combined into it.
    if (carrier->onFinished != nullptr)
        carrier->onFinished->Invoke(Bool::From(released));
}
}  // namespace

void ColliderSwitchObject::Construct(ManagedObject* self)
{
    // A default given at construction, so a value assigned before Start, as the tests do, takes
    // its place.
    static_cast<ColliderSwitchObject*>(self)->active = Bool::From(true);
}

void ColliderSwitchObject::Awake()
{
    // Start and OnActorFlagChanged switch this cached box, so Awake has to come before either.
    entryCollider = GetComponent<QuarnEngine::BoxCollider2D>();
    RideSetEnabled(rideCollider, false);
}

void ColliderSwitchObject::Start()
{
    if (active.IsTrue())
    {
        // With fromLevelId 13 and a previous level of 12 the carrier counts as used: its box goes
        // off and it is shifted and settled. With 12 and 12 it waits for the hero. An inactive
        // carrier skips this test and is not moved.
        if (fromLevelId != LevelStateManager::Instance()->previousLevel)
        {
            RideSetEnabled(entryCollider, false);
            PlaceUsed();
        }
    }
    else
        RideSetEnabled(entryCollider, false);
    // Scheduled for used and inactive carriers as well, since it stands outside both branches.
    Invoke(RideText(WorldMessage("HudMarkMethod")), kHeroCarrierPointOutDelay);
}

void ColliderSwitchObject::OnDisable()
{
    // Needs no riding check of its own: ReturnRidingHero leaves a hero alone that is not this
    // carrier's child. It also serves as the noted hand-out, and when the engine disables the
    // carrier afterwards, the hero has already left.
    ReturnRidingHero(RideLevelHero(), heroParent, this);
}

void ColliderSwitchObject::OnTriggerEnter2D(QuarnEngine::Collider2D* collider)
{
    // A solid collider of the hero is passed over; only its trigger collider can start a ride.
    if (!RideLive(collider) || !active.IsTrue() || !collider->get_isTrigger().IsTrue())
        return;
    if (!collider->CompareTag(RideText(worldnames::TextOf(worldnames::Tags(), "HeroTag"))).IsTrue())
        return;
    // The order sets the priority: destination wins when both targets are alive, and the offset
    // ride is the fallback when neither is.
    if (RideLive(destination))
        RideToDestination();
    else if (RideLive(altDestination))
        RideToAlternative();
    else
        RideShort();
}

void ColliderSwitchObject::add_onFinished(RideFinishedHandler* handler) { onFinished = mr::Combine(onFinished, handler); }
void ColliderSwitchObject::remove_onFinished(RideFinishedHandler* handler) { onFinished = mr::Remove(onFinished, handler); }

void ColliderSwitchObject::PointOut()
{
    EventHub::Instance()->SendWithData(WorldEventType("PointOutTransform"), get_transform());
}

void ColliderSwitchObject::OnActorFlagChanged(ManagedObject* flag)
{
    ActorFlag* source = mr::As<ActorFlag>(flag);
    if (!RideLive(source))
        return;
    active = Bool::From(source->IsSet().IsTrue());
    RideSetEnabled(entryCollider, active.IsTrue());
}

void ColliderSwitchObject::PlaceUsed()
{
    if (settled.IsTrue())
        return;
    // Leaves the colliders and the settled flag as a releasing ride does: ride collider on,
    // blocker off.
    RideSetEnabled(rideCollider, true);
    const Vector3 local = get_transform()->get_localPosition();
    get_transform()->set_position(Vector3(local.x + offsetX, local.y, local.z));
    settled = Bool::From(true);
    RideSetEnabled(blocker, false);
}

void ColliderSwitchObject::RideToDestination()
{
    const Vector3 at = get_transform()->get_position();
    if (Hero* hero = RideLevelHero())
    {
        // The false asks the walk not to restore control when it ends, and kDirectionRight is the
        // facing it finishes with. The walk's goal is the carrier's position now, not the
        // destination.
        hero->WalkTo(Bool::From(false), kDirectionRight, at.x, at.y);
        hero->SetControl(Bool::From(false));
    }
    const Vector3 to = destination->get_position();
    MoveTo(to.x, to.y, to.z);
}

void ColliderSwitchObject::RideToAlternative()
{
    if (Hero* hero = RideLevelHero())
        hero->SetControl(Bool::From(false));
    const Vector3 to = altDestination->get_position();
    MoveTo(to.x, to.y, to.z);
}

void ColliderSwitchObject::RideShort()
{
    // Stops the motor and does not call SetControl itself; OnMoveDone still gives control at the
    // end.
    if (Hero* hero = RideLevelHero())
        hero->StopMotor();
    const Vector3 at = get_transform()->get_position();
    // With the carrier at x 0 and offsetX -1.2, the target is x -1.2 at the same y and z.
    MoveTo(at.x + offsetX, at.y, at.z);
}

void ColliderSwitchObject::MoveTo(float x, float y, float z)
{
    if (settled.IsTrue())
        return;
    RideSetEnabled(rideCollider, true);
    QuarnEngine::GameObject* self = get_gameObject();
    if (Hero* hero = RideLevelHero())
    {
        // Must be read before SetParent, or the carrier would be noted as the hero's former
        // parent.
        heroParent = hero->get_transform()->GetParent();
        hero->get_transform()->SetParent(get_transform());
        // The lambda captures nothing, so it converts to the plain function pointer. The cast
        // holds because the carrier noted is this object.
        NoteHeroRide(this, hero, [](QuarnEngine::Component* self) { static_cast<ColliderSwitchObject*>(self)->OnDisable(); });
    }
    // The move's keys in this order: the target, the speed, not local, the
    // easing, the completion.
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 10));
    pairs->Set(0, RideText(kTweenKeyPosition));
    pairs->Set(1, RideBox(Vector3(x, y, z)));
    pairs->Set(2, RideText(kTweenKeySpeed));
    // A speed and not a duration, so the time follows the distance: 1.2 units take 1 s, 0.3 units
    // 0.25 s.
    pairs->Set(3, RideBox(kHeroCarrierSpeed));
    pairs->Set(4, RideText(kTweenKeyUseLocal));
    pairs->Set(5, RideBox(Bool::From(false)));
    pairs->Set(6, RideText(kTweenKeyEasing));
    // The cast decides the class of the box, which RideBox takes from the argument's type; without
    // it the value would be boxed as a plain integer.
    pairs->Set(7, RideBox(static_cast<EasingKind>(kHeroCarrierEasing)));
    pairs->Set(8, RideText(kTweenKeyCompleteCallback));
    pairs->Set(9, RideText(WorldMessage("TweenDoneMessage")));
    TweenEngine::StartMoveTween(self, TweenEngine::MakeArgTable(pairs));
    if (WorldSceneReady())
        WorldPlaySfx(RideText(kHeroCarrierSfxMove));
}

void ColliderSwitchObject::OnMoveDone()
{
    // The comparison is strict: a ride ending exactly 0.1 away still releases. A tween that ends
    // on the destination gives distance 0, so the hero stays aboard and the carrier stays
    // unsettled with its blocker unchanged.
    if (RideLive(destination) && Vector3::Distance(get_transform()->get_position(), destination->get_position()) < kHeroCarrierArrivalReach)
    {
        RideRaiseFinished(this, false);
        return;
    }
    settled = Bool::From(true);
    RideSetEnabled(blocker, false);
    if (Hero* hero = RideLevelHero())
    {
        hero->SetControl(Bool::From(true));
        // The noted ride stays listed; the next hierarchy destroy drops it, because the hero is no
        // longer the carrier's child.
        hero->get_transform()->SetParent(RideLive(heroParent) ? heroParent : nullptr);
    }
    // Raised last, so handlers find the carrier settled and the hero already released.
    RideRaiseFinished(this, true);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(RideFinishedHandler)
{
    mr::DescribeDelegate(builder, "", "RideFinishedHandler");
}

QUARN_DEFINE_MANAGED_TYPE(ColliderSwitchObject)
{
    using namespace gamecore;
    typedef ColliderSwitchObject C;
    builder.Name("", "ColliderSwitchObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&C::Construct);
    builder.Field("active", &C::active, kFieldAttrPublic).Field("fromLevelId", &C::fromLevelId, kFieldAttrPublic);
    builder.Field("onFinished", &C::onFinished, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("offsetX", &C::offsetX, kFieldAttrPublic).Field("destination", &C::destination, kFieldAttrPublic);
    builder.Field("altDestination", &C::altDestination, kFieldAttrPublic).Field("entryCollider", &C::entryCollider);
    builder.Field("rideCollider", &C::rideCollider, kFieldAttrPublic).Field("blocker", &C::blocker, kFieldAttrPublic);
    builder.Field("settled", &C::settled, kFieldAttrPublic).Field("heroParent", &C::heroParent);
    builder.Method("Awake", &C::Awake, kGamePrivate).Method("Start", &C::Start, kGamePrivate);
    builder.Method("OnDisable", &C::OnDisable, kGamePrivate).Method("OnTriggerEnter2D", &C::OnTriggerEnter2D, kGamePrivate);
    builder.Method("add_onFinished", &C::add_onFinished, kGamePublic);
    builder.Method("remove_onFinished", &C::remove_onFinished, kGamePublic);
    // Start invokes through the same WorldMessage key, so the two names agree; PointOut is not
    // itself a registered name.
    builder.Method(WorldMessage("HudMarkMethod"), &C::PointOut, kGamePublic);
    builder.Method(WorldMessage("ActorFlagChanged"), &C::OnActorFlagChanged, kGamePublic);
    builder.Method("PlaceUsed", &C::PlaceUsed, kGamePrivate);
    builder.Method("RideToDestination", &C::RideToDestination, kGamePrivate);
    builder.Method("RideToAlternative", &C::RideToAlternative, kGamePrivate);
    builder.Method("RideShort", &C::RideShort, kGamePrivate).Method("MoveTo", &C::MoveTo, kGamePrivate);
    // Has to be the name MoveTo puts in the tween's last slot, or the ride would end without
    // OnMoveDone.
    builder.Method(WorldMessage("TweenDoneMessage"), &C::OnMoveDone, kGamePublic);
}

void AddColliderSwitchObjectClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RideFinishedHandler>();
    assembly.Add<ColliderSwitchObject>();
}
