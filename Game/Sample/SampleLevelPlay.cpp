// The "-sample-level" run: level 101 played up to its enter-trigger gate.
// Once the level is built, the level's hero, on the hero layer and tagged
// as the hero in the level's data, gets its solid box and trigger circle
// switched on (the level stores them off for the first picture, which
// builds the same level) and stands 2.5 units left of the gate
// "LevelEnterGate(Clone)" on the level's ground. The on-screen camera
// "Camera" becomes the main camera (its inset and caption hidden) and the
// level's own camera set-up is switched on: the camera-bounds trigger of
// "LevelCameraBounds(Clone)" gives it a camera rig that follows the hero
// within the level's bounds, and the screen anchor "LevelScreenAnchor(Clone)"
// goes under it. The run's touch timeline double taps one unit right of the
// hero, which runs there, then holds a touch right of it, which walks it
// into the gate, the camera going along, whose level change loads the level
// scene, which builds level 102 with the hero at gate 1's spawn point.
#include <cmath>
#include <cstdio>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldNames.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "UI/EventSystem/EventSystem.h"

namespace qe = QuarnEngine;

const char* const kSampleLevelOption = "sample-level";

namespace
{
System::Collections::Generic::List<ManagedString*>* SampleLevelWatchedEvents(ManagedObject*)
{
    auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    types->Add(WorldEventType("GateEntered"));
    return types;
}

void SampleLevelHeardEvent(ManagedObject* self, GameEvent*) { ++static_cast<SampleLevelWatcher*>(self)->gatesEntered; }

const EventListenerVTable kSampleLevelWatcherAsListener = {&SampleLevelHeardEvent, &SampleLevelWatchedEvents};

const char* const kSampleLevelGroundName = "LevelGround(Clone)";
const char* const kSampleLevelBoundsName = "LevelCameraBounds(Clone)";
const char* const kSampleLevelAnchorName = "LevelScreenAnchor(Clone)";

const float kSampleLevelHeroGap = 2.5f;
// The save point's centre right of the hero's start: its 2 x 2 area begins
// 0.5 right of the hero's box (0.6 wide).
const float kSampleLevelSavePointAhead = 1.8f;
// 20 pixels a unit on the 128 x 128 screen.
const float kSampleLevelHalfHeight = 3.2f;
}  // namespace

bool SampleLevelRun() { return HasCommandLineArgument(kSampleLevelOption); }

void ShowSampleLevelPlay()
{
    if (!SampleLevelRun())
        return;
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    qe::GameObject* gate = qe::GameObject::Find(mr::StringFromUtf8("LevelEnterGate(Clone)"));
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
    qe::GameObject* boundsObject = qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelBoundsName));
    CameraBoundsTrigger* bounds = boundsObject != nullptr ? boundsObject->GetComponent<CameraBoundsTrigger>() : nullptr;
    qe::GameObject* anchorObject = qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelAnchorName));
    ScreenEdgeAnchor* anchor = anchorObject != nullptr ? anchorObject->GetComponent<ScreenEdgeAnchor>() : nullptr;
    qe::GameObject* heroObject = LevelObjectAlive(hero) ? hero->get_gameObject() : nullptr;
    if (heroObject == nullptr || heroObject->GetComponent<qe::BoxCollider2D>() == nullptr ||
        heroObject->GetComponent<qe::CircleCollider2D>() == nullptr ||
        qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelGroundName)) == nullptr || gate == nullptr || camera == nullptr ||
        bounds == nullptr || anchor == nullptr)
    {
        std::printf("SampleLevel: the level lacks its hero with its colliders, its ground, its enter gate, the camera or its "
                    "camera set-up; nothing to play\n");
        std::fflush(stdout);
        return;
    }
    heroObject->GetComponent<qe::BoxCollider2D>()->set_enabled(Bool::From(true));
    heroObject->GetComponent<qe::CircleCollider2D>()->set_enabled(Bool::From(true));
    if (qe::Rigidbody2D* body = heroObject->GetComponent<qe::Rigidbody2D>())
        body->set_velocity(qe::Vector2(0.0f, 0.0f));
    const qe::Vector3 gateAt = gate->get_transform()->get_position();
    const qe::Vector3 heroAt(gateAt.x - kSampleLevelHeroGap, gateAt.y, 0.0f);
    hero->get_transform()->set_position(heroAt);
    // The level's save point on the way to the gate, its area just clear of
    // where the hero stands: the hero's first run takes it in.
    const bool savePointOnTheWay = MoveSampleLevelSavePoint(heroAt.x + kSampleLevelSavePointAhead);
    qe::Transform* cameraTransform = cameraObject->get_transform();
    cameraTransform->set_position(qe::Vector3(cameraTransform->get_position().x, cameraTransform->get_position().y, -10.0f));
    camera->set_orthographicSize(kSampleLevelHalfHeight);
    // The hero motor's touch picking reads its points through the main
    // camera and the touch manager; the bounds trigger's start gives the
    // main camera its rig, which snaps it to the hero and follows it.
    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    bounds->set_enabled(Bool::From(true));
    anchorObject->get_transform()->SetParent(cameraTransform, Bool::From(false));
    anchor->set_enabled(Bool::From(true));
    if (Gestures::TouchManager::get_Instance() == nullptr)
    {
        qe::GameObject* managerObject = mr::New<qe::GameObject>();
        managerObject->Construct(mr::StringFromUtf8("LevelTouchManager"));
        managerObject->AddComponent<Gestures::TouchManager>();
    }
    // The level run's UI overlay, stored off for the first picture: its
    // canvas and its event system.
    if (qe::GameObject* hud = qe::GameObject::Find(mr::StringFromUtf8("SampleHud")))
        if (qe::Canvas* canvas = hud->GetComponent<qe::Canvas>())
            canvas->set_enabled(Bool::From(true));
    if (qe::GameObject* events = qe::GameObject::Find(mr::StringFromUtf8("SampleHudEvents")))
        if (qe::UI::EventSystem* system = events->GetComponent<qe::UI::EventSystem>())
            system->set_enabled(Bool::From(true));
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    // Kept through the level change, it reports where the next level's
    // hero stands.
    qe::GameObject* watch = mr::New<qe::GameObject>();
    watch->Construct(mr::StringFromUtf8("SampleLevelWatch"));
    watch->AddComponent<SampleLevelWatcher>();
    qe::Object::DontDestroyOnLoad(watch);
    std::printf("SampleLevel: the hero stands at (%.1f, %.1f), %.1f left of the enter gate, with the camera on it\n", heroAt.x,
                heroAt.y, kSampleLevelHeroGap);
    if (savePointOnTheWay)
        std::printf("SampleLevel: the level's save point stands at x %.1f, on the hero's way to the gate\n",
                    heroAt.x + kSampleLevelSavePointAhead);
    std::fflush(stdout);
}


void SampleLevelWatcher::Update()
{
    ReportSampleLevelSavePointReached();
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    if (!anchorReported.IsTrue())
    {
        qe::GameObject* anchorObject = qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelAnchorName));
        ScreenEdgeAnchor* anchor = anchorObject != nullptr ? anchorObject->GetComponent<ScreenEdgeAnchor>() : nullptr;
        if (anchor != nullptr && anchor->placed.IsTrue())
        {
            anchorReported = Bool::From(true);
            const qe::Vector3 at = anchorObject->get_transform()->get_localPosition();
            std::printf("SampleLevel: the screen anchor %s stands at (%.2f, %.2f) under the camera\n", kSampleLevelAnchorName, at.x, at.y);
            std::fflush(stdout);
        }
    }
    if (LevelObjectAlive(hero) && hero == startHero)
    {
        qe::Camera* main = qe::Camera::get_main();
        CameraRig* rig = main != nullptr ? main->get_gameObject()->GetComponent<CameraRig>() : nullptr;
        if (rig != nullptr && rig->follow.IsTrue())
        {
            const float cameraX = main->get_transform()->get_position().x;
            const float gap = std::fabs(cameraX - hero->get_transform()->get_position().x);
            if (!cameraFollowing.IsTrue())
                cameraStartX = cameraX;
            else if (gap > cameraLargestGap)
                cameraLargestGap = gap;
            cameraFollowing = Bool::From(true);
            cameraLastX = cameraX;
        }
    }
    if (LevelObjectAlive(hero) && hero == startHero && LevelObjectAlive(hero->GetMotor()))
    {
        const bool walking = hero->GetMotor()->IsWalking().IsTrue();
        if (heroWalked.IsTrue() && !walking)
        {
            const qe::Vector3 at = hero->get_transform()->get_position();
            if (stops++ == 0)
            {
                firstStopX = at.x;
                cameraStopX = cameraLastX;
            }
            std::printf("SampleLevel: the hero stopped at x %.1f in level %d, the camera at x %.1f\n", at.x,
                        static_cast<int>(startLevel), cameraLastX);
            std::fflush(stdout);
        }
        heroWalked = Bool::From(walking);
    }
    if (reported.IsTrue() || LevelStateManager::Instance()->GetCurrentLevelId() == startLevel)
        return;
    if (!LevelObjectAlive(hero) || hero == startHero)
        return;
    reported = Bool::From(true);
    const qe::Vector3 at = hero->get_transform()->get_position();
    arrivedLevel = LevelStateManager::Instance()->GetCurrentLevelId();
    arrivedX = at.x;
    arrivedY = at.y;
    std::printf("SampleLevel: level %d's camera followed the hero from x %.1f to x %.1f, at most %.2f behind it\n",
                static_cast<int>(startLevel), cameraStartX, cameraLastX, cameraLargestGap);
    std::printf("SampleLevel: level %d's hero %s stands at (%.2f, %.2f)\n", static_cast<int>(arrivedLevel),
                mr::StringToUtf8(hero->get_gameObject()->get_name()).c_str(), at.x, at.y);
    std::printf("SampleLevel: the hub carried GateEntered %d time(s) before level %d\n", static_cast<int>(gatesEntered),
                static_cast<int>(arrivedLevel));
    std::fflush(stdout);
}

void SampleLevelWatcher::Awake()
{
    startLevel = LevelStateManager::Instance()->GetCurrentLevelId();
    const GameWorldServices* world = GetGameWorldServices();
    startHero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void SampleLevelWatcher::OnDestroy() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

QUARN_DEFINE_MANAGED_TYPE(SampleLevelWatcher)
{
    typedef SampleLevelWatcher W;
    builder.Name("", "SampleLevelWatcher").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("startLevel", &W::startLevel).Field("startHero", &W::startHero).Field("reported", &W::reported).Field("heroWalked", &W::heroWalked);
    builder.Field("stops", &W::stops).Field("firstStopX", &W::firstStopX).Field("gatesEntered", &W::gatesEntered);
    builder.Field("arrivedLevel", &W::arrivedLevel).Field("arrivedX", &W::arrivedX).Field("arrivedY", &W::arrivedY);
    builder.Field("cameraFollowing", &W::cameraFollowing).Field("cameraStartX", &W::cameraStartX).Field("cameraLastX", &W::cameraLastX);
    builder.Field("cameraStopX", &W::cameraStopX).Field("cameraLargestGap", &W::cameraLargestGap).Field("anchorReported", &W::anchorReported);
    builder.Method("Awake", &W::Awake).Method("Update", &W::Update).Method("OnDestroy", &W::OnDestroy);
    builder.Implements<EventListener>(&kSampleLevelWatcherAsListener);
}

void AddSampleLevelPlayClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleLevelWatcher>();
}
