// Stand-ins of the level's pieces for the level controller's and the touch
// targets' tests and benchmark: a level object, a hero and an actor flag as
// script components of the tests' assembly, reached by the controller
// through the world's table (GameServices.h) that LevelDoubles installs:
// the world's own entries plus the doubles' readers and setters.
//
// Include after GameplayHarness.h; LevelDoublesDefinitions.h is included by
// exactly one file per program, which also adds the classes.
#pragma once

#include <string>
#include <vector>

#include "Game/World/Testing/GameplayHarness.h"

namespace gameplaytest
{
// A level object (world touch controller): its traits and what it was told.
struct LevelObjectDouble : QuarnEngine::MonoBehaviour
{
    int32_t id;
    Bool isRequired;
    Bool isBonus;
    int32_t blockLevel;
    Bool touchEnabled;
    Bool colliderEnabled;
    Bool touchable;
    Bool highlighted;
    int32_t touchCalls;
    int32_t colliderCalls;
    int32_t highlightCalls;
};

struct HeroDouble : QuarnEngine::MonoBehaviour
{
    Bool control;
    Bool pointerInput;
    int32_t motorStops;
    Bool highlighted;
    int32_t highlightCalls;
};

struct ActorFlagDouble : QuarnEngine::MonoBehaviour
{
    Bool isSet;
};

// Installs the table while it lives (the previous one after); the level's
// sounds are recorded and the scene's readiness is `sceneReady`.
class LevelDoubles
{
public:
    LevelDoubles();
    ~LevelDoubles();
    LevelDoubles(const LevelDoubles&) = delete;
    LevelDoubles& operator=(const LevelDoubles&) = delete;

    static std::vector<std::string>& Sounds();
    static bool& SceneReady();
};

// An object at the position with a level object double.
LevelObjectDouble* MakeLevelObject(GameplayWorld& world, const char* name, QuarnEngine::Vector2 position, int32_t id,
                                   bool required, bool bonus, int32_t blockLevel = 0);
}  // namespace gameplaytest

QUARN_DECLARE_MANAGED_TYPE(gameplaytest::LevelObjectDouble);
QUARN_DECLARE_MANAGED_TYPE(gameplaytest::HeroDouble);
QUARN_DECLARE_MANAGED_TYPE(gameplaytest::ActorFlagDouble);
