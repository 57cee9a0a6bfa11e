// The "-sample-handover" run: the hero's handover in level 101, driven by
// the HUD's button B from the bundle's touch timeline
// ("handover-touches.txt"). At the script's kSampleHandoverStageUpdate-th
// update (the level's own shows are over) the level offers its second
// action in this run (its level-table entry's secondAction is set) and the
// level scene's HUD (SampleLevelHud, which makes the game's GameHud canvas
// at its start) is made over it: its enable step shows button B for such a
// level. Once it stands, the hub is told SetActionBEnabled 1, as a level
// does once the action is possible, and the HUD's canvas draws through the
// on-screen camera (a screen-space camera canvas), so that a release on the
// button is near it in the world, as the HUD's release test measures (over
// an overlay canvas every release would count as released away, which
// aborts the handover).
//
// The on-screen camera "Camera" becomes the main camera, looking at
// (0, -301) and showing 3.2 units above and below (50 pixels a unit at the
// run command's 480 x 320; its inset and caption hidden), and the first
// picture's event system ("SampleHudEvents", stored off) is switched on.
// The level's hero stands on a ground box at (0, -300), with the player's
// control, its solid box and trigger circle on, carrying the two tokens it
// gathered in a slot layout on its piece (GiveStageHeroItsCarrier, as the
// "-sample-world" run gives it).
//
// The timeline presses button B once the tokens have reached the hero's
// piece and releases it 0.8 s later: the press posts HandoverStart (the
// hero takes its handover pose, its carrier takes its first token and plays
// its take animation, whose event 0.4 s on drops the bundle's rising holder
// at the carry point and posts HandoverDone), the release HandoverEnd (the
// holder stops rising, joins the level as a level object and hovers; the
// hero's piece lets the token go; the hero's pose ends). The carried token
// fades out at the drop and the holder's hover sprite (the bundle's white
// square) fades in there. The stage draws the hero's tokens as squares of
// their own (kHandoverTokenColour): the token prefab draws nothing.
//
// The watch (SampleHandoverWatch, a hub listener beside the ground) prints
// "SampleHandover: " lines: the stage, the HUD once it stands, then, on the
// update after each of HandoverStart, HandoverDone and HandoverEnd, the
// frame it came in and the hero's and the carrier's state (and a line for
// a release away, HandoverAbort).
#include <cstdio>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventSystem.h"

namespace qe = QuarnEngine;

const char* const kSampleHandoverOption = "sample-handover";

namespace
{
const float kHandoverStageX = 0.0f;
const float kHandoverStageY = -300.0f;
// The camera looks 1 unit below the hero, so that the hero and what it
// hands over stand in the picture's upper half, clear of the HUD's buttons.
const float kHandoverCameraDrop = -1.0f;
const float kHandoverHalfHeight = 3.2f;
const char* const kHandoverGroundName = "HandoverGround";
// The tokens' look on this stage: the token prefab draws nothing (no sprite
// or material; the game gives a token its sprite when its state changes,
// which the sample never does), so the stage gives the hero's tokens an
// orange-yellow square 0.2 units across.
const qe::Color kHandoverTokenColour(1.0f, 0.7f, 0.2f, 1.0f);
const float kHandoverTokenPixelsPerUnit = 20.0f;

bool s_HandoverStaged = false;

void HandoverSay(const std::string& line)
{
    std::printf("SampleHandover: %s\n", line.c_str());
    std::fflush(stdout);
}

const char* HandoverTruth(bool value) { return value ? "True" : "False"; }

qe::Sprite* HandoverTokenSprite()
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, Bool::From(false));
    auto* texels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t i = 0; i < 16; ++i)
        (*texels)[i] = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
    texture->SetPixels(texels);
    texture->Apply();
    return qe::Sprite::Create(texture, qe::Rect(0, 0, 4, 4), qe::Vector2(0.5f, 0.5f), kHandoverTokenPixelsPerUnit);
}

// Each token of the hero's piece drawn as a square above the level, with
// the material a sprite renderer made in code draws with.
void DressHandoverTokens(Hero* hero)
{
    InteractivePiece* piece = hero->GetPiece();
    qe::Sprite* sprite = HandoverTokenSprite();
    qe::GameObject* materialSource = mr::New<qe::GameObject>();
    materialSource->Construct(mr::StringFromUtf8("HandoverTokenLook"));
    qe::Material* material = materialSource->AddComponent<qe::SpriteRenderer>()->get_sharedMaterial();
    for (int32_t i = 0; i < piece->tokens->get_Count(); ++i)
    {
        SpriteStateSwitcher* token = mr::As<SpriteStateSwitcher>(piece->tokens->get_Item(i));
        if (!LevelObjectAlive(token) || !LevelObjectAlive(token->spriteRenderer))
            continue;
        token->spriteRenderer->set_sharedMaterial(material);
        token->spriteRenderer->set_sprite(sprite);
        token->spriteRenderer->set_color(kHandoverTokenColour);
        token->spriteRenderer->set_sortingOrder(200);
        // Gathered into the piece's circle, which is scaled to nothing
        // between gatherings, the token came to the slot at no size.
        token->get_transform()->set_localScale(qe::Vector3(1.0f, 1.0f, 1.0f));
    }
    qe::Object::Destroy(materialSource);
}

Hero* HandoverHero()
{
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    return LevelObjectAlive(hero) ? hero : nullptr;
}

std::string HandoverName(qe::Component* component)
{
    return LevelObjectAlive(component) ? mr::StringToUtf8(component->get_gameObject()->get_name()) : std::string("none");
}

bool ButtonShown(qe::UI::Selectable* button)
{
    return LevelObjectAlive(button) && button->get_gameObject()->get_activeInHierarchy().IsTrue();
}

System::Collections::Generic::List<ManagedString*>* HandoverEventTypes(ManagedObject*)
{
    auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    types->Add(mr::StringFromUtf8(uievent::ActionBPressed));
    types->Add(WorldEventType("HandoverDone"));
    types->Add(mr::StringFromUtf8(uievent::ActionBReleased));
    types->Add(mr::StringFromUtf8(uievent::ActionBReleasedAway));
    return types;
}

// Each event is told on the watch's next update, once every listener (the
// hero among them) has handled it.
void HandoverHeard(ManagedObject* self, GameEvent* event)
{
    SampleHandoverWatch* watch = static_cast<SampleHandoverWatch*>(self);
    const std::string type = mr::StringToUtf8(event->GetEventType());
    const int32_t frame = qe::Time::get_frameCount();
    if (type == uievent::ActionBPressed && watch->startFrame == 0)
        watch->startFrame = frame;
    else if (type == mr::StringToUtf8(WorldEventType("HandoverDone")) && watch->doneFrame == 0)
        watch->doneFrame = frame;
    else if (type == uievent::ActionBReleased && watch->endFrame == 0)
        watch->endFrame = frame;
    else if (type == uievent::ActionBReleasedAway)
        HandoverSay("button B released away (frame " + std::to_string(static_cast<int>(frame)) + "): HandoverAbort");
}

const EventListenerVTable kSampleHandoverWatchAsListener = {&HandoverHeard, &HandoverEventTypes};
}  // namespace

bool SampleHandoverRun() { return HasCommandLineArgument(kSampleHandoverOption); }

void ShowSampleHandover(int32_t update)
{
    if (s_HandoverStaged || update != kSampleHandoverStageUpdate || !SampleHandoverRun() ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    s_HandoverStaged = true;
    Hero* hero = HandoverHero();
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
    const int32_t level = LevelStateManager::Instance()->GetCurrentLevelId();
    LevelInfoEntry* entry = LevelInfoTable::GetLevelInfo(level);
    qe::BoxCollider2D* box = hero != nullptr ? hero->GetComponent<qe::BoxCollider2D>() : nullptr;
    qe::CircleCollider2D* circle = hero != nullptr ? hero->GetComponent<qe::CircleCollider2D>() : nullptr;
    if (hero == nullptr || camera == nullptr || entry == nullptr || box == nullptr || circle == nullptr)
    {
        HandoverSay("the level lacks its hero with its colliders, its level-table entry or the camera; no stage");
        return;
    }

    // The level offers its second action, and the level scene's HUD stands
    // over it: its enable step shows button B for such a level.
    entry->secondAction = Bool::From(true);
    qe::GameObject* hudMaker = mr::New<qe::GameObject>();
    hudMaker->Construct(mr::StringFromUtf8(kSampleLevelHudClassName));
    SampleLevelHud* hud = hudMaker->AddComponent<SampleLevelHud>();

    // The hero on the stage's ground, at rest, with the player's control.
    hero->StopMotor();
    hero->SetControl(Bool::From(true));
    box->set_enabled(Bool::From(true));
    circle->set_enabled(Bool::From(true));
    if (qe::Rigidbody2D* body = hero->GetComponent<qe::Rigidbody2D>())
        body->set_velocity(qe::Vector2(0.0f, 0.0f));
    hero->get_transform()->set_position(qe::Vector3(kHandoverStageX, kHandoverStageY, 0.0f));
    const float feet = kHandoverStageY + box->get_offset().y - box->get_size().y * 0.5f;
    qe::GameObject* ground = qe::GameObject::Find(mr::StringFromUtf8(kHandoverGroundName));
    if (ground == nullptr)
    {
        ground = mr::New<qe::GameObject>();
        ground->Construct(mr::StringFromUtf8(kHandoverGroundName));
    }
    ground->get_transform()->set_position(qe::Vector3(kHandoverStageX, feet - 0.5f, 0.0f));
    ground->AddComponent<qe::BoxCollider2D>()->set_size(qe::Vector2(30.0f, 1.0f));
    if (!GiveStageHeroItsCarrier(hero))
    {
        HandoverSay("the level's hero lacks its own carrier or its piece; no stage");
        return;
    }
    DressHandoverTokens(hero);
    SampleHandoverWatch* watch = ground->AddComponent<SampleHandoverWatch>();
    watch->hud = hud;

    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    cameraObject->get_transform()->set_position(qe::Vector3(kHandoverStageX, kHandoverStageY + kHandoverCameraDrop, -10.0f));
    camera->set_orthographicSize(kHandoverHalfHeight);
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    if (qe::GameObject* events = qe::GameObject::Find(mr::StringFromUtf8("SampleHudEvents")))
        if (qe::UI::EventSystem* system = events->GetComponent<qe::UI::EventSystem>())
            system->set_enabled(Bool::From(true));

    HandoverSay("level " + std::to_string(static_cast<int>(level)) + " offers its second action in this run; the hero stands at (0, -300) with " +
                std::to_string(static_cast<int>(hero->GetPieceTokenCount())) + " token(s) in its piece's slots, its handover state " +
                std::to_string(static_cast<int>(hero->handoverState)));
}

void SampleHandoverWatch::Awake() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }

void SampleHandoverWatch::OnDestroy() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void SampleHandoverWatch::Update()
{
    Hero* hero = HandoverHero();
    if (hero == nullptr)
        return;
    AnimatorStateFollower* carrier = mr::As<AnimatorStateFollower>(hero->handoverCarrier);
    WorldTouchController* item = LevelObjectAlive(carrier) ? mr::As<WorldTouchController>(carrier->spawned) : nullptr;
    TouchDragObject* rising = LevelObjectAlive(item) ? item->GetComponent<TouchDragObject>() : nullptr;
    const std::string state = std::to_string(static_cast<int>(hero->handoverState));
    const std::string tokens = std::to_string(static_cast<int>(hero->GetPieceTokenCount()));
    // The HUD made its canvas at its start: the hub enables its action B,
    // as a level does once that action is possible.
    GameHud* gameHud = LevelObjectAlive(hud) ? hud->hud : nullptr;
    if (!hudTold.IsTrue() && LevelObjectAlive(gameHud))
    {
        hudTold = Bool::From(true);
        if (qe::Canvas* canvas = gameHud->GetComponent<qe::Canvas>())
        {
            qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
            canvas->set_renderMode(qe::RenderMode::ScreenSpaceCamera);
            canvas->set_worldCamera(cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr);
        }
        int32_t on = 1;
        EventHub::Instance()->SendWithData(mr::StringFromUtf8(uievent::SetActionBEnabled), mr::ValueBox(mr::ClassOf<int32_t>(), &on));
        HandoverSay(std::string("the level's HUD shows button B ") + HandoverTruth(ButtonShown(gameHud->actionButtonB)) +
                    " and, after the hub's SetActionBEnabled 1, its action enabled " + HandoverTruth(gameHud->actionBEnabled.IsTrue()) +
                    ", the button interactable " + HandoverTruth(gameHud->actionButtonB->GetInteractable().IsTrue()));
    }
    if (startFrame > 0 && !startTold.IsTrue())
    {
        startTold = Bool::From(true);
        SpriteStateSwitcher* carried = LevelObjectAlive(carrier) ? carrier->carried : nullptr;
        if (LevelObjectAlive(carried))
            token = carried;
        const bool taking = LevelObjectAlive(carrier) && LevelObjectAlive(carrier->animator) &&
                            carrier->animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8(kCarrierTakeState)).IsTrue();
        HandoverSay("button B pressed (frame " + std::to_string(static_cast<int>(startFrame)) +
                    "): HandoverStart; the hero's handover runs (state " + state + "), its carrier " + HandoverName(carrier) +
                    " holds the token " + HandoverName(carried) + " at its carry point: " +
                    HandoverTruth(LevelObjectAlive(carried) && carried->get_transform()->GetParent() == carrier->carryPoint) +
                    " and plays " + kCarrierTakeState + ": " + HandoverTruth(taking));
    }
    if (doneFrame > 0 && !doneTold.IsTrue())
    {
        doneTold = Bool::From(true);
        HandoverSay("the carrier's take animation dropped the holder " + HandoverName(item) + " at its carry point (HandoverDone, frame " +
                    std::to_string(static_cast<int>(doneFrame)) + "): the hero's handover state " + state + ", the holder rises: " +
                    HandoverTruth(rising != nullptr && rising->rising.IsTrue()));
    }
    if (endFrame > 0 && !endTold.IsTrue())
    {
        endTold = Bool::From(true);
        const bool registered = LevelObjectAlive(item) && LevelController::Instance()->GetLevelObjects()->Contains(item).IsTrue();
        const bool letGo = LevelObjectAlive(token) && LevelObjectAlive(hero->GetPiece()) &&
                           !hero->GetPiece()->tokens->Contains(token).IsTrue();
        char where[96] = "";
        if (LevelObjectAlive(item))
        {
            const qe::Vector3 at = item->get_transform()->get_position() - hero->get_transform()->get_position();
            std::snprintf(where, sizeof(where), " (%.1f right of and %.1f above the hero)", static_cast<double>(at.x), static_cast<double>(at.y));
        }
        HandoverSay("button B released (frame " + std::to_string(static_cast<int>(endFrame)) + "): HandoverEnd; the holder " +
                    HandoverName(item) + where + " is level object " + std::to_string(LevelObjectAlive(item) ? static_cast<int>(item->id) : -1) +
                    " (registered " + HandoverTruth(registered) + ") and hovers: " +
                    HandoverTruth(rising != nullptr && !rising->rising.IsTrue() && rising->hovering.IsTrue()) +
                    "; the hero's piece let the token " + HandoverName(token) + " go: " + HandoverTruth(letGo) + ", it holds " + tokens +
                    " token(s), its handover state " + state);
    }
}

QUARN_DEFINE_MANAGED_TYPE(SampleHandoverWatch)
{
    typedef SampleHandoverWatch W;
    builder.Name("", "SampleHandoverWatch").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("hud", &W::hud).Field("token", &W::token).Field("hudTold", &W::hudTold);
    builder.Field("startFrame", &W::startFrame).Field("doneFrame", &W::doneFrame).Field("endFrame", &W::endFrame);
    builder.Field("startTold", &W::startTold).Field("doneTold", &W::doneTold).Field("endTold", &W::endTold);
    builder.Method("Awake", &W::Awake).Method("Update", &W::Update).Method("OnDestroy", &W::OnDestroy);
    builder.Implements<EventListener>(&kSampleHandoverWatchAsListener);
}

void AddSampleHandoverClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleHandoverWatch>(); }
