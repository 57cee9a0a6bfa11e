/*
 * Gives a hero back to its former parent, with control, when the carrier it rides on stops. Rides
 * are kept as a carrier, a hero and a hand-out function, and the destroy listener calls that
 * function for noted carriers in the doomed hierarchy. ReturnRidingHero does the work at once or
 * leaves it to a helper object's first Update. Both test the parent link first, so a hero that has
 * moved elsewhere is left alone. Destruction is covered only once the listener is installed and
 * the ride noted.
 */
#include "Game/World/Hero/CarriedHero.h"

#include <cstddef>
#include <vector>

#include "Game/Core/GameCorePrivate.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
const char* const kCarriedHeroReturnName = "CarriedHeroReturn";

// Kept by instance ID: a destroyed carrier or hero reads as gone.
struct NotedRide
{
    InstanceID carrier;
    InstanceID hero;
    HeroRideHandOut handOut;
};
std::vector<NotedRide> s_Rides;

template<class T>
T* RideObject(InstanceID id)
{
    ManagedObject* wrapper = GetManagedWrapperForInstanceID(id);
    return wrapper != nullptr ? mr::As<T>(wrapper) : nullptr;
}

// True when the transform's object is the root or lies below it.
bool InHierarchyOf(QuarnEngine::Transform* transform, InstanceID root)
{
    // The walk begins at the carrier's own transform, so destroying the carrier's object counts as
    // well as destroying a parent of it. With Level above Platform and Level doomed, Platform
    // fails the test and Level matches.
    for (QuarnEngine::Transform* at = transform; at != nullptr; at = at->GetParent())
    {
        if (GetInstanceIDFromManagedObject(at->get_gameObject()) == root)
            return true;
    }
    return false;
}

void HandOutBeforeDestroy(GameObject& root)
{
    if (s_Rides.empty())
        return;
    const InstanceID rootID = root.GetInstanceID();
    // The hand-outs are gathered first: a carrier letting its hero go may
    // note or end rides itself.
    std::vector<NotedRide> leaving;
    // The index advances only past entries that stay, since an erase moves the next one into slot
    // i. With entry 0 erased, the old entry 1 is looked at next, still with i at 0.
    for (size_t i = 0; i < s_Rides.size();)
    {
        QuarnEngine::Component* carrier = RideObject<QuarnEngine::Component>(s_Rides[i].carrier);
        Hero* hero = RideObject<Hero>(s_Rides[i].hero);
        // Drops ended rides wherever their carrier stands, not just those under the doomed root.
        // This is the list's only clean-up.
        if (!HeroRidesOn(hero, carrier))
        {
            s_Rides.erase(s_Rides.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (InHierarchyOf(carrier->get_transform(), rootID))
        {
            leaving.push_back(s_Rides[i]);
            s_Rides.erase(s_Rides.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    for (const NotedRide& ride : leaving)
    {
        // Looked up again by ID, because an earlier hand-out in this loop may have destroyed this
        // carrier.
        if (QuarnEngine::Component* carrier = RideObject<QuarnEngine::Component>(ride.carrier))
            ride.handOut(carrier);
    }
}

void HandBack(Hero* hero, QuarnEngine::Transform* formerParent)
{
    // The former parent can be destroyed while the ride lasts; the hero then goes to the scene's
    // root.
    hero->get_transform()->SetParent(LevelObjectAlive(formerParent) ? formerParent : nullptr);
    hero->SetControl(Bool::From(true));
}
}  // namespace

bool HeroRidesOn(Hero* hero, QuarnEngine::Component* carrier)
{
    if (!LevelObjectAlive(hero) || !LevelObjectAlive(carrier))
        return false;
    QuarnEngine::Transform* parent = hero->get_transform()->GetParent();
    // Only a direct child counts as riding; a hero deeper below the carrier does not.
    return parent != nullptr && parent == carrier->get_transform();
}

bool ReturnRidingHero(Hero* hero, QuarnEngine::Transform* formerParent, QuarnEngine::Component* carrier)
{
    if (!HeroRidesOn(hero, carrier))
        return false;
    // The component alone goes away: its object stays active and its
    // hierarchy may change now.
    if (carrier->get_gameObject()->get_activeInHierarchy().IsTrue())
    {
        HandBack(hero, formerParent);
        return true;
    }
    // The helper is an object of its own, outside the inactive hierarchy, so its Update can run
    // while the carrier's cannot.
    QuarnEngine::GameObject* helper = mr::New<QuarnEngine::GameObject>();
    helper->Construct(mr::StringFromUtf8(kCarriedHeroReturnName));
    CarriedHeroReturn* handBack = helper->AddComponent<CarriedHeroReturn>();
    handBack->hero = hero;
    handBack->formerParent = formerParent;
    // Stores the transform, which Update can compare directly with the hero's parent.
    handBack->carrier = carrier->get_transform();
    return true;
}

void NoteHeroRide(QuarnEngine::Component* carrier, Hero* hero, HeroRideHandOut handOut)
{
    if (!LevelObjectAlive(carrier) || !LevelObjectAlive(hero) || handOut == nullptr)
        return;
    const NotedRide ride{GetInstanceIDFromManagedObject(carrier), GetInstanceIDFromManagedObject(hero), handOut};
    for (NotedRide& noted : s_Rides)
    {
        if (noted.carrier == ride.carrier)
        {
            noted = ride;
            return;
        }
    }
    s_Rides.push_back(ride);
}

void InstallCarriedHeroHandOut() { AddHierarchyDestroyListener(&HandOutBeforeDestroy); }

void CarriedHeroReturn::Update()
{
    // Still under the carrier it rode on: nothing else has moved it since.
    if (LevelObjectAlive(hero) && LevelObjectAlive(carrier) && hero->get_transform()->GetParent() == carrier)
        HandBack(hero, formerParent);
    // Runs whether or not the hero was handed back, so no helper outlives its first update.
    QuarnEngine::Object::Destroy(get_gameObject());
}

QUARN_DEFINE_MANAGED_TYPE(CarriedHeroReturn)
{
    using namespace gamecore;
    typedef CarriedHeroReturn C;
    builder.Name("", "CarriedHeroReturn").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("hero", &C::hero).Field("formerParent", &C::formerParent).Field("carrier", &C::carrier);
    builder.Method("Update", &C::Update, kGamePrivate);
}

void AddCarriedHeroClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CarriedHeroReturn>();
}
