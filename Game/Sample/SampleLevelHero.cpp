// The sample level's hero: the game's Hero and HeroMotor that the level
// builder placed (at the save's resume point, which the sample script's
// save at a node wrote) and gave to the level controller, set moving by a
// point on the game's hub.
#include <cmath>
#include <cstdio>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
bool s_SentLevelHero = false;
}  // namespace

std::string SampleLevelHeroRigAnimation()
{
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    RigAnimationDriver* rig = LevelObjectAlive(hero) ? mr::As<RigAnimationDriver>(hero->GetRigDriver()) : nullptr;
    return LevelObjectAlive(rig) ? mr::StringToUtf8(rig->CurrentAnimationName()) : std::string();
}

void ShowSampleLevelHero()
{
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    if (s_SentLevelHero || !LevelObjectAlive(hero) || !LevelObjectAlive(hero->GetMotor()))
        return;
    s_SentLevelHero = true;
    const QuarnEngine::Vector3 at = hero->get_transform()->get_position();
    const SaveData* save = SaveManager::Instance()->GetData();
    const ResumePoint* resume = save != nullptr ? save->resume : nullptr;
    const bool atResume = resume != nullptr && resume->valid.IsTrue() && std::fabs(at.x - resume->x) < 1e-4f &&
                          std::fabs(at.y - resume->y) < 1e-4f && hero->IsFacingRight().IsTrue() == resume->facesRight.IsTrue();
    // Ahead of it, so that it walks at once.
    QuarnEngine::Vector3 target(at.x + (hero->IsFacingRight().IsTrue() ? 1.0f : -1.0f), at.y, 0.0f);
    EventHub::Instance()->SendWithData(WorldEventType("MoveHeroTo"), mr::ValueBox(mr::ClassOf<QuarnEngine::Vector3>(), &target));
    HeroMotor* motor = hero->GetMotor();
    const bool moving = motor->IsWalking().IsTrue() || motor->IsTurning().IsTrue();
    std::printf("SampleScript: the level's hero %s stands where the save resumes: %s; a point one unit ahead of it on the hub "
                "sets it moving: %s\n",
                mr::StringToUtf8(hero->get_gameObject()->get_name()).c_str(), atResume ? "True" : "False", moving ? "True" : "False");
    std::fflush(stdout);
}
