// Level 101's walk in the "-sample-level" run, staged by the level run once
// the level is built (the first picture, which builds the same level, and
// the flow's level 101 keep theirs as they are). On the hero's way from
// the pond to the enter gate:
// - a holder of the game's own kind, "WalkHolder": tagged as a holder, the
//   game's WorldTouchController over a trigger box around its bowl (above
//   the hero's box, so it never stands in the walk), its InteractivePiece
//   with three tokens from the Data's token prefab, drawn on the painted
//   stand (the data's "Scenery/Holder"); once the controller has made the
//   tokens they get the painted token ("Scenery/Token") and float over the
//   bowl, as the game's tokens drift;
// - the level's hero station (its HeroStation and lift, stored drawing
//   nothing) brought between the holder and the gate, its lift drawn as a
//   plank ("Scenery/Lift") in a frame ("Scenery/LiftFrame"), its end B
//   raised so that the lift rises well above the hero's head;
// - the game's HUD (the sample's SampleLevelHud, as the level scene has it)
//   whose button A starts and ends the hero's action through the hub, as
//   the game plays it: the hero's piece (which stores no reach) grows its
//   circle to kWalkReach while the button is held and gathers what it meets
//   when it is let go, the tokens flying into a child of the hero (hidden
//   once there). Its canvas is drawn through the main camera: the game
//   tells a release on button A from one away from it by the pointer's
//   place in the world.
// The station's lift is held at end A until the gathering, then rises.
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kSampleWalkHolderSpritePath = "Scenery/Holder";
const char* const kSampleWalkTokenSpritePath = "Scenery/Token";
const char* const kSampleWalkLiftSpritePath = "Scenery/Lift";
const char* const kSampleWalkLiftFrameSpritePath = "Scenery/LiftFrame";
const char* const kSampleWalkHolderName = "WalkHolder";

namespace
{
namespace qe = QuarnEngine;

// The ground's top, where the hero's feet are.
const float kWalkGroundTop = -0.5f;
// The holder: its bowl's middle 0.75 above the hero's middle, the stand
// drawn 1.4 times its painted size (1.4 x 1.05 units) with its foot on the
// ground; the trigger box around the tokens in the bowl, clear of the
// hero's box (its top at 0.5); the piece's radius.
const float kWalkHolderX = 77.7f;
const float kWalkHolderY = 0.75f;
const float kWalkStandScale = 1.4f;
const qe::Vector2 kWalkHolderBox(1.0f, 0.4f);
const float kWalkHolderPieceRadius = 0.5f;
const int32_t kWalkTokenCount = 3;
// The tokens' places in the bowl, from its middle.
const qe::Vector3 kWalkTokenPlaces[kWalkTokenCount] = {qe::Vector3(-0.34f, -0.05f, 0.0f), qe::Vector3(0.34f, -0.05f, 0.0f),
                                                       qe::Vector3(0.0f, 0.08f, 0.0f)};
const int32_t kWalkStandOrder = -6;
const int32_t kWalkTokenOrder = 2;
// The hero's gathering circle's reach, and where the gathered tokens fly to
// (its middle, a little above the hero's).
const float kWalkReach = 1.5f;
const qe::Vector3 kWalkCarriedAt(0.0f, 0.2f, 0.0f);
// The station: on the ground between the holder and the gate, its lift
// rising 1.3 units, its frame behind it.
const float kWalkStationX = 78.9f;
const float kWalkLiftRise = 1.3f;
const int32_t kWalkLiftOrder = -7;
const int32_t kWalkLiftFrameOrder = -8;
// The station's zone: a trigger box that ends just past its stand point,
// tall enough that the hero stays in it on the risen lift, and reaching a
// unit back along the hero's way, so that a hero walking in at a low frame
// rate is boarded before its step can carry it on into the gate's trigger
// beside the lift.
const qe::Vector2 kWalkZoneBox(1.3f, 4.0f);
const float kWalkZoneBack = 0.5f;
const float kWalkZoneMiddle = 1.0f;
// Where the hero counts as down from the lift: its middle within this of
// where it walked on the ground.
const float kWalkDownWithin = 0.05f;

bool s_TokensDressed = false;
bool s_Gathered = false;
bool s_TokensArrived = false;
int32_t s_GatheredFrame = 0;
int32_t s_PieceCountBefore = 0;
bool s_HudThroughCamera = false;
// The ride's steps, by frame (0 until seen).
int32_t s_BoardedFrame = 0;
int32_t s_LiftLeftFrame = 0;
int32_t s_LiftArrivedFrame = 0;
int32_t s_LetOffFrame = 0;
int32_t s_DownFrame = 0;
float s_GroundY = 0.0f;

qe::Sprite* WalkSprite(const char* path)
{
    return mr::As<qe::Sprite>(qe::Resources::Load(mr::StringFromUtf8(path), quarnapi::TypeOf<qe::Sprite>()));
}

qe::GameObject* WalkObject(const char* name, qe::Transform* parent, qe::Vector3 localAt)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent, Bool::From(false));
    object->get_transform()->set_localPosition(localAt);
    return object;
}

qe::SpriteRenderer* WalkPicture(qe::GameObject* object, const char* path, int32_t order)
{
    qe::SpriteRenderer* renderer = object->AddComponent<qe::SpriteRenderer>();
    renderer->set_sprite(WalkSprite(path));
    renderer->set_sortingOrder(order);
    return renderer;
}

Hero* WalkHero()
{
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    return LevelObjectAlive(hero) && LevelObjectAlive(hero->GetPiece()) ? hero : nullptr;
}

WorldTouchController* WalkHolder()
{
    qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(kSampleWalkHolderName));
    WorldTouchController* holder = object != nullptr ? object->GetComponent<WorldTouchController>() : nullptr;
    return LevelObjectAlive(holder) && LevelObjectAlive(holder->piece) ? holder : nullptr;
}

void MakeWalkHolder()
{
    qe::GameObject* root = WalkObject(kSampleWalkHolderName, nullptr, qe::Vector3(kWalkHolderX, kWalkHolderY, 0.0f));
    root->set_tag(mr::StringFromUtf8("Holder"));
    qe::BoxCollider2D* box = root->AddComponent<qe::BoxCollider2D>();
    box->set_size(kWalkHolderBox);
    box->set_isTrigger(Bool::From(true));
    qe::GameObject* stand = WalkObject("Stand", root->get_transform(), qe::Vector3(0.0f, kWalkGroundTop - kWalkHolderY, 0.0f));
    stand->get_transform()->set_localScale(qe::Vector3(kWalkStandScale, kWalkStandScale, 1.0f));
    WalkPicture(stand, kSampleWalkHolderSpritePath, kWalkStandOrder);
    qe::GameObject* pieceObject = WalkObject("WalkHolderPiece", root->get_transform(), qe::Vector3(0.0f, 0.0f, 0.0f));
    qe::CircleCollider2D* circle = pieceObject->AddComponent<qe::CircleCollider2D>();
    circle->set_radius(kWalkHolderPieceRadius);
    circle->set_isTrigger(Bool::From(true));
    InteractivePiece* piece = pieceObject->AddComponent<InteractivePiece>();
    piece->hasTopSlot = Bool::From(false);
    piece->holder = pieceObject->get_transform();
    root->AddComponent<WorldTouchController>()->initialTokenCount = kWalkTokenCount;
}

// The station between the holder and the gate, drawn, its lift held.
bool StageWalkStation()
{
    qe::GameObject* station = qe::GameObject::Find(mr::StringFromUtf8(kSampleStationObjectName));
    HeroStation* heroStation = station != nullptr ? station->GetComponent<HeroStation>() : nullptr;
    if (!LevelObjectAlive(heroStation) || !LevelObjectAlive(heroStation->prop) || !LevelObjectAlive(heroStation->prop->endB))
        return false;
    station->get_transform()->set_position(qe::Vector3(kWalkStationX, kWalkGroundTop, 0.0f));
    heroStation->prop->endB->set_localPosition(qe::Vector3(0.0f, kWalkLiftRise, 0.0f));
    // The plank and the frame under the stand point, where the station puts
    // the hero. The station hops its lift up before the ride without the
    // hero on it, so the plank hangs that much below the lift: its top is
    // under the hero's feet from the hop until the lift has carried it up,
    // and at rest it lies sunk in its shaft, below the grass.
    const float standX = heroStation->standPoint->get_localPosition().x;
    qe::Sprite* plank = WalkSprite(kSampleWalkLiftSpritePath);
    const float plankHeight = plank != nullptr ? plank->get_bounds().GetSize().y : 0.0f;
    WalkPicture(WalkObject("Plank", heroStation->prop->get_transform(), qe::Vector3(standX, -kCarrierRaise - plankHeight, 0.0f)),
                kSampleWalkLiftSpritePath, kWalkLiftOrder);
    WalkPicture(WalkObject("LiftFrame", station->get_transform(), qe::Vector3(standX, 0.0f, 0.0f)), kSampleWalkLiftFrameSpritePath,
                kWalkLiftFrameOrder);
    // Its zone, ending just past the stand point: the hero coming in sends
    // Engage, and the station boards it.
    const qe::Vector3 stand = station->get_transform()->TransformPoint(heroStation->standPoint->get_localPosition());
    qe::GameObject* zone = WalkObject("WalkStationZone", nullptr, qe::Vector3(stand.x - kWalkZoneBack, kWalkZoneMiddle, 0.0f));
    zone->SetActive(Bool::From(false));
    MakeSampleStationZone(zone, kWalkZoneBox, station);
    return true;
}

HeroStation* WalkStation()
{
    qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(kSampleStationObjectName));
    HeroStation* station = object != nullptr ? object->GetComponent<HeroStation>() : nullptr;
    return LevelObjectAlive(station) && LevelObjectAlive(station->prop) ? station : nullptr;
}

// The hero's ride on the station's lift, told step by step as the game's
// station and carrier take it: boarded by the zone, carried from end A to
// end B, let off there, and down from the lift on its way to the gate.
void WatchWalkRide(Hero* hero)
{
    HeroStation* station = WalkStation();
    if (station == nullptr)
        return;
    TogglePropController* lift = station->prop;
    const int32_t frame = qe::Time::get_frameCount();
    const qe::Vector3 at = hero->get_transform()->get_position();
    const qe::Vector3 liftAt = lift->get_transform()->get_position();
    if (s_BoardedFrame == 0)
    {
        s_GroundY = at.y;
        if (!station->rideRunning.IsTrue())
            return;
        s_BoardedFrame = frame;
        std::printf("SampleLevel: the hero walked into the station's zone at x %.2f, which engaged the station: it boards the hero "
                    "at frame %d, the hero's control off: %s\n",
                    at.x, static_cast<int>(frame), hero->HasControl().IsTrue() ? "False" : "True");
    }
    else if (s_LiftLeftFrame == 0 && lift->GetState() == kCarrierToB)
    {
        s_LiftLeftFrame = frame;
        std::printf("SampleLevel: the hero rides the station's lift up from end A at frame %d, standing at x %.2f on it: %s\n",
                    static_cast<int>(frame), at.x, lift->occupant == hero ? "True" : "False");
    }
    else if (s_LiftLeftFrame > 0 && s_LiftArrivedFrame == 0 && lift->GetState() == kCarrierAtB)
    {
        s_LiftArrivedFrame = frame;
        std::printf("SampleLevel: the lift carried the hero %.2f up to end B in %d frames, %.2f above end A\n", at.y - s_GroundY,
                    static_cast<int>(frame - s_LiftLeftFrame), liftAt.y - station->prop->endA->get_position().y);
    }
    else if (s_LiftArrivedFrame > 0 && s_LetOffFrame == 0 && hero->HasControl().IsTrue())
    {
        s_LetOffFrame = frame;
        std::printf("SampleLevel: at end B the station lets the hero off %d frames after the arrival, under control: True, at (%.2f, "
                    "%.2f)\n",
                    static_cast<int>(frame - s_LiftArrivedFrame), at.x, at.y);
    }
    else if (s_LetOffFrame > 0 && s_DownFrame == 0 && std::fabs(at.y - s_GroundY) < kWalkDownWithin)
    {
        s_DownFrame = frame;
        std::printf("SampleLevel: the hero stepped off the lift and came down to the ground at x %.2f, %d frames after it was let off\n",
                    at.x, static_cast<int>(frame - s_LetOffFrame));
    }
    else
        return;
    std::fflush(stdout);
}

// The holder's tokens, once its controller has made them: the painted
// token, in the bowl, shown.
void DressWalkTokens()
{
    WorldTouchController* holder = WalkHolder();
    if (holder == nullptr)
        return;
    System::Collections::Generic::List<ManagedObject*>* tokens = holder->piece->GetAllTokens();
    if (tokens == nullptr || tokens->get_Count() < kWalkTokenCount)
        return;
    s_TokensDressed = true;
    qe::Sprite* sprite = WalkSprite(kSampleWalkTokenSpritePath);
    // The token prefab's renderer stores no material: the stand's sprite
    // material draws them.
    qe::Transform* stand = holder->get_transform()->Find(mr::StringFromUtf8("Stand"));
    qe::SpriteRenderer* standRenderer = stand != nullptr ? stand->get_gameObject()->GetComponent<qe::SpriteRenderer>() : nullptr;
    for (int32_t i = 0; i < kWalkTokenCount; ++i)
    {
        SpriteStateSwitcher* token = mr::As<SpriteStateSwitcher>(tokens->get_Item(i));
        qe::SpriteRenderer* renderer = token != nullptr ? token->get_gameObject()->GetComponent<qe::SpriteRenderer>() : nullptr;
        if (renderer == nullptr)
            continue;
        renderer->set_sprite(sprite);
        if (standRenderer != nullptr)
            renderer->set_sharedMaterial(standRenderer->get_sharedMaterial());
        renderer->set_sortingOrder(kWalkTokenOrder);
        token->get_transform()->set_localPosition(kWalkTokenPlaces[i]);
        token->SetVisible(Bool::From(true));
    }
    std::printf("SampleLevel: the holder %s stands at x %.1f with %d tokens in its bowl, drawn: %s\n", kSampleWalkHolderName,
                kWalkHolderX, static_cast<int>(tokens->get_Count()), sprite != nullptr ? "True" : "False");
    std::fflush(stdout);
}
}  // namespace

bool StageSampleLevelWalk(Hero* hero)
{
    if (!LevelObjectAlive(hero) || !LevelObjectAlive(hero->GetPiece()))
        return false;
    InteractivePiece* piece = hero->GetPiece();
    // What the hero's piece holds from the level's earlier shows goes: its
    // tokens' flights and drifts would draw from the engine's generator at
    // frames of their own, before and between the walk's draws.
    System::Collections::Generic::List<ManagedObject*>* held = piece->GetAllTokens();
    for (int32_t i = 0; held != nullptr && i < held->get_Count(); ++i)
        if (SpriteStateSwitcher* token = mr::As<SpriteStateSwitcher>(held->get_Item(i)); LevelObjectAlive(token))
        {
            TweenEngine::StopTweensOn(token->get_gameObject(), Bool::From(true));
            qe::Object::Destroy(token->get_gameObject());
        }
    piece->ClearTokens();
    piece->reach = kWalkReach;
    piece->holder = WalkObject("Carried", hero->get_transform(), kWalkCarriedAt)->get_transform();
    MakeWalkHolder();
    const bool station = StageWalkStation();
    // The game's HUD, as the level scene has it: its button A is the hero's
    // action.
    WalkObject("LevelRunHud", nullptr, qe::Vector3(0.0f, 0.0f, 0.0f))->AddComponent<SampleLevelHud>();
    std::printf("SampleLevel: the holder %s, the station %s between it and the gate (x %.1f) and the HUD's button A stand on "
                "the hero's walk: %s\n",
                kSampleWalkHolderName, kSampleStationObjectName, kWalkStationX, station ? "True" : "False");
    std::fflush(stdout);
    return station;
}

void HearSampleLevelWalk(const std::string& type)
{
    Hero* hero = WalkHero();
    if (hero == nullptr || s_Gathered)
        return;
    const int32_t frame = qe::Time::get_frameCount();
    if (type == mr::StringToUtf8(WorldEventType("HeroActionStart")))
    {
        s_PieceCountBefore = hero->GetPiece()->TokenCount();
        std::printf("SampleLevel: the HUD's button A starts the hero's action at frame %d, at x %.1f\n", static_cast<int>(frame),
                    hero->get_transform()->get_position().x);
        std::fflush(stdout);
        return;
    }
    if (type != mr::StringToUtf8(WorldEventType("TokensGathered")))
        return;
    WorldTouchController* holder = WalkHolder();
    s_Gathered = true;
    s_GatheredFrame = frame;
    const int32_t kept = holder != nullptr ? holder->piece->TokenCount() + holder->piece->TopTokenCount() : -1;
    std::printf("SampleLevel: letting button A go, the hero's action gathered %d token(s) from %s at frame %d; the holder keeps %d\n",
                static_cast<int>(hero->GetPiece()->TokenCount() - s_PieceCountBefore), kSampleWalkHolderName, static_cast<int>(frame),
                static_cast<int>(kept));
    std::fflush(stdout);
}

void StepSampleLevelWalk()
{
    if (!s_TokensDressed)
        DressWalkTokens();
    // The HUD's canvas, once made, drawn through the main camera: the game
    // tells a release on button A from one away from it by the pointer's
    // place in the world.
    if (!s_HudThroughCamera)
        if (qe::GameObject* hud = qe::GameObject::Find(mr::StringFromUtf8("LevelHud")))
            if (qe::Canvas* canvas = hud->GetComponent<qe::Canvas>(); canvas != nullptr && qe::Camera::get_main() != nullptr)
            {
                s_HudThroughCamera = true;
                canvas->set_renderMode(qe::RenderMode::ScreenSpaceCamera);
                canvas->set_worldCamera(qe::Camera::get_main());
            }
    Hero* hero = WalkHero();
    if (hero != nullptr && s_DownFrame == 0)
        WatchWalkRide(hero);
    if (!s_Gathered || s_TokensArrived || hero == nullptr || hero->GetPiece()->pendingCount > 0)
        return;
    // The flights are over: the tokens are the hero's, carried out of sight.
    s_TokensArrived = true;
    System::Collections::Generic::List<ManagedObject*>* tokens = hero->GetPiece()->GetAllTokens();
    for (int32_t i = 0; tokens != nullptr && i < tokens->get_Count(); ++i)
        if (SpriteStateSwitcher* token = mr::As<SpriteStateSwitcher>(tokens->get_Item(i)); LevelObjectAlive(token))
            token->SetVisible(Bool::From(false));
    std::printf("SampleLevel: the gathered tokens reached the hero %d frames after the gathering\n",
                static_cast<int>(qe::Time::get_frameCount() - s_GatheredFrame));
    std::fflush(stdout);
}
