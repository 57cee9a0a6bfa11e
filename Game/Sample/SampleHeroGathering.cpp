// The sample level's hero gathering: its prefab carries the game's
// LinkedPiece ("HeroPiece"). On the script's second update the hero is put
// far off the cameras at (60, 40) with a holder made in code there
// ("GatherHolder": tagged as a holder, a 4 x 4 box for the circle's search,
// its piece's radius 3 and two listed tokens from the Data's token prefab,
// no top slot, so nothing is solved and the level's counts stay as they
// are). On the third update the hero gets control (a first completion of
// the level takes it) and the hub starts its action; on the fourth the hub
// ends it, the piece gathers, and the script prints "SampleScript: the
// hero's action gathered 2 token(s) from GatherHolder into its piece
// HeroPiece; the holder keeps 0".
#include <cstdio>
#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
const char* const kGatherHolderName = "GatherHolder";
const QuarnEngine::Vector3 kGatherSpot(60.0f, 40.0f, 0.0f);

bool s_GatherShown = false;

Hero* SampleGatherHero()
{
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    return LevelObjectAlive(hero) && LevelObjectAlive(mr::As<LinkedPiece>(hero->GetPiece())) ? hero : nullptr;
}

QuarnEngine::GameObject* MakeGatherObject(const char* name, QuarnEngine::Transform* parent)
{
    QuarnEngine::GameObject* object = mr::New<QuarnEngine::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent, Bool::From(false));
    return object;
}

void MakeGatherHolder()
{
    QuarnEngine::GameObject* holderObject = MakeGatherObject(kGatherHolderName, nullptr);
    holderObject->get_transform()->set_position(kGatherSpot);
    holderObject->set_tag(mr::StringFromUtf8("Holder"));
    holderObject->AddComponent<QuarnEngine::BoxCollider2D>()->set_size(QuarnEngine::Vector2(4.0f, 4.0f));
    QuarnEngine::GameObject* pieceObject = MakeGatherObject("GatherHolderPiece", holderObject->get_transform());
    pieceObject->AddComponent<QuarnEngine::CircleCollider2D>()->set_radius(3.0f);
    InteractivePiece* piece = pieceObject->AddComponent<InteractivePiece>();
    piece->hasTopSlot = Bool::From(false);
    piece->holder = pieceObject->get_transform();
    holderObject->AddComponent<WorldTouchController>()->initialTokenCount = 2;
}
}  // namespace

void ShowSampleHeroGathering(int32_t update)
{
    // A test of the script alone has no objects to make.
    if (s_GatherShown || mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    Hero* hero = SampleGatherHero();
    if (hero == nullptr)
        return;
    switch (update)
    {
    case 2:
    {
        // Whatever the earlier demos left running ends here: taking control
        // stops a walk and a turn, which would refuse the action, however
        // many frames the start took. The hero's rig plays its way there
        // and its stop through its skeleton form.
        const std::string onTheWay = SampleLevelHeroRigAnimation();
        hero->SetControl(Bool::From(false));
        hero->StopMotor();
        std::printf("SampleScript: the level's hero's rig played %s on its way and %s once stopped, through its RigAnimationDriver\n",
                    onTheWay.c_str(), SampleLevelHeroRigAnimation().c_str());
        std::fflush(stdout);
        hero->get_transform()->set_position(kGatherSpot);
        MakeGatherHolder();
        break;
    }
    case 3:
        hero->SetControl(Bool::From(true));
        EventHub::Instance()->Send(WorldEventType("HeroActionStart"));
        break;
    case 4:
    {
        EventHub::Instance()->Send(WorldEventType("HeroActionEnd"));
        s_GatherShown = true;
        InteractivePiece* piece = hero->GetPiece();
        QuarnEngine::GameObject* holderObject = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kGatherHolderName));
        WorldTouchController* holder = holderObject != nullptr ? holderObject->GetComponent<WorldTouchController>() : nullptr;
        const int32_t kept = LevelObjectAlive(holder) && LevelObjectAlive(holder->piece)
                                 ? holder->piece->TokenCount() + holder->piece->TopTokenCount()
                                 : -1;
        std::printf("SampleScript: the hero's action gathered %d token(s) from %s into its piece %s; the holder keeps %d\n",
                    static_cast<int>(piece->TokenCount()), kGatherHolderName,
                    mr::StringToUtf8(piece->get_gameObject()->get_name()).c_str(), static_cast<int>(kept));
        std::fflush(stdout);
        break;
    }
    default:
        break;
    }
}
