// The "-sample-world" run: the world's events that the level's own pieces
// post, played on a small stage far below the first picture, at (0, -100),
// once the level's own shows are over (the script's 13th update). The
// on-screen camera "Camera" becomes the main camera, looking at (2, -99)
// and showing 3.2 units above and below (50 pixels a unit at the run
// command's 480 x 320; its inset and caption hidden). On the stage, made
// in code on a ground box: the level's hero (its solid box and trigger
// circle switched on, carrying the two tokens it gathered, with its own
// handover carrier, given a slot layout on its piece), the holder it
// gathered them from ("GatherHolder", on the piece layer, 1.5 left of it),
// the game's drop-target marker (a yellow square, far off the stage), a
// hint zone (the game's TimedEnabler on a 1 x 1 trigger, 1.5 right of the
// hero) and a walk-off exit (the game's TriggerToggle in mode 0, a circle
// trigger 3.5 right of the hero, its sign a cyan square above it).
//
// The stage's watch (SampleWorldWatch, on the hint zone's object, a hub
// listener) plays it on the frames after it was made:
// - from frame 5, once the tokens the hero gathered have reached its piece
//   (about frame 70): the hub's HandoverStart; the hero's carrier takes the
//   first of its tokens and plays its take animation, whose event drops it
//   as a new level item (the hero hears HandoverDone); then the hub's
//   HandoverEnd keeps the item as a level object and the hero's piece lets
//   the token go.
// - 10 frames later: the hero's touch target and then the holder's are
//   pressed: the hero's pointing finds the holder takes its tokens and
//   posts DropTargetShown with it, the marker goes to it; 40 frames later,
//   once the given tokens have settled, the holder is released:
//   DropTargetCleared.
// - frame 200: the hub's LevelCompletionReady shows the exit, its sign
//   fading in.
// - frame 240: a point 6 right of the hero on the hub walks it right (it
//   faces left: its rig's turn animation turns it first, the walk follows
//   the animation's end): its
//   body enters the hint zone (the zone tells its object, flag set) and
//   leaves it (flag clear), its trigger meets the exit, which walks it off
//   5 units and, once the walk is over, posts ExitSignal, on which it posts
//   GateEntered (the level controller then leaves the level).
// - once the hero's body has left the hint zone: the hub's hero-form event
//   shows the hero's sprite form ("HeroSprite", the picture's sprite) in
//   place of its rig; the form's state is told 3 frames after the hero met
//   the exit (the walk-off's walk) and 3 frames after the exit's signal
//   (its idle, the walk-off over).
// Each step prints a "SampleWorld: " line naming what it heard; the stage's
// line is followed by one telling whether the level's splash prop bursts
// (the level entry's splash start).
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/UI/SlotChildLayout.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/SplashBurstEmitter.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/LevelExitTriggers.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/TimedEnabler.h"
#include "Game/World/Story/DropTargetMarker.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;

const char* const kSampleWorldOption = "sample-world";

namespace
{
const float kStageX = 0.0f;
const float kStageY = -100.0f;
const float kStageHolderGap = -1.5f;
const float kStageZoneGap = 1.5f;
const float kStageExitGap = 3.5f;
const float kStageWalkGap = 6.0f;
const float kStageHalfHeight = 3.2f;
const int32_t kStagePressFrame = 40;
const int32_t kStageReleaseDelay = 40;
const int32_t kStageShowExitFrame = 200;
const int32_t kStageWalkFrame = 240;
const char* const kStageZoneName = "WorldHintZone";
const char* const kStageExitName = "WorldExit";
const char* const kStageMarkerName = "WorldDropMarker";
const char* const kStageHolderName = "GatherHolder";
const int32_t kStagePointDelay = 10;

bool s_WorldStaged = false;

Hero* StageHero()
{
    const GameWorldServices* world = GetGameWorldServices();
    Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
    return LevelObjectAlive(hero) ? hero : nullptr;
}

std::string NameOf(ManagedObject* object)
{
    qe::Component* component = mr::As<qe::Component>(object);
    return LevelObjectAlive(component) ? mr::StringToUtf8(component->get_gameObject()->get_name()) : std::string("none");
}

void Say(const std::string& line)
{
    std::printf("SampleWorld: %s\n", line.c_str());
    std::fflush(stdout);
}

const char* Truth(bool value) { return value ? "True" : "False"; }

// "<form> shows (its sprite renderer on <b>, the rig's mesh renderer on
// <b>) and plays <state>: <b>" of the hero's sprite form.
std::string SpriteFormState(Hero* hero, const char* state)
{
    RendererBlinkOnEvent* form = mr::As<RendererBlinkOnEvent>(hero->spriteDriver);
    RigAnimationDriver* rig = mr::As<RigAnimationDriver>(hero->rigDriver);
    if (!LevelObjectAlive(form) || !LevelObjectAlive(form->spriteRenderer) || !LevelObjectAlive(form->animator))
        return "none: the hero has no sprite form";
    qe::MeshRenderer* mesh = LevelObjectAlive(rig) ? rig->GetComponent<qe::MeshRenderer>() : nullptr;
    return NameOf(form) + " shows (its sprite renderer on " + Truth(form->spriteRenderer->get_enabled().IsTrue()) +
           ", the rig's mesh renderer on " + Truth(mesh != nullptr && mesh->get_enabled().IsTrue()) + ") and plays " + state + ": " +
           Truth(form->animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8(state)).IsTrue());
}

qe::GameObject* StageObject(const char* name, float x, float y, qe::Transform* parent = nullptr)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent, Bool::From(false));
    object->get_transform()->set_position(qe::Vector3(x, y, 0.0f));
    return object;
}

// A square of the colour, `size` units across, drawn above the level.
qe::SpriteRenderer* StageSquare(qe::GameObject* object, qe::Sprite* white, qe::Color colour, float size)
{
    qe::SpriteRenderer* renderer = object->AddComponent<qe::SpriteRenderer>();
    renderer->set_sprite(white);
    renderer->set_color(colour);
    renderer->set_sortingOrder(200);
    object->get_transform()->set_localScale(qe::Vector3(size, size, 1.0f));
    return renderer;
}

qe::Sprite* StageWhiteSprite()
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, Bool::From(false));
    auto* texels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t i = 0; i < 16; ++i)
        (*texels)[i] = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
    texture->SetPixels(texels);
    texture->Apply();
    return qe::Sprite::Create(texture, qe::Rect(0, 0, 4, 4), qe::Vector2(0.5f, 0.5f), 4.0f);
}

System::Collections::Generic::List<ManagedString*>* WatchEventTypes(ManagedObject*)
{
    auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    for (const char* key : {"HandoverDone", "DropTargetShown", "DropTargetCleared", "ExitSignal", "GateEntered"})
        types->Add(WorldEventType(key));
    return types;
}

void WatchHeard(ManagedObject* self, GameEvent* event)
{
    SampleWorldWatch* watch = static_cast<SampleWorldWatch*>(self);
    const std::string type = mr::StringToUtf8(event->GetEventType());
    Hero* hero = StageHero();
    if (type == mr::StringToUtf8(WorldEventType("HandoverDone")))
        watch->handoverDone = Bool::From(true);
    else if (type == mr::StringToUtf8(WorldEventType("DropTargetShown")))
    {
        Say("the hero pointed at " + NameOf(watch->holder) + ", which takes its tokens: DropTargetShown with " +
            NameOf(event->GetData()) + " (the hero holds " + std::to_string(hero != nullptr ? hero->GetPieceTokenCount() : -1) +
            " tokens)");
    }
    else if (type == mr::StringToUtf8(WorldEventType("DropTargetCleared")))
        Say("the finger left " + NameOf(watch->holder) + ": DropTargetCleared; the holder keeps " +
            std::to_string(LevelObjectAlive(watch->holder) && LevelObjectAlive(watch->holder->piece)
                               ? watch->holder->piece->TokenCount() + watch->holder->piece->TopTokenCount()
                               : -1) +
            " tokens");
    else if (type == mr::StringToUtf8(WorldEventType("ExitSignal")))
    {
        const float walked = hero != nullptr ? hero->get_transform()->get_position().x - watch->exitMetX : 0.0f;
        char line[200];
        std::snprintf(line, sizeof(line), "ExitSignal once the hero's walk-off ended: it walked %.1f past where it met the exit, walking %s",
                      static_cast<double>(walked), hero != nullptr && hero->IsWalking().IsTrue() ? "True" : "False");
        watch->signalled = Bool::From(true);
        watch->signalFrame = watch->frames;
        Say(line);
    }
    else if (type == mr::StringToUtf8(WorldEventType("GateEntered")))
        Say(std::string("GateEntered follows the exit's signal: ") + (watch->signalled.IsTrue() ? "True" : "False"));
}

const EventListenerVTable kSampleWorldWatchAsListener = {&WatchHeard, &WatchEventTypes};
}  // namespace

// The hero's handover part the sample's hero lacks beside its own carrier
// (the prefab's "HeroCarrier" child, 0.8 above it): a slot layout of two
// slots 0.6 above it, 0.4 apart, laid out for its piece and holding the
// tokens it gathered. The carrier's drop
// makes the bundle's rising holder ("Prefabs/RisingHolder"). False when the
// hero lacks its carrier or its piece.
bool GiveStageHeroItsCarrier(Hero* hero)
{
    InteractivePiece* piece = hero->GetPiece();
    const GameUiServices* ui = GetGameUiServices();
    AnimatorStateFollower* carrier = mr::As<AnimatorStateFollower>(hero->handoverCarrier);
    if (!LevelObjectAlive(piece) || ui == nullptr || ui->childLayoutAdd == nullptr || !LevelObjectAlive(carrier) ||
        carrier->get_transform()->GetParent() != hero->get_transform())
        return false;

    // The slots stand on the hero itself: the piece's own transform is its
    // gathering circle, scaled to nothing while no gathering runs.
    qe::GameObject* slotsObject = StageObject("HeroSlots", 0.0f, 0.0f, hero->get_transform());
    slotsObject->get_transform()->set_localPosition(qe::Vector3(0.0f, 0.0f, 0.0f));
    SlotChildLayout* layout = slotsObject->AddComponent<SlotChildLayout>();
    for (float x : {-0.2f, 0.2f})
    {
        qe::GameObject* slot = StageObject("HeroSlot", 0.0f, 0.0f, slotsObject->get_transform());
        slot->get_transform()->set_localPosition(qe::Vector3(x, 0.6f, 0.0f));
        layout->slots->Add(slot->get_transform());
    }
    piece->layout = layout;
    for (int32_t i = 0; i < piece->tokens->get_Count(); ++i)
        if (qe::Component* token = mr::As<qe::Component>(piece->tokens->get_Item(i)))
            ui->childLayoutAdd(layout, token);

    return true;
}

bool SampleWorldRun() { return HasCommandLineArgument(kSampleWorldOption); }

void ShowSampleWorld(int32_t update)
{
    if (s_WorldStaged || update != kSampleWorldStageUpdate || !SampleWorldRun() ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    s_WorldStaged = true;
    Hero* hero = StageHero();
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
    qe::GameObject* holderObject = qe::GameObject::Find(mr::StringFromUtf8(kStageHolderName));
    WorldTouchController* holder = holderObject != nullptr ? holderObject->GetComponent<WorldTouchController>() : nullptr;
    qe::BoxCollider2D* box = hero != nullptr ? hero->GetComponent<qe::BoxCollider2D>() : nullptr;
    qe::CircleCollider2D* circle = hero != nullptr ? hero->GetComponent<qe::CircleCollider2D>() : nullptr;
    if (hero == nullptr || camera == nullptr || !LevelObjectAlive(holder) || box == nullptr || circle == nullptr)
    {
        Say("the level lacks its hero with its colliders, the holder it gathered from or the camera; no stage");
        return;
    }
    // The hero on the stage's ground, at rest, with the player's control.
    hero->StopMotor();
    hero->SetControl(Bool::From(true));
    box->set_enabled(Bool::From(true));
    circle->set_enabled(Bool::From(true));
    if (qe::Rigidbody2D* body = hero->GetComponent<qe::Rigidbody2D>())
        body->set_velocity(qe::Vector2(0.0f, 0.0f));
    hero->get_transform()->set_position(qe::Vector3(kStageX, kStageY, 0.0f));
    const float feet = kStageY + box->get_offset().y - box->get_size().y * 0.5f;
    qe::GameObject* ground = StageObject("WorldStageGround", kStageX + 3.0f, feet - 0.5f);
    ground->AddComponent<qe::BoxCollider2D>()->set_size(qe::Vector2(30.0f, 1.0f));

    if (!GiveStageHeroItsCarrier(hero))
    {
        Say("the level's hero lacks its own carrier or its piece; no stage");
        return;
    }
    qe::Sprite* white = StageWhiteSprite();
    // The holder the hero gathered from, in reach on the piece layer.
    holderObject->set_layer(qe::LayerMask::NameToLayer(mr::StringFromUtf8(worldnames::TextOf(worldnames::Layers(), "PieceLayer"))));
    holderObject->get_transform()->set_position(qe::Vector3(kStageX + kStageHolderGap, kStageY, 0.0f));
    // Its box is only the touches' (the piece layer's point test): a
    // trigger, so that it does not push the hero off the stage.
    if (qe::BoxCollider2D* holderBox = holderObject->GetComponent<qe::BoxCollider2D>())
        holderBox->set_isTrigger(Bool::From(true));
    // The drop-target marker, listening far off the stage.
    qe::GameObject* markerObject = StageObject(kStageMarkerName, kStageX - 20.0f, kStageY);
    StageSquare(markerObject, white, qe::Color(1.0f, 0.85f, 0.0f, 1.0f), 0.5f);
    markerObject->AddComponent<DropTargetMarker>();
    // The hint zone and the stage's watch beside it.
    qe::GameObject* zone = StageObject(kStageZoneName, kStageX + kStageZoneGap, kStageY);
    zone->AddComponent<qe::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    zone->AddComponent<TimedEnabler>();
    SampleWorldWatch* watch = zone->AddComponent<SampleWorldWatch>();
    watch->holder = holder;
    // The walk-off exit with its sign.
    qe::GameObject* exitObject = StageObject(kStageExitName, kStageX + kStageExitGap, kStageY);
    exitObject->SetActive(Bool::From(false));
    qe::CircleCollider2D* exitCircle = exitObject->AddComponent<qe::CircleCollider2D>();
    exitCircle->set_radius(0.3f);
    exitCircle->set_isTrigger(Bool::From(true));
    TriggerToggle* exit = exitObject->AddComponent<TriggerToggle>();
    exit->mode = kExitWalkOff;
    qe::GameObject* sign = StageObject("WorldExitSign", kStageX + kStageExitGap, kStageY + 1.2f, exitObject->get_transform());
    exit->sprite = StageSquare(sign, white, qe::Color(0.0f, 1.0f, 1.0f, 1.0f), 0.5f);
    exitObject->SetActive(Bool::From(true));
    watch->exit = exit;

    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    cameraObject->get_transform()->set_position(qe::Vector3(kStageX + 2.0f, kStageY + 1.0f, -10.0f));
    camera->set_orthographicSize(kStageHalfHeight);
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    Say("the stage stands at (0, -100): the hero with " + std::to_string(hero->GetPieceTokenCount()) + " tokens, " +
        kStageHolderName + " left of it, the hint zone and the walk-off exit right of it");
    // The level entry's splash start reached the level's splash prop: it
    // bursts every 0.5 s.
    qe::GameObject* splashObject = qe::GameObject::Find(mr::StringFromUtf8("PropSplash(Clone)"));
    SplashBurstEmitter* splash = splashObject != nullptr ? splashObject->GetComponent<SplashBurstEmitter>() : nullptr;
    Say(std::string("the level entry's splash start reached the splash prop PropSplash(Clone), which bursts: ") +
        (splash != nullptr && splash->IsInvoking(mr::StringFromUtf8(kSplashBurstMethod)).IsTrue() ? "True" : "False"));
}

void SampleWorldWatch::Awake() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }

void SampleWorldWatch::OnDestroy() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void SampleWorldWatch::OnTimedEnablerToggled(ManagedObject* sender)
{
    TimedEnabler* zone = mr::As<TimedEnabler>(sender);
    if (!LevelObjectAlive(zone))
        return;
    Say("the hint zone " + NameOf(zone) + " told its object the hero's body is inside: " + (zone->flag.IsTrue() ? "True" : "False"));
    // Out of the zone the hero walks on in its sprite form.
    if (!zone->flag.IsTrue() && formFrame == 0)
    {
        formFrame = frames;
        EventHub::Instance()->Send(mr::StringFromUtf8(kHeroSpriteFormEvent));
    }
}

void SampleWorldWatch::Update()
{
    ++frames;
    Hero* hero = StageHero();
    if (hero == nullptr || !LevelObjectAlive(holder))
        return;
    // Once the gathered tokens have reached the hero's piece (a piece with
    // tokens in flight gives nothing), the handover: its start on the hub,
    // its end once the carrier's take animation dropped the token.
    if (handoverFrame == 0 && frames >= kStagePressFrame && LevelObjectAlive(hero->GetPiece()) && hero->GetPiece()->pendingCount == 0)
    {
        handoverFrame = frames;
        EventHub::Instance()->Send(WorldEventType("HandoverStart"));
        Say(std::string("the hub's HandoverStart: the hero's handover runs: ") + (hero->handoverState == 1 ? "True" : "False"));
    }
    if (handoverDone.IsTrue() && handoverEndFrame == 0)
    {
        handoverEndFrame = frames;
        AnimatorStateFollower* carrier = mr::As<AnimatorStateFollower>(hero->handoverCarrier);
        WorldTouchController* item = carrier != nullptr ? mr::As<WorldTouchController>(carrier->spawned) : nullptr;
        TouchDragObject* rising = item != nullptr ? item->GetComponent<TouchDragObject>() : nullptr;
        const bool wasRising = rising != nullptr && rising->rising.IsTrue();
        EventHub::Instance()->Send(WorldEventType("HandoverEnd"));
        char line[360];
        std::snprintf(line, sizeof(line),
                      "the carrier's take animation dropped the token as %s (HandoverDone); the handover's end kept it as level "
                      "object %d (registered %s); the hero holds %d token(s), its handover state %d; the holder rose until then: "
                      "%s, and hovers after it: %s",
                      item != nullptr ? NameOf(item).c_str() : "none", item != nullptr ? static_cast<int>(item->id) : -1,
                      item != nullptr && LevelController::Instance()->GetLevelObjects()->Contains(item).IsTrue() ? "True" : "False",
                      static_cast<int>(hero->GetPieceTokenCount()), static_cast<int>(hero->handoverState), Truth(wasRising),
                      Truth(rising != nullptr && !rising->rising.IsTrue() && rising->hovering.IsTrue()));
        Say(line);
    }
    if (pressFrame == 0 && handoverEndFrame > 0 && frames >= handoverEndFrame + kStagePointDelay)
    {
        pressFrame = frames;
        hero->touchTarget->Press();
        holder->touchTarget->Press();
    }
    // Once the given tokens have settled the touch input is on again.
    if (pressFrame > 0 && frames >= pressFrame + kStageReleaseDelay && !released.IsTrue() && holder->touchTarget->pressed.IsTrue() &&
        TouchTarget::GetInputEnabled().IsTrue())
    {
        released = Bool::From(true);
        holder->touchTarget->Release();
    }
    if (frames == kStageShowExitFrame)
        EventHub::Instance()->Send(WorldEventType("LevelCompletionReady"));
    if (frames == kStageWalkFrame)
    {
        // It faces left from its gathering: the walk right begins with a
        // turn.
        if (!hero->IsFacingRight().IsTrue())
            turnFrame = frames;
        const qe::Vector3 at = hero->get_transform()->get_position();
        qe::Vector3 target(at.x + kStageWalkGap, at.y, 0.0f);
        EventHub::Instance()->SendWithData(WorldEventType("MoveHeroTo"), mr::ValueBox(mr::ClassOf<qe::Vector3>(), &target));
    }
    // The turn's end comes from the rig's turn animation (its form reports
    // it and the hero flips); a turn that timed out would leave it idle.
    if (turnFrame > 0 && !turnReported.IsTrue() && hero->GetMotor()->IsWalking().IsTrue())
    {
        turnReported = Bool::From(true);
        Say(std::string("the hero turned through its rig's turn animation and walks right: facing right ") +
            (hero->IsFacingRight().IsTrue() ? "True" : "False") + ", within the turn's time-out " +
            (frames - turnFrame < 48 ? "True" : "False"));
    }
    // The animator shows a state it was told to play from its next update on.
    if (formFrame > 0 && exitMetFrame > 0 && frames == exitMetFrame + 3)
        Say("the hub's " + std::string(kHeroSpriteFormEvent) + " came before the walk-off: the sprite form " +
            SpriteFormState(hero, kSpriteStateWalk));
    if (formFrame > 0 && signalFrame > 0 && frames == signalFrame + 3)
        Say("the walk-off over, the sprite form " + SpriteFormState(hero, kSpriteStateIdle));
    // Where the hero met the exit: the first frame it hides again.
    if (LevelObjectAlive(exit))
    {
        if (exit->shown.IsTrue())
            exitWasShown = Bool::From(true);
        else if (exitWasShown.IsTrue() && !exitMet.IsTrue())
        {
            exitMet = Bool::From(true);
            exitMetX = hero->get_transform()->get_position().x;
            exitMetFrame = frames;
            char line[160];
            std::snprintf(line, sizeof(line), "the hero met the walk-off exit %s at x %.1f and walks off: %s", kStageExitName,
                          static_cast<double>(exitMetX), hero->GetMotor()->scripted.IsTrue() ? "True" : "False");
            Say(line);
        }
    }
}

QUARN_DEFINE_MANAGED_TYPE(SampleWorldWatch)
{
    typedef SampleWorldWatch W;
    builder.Name("", "SampleWorldWatch").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("frames", &W::frames).Field("pressFrame", &W::pressFrame).Field("holder", &W::holder).Field("exit", &W::exit);
    builder.Field("released", &W::released).Field("exitWasShown", &W::exitWasShown).Field("exitMet", &W::exitMet);
    builder.Field("exitMetX", &W::exitMetX).Field("signalled", &W::signalled);
    builder.Field("turnFrame", &W::turnFrame).Field("turnReported", &W::turnReported);
    builder.Field("handoverFrame", &W::handoverFrame).Field("handoverEndFrame", &W::handoverEndFrame);
    builder.Field("handoverDone", &W::handoverDone).Field("formFrame", &W::formFrame);
    builder.Field("exitMetFrame", &W::exitMetFrame).Field("signalFrame", &W::signalFrame);
    builder.Method("Awake", &W::Awake).Method("Update", &W::Update).Method("OnDestroy", &W::OnDestroy);
    builder.Method("OnTimedEnablerToggled", &W::OnTimedEnablerToggled);
    builder.Implements<EventListener>(&kSampleWorldWatchAsListener);
}

void AddSampleWorldClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleWorldWatch>();
}
