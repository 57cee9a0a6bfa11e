/*
 * Moves a token from its home onto the hero's carry point and settles what becomes of it. Take
 * records the home and starts the take animation; after that either Drop hides the token and
 * spawns a level item, or Reverse plays the motion back and Release returns the token. The arrived
 * flag decides between the two: Take clears it, Reverse sets it, Drop acts only while it is clear
 * and Release only while it is set. After a drop, Confirm registers the spawned item, while Cancel
 * brings the token back and removes the item. Calls into the level go through the world's service
 * table and are skipped when it lacks them.
 */
#include "Game/Visuals/AnimatorStateFollower.h"

#include <cmath>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kCarrierTakeState = "CarryTake";
const char* const kCarrierReturnState = "CarryReturn";
const char* const kCarrierContainerName = "LevelObjects";
const char* const kCarrierItemPrefab = "RisingHolder";

namespace
{
ManagedString* CarrierText(const char* text) { return mr::StringFromUtf8(text); }

bool CarrierAlive(QuarnEngine::Object* object) { return tweensupport::IsAlive(object); }

const GameWorldServices* CarrierWorld() { return GetGameWorldServices(); }

// The pointer to member picks the table's entry, for instance &GameWorldServices::startRise.
// Without a table or with an empty entry the step is left out silently, so callers need no check
// of their own.
void CarrierWorldStep(void (*const GameWorldServices::*entry)(ManagedObject*), QuarnEngine::Component* levelObject)
{
    const GameWorldServices* world = CarrierWorld();
    if (world != nullptr && world->*entry != nullptr)
        (world->*entry)(levelObject);
}

// The item home again: its former parent and world position, floating.
void CarrierSendHome(AnimatorStateFollower* carrier, bool atHomePosition)
{
    // Carried must be alive here; both callers check it first.
    QuarnEngine::Transform* transform = carrier->carried->get_transform();
    transform->SetParent(carrier->homeParent, Bool::From(true));
    // SetParent keeps the world position, so without this step the token floats where the return
    // animation left it. Cancel needs the step, because the token may still be at the carry point.
    if (atHomePosition)
        transform->set_position(carrier->homePosition);
    carrier->carried->StartFloat();
}
}  // namespace

void AnimatorStateFollower::Awake()
{
    if (animator == nullptr)
        animator = get_gameObject()->GetComponent<QuarnEngine::Animator>();
}

void AnimatorStateFollower::Take(SpriteStateSwitcher* item)
{
    // Leaves before any field changes, so a missing item does not disturb the token already held
    // or its stored home.
    if (!CarrierAlive(item))
        return;
    carried = item;
    QuarnEngine::Transform* transform = item->get_transform();
    // Must be read before SetParent below, after which the parent would be the carry point and the
    // way home would be lost.
    homeParent = transform->GetParent();
    homePosition = transform->get_position();
    transform->SetParent(mr::CheckNull(carryPoint), Bool::From(true));
    mr::CheckNull(animator)->Play(CarrierText(kCarrierTakeState), -1, 0.0f);
    // Opens the way for Drop and closes it for Release until Reverse sets the flag.
    arrived = Bool::From(false);
}

void AnimatorStateFollower::Reverse()
{
    const QuarnEngine::AnimatorStateInfo info = mr::CheckNull(animator)->GetCurrentAnimatorStateInfo(0);
    if (!info.IsName(CarrierText(kCarrierTakeState)).IsTrue())
        return;
    // The whole part counts finished loops and is dropped. At normalized time 0.3 the return state
    // starts at 0.7; at 2.25 the rest is 0.25 and it starts at 0.75, the mirrored point of the
    // motion.
    const float played = std::fmod(info.m_NormalizedTime, 1.0f);
    animator->Play(CarrierText(kCarrierReturnState), -1, 1.0f - played);
    // Reached only when the take state was really playing; a Reverse at another time leaves the
    // flag alone, and Drop stays possible.
    arrived = Bool::From(true);
}

void AnimatorStateFollower::Release()
{
    if (arrived.IsTrue() && CarrierAlive(carried))
        CarrierSendHome(this, false);
}

void AnimatorStateFollower::Drop()
{
    // Once the motion has been turned back no item may be spawned, as the token itself is on its
    // way home.
    if (arrived.IsTrue())
        return;
    // The token is faded, not destroyed, and stays under the carry point, because Cancel may have
    // to show it again.
    if (CarrierAlive(carried))
        carried->Fade(Bool::From(false), 0.0f);
    // Read once, so that the new item and the callback get the same position.
    const QuarnEngine::Vector3 at = mr::CheckNull(carryPoint)->get_position();
    // Null when the world's table cannot mark the clone. The rise is then skipped, but the
    // callback is still called.
    spawned = SpawnItem(at);
    if (CarrierAlive(spawned))
        CarrierWorldStep(&GameWorldServices::startRise, spawned);
    if (dropCallback != nullptr)
        dropCallback->Invoke(at);
}

void AnimatorStateFollower::Confirm()
{
    if (!CarrierAlive(spawned))
        return;
    CarrierWorldStep(&GameWorldServices::stopRise, spawned);
    const GameWorldServices* world = CarrierWorld();
    // Both entries are checked before nextObjectId is called, so no id is drawn that could not be
    // registered.
    if (world != nullptr && world->nextObjectId != nullptr && world->registerLevelObject != nullptr)
        world->registerLevelObject(spawned, world->nextObjectId());
}

void AnimatorStateFollower::Cancel()
{
    // The two halves are independent: a token that is gone does not keep the spawned item from
    // being removed, nor the other way round.
    if (CarrierAlive(carried))
    {
        carried->Fade(Bool::From(true), 0.0f);
        CarrierSendHome(this, true);
    }
    if (CarrierAlive(spawned))
        CarrierWorldStep(&GameWorldServices::fadeOutAndExpire, spawned);
}

QuarnEngine::Component* AnimatorStateFollower::SpawnItem(QuarnEngine::Vector3 position)
{
    QuarnEngine::GameObject* container = QuarnEngine::GameObject::Find(CarrierText(kCarrierContainerName));
    QuarnEngine::GameObject* prefab = ResourceCache::Instance()->Load(CarrierText(kCarrierItemPrefab), Bool::From(true));
    QuarnEngine::GameObject* item = QuarnEngine::Object::Instantiate<QuarnEngine::GameObject>(prefab);
    QuarnEngine::Transform* transform = mr::CheckNull(item)->get_transform();
    // Set after the parent, the position below is a world position and holds wherever the
    // container stands.
    transform->SetParent(mr::CheckNull(container)->get_transform(), Bool::From(true));
    transform->set_position(position);
    const GameWorldServices* world = CarrierWorld();
    // The clone is already in the container at this point. Null only tells the caller that there
    // is no level item to work with.
    if (world == nullptr || world->setCreatedAtRunTime == nullptr)
        return nullptr;
    return mr::As<QuarnEngine::Component>(world->setCreatedAtRunTime(item));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(CarrierDropHandler)
{
    mr::DescribeDelegate(builder, "", "CarrierDropHandler");
}

QUARN_DEFINE_MANAGED_TYPE(AnimatorStateFollower)
{
    using namespace gamecore;
    typedef AnimatorStateFollower A;
    builder.Name("", "AnimatorStateFollower").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // These two are public, to be set from the scene; the fields that follow hold the state of one
    // carry and are filled by the methods, apart from the callback.
    builder.Field("carryPoint", &A::carryPoint, kFieldAttrPublic).Field("animator", &A::animator, kFieldAttrPublic);
    builder.Field("carried", &A::carried).Field("homeParent", &A::homeParent).Field("homePosition", &A::homePosition);
    builder.Field("arrived", &A::arrived).Field("spawned", &A::spawned).Field("dropCallback", &A::dropCallback);
    builder.Method("Awake", &A::Awake, kGamePrivate);
    builder.Method("Take", &A::Take, kGamePublic).Method("Reverse", &A::Reverse, kGamePublic);
    // Release and Drop are called by name from the animations, so the strings registered here must
    // stay as the animations have them.
    builder.Method("Release", &A::Release, kGamePublic).Method("Drop", &A::Drop, kGamePublic);
    builder.Method("Confirm", &A::Confirm, kGamePublic).Method("Cancel", &A::Cancel, kGamePublic);
    builder.Method("SpawnItem", &A::SpawnItem, kGamePublic);
}

void AddAnimatorStateFollowerClasses(mr::AssemblyBuilder& assembly)
{
    // The callback's delegate type is a managed class of its own and has to be added besides the
    // component that holds it.
    assembly.Add<CarrierDropHandler>();
    assembly.Add<AnimatorStateFollower>();
}
