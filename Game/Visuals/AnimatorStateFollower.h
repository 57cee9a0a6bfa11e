// AnimatorStateFollower: the hero's item carrier. During the hero's
// handover it carries one token (a SpriteStateSwitcher) on its carry point
// while its animator plays the take state. The carry animation calls Drop
// by name at its end: the carried token fades out, a new level item (the
// rising holder prefab) is spawned at the carry point and starts rising,
// and the drop callback is called with the carry point's position. Played
// back before that (Reverse, from the mirrored point of the take state),
// the return animation calls Release by name at its end, and the token goes
// home and floats again. Confirm keeps the spawned item as a new level
// object (its rise stopped, the next free id, registered); Cancel fades the
// token back in at home and discards the spawned item.
//
// The level's calls (the spawned item's run-time flag, its rise, the next
// object id and the registration) go through the gameplay world's table
// (GameServices.h); without it a spawned object has no level item. A
// missing animator, carry point, container or prefab raises in the
// operation that needs it. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

struct SpriteStateSwitcher;

extern const char* const kCarrierTakeState;       // "CarryTake"
extern const char* const kCarrierReturnState;     // "CarryReturn"
// The level's item container, found by name: the level builder's objects
// group.
extern const char* const kCarrierContainerName;   // "LevelObjects"
// The level item a drop spawns, through the resource cache (which looks in
// "Prefabs/").
extern const char* const kCarrierItemPrefab;      // "RisingHolder"

// Called with the carry point's world position when a drop spawned its item.
struct CarrierDropHandler : mr::DelegateOf<void, QuarnEngine::Vector3> {};

struct AnimatorStateFollower : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* carryPoint;
    QuarnEngine::Animator* animator;
    SpriteStateSwitcher* carried;
    QuarnEngine::Transform* homeParent;
    QuarnEngine::Vector3 homePosition;
    Bool arrived;
    QuarnEngine::Component* spawned;
    CarrierDropHandler* dropCallback;

    // The animator of this object unless the scene set one.
    void Awake();

    // Nothing for a missing item. Otherwise it becomes the carried item
    // (its parent and world position kept as its home), moves under the
    // carry point keeping its world position, the take state plays from its
    // start and arrived is cleared.
    void Take(SpriteStateSwitcher* item);
    // Only while the animator's layer 0 is in the take state at normalized
    // time n: the return state plays from 1 - (n mod 1) and arrived is set.
    void Reverse();
    // When arrived: the carried item back under its home parent, floating.
    void Release();
    // Nothing when arrived. Otherwise the carried item fades out, a level
    // item is spawned at the carry point and starts rising, and the drop
    // callback is called with the carry point's position.
    void Drop();
    // With a spawned item: its rise stopped, the next free object id, and
    // registered as a level object.
    void Confirm();
    // The carried item faded in, home again and floating; the spawned item
    // faded out and removed.
    void Cancel();

    // The level item prefab cloned under the level's item container at the
    // position and marked as made at run time: its level item (a world touch
    // controller), or null when it has none.
    static QuarnEngine::Component* SpawnItem(QuarnEngine::Vector3 position);
};

QUARN_DECLARE_MANAGED_TYPE(CarrierDropHandler);
QUARN_DECLARE_MANAGED_TYPE(AnimatorStateFollower);

void AddAnimatorStateFollowerClasses(mr::AssemblyBuilder& assembly);
