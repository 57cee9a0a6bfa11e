#include "Game/World/Hero/CarriedHero.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
const char* const kCarriedHeroReturnName = "CarriedHeroReturn";

void HandBack(Hero* hero, QuarnEngine::Transform* formerParent)
{
    hero->get_transform()->SetParent(LevelObjectAlive(formerParent) ? formerParent : nullptr);
    hero->SetControl(Bool::From(true));
}
}  // namespace

bool HeroRidesOn(Hero* hero, QuarnEngine::Component* carrier)
{
    if (!LevelObjectAlive(hero) || !LevelObjectAlive(carrier))
        return false;
    QuarnEngine::Transform* parent = hero->get_transform()->GetParent();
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
    QuarnEngine::GameObject* helper = mr::New<QuarnEngine::GameObject>();
    helper->Construct(mr::StringFromUtf8(kCarriedHeroReturnName));
    CarriedHeroReturn* handBack = helper->AddComponent<CarriedHeroReturn>();
    handBack->hero = hero;
    handBack->formerParent = formerParent;
    handBack->carrier = carrier->get_transform();
    return true;
}

void CarriedHeroReturn::Update()
{
    // Still under the carrier it rode on: nothing else has moved it since.
    if (LevelObjectAlive(hero) && LevelObjectAlive(carrier) && hero->get_transform()->GetParent() == carrier)
        HandBack(hero, formerParent);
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
