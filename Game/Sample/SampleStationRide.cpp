// The "-sample-station" run: the hero rides level 101's hero station to its
// end B and back, with the station's end B hints, the board-button variant
// "HintB", linked (the data leaves them unlinked for the other runs).
//
// At the script's kSampleLevelPlayUpdate-th update the level is staged as the
// flow's level scene is (StageSampleFlowLevel: the hero on the ground left of
// the enter gate, the camera's rig on it), with the touch manager, the level
// scene's event system and a 2D raycaster on the camera, which picks the
// board button. The station "PropStation(Clone)" moves to the ground left of
// the hero (kSampleStationRideX); its zone "StationZone", a trigger box at
// its stand point, sends Engage to the station as the hero comes in (the
// game's DelayedMessageTrigger). The run's own touch timeline
// ("station-touches.txt") holds a touch left of the hero, which walks it into
// the zone: the station boards it (end A's hint shows and hides), the lift
// carries it to end B, where HintB shows (its show animation grows its face)
// and the station waits for the variant's 1 s show before its leave step
// lets the hero off. Then the watch stands in for the zone's exit and a new
// entry with the station asking first (Disengage, askFirst, Engage): HintB's
// board button shows, and the timeline's tap on it boards the station again
// (the button's relay click): HintB hides (its face shrinks), and a second
// later the lift leaves end B for end A.
//
// The watch (SampleStationWatch) prints "SampleStation: " lines with the
// frames of each step.
#include <cstdio>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Panels/TutorialHints.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/Raycasters.h"

namespace qe = QuarnEngine;

const char* const kSampleStationOption = "sample-station";

namespace
{
const char* const kRideStationName = "PropStation(Clone)";
// The zone: a trigger box at the station's stand point, narrow and tall
// enough that the hero stays in it on the lift.
const float kRideZoneWidth = 0.3f;
const float kRideZoneHeight = 3.0f;
// The frames after the let-off at which the watch stands in for the zone's
// exit and a new entry.
const int32_t kRideAskFrames = 30;
// The frames after the arrival at which HintB's face is measured (its show
// animation takes half a second).
const int32_t kRideFaceFrames = 40;

bool s_RideStaged = false;

void RideSay(const std::string& line)
{
    std::printf("SampleStation: %s\n", line.c_str());
    std::fflush(stdout);
}

const char* RideTruth(bool value) { return value ? "True" : "False"; }

int32_t RideFrame() { return static_cast<int32_t>(qe::Time::get_frameCount()); }

std::string RideNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return text;
}

Hero* RideHero() { return mr::As<Hero>(LevelController::Instance()->GetHero()); }

float RideFaceScale(SampleStationWatch* watch)
{
    return LevelObjectAlive(watch->face) ? watch->face->get_localScale().x : -1.0f;
}
}  // namespace

// The zone's trigger box and the Engage message its entering hero sends.
void MakeSampleStationZone(qe::GameObject* zone, qe::Vector2 size, qe::GameObject* station)
{
    qe::BoxCollider2D* box = zone->AddComponent<qe::BoxCollider2D>();
    box->set_size(size);
    box->set_isTrigger(Bool::From(true));
    DelayedMessageTrigger* trigger = zone->AddComponent<DelayedMessageTrigger>();
    DelayedMessageStarter* messages = mr::New<DelayedMessageStarter>();
    messages->Construct();
    DelayedMessage* engage = mr::New<DelayedMessage>();
    engage->Construct();
    engage->target = station;
    engage->methodName = mr::StringFromUtf8("Engage");
    engage->delay = 0.0f;
    messages->messages->Add(engage);
    trigger->enterMessages = messages;
    zone->SetActive(Bool::From(true));
}

bool SampleStationRun() { return HasCommandLineArgument(kSampleStationOption); }

void ShowSampleStationRide(int32_t update)
{
    if (s_RideStaged || update != kSampleLevelPlayUpdate || !SampleStationRun() ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    s_RideStaged = true;
    qe::GameObject* stationObject = qe::GameObject::Find(mr::StringFromUtf8(kRideStationName));
    HeroStation* station = stationObject != nullptr ? stationObject->GetComponent<HeroStation>() : nullptr;
    qe::Transform* hintB = LevelObjectAlive(station) ? station->get_transform()->Find(mr::StringFromUtf8("EndB/HintB")) : nullptr;
    TutorialHintVariant* variant = hintB != nullptr ? hintB->get_gameObject()->GetComponent<TutorialHintVariant>() : nullptr;
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    if (variant == nullptr || !LevelObjectAlive(station->prop) || cameraObject == nullptr || !StageSampleFlowLevel())
    {
        RideSay("the level lacks its station with its lift and HintB, its hero, its camera or its camera set-up; nothing to ride");
        return;
    }
    if (Gestures::TouchManager::get_Instance() == nullptr)
    {
        qe::GameObject* managerObject = mr::New<qe::GameObject>();
        managerObject->Construct(mr::StringFromUtf8("LevelTouchManager"));
        managerObject->AddComponent<Gestures::TouchManager>();
    }
    if (qe::GameObject* events = qe::GameObject::Find(mr::StringFromUtf8("SampleHudEvents")))
        if (qe::UI::EventSystem* system = events->GetComponent<qe::UI::EventSystem>())
            system->set_enabled(Bool::From(true));
    cameraObject->AddComponent<qe::UI::Physics2DRaycaster>();
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));

    // The station on the ground left of the hero, its end B hints linked.
    station->get_transform()->set_position(qe::Vector3(kSampleStationRideX, 0.0f, 0.0f));
    station->hintAtB = hintB->get_gameObject();
    // Its zone at the stand point: the hero coming in sends Engage.
    const qe::Vector3 stand = station->get_transform()->TransformPoint(station->standPoint->get_localPosition());
    qe::GameObject* zone = mr::New<qe::GameObject>();
    zone->Construct(mr::StringFromUtf8("StationZone"));
    zone->SetActive(Bool::From(false));
    zone->get_transform()->set_position(stand);
    MakeSampleStationZone(zone, qe::Vector2(kRideZoneWidth, kRideZoneHeight), stationObject);

    qe::GameObject* watchObject = mr::New<qe::GameObject>();
    watchObject->Construct(mr::StringFromUtf8("SampleStationWatch"));
    SampleStationWatch* watch = watchObject->AddComponent<SampleStationWatch>();
    watch->station = station;
    watch->variant = variant;
    qe::Transform* face = hintB->Find(mr::StringFromUtf8("Face"));
    watch->face = face;
    Hero* hero = RideHero();
    RideSay("the station " + std::string(kRideStationName) + " stands at x " + RideNumber(kSampleStationRideX) +
            ", its zone at x " + RideNumber(stand.x) + ", left of the hero at x " +
            RideNumber(LevelObjectAlive(hero) ? hero->get_transform()->get_position().x : 0.0f) +
            "; its end B hints are HintB, a TutorialHintVariant: " + RideTruth(station->hintAtB == hintB->get_gameObject()) +
            "; HintB's face at size " + RideNumber(face != nullptr ? face->get_localScale().x : -1.0f));
}

void SampleStationWatch::Update()
{
    if (!LevelObjectAlive(station) || !LevelObjectAlive(station->prop) || !LevelObjectAlive(variant))
        return;
    TogglePropController* lift = station->prop;
    Hero* hero = RideHero();
    const int32_t state = lift->GetState();
    const int32_t frame = RideFrame();
    if (boardedFrame == 0 && station->rideRunning.IsTrue())
    {
        boardedFrame = frame;
        RideSay("the hero came into the station's zone, which engaged the station: boarded at frame " + std::to_string(frame) +
                ", the hero's control off: " + RideTruth(LevelObjectAlive(hero) && !hero->HasControl().IsTrue()));
    }
    if (boardedFrame > 0 && leftAFrame == 0 && state == kCarrierToB)
    {
        leftAFrame = frame;
        RideSay("the lift leaves end A with the hero on board (frame " + std::to_string(frame) + ")");
    }
    if (leftAFrame > 0 && arrivedFrame == 0 && state == kCarrierAtB)
    {
        arrivedFrame = frame;
        RideSay("the lift arrived at end B (frame " + std::to_string(frame) + "): HintB shown " + RideTruth(variant->shown.IsTrue()) +
                ", busy " + RideTruth(variant->busy.IsTrue()) + ", the hero's control off: " +
                RideTruth(LevelObjectAlive(hero) && !hero->HasControl().IsTrue()));
    }
    if (arrivedFrame > 0 && frame == arrivedFrame + kRideFaceFrames)
        RideSay("HintB's show grew its face to " + RideNumber(RideFaceScale(this)) + " (" + std::to_string(kRideFaceFrames) +
                " frames after the arrival), its animator in Show: " +
                RideTruth(LevelObjectAlive(variant->animator) &&
                          variant->animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8(kHintShowState)).IsTrue()));
    if (arrivedFrame > 0 && letOffFrame == 0 && LevelObjectAlive(hero) && hero->HasControl().IsTrue())
    {
        letOffFrame = frame;
        RideSay("the station's leave step let the hero off " + std::to_string(frame - arrivedFrame) +
                " frames after the arrival, once HintB's 1 s show was over: " + RideTruth(!variant->busy.IsTrue()) + " (frame " +
                std::to_string(frame) + ")");
    }
    if (letOffFrame > 0 && askedFrame == 0 && frame == letOffFrame + kRideAskFrames)
    {
        // The zone's exit and a new entry, the station asking first.
        askedFrame = frame;
        station->Disengage();
        station->askFirst = Bool::From(true);
        station->Engage();
        qe::GameObject* button = variant->extraObject;
        const bool shown = LevelObjectAlive(button) && button->get_activeInHierarchy().IsTrue();
        qe::Camera* camera = qe::Camera::get_main();
        const qe::Vector3 at = LevelObjectAlive(button) ? button->get_transform()->get_position() : qe::Vector3(0.0f, 0.0f, 0.0f);
        const qe::Vector3 pixel = camera != nullptr ? camera->WorldToScreenPoint(at) : qe::Vector3(0.0f, 0.0f, 0.0f);
        RideSay("asked first, the station shows HintB's board button: " + std::string(RideTruth(shown)) + " (frame " +
                std::to_string(frame) + ", on screen at " + RideNumber(pixel.x) + ", " + RideNumber(pixel.y) + " from the bottom left)");
    }
    if (askedFrame > 0 && reboardedFrame == 0 && station->rideRunning.IsTrue())
    {
        reboardedFrame = frame;
        qe::GameObject* button = variant->extraObject;
        RideSay("the tap on the board button boarded the station again (frame " + std::to_string(frame) +
                "); the button hidden: " + RideTruth(LevelObjectAlive(button) && !button->get_activeSelf().IsTrue()));
    }
    if (reboardedFrame > 0 && hiddenFrame == 0 && !variant->shown.IsTrue())
    {
        hiddenFrame = frame;
        RideSay("HintB hides (frame " + std::to_string(frame) + "): busy " + RideTruth(variant->busy.IsTrue()) +
                ", its animator in Hide: " +
                RideTruth(LevelObjectAlive(variant->animator) &&
                          variant->animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8(kHintHideState)).IsTrue()));
    }
    if (hiddenFrame > 0 && leftBFrame == 0 && state == kCarrierToA)
    {
        leftBFrame = frame;
        RideSay("the lift leaves end B " + std::to_string(frame - hiddenFrame) + " frames after HintB's hide (frame " +
                std::to_string(frame) + "); HintB's face shrunk to " + RideNumber(RideFaceScale(this)));
    }
    if (leftBFrame > 0 && backFrame == 0 && state == kCarrierAtA)
    {
        backFrame = frame;
        RideSay("the lift is back at end A (frame " + std::to_string(frame) + ")");
    }
}

QUARN_DEFINE_MANAGED_TYPE(SampleStationWatch)
{
    typedef SampleStationWatch W;
    builder.Name("", "SampleStationWatch").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("station", &W::station).Field("variant", &W::variant).Field("face", &W::face);
    builder.Field("boardedFrame", &W::boardedFrame).Field("leftAFrame", &W::leftAFrame).Field("arrivedFrame", &W::arrivedFrame);
    builder.Field("letOffFrame", &W::letOffFrame).Field("askedFrame", &W::askedFrame).Field("reboardedFrame", &W::reboardedFrame);
    builder.Field("hiddenFrame", &W::hiddenFrame).Field("leftBFrame", &W::leftBFrame).Field("backFrame", &W::backFrame);
    builder.Method("Update", &W::Update);
}

void AddSampleStationRideClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleStationWatch>(); }
