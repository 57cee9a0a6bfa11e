// The sample level's hero station: the game's HeroStation and its lift (a
// TogglePropController) that the level builder placed from the level file.
// Once the level is built the sample sends the empty lift to end B, and
// says where it arrived.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kSampleStationObjectName = "PropStation(Clone)";

namespace
{
bool s_StationLiftSent = false;
bool s_StationLiftReported = false;
bool s_StationStartedEmpty = false;
int32_t s_StationStateBefore = -1;
int32_t s_StationStateAfter = -1;
float s_StationFromY = 0.0f;

const char* Truth(bool value) { return value ? "True" : "False"; }

// The level's station's lift, found anew each time (the sample keeps no
// managed reference of its own); null until the level is built.
TogglePropController* SampleStationLift()
{
    QuarnEngine::GameObject* object = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kSampleStationObjectName));
    HeroStation* station = object != nullptr ? object->GetComponent<HeroStation>() : nullptr;
    return LevelObjectAlive(station) && LevelObjectAlive(station->prop) ? station->prop : nullptr;
}
}  // namespace

void ShowSampleLevelStation()
{
    if (s_StationLiftReported)
        return;
    TogglePropController* lift = SampleStationLift();
    if (lift == nullptr)
        return;
    if (!s_StationLiftSent)
    {
        s_StationLiftSent = true;
        s_StationStateBefore = lift->GetState();
        s_StationFromY = lift->get_transform()->get_position().y;
        lift->StartMove(Bool::From(false));
        s_StationStateAfter = lift->GetState();
        s_StationStartedEmpty = !lift->rideBehaviour->get_enabled().IsTrue();
        return;
    }
    if (lift->GetState() != kCarrierAtB)
        return;
    s_StationLiftReported = true;
    const float rise = lift->get_transform()->get_position().y - s_StationFromY;
    std::printf("SampleScript: the level's station %s sends its empty lift from end A (state %d) toward end B (state %d, its "
                "ride behaviour off: %s); it arrives there (state %d, its ride behaviour on: %s, %.2f above end A)\n",
                kSampleStationObjectName, static_cast<int>(s_StationStateBefore), static_cast<int>(s_StationStateAfter),
                Truth(s_StationStartedEmpty), static_cast<int>(lift->GetState()),
                Truth(lift->rideBehaviour->get_enabled().IsTrue()), static_cast<double>(rise));
    std::fflush(stdout);
}
