// The sample level's hero station: the game's HeroStation and its lift (a
// TogglePropController) that the level builder placed from the level file.
// Once the level is built (in every run but the station run and the level
// run, whose heroes ride the station themselves) the sample sends the empty
// lift to end B, and says where it arrived. In the level run the station's
// boarding shows end A's hint panel ("SampleStation: boarding the hero, the
// station shows its end A hint, busy True") and its ride hides it once the
// hint is no longer busy ("SampleStation: the ride hid the hint"); the
// sample tells what the hint's animator and indicator did while it showed
// ("SampleStation: hint's animator in Show True, its indicator blinked
// True"), where the hide raised its canvas ("SampleStation: the hiding
// hint's canvas is on sorting layer <id> (value <n>), not Default: True")
// and, in the frame after the hide, "SampleStation: hint's animator in Hide
// True, its indicator shown False".
#include <cstdio>

#include "Game/Core/GameServices.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Panels/TutorialHints.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kSampleStationObjectName = "PropStation(Clone)";

namespace
{
bool s_StationLiftSent = false;
bool s_StationLiftReported = false;
bool s_StationHintShown = false;
bool s_StationHintHidden = false;
bool s_StationHintHideTold = false;
bool s_StationIndicatorSeen = false;
bool s_StationHintInShow = false;
bool s_StationStartedEmpty = false;
int32_t s_StationStateBefore = -1;
int32_t s_StationStateAfter = -1;
float s_StationFromY = 0.0f;

const char* Truth(bool value) { return value ? "True" : "False"; }

bool HintInState(TutorialHint* hint, const char* state)
{
    return hint != nullptr && LevelObjectAlive(hint->animator) &&
           hint->animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8(state)).IsTrue();
}

bool HintIndicatorShown(TutorialHint* hint)
{
    return hint != nullptr && LevelObjectAlive(hint->indicator) && hint->indicator->get_gameObject()->get_activeSelf().IsTrue();
}

// The level's station's lift, found anew each time (the sample keeps no
// managed reference of its own); null until the level is built.
HeroStation* SampleStation()
{
    QuarnEngine::GameObject* object = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kSampleStationObjectName));
    HeroStation* station = object != nullptr ? object->GetComponent<HeroStation>() : nullptr;
    return LevelObjectAlive(station) ? station : nullptr;
}

TogglePropController* SampleStationLift()
{
    HeroStation* station = SampleStation();
    return station != nullptr && LevelObjectAlive(station->prop) ? station->prop : nullptr;
}

// End A's hint in the level run, where the hero rides the station: the
// station's boarding shows it and its ride hides it (raised to the top
// sorting layer) once the hint is no longer busy; told as it happens.
void WatchSampleStationHint()
{
    const GameUiServices* ui = GetGameUiServices();
    HeroStation* station = SampleStation();
    if (s_StationHintHideTold || ui == nullptr || ui->findTutorialHint == nullptr || station == nullptr)
        return;
    TutorialHint* hint = mr::As<TutorialHint>(ui->findTutorialHint(station->hintAtA, false));
    if (hint == nullptr)
        return;
    if (s_StationHintHidden)
    {
        s_StationHintHideTold = true;
        std::printf("SampleStation: hint's animator in Hide %s, its indicator shown %s\n", Truth(HintInState(hint, kHintHideState)),
                    Truth(HintIndicatorShown(hint)));
        std::fflush(stdout);
        return;
    }
    if (!s_StationHintShown)
    {
        if (!hint->shown.IsTrue())
            return;
        s_StationHintShown = true;
        std::printf("SampleStation: boarding the hero, the station shows its end A hint, busy %s\n", Truth(ui->tutorialHintBusy(hint)));
        std::fflush(stdout);
    }
    s_StationIndicatorSeen = s_StationIndicatorSeen || HintIndicatorShown(hint);
    if (hint->shown.IsTrue())
    {
        s_StationHintInShow = HintInState(hint, kHintShowState);
        return;
    }
    s_StationHintHidden = true;
    std::printf("SampleStation: hint's animator in Show %s, its indicator blinked %s\n", Truth(s_StationHintInShow),
                Truth(s_StationIndicatorSeen));
    std::printf("SampleStation: the ride hid the hint\n");
    // The hide raised the hint's canvas to the bundle's top sorting layer
    // (after Default) until the hide is over.
    QuarnEngine::Canvas* canvas = LevelObjectAlive(hint->hintCanvas) ? hint->hintCanvas : nullptr;
    const int32_t layerId = canvas != nullptr ? canvas->get_sortingLayerID() : 0;
    std::printf("SampleStation: the hiding hint's canvas is on sorting layer %d (value %d), not Default: %s\n", static_cast<int>(layerId),
                static_cast<int>(QuarnEngine::SortingLayer::GetLayerValueFromID(layerId)), Truth(canvas != nullptr && layerId != 0));
    std::fflush(stdout);
}
}  // namespace

void ShowSampleLevelStation()
{
    // The station run rides the station itself.
    if (SampleStationRun())
        return;
    // The level run's hero rides it (SampleLevelWalk.cpp).
    if (SampleLevelRun())
    {
        WatchSampleStationHint();
        return;
    }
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
