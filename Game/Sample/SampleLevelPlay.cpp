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
// scene, which builds level 102 with the hero at gate 1's spawn point; the
// gate's walk-through panel walks it in there from the gate (told once
// part of the way in, and where it stands at the panel's IntroPanelClosed).
//
// On screen (480 x 320, 50 pixels a unit): the level's backdrop (made with
// the level, around the gate) gets the game's CameraFollow, which moves its
// near hills, far hills and clouds with the camera at a quarter, half and
// three quarters of its pace, so they fall behind the ground as it walks; the
// level's water line, waterfall and flock come from far left of every camera
// to the left of the hero's start: a pond on the ground fed by a waterfall
// from the rock pillar there, and the flock on the ground on the hero's way,
// which flies off as the hero comes near. The hero's rig is drawn twice its
// stored size, about a fifth of the screen's height, in both levels.
// In the next level the game's message window (GameFlow::ShowNotice)
// opens 40 frames after the hero's arrival and is closed 60 frames later.
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Panels/MessagePopup.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/Visuals/SpriteFlock.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldNames.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

const char* const kSampleLevelOption = "sample-level";

namespace
{
System::Collections::Generic::List<ManagedString*>* SampleLevelWatchedEvents(ManagedObject*)
{
    auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    types->Add(WorldEventType("GateEntered"));
    types->Add(mr::StringFromUtf8(uievent::IntroPanelClosed));
    types->Add(mr::StringFromUtf8(uievent::PassageEntered));
    types->Add(WorldEventType("HeroActionStart"));
    types->Add(WorldEventType("TokensGathered"));
    return types;
}

// The frames after the next level's arrival at which its hero is seen part
// of the way in (1 s: 0.5 s into its 1.5 s walk).
const int32_t kSampleWalkInSampleFrames = 60;

void SampleLevelHeardEvent(ManagedObject* self, GameEvent* event)
{
    SampleLevelWatcher* watcher = static_cast<SampleLevelWatcher*>(self);
    const std::string type = event != nullptr && event->type != nullptr ? mr::StringToUtf8(event->type) : std::string();
    if (type == uievent::PassageEntered)
    {
        ManagedString* data = mr::As<ManagedString>(event->data);
        std::printf("SampleLevel: the hub carried PassageEntered from %s with the data %s\n",
                    event->argument != nullptr ? mr::StringToUtf8(event->argument).c_str() : "(none)",
                    data != nullptr ? mr::StringToUtf8(data).c_str() : "(none)");
        std::fflush(stdout);
        return;
    }
    if (type == mr::StringToUtf8(WorldEventType("GateEntered")))
    {
        ++watcher->gatesEntered;
        return;
    }
    if (type != uievent::IntroPanelClosed)
    {
        if (!watcher->reported.IsTrue())
            HearSampleLevelWalk(type);
        return;
    }
    if (!watcher->reported.IsTrue())
        return;
    ++watcher->walksClosed;
    std::printf("SampleLevel: level %d's walk-through panel posted IntroPanelClosed (%d) %d frames after the arrival\n",
                static_cast<int>(watcher->arrivedLevel), static_cast<int>(watcher->walksClosed),
                static_cast<int>(qe::Time::get_frameCount() - watcher->arrivedFrame));
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    if (watcher->walksClosed == 1 && LevelObjectAlive(hero))
    {
        const qe::Vector3 at = hero->get_transform()->get_position();
        watcher->arrivedX = at.x;
        watcher->arrivedY = at.y;
        std::printf("SampleLevel: level %d's hero %s stands at (%.2f, %.2f)\n", static_cast<int>(watcher->arrivedLevel),
                    mr::StringToUtf8(hero->get_gameObject()->get_name()).c_str(), at.x, at.y);
    }
    std::fflush(stdout);
}

const EventListenerVTable kSampleLevelWatcherAsListener = {&SampleLevelHeardEvent, &SampleLevelWatchedEvents};

const char* const kSampleLevelGroundName = "LevelGround(Clone)";
const char* const kSampleLevelBoundsName = "LevelCameraBounds(Clone)";
const char* const kSampleLevelAnchorName = "LevelScreenAnchor(Clone)";

const float kSampleLevelHeroGap = 2.5f;
// The level run's hero starts further left, left of the pond, for its walk
// past the water and the flock, the holder and the station to the gate.
const float kSampleLevelWalkGap = 7.7f;
// The text key of the notice posted at the hero's first stop.
const char* const kSampleLevelNoticeKey = "notice.arrived";
// The game's message window the next level opens: its text key, the name of
// the window made from the prefab, and when it opens and how long it stays.
const char* const kSampleMessageKey = "notice.welcome";
const char* const kSampleMessageWindowName = "MessagePopup(Clone)";
const int32_t kSampleMessageOpenFrames = 40;
const int32_t kSampleMessageShownFrames = 60;
// The save point's centre right of the hero's start: its 2 x 2 area begins
// 0.5 right of the hero's box (0.6 wide).
const float kSampleLevelSavePointAhead = 1.8f;
// 50 pixels a unit on the 480 x 320 screen.
const float kSampleLevelHalfHeight = 3.2f;

// The rig's scale in the level run, twice the prefab's 0.3.
const float kSampleLevelRigScale = 0.6f;
const float kSampleLevelRigFeet = -0.5f;
// The level's water brought on screen, left of the hero's start at x 77.5:
// the water line's 20 nodes a unit apart shrunk to 2.7 units across and its 5
// units of depth to 1, its surface just above the ground's top (y -0.5),
// from x 73.6 to 76.3; the waterfall a third of its size, its lip at the
// rock pillar's top (x 73, 1.65 high), pouring into the pond; the flock on
// the air right of the hero's start, above its head.
struct SampleLevelPlacement
{
    const char* name;
    float x, y, scaleX, scaleY;
};
const SampleLevelPlacement kSampleLevelWater[] = {{"PropWaterLine(Clone)", 75.0f, -0.45f, 0.14f, 0.2f},
                                                  {"PropWaterfall(Clone)", 73.3f, -0.45f, 0.3f, 0.3f},
                                                  {"PropFlock(Clone)", 79.6f, 1.3f, 1.0f, 1.0f}};
// In the level run the flock rests over the pond, which the hero's walk
// crosses.
const SampleLevelPlacement kSampleLevelRunFlock = {"PropFlock(Clone)", 75.4f, 1.3f, 1.0f, 1.0f};
// The level's hint props (its start pose, blinker and hint, which show the
// first picture's test sprite) stand where the level run's hero starts:
// the run moves them this far left, out of its camera's view.
const char* const kSampleLevelHintProps[] = {"PropStartPose(Clone)", "PropBlinker(Clone)", "PropHint(Clone)"};
const float kSampleLevelHintPropsShift = -8.0f;
const char* const kSampleLevelFlockName = "PropFlock(Clone)";
const int32_t kSampleLevelSeed = 101;
const char* const kSampleLevelMarkerName = "TapMarker(Clone)";
const float kSampleLevelMarkerScale = 0.3f;
// How near (in x) the hero comes before the flock flies off.
const float kSampleLevelFlockReach = 1.2f;
// The backdrop's layers in the order the camera follow moves them, nearest
// first: each by (1 + its index) times the factor of the camera's travel,
// so at a quarter, a half and three quarters of the camera's pace; the
// speed lets the follow's easing reach its goal in every frame longer than
// a millisecond, so the shares hold at any frame rate.
const char* const kSampleLevelLayers[] = {"NearHills", "FarHills", "Clouds"};
const float kSampleLevelLayerFactor = -0.25f;
const float kSampleLevelLayerSpeed = 1000.0f;

// The hero's rig at the level run's size; true when it was found.
bool GrowSampleLevelRig(Hero* hero)
{
    if (!LevelObjectAlive(hero))
        return false;
    qe::Transform* rig = hero->get_transform()->Find(mr::StringFromUtf8("Rig"));
    if (rig == nullptr)
        return false;
    rig->set_localScale(qe::Vector3(kSampleLevelRigScale, kSampleLevelRigScale, 1.0f));
    // Its feet, the skeleton's origin, on the ground at the bottom of the
    // hero's box.
    rig->set_localPosition(qe::Vector3(0.0f, kSampleLevelRigFeet, 0.0f));
    return true;
}

// The level's water and flock on screen (in the level run the flock over
// the pond and the hint props out of the view), and its backdrop's layers
// under the game's camera follow.
void StageSampleLevel(bool levelRun)
{
    for (const SampleLevelPlacement& listed : kSampleLevelWater)
    {
        const SampleLevelPlacement& placed =
            levelRun && std::string(listed.name) == kSampleLevelRunFlock.name ? kSampleLevelRunFlock : listed;
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(placed.name)))
        {
            object->get_transform()->set_position(qe::Vector3(placed.x, placed.y, 0.0f));
            object->get_transform()->set_localScale(qe::Vector3(placed.scaleX, placed.scaleY, 1.0f));
        }
    }
    if (levelRun)
        for (const char* name : kSampleLevelHintProps)
            if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(name)))
            {
                const qe::Vector3 at = object->get_transform()->get_position();
                object->get_transform()->set_position(qe::Vector3(at.x + kSampleLevelHintPropsShift, at.y, at.z));
            }
    // The flock's birds scattered again from a seed of the run's own: the
    // engine's generator starts from the clock, and the flock drew its
    // places from it when the level was built, before any script seeded it.
    // So every run shows them at the same places, and their flights later.
    if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelFlockName)))
        if (SpriteFlipWander* flock = object->GetComponent<SpriteFlipWander>())
        {
            for (int32_t i = 0; flock->flock != nullptr && i < flock->flock->get_Count(); ++i)
                if (qe::SpriteRenderer* bird = flock->flock->get_Item(i))
                    qe::Object::DestroyImmediate(bird->get_gameObject(), Bool::From(false));
            if (flock->flock != nullptr)
                flock->flock->Clear();
            qe::Random::SetSeed(kSampleLevelSeed);
            flock->Start();
        }
    qe::GameObject* backdrop = qe::GameObject::Find(mr::StringFromUtf8("Backdrop"));
    if (backdrop == nullptr)
        return;
    const int32_t count = static_cast<int32_t>(sizeof kSampleLevelLayers / sizeof kSampleLevelLayers[0]);
    auto* layers = static_cast<ManagedArrayOf<qe::Transform*>*>(mr::ArrayNew(mr::ClassOf<qe::Transform>(), count));
    for (int32_t i = 0; i < count; ++i)
    {
        qe::Transform* layer = backdrop->get_transform()->Find(mr::StringFromUtf8(kSampleLevelLayers[i]));
        if (layer == nullptr)
            return;
        layers->Set(i, layer);
    }
    CameraFollow* follow = backdrop->AddComponent<CameraFollow>();
    follow->layers = layers;
    follow->factor = kSampleLevelLayerFactor;
    follow->layerStep = 1.0f;
    follow->speed = kSampleLevelLayerSpeed;
}
}  // namespace

bool SampleLevelRun() { return HasCommandLineArgument(kSampleLevelOption); }

bool StageSampleFlowLevel()
{
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
    qe::GameObject* boundsObject = qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelBoundsName));
    CameraBoundsTrigger* bounds = boundsObject != nullptr ? boundsObject->GetComponent<CameraBoundsTrigger>() : nullptr;
    qe::GameObject* gate = qe::GameObject::Find(mr::StringFromUtf8("LevelEnterGate(Clone)"));
    if (!LevelObjectAlive(hero) || camera == nullptr || bounds == nullptr || gate == nullptr ||
        hero->GetComponent<qe::BoxCollider2D>() == nullptr || hero->GetComponent<qe::CircleCollider2D>() == nullptr)
        return false;
    // Where the level run starts it: on the ground left of the enter gate,
    // among the level's scenery, standing on its solid box.
    hero->GetComponent<qe::BoxCollider2D>()->set_enabled(Bool::From(true));
    hero->GetComponent<qe::CircleCollider2D>()->set_enabled(Bool::From(true));
    if (qe::Rigidbody2D* body = hero->GetComponent<qe::Rigidbody2D>())
        body->set_velocity(qe::Vector2(0.0f, 0.0f));
    const qe::Vector3 gateAt = gate->get_transform()->get_position();
    hero->get_transform()->set_position(qe::Vector3(gateAt.x - kSampleLevelHeroGap, gateAt.y, 0.0f));
    camera->set_orthographicSize(kSampleLevelHalfHeight);
    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    bounds->set_enabled(Bool::From(true));
    StageSampleLevel(false);
    GrowSampleLevelRig(hero);
    return true;
}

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
    const qe::Vector3 heroAt(gateAt.x - kSampleLevelWalkGap, gateAt.y, 0.0f);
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
    StageSampleLevel(true);
    StageSampleLevelWalk(hero);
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
                heroAt.y, kSampleLevelWalkGap);
    if (savePointOnTheWay)
        std::printf("SampleLevel: the level's save point stands at x %.1f, on the hero's way to the gate\n",
                    heroAt.x + kSampleLevelSavePointAhead);
    std::fflush(stdout);
}


void SampleLevelWatcher::Update()
{
    ReportSampleLevelSavePointReached();
    if (!reported.IsTrue())
        StepSampleLevelWalk();
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    if (hero != grownHero && GrowSampleLevelRig(hero))
        grownHero = hero;
    // The game's tap marker, cloned where the first double tap began, drawn
    // a third of its size: a small mark at the hero's goal. Its animator,
    // which grows it to twice its size at each double tap and writes its
    // scale, stays off here.
    if (!markerShrunk.IsTrue())
        if (qe::GameObject* marker = qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelMarkerName)))
        {
            markerShrunk = Bool::From(true);
            if (qe::Animator* animator = marker->GetComponent<qe::Animator>())
                animator->set_enabled(Bool::From(false));
            marker->get_transform()->set_localScale(qe::Vector3(kSampleLevelMarkerScale, kSampleLevelMarkerScale, 1.0f));
        }
    if (LevelObjectAlive(hero) && hero == startHero)
        if (qe::GameObject* flockObject = qe::GameObject::Find(mr::StringFromUtf8(kSampleLevelFlockName)))
            if (SpriteFlipWander* flock = flockObject->GetComponent<SpriteFlipWander>())
            {
                if (!flockFled.IsTrue() &&
                    std::fabs(flockObject->get_transform()->get_position().x - hero->get_transform()->get_position().x) <
                        kSampleLevelFlockReach)
                {
                    flockFled = Bool::From(true);
                    flock->StartFlee();
                }
                // A bird in flight is drawn flipped until it comes back.
                int32_t flying = 0;
                for (int32_t i = 0; flock->flock != nullptr && i < flock->flock->get_Count(); ++i)
                    if (qe::SpriteRenderer* bird = flock->flock->get_Item(i))
                        flying += bird->get_flipX().IsTrue() ? 1 : 0;
                birdsFled = flying > birdsFled ? flying : birdsFled;
            }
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
            if (qe::GameObject* backdrop = qe::GameObject::Find(mr::StringFromUtf8("Backdrop")))
            {
                float* shifts[] = {&nearShift, &farShift, &cloudShift};
                for (int i = 0; i < 3; ++i)
                    if (qe::Transform* layer = backdrop->get_transform()->Find(mr::StringFromUtf8(kSampleLevelLayers[i])))
                        *shifts[i] = layer->get_position().x;
            }
        }
    }
    if (LevelObjectAlive(hero) && hero == startHero && LevelObjectAlive(hero->GetMotor()))
    {
        const bool walking = hero->GetMotor()->IsWalking().IsTrue();
        if (heroWalked.IsTrue() && !walking)
        {
            const qe::Vector3 at = hero->get_transform()->get_position();
            const bool first = stops++ == 0;
            if (first)
            {
                firstStopX = at.x;
                cameraStopX = cameraLastX;
            }
            std::printf("SampleLevel: the hero stopped at x %.1f in level %d, the camera at x %.1f\n", at.x,
                        static_cast<int>(startLevel), cameraLastX);
            // The first stop is told on the hub as the world's notice, which
            // the level's popup panel shows for 2 s.
            if (first)
            {
                EventHub::Instance()->SendFrom(WorldEventType("ShowNotice"), nullptr, mr::StringFromUtf8(kSampleLevelNoticeKey));
                noticeFrame = qe::Time::get_frameCount();
                std::printf("SampleLevel: the notice %s is posted at frame %d\n", kSampleLevelNoticeKey,
                            static_cast<int>(noticeFrame));
            }
            std::fflush(stdout);
        }
        heroWalked = Bool::From(walking);
    }
    if (reported.IsTrue() && LevelObjectAlive(hero) && qe::Time::get_frameCount() == arrivedFrame + kSampleWalkInSampleFrames)
    {
        walkInX = hero->get_transform()->get_position().x;
        std::printf("SampleLevel: level %d's hero walks in from gate 1: at x %.2f %d frames after the arrival, under control: %s\n",
                    static_cast<int>(arrivedLevel), walkInX, static_cast<int>(kSampleWalkInSampleFrames),
                    hero->HasControl().IsTrue() ? "True" : "False");
        std::fflush(stdout);
    }
    if (reported.IsTrue())
        StepMessageWindow();
    if (reported.IsTrue() || LevelStateManager::Instance()->GetCurrentLevelId() == startLevel)
        return;
    if (!LevelObjectAlive(hero) || hero == startHero)
        return;
    reported = Bool::From(true);
    arrivedFrame = qe::Time::get_frameCount();
    const qe::Vector3 at = hero->get_transform()->get_position();
    arrivedLevel = LevelStateManager::Instance()->GetCurrentLevelId();
    std::printf("SampleLevel: level %d's camera followed the hero from x %.1f to x %.1f, at most %.2f behind it\n",
                static_cast<int>(startLevel), cameraStartX, cameraLastX, cameraLargestGap);
    std::printf("SampleLevel: level %d's flock flew off as the hero came near: %s, %d of its birds in the air at once\n",
                static_cast<int>(startLevel), flockFled.IsTrue() ? "True" : "False", static_cast<int>(birdsFled));
    std::printf("SampleLevel: level %d's backdrop followed the camera's %.2f: near hills %.2f, far hills %.2f, clouds %.2f\n",
                static_cast<int>(startLevel), cameraLastX - cameraStartX, nearShift, farShift, cloudShift);
    std::printf("SampleLevel: level %d's hero %s comes in at (%.2f, %.2f)\n", static_cast<int>(arrivedLevel),
                mr::StringToUtf8(hero->get_gameObject()->get_name()).c_str(), at.x, at.y);
    std::printf("SampleLevel: the hub carried GateEntered %d time(s) before level %d\n", static_cast<int>(gatesEntered),
                static_cast<int>(arrivedLevel));
    std::fflush(stdout);
    MakeSampleLevelSigns();
}

void SampleLevelWatcher::StepMessageWindow()
{
    const int32_t frame = qe::Time::get_frameCount();
    if (messageOpenedFrame == 0 && frame >= arrivedFrame + kSampleMessageOpenFrames)
    {
        messageOpenedFrame = frame;
        GameFlow::ShowNotice(mr::StringFromUtf8(kSampleMessageKey));
        qe::GameObject* window = qe::GameObject::Find(mr::StringFromUtf8(kSampleMessageWindowName));
        MessagePopup* popup = window != nullptr ? window->GetComponent<MessagePopup>() : nullptr;
        std::printf("SampleLevel: level %d's message window %s shows \"%s\" at frame %d\n", static_cast<int>(arrivedLevel),
                    popup != nullptr ? kSampleMessageWindowName : "(none)",
                    popup != nullptr && popup->messageLabel != nullptr ? mr::StringToUtf8(popup->messageLabel->GetText()).c_str() : "",
                    static_cast<int>(frame));
        std::fflush(stdout);
        return;
    }
    if (messageOpenedFrame == 0 || messageClosedFrame != 0 || frame < messageOpenedFrame + kSampleMessageShownFrames)
        return;
    messageClosedFrame = frame;
    qe::GameObject* window = qe::GameObject::Find(mr::StringFromUtf8(kSampleMessageWindowName));
    if (MessagePopup* popup = window != nullptr ? window->GetComponent<MessagePopup>() : nullptr)
        popup->Close();
    std::printf("SampleLevel: level %d's message window closed at frame %d\n", static_cast<int>(arrivedLevel), static_cast<int>(frame));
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
    builder.Field("flockFled", &W::flockFled).Field("grownHero", &W::grownHero).Field("markerShrunk", &W::markerShrunk);
    builder.Field("noticeFrame", &W::noticeFrame).Field("arrivedFrame", &W::arrivedFrame);
    builder.Field("messageOpenedFrame", &W::messageOpenedFrame).Field("messageClosedFrame", &W::messageClosedFrame);
    builder.Field("walksClosed", &W::walksClosed).Field("walkInX", &W::walkInX);
    builder.Method("Awake", &W::Awake).Method("Update", &W::Update).Method("OnDestroy", &W::OnDestroy);
    builder.Implements<EventListener>(&kSampleLevelWatcherAsListener);
}

void AddSampleLevelPlayClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleLevelWatcher>();
    assembly.Add<SampleLevelSigns>();
}
