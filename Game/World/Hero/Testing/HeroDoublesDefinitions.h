// The definitions of HeroDoubles.h; included by exactly one file per
// program, after GameplayHarnessDefinitions.h.
#pragma once

#include <cstdio>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/WorldNames.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace herotest
{
// A hub listener of the tests' assembly that keeps each event's argument.
struct HubArgumentListener : ManagedObject
{
    // The event types the listener asks for. HubArgumentRecorder fills the list before it adds the
    // listener, and HeroDoubleHubTypes hands it to the hub.
    System::Collections::Generic::List<ManagedString*>* types;
};
}  // namespace herotest

QUARN_DECLARE_MANAGED_TYPE(herotest::HubArgumentListener);

QUARN_DEFINE_MANAGED_TYPE(herotest::SpriteFormDouble)
{
    builder.Name("GameWorldTests", "SpriteFormDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("plays", &herotest::SpriteFormDouble::plays);
}

QUARN_DEFINE_MANAGED_TYPE(herotest::SkeletonFormDouble)
{
    typedef herotest::SkeletonFormDouble S;
    builder.Name("GameWorldTests", "SkeletonFormDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("animation", &S::animation).Field("subscribed", &S::subscribed);
}

QUARN_DEFINE_MANAGED_TYPE(herotest::CarrierDouble)
{
    typedef herotest::CarrierDouble C;
    builder.Name("GameWorldTests", "CarrierDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("onDone", &C::onDone).Field("taken", &C::taken);
}

namespace herotest
{
namespace
{
using System::Collections::Generic::List;

// Indexed by the pose number, so the order has to follow the pose constants. PoseText takes its
// bound from the array's size: with 12 texts, 11 gives "pose D" while 12 and -1 give "?".
const char* const kHeroPoseTexts[] = {"walk",           "idle",          "turn",   "action start",
                                      "action end",     "neutral",       "handover start",
                                      "handover end",   "pose A",        "pose B", "pose C",
                                      "pose D"};

// Writes to the shared Heard list and ignores which listener was called. An event of type "gate"
// with the argument "7" becomes "gate:7"; without an argument it is just "gate".
void HeroDoubleHubHandle(ManagedObject*, GameEvent* event)
{
    std::string line = mr::StringToUtf8(event->GetEventType());
    if (ManagedString* argument = event->GetArgument())
        line += ":" + mr::StringToUtf8(argument);
    HubArgumentRecorder::Heard().push_back(line);
}

List<ManagedString*>* HeroDoubleHubTypes(ManagedObject* self)
{
    // The cast is unchecked: it relies on this table being registered for HubArgumentListener
    // alone.
    return static_cast<HubArgumentListener*>(self)->types;
}

// Filled by position: the handler first, then the function that lists the types.
const EventListenerVTable kHeroDoubleHubListener = {&HeroDoubleHubHandle, &HeroDoubleHubTypes};
}  // namespace
}  // namespace herotest

QUARN_DEFINE_MANAGED_TYPE(herotest::HubArgumentListener)
{
    builder.Name("GameWorldTests", "HubArgumentListener").Attributes(kTypeAttrPublic);
    builder.Field("types", &herotest::HubArgumentListener::types);
    builder.Implements<EventListener>(&herotest::kHeroDoubleHubListener);
}

namespace herotest
{
namespace
{
void AddHeroDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SpriteFormDouble>();
    assembly.Add<SkeletonFormDouble>();
    assembly.Add<CarrierDouble>();
    assembly.Add<HubArgumentListener>();
}
// The comma expression runs the registration during static initialization, so the classes are
// queued before a test body starts. The bool exists only to carry that initializer.
const bool s_HeroDoubleClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddHeroDoubleClasses), true);

void Log(const std::string& line) { PartLog().push_back(line); }

std::string TintText(const char* who, float r, float g, float b, float a)
{
    char text[96];
    // %g drops trailing zeros, so a tint of (1, 0.5, 0, 1) on the rig is logged as "rig tint 1 0.5
    // 0 1". Expected texts in tests have to use this short form.
    std::snprintf(text, sizeof(text), "%s tint %g %g %g %g", who, static_cast<double>(r), static_cast<double>(g),
                  static_cast<double>(b), static_cast<double>(a));
    return text;
}

// --- The forms and the carrier ---

ManagedObject* DoubleFindSprite(QuarnEngine::GameObject* object)
{
    // Searches the children because MakeHero puts the sprite form on a child object. The skeleton
    // finder below looks only on the rig object it is given.
    return object->FindComponentInChildren<SpriteFormDouble>();
}
void DoubleSpritePlay(ManagedObject* form, int32_t pose)
{
    // The count belongs to this one form, while the log is shared by every hero of the test.
    ++mr::As<SpriteFormDouble>(form)->plays;
    Log(std::string("sprite ") + PoseText(pose));
}
// Only logged; the rig's tint is also applied to the kit's component, from which
// DoubleSkeletonColor reads it back.
void DoubleSpriteTint(ManagedObject*, float r, float g, float b, float a) { Log(TintText("sprite", r, g, b, a)); }
ManagedObject* DoubleFindSkeleton(QuarnEngine::GameObject* rig) { return rig->GetComponent<SkeletonFormDouble>(); }
void DoubleSkeletonPlay(ManagedObject* form, int32_t pose) { mr::As<SkeletonFormDouble>(form)->Play(pose); }
void DoubleSkeletonTint(ManagedObject* form, float r, float g, float b, float a)
{
    // Needs the form's animation to be set, as MakeHero does before the hero wakes.
    mr::As<SkeletonFormDouble>(form)->animation->SetTint(r, g, b, a);
    Log(TintText("rig", r, g, b, a));
}
bool DoubleSkeletonColor(ManagedObject* form, QuarnEngine::Color* color)
{
    *color = mr::As<SkeletonFormDouble>(form)->animation->GetTint();
    return true;
}
void DoubleCarrierTake(QuarnEngine::Component* carrier, QuarnEngine::Component* token, GameAction* onDone)
{
    CarrierDouble* double_ = mr::As<CarrierDouble>(carrier);
    // The callback is kept and not invoked, so the carry stays open until a test calls FinishCarry
    // and thereby picks the moment the hero hears of its end.
    double_->onDone = onDone;
    double_->taken = token;
    Log("carrier take");
}
void DoubleCarrierReverse(QuarnEngine::Component*) { Log("carrier reverse"); }
void DoubleCarrierConfirm(QuarnEngine::Component*) { Log("carrier confirm"); }
void DoubleCarrierCancel(QuarnEngine::Component*) { Log("carrier cancel"); }

// Positional, so the entries must stay in the order of the members of HeroFormServices.
const HeroFormServices kDoubleForms = {&DoubleFindSprite,    &DoubleSpritePlay,     &DoubleSpriteTint,
                                       &DoubleFindSkeleton,  &DoubleSkeletonPlay,   &DoubleSkeletonTint,
                                       &DoubleSkeletonColor, &DoubleCarrierTake,    &DoubleCarrierReverse,
                                       &DoubleCarrierConfirm, &DoubleCarrierCancel};

// --- The piece's gathering ---

void DoublePieceBegin(InteractivePiece*) { Log("piece begin"); }
void DoublePieceEnd(InteractivePiece*) { Log("piece end"); }
void DoublePieceReset(InteractivePiece*) { Log("piece reset"); }
// Answers from the static that a test sets through HeroDoubles::Carried, whichever piece is asked.
QuarnEngine::Component* DoublePieceCarried(InteractivePiece*) { return HeroDoubles::Carried(); }
bool DoublePieceFinish(InteractivePiece*)
{
    // Succeeds exactly when a token is set as carried. The token is not cleared here, so a second
    // finish gives the same answer until the test changes it.
    Log("piece finish");
    return HeroDoubles::Carried() != nullptr;
}
void DoublePieceRefresh(InteractivePiece*) { Log("piece refresh"); }
void DoublePieceClearPending(InteractivePiece*) { Log("piece clear pending"); }

// Positional as well: the order has to match the members of HeroPieceServices.
const HeroPieceServices kDoublePieceParts = {&DoublePieceBegin,  &DoublePieceEnd,     &DoublePieceReset,
                                             &DoublePieceCarried, &DoublePieceFinish, &DoublePieceRefresh,
                                             &DoublePieceClearPending};

// --- Sounds ---

void DoublePlay(ManagedString* name, bool once) { Log(std::string(once ? "sfx " : "loop ") + mr::StringToUtf8(name)); }
// Reads the static on each call, so a test can change the scene's readiness midway.
bool DoubleReady() { return HeroDoubles::SceneReady(); }
// The object is left out of the line, so the log does not tell apart sounds played on two
// different objects.
void DoublePlayOn(QuarnEngine::GameObject*, ManagedString* name) { Log("on " + mr::StringToUtf8(name)); }
void DoubleStopOn(QuarnEngine::GameObject*) { Log("stop"); }

const LevelFeedbackHooks kDoubleFeedback = {&DoublePlay, &DoubleReady, &DoublePlayOn, &DoubleStopOn};

// The tables to put back afterwards. There is one set for the program, so only one HeroDoubles may
// live at a time: a second would overwrite these with the tables of the first.
const GameWorldServices* s_HeroWorldBefore = nullptr;
const LevelFeedbackHooks* s_HeroFeedbackBefore = nullptr;
const HeroFormServices* s_HeroFormsBefore = nullptr;
const HeroPieceServices* s_HeroPartsBefore = nullptr;

// The rig's skeleton: one bone and one region; walk 1 s, idle 2 s and the
// turn of the given length.
std::string RigSkeletonJson(float turnSeconds)
{
    // Four decimals keep the number plain JSON: 0.3 becomes "0.3000".
    char turn[32];
    std::snprintf(turn, sizeof(turn), "%.4f", static_cast<double>(turnSeconds));
    // Both rotate keys have angle 0, so the bone never moves. The second key is there for its
    // time, which gives the animation its length: "2" makes idle last two seconds.
    const auto animation = [](const char* name, const char* seconds) {
        return std::string("\"") + name + "\": {\"bones\": {\"root\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": " +
               seconds + ", \"angle\": 0}]}}}";
    };
    // The attachment name "torso" has to match the region name in kRigAtlas, or the skin would
    // have no region to show. The final "}}" closes the animations and then the whole document.
    return std::string(R"({"skeleton": {"width": 10, "height": 20}, "bones": [{"name": "root"}],)"
                       R"( "slots": [{"name": "torso", "bone": "root", "attachment": "torso"}],)"
                       R"( "skins": {"default": {"torso": {"torso": {"width": 16, "height": 16}}}},)"
                       R"( "animations": {)") +
           animation("walk", "1") + ", " + animation("idle", "2") + ", " + animation("turn", turn) + "}}";
}

// One 16 by 16 region at the corner of a 64 by 32 page, the same size as the attachment in
// RigSkeletonJson.
const char* const kRigAtlas = "\npage.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                              "torso\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n"
                              "  index: -1\n";

// A free function with the form as its first parameter, the shape DelegateFromFunction binds in
// Play; it just passes the call on to the member.
void RigComplete(SkeletonFormDouble* form, SkeletonKit::AnimationState* state, int32_t track, int32_t loops)
{
    form->OnComplete(state, track, loops);
}
}  // namespace

std::vector<std::string>& PartLog()
{
    // Created on first use and kept for the whole program, so lines survive from one test to the
    // next until a HeroDoubles constructor clears them.
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string> PartLogOf(const std::string& prefix)
{
    std::vector<std::string> found;
    // A line shorter than the prefix does not match, and an empty prefix returns the whole log.
    // "sprite " finds poses and tints alike; "sprite tint" finds just the tints.
    for (const std::string& line : PartLog())
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

const char* PoseText(int32_t pose)
{
    return pose >= 0 && pose < static_cast<int32_t>(sizeof(kHeroPoseTexts) / sizeof(kHeroPoseTexts[0])) ? kHeroPoseTexts[pose] : "?";
}

// --- The skeleton form over the kit ---

void SkeletonFormDouble::Play(int32_t pose)
{
    // Logged before the checks, so the log shows the request even when there is no animation state
    // to play it.
    Log(std::string("rig ") + PoseText(pose));
    SkeletonKit::AnimationState* state = animation != nullptr ? animation->get_AnimationState() : nullptr;
    if (state == nullptr)
        return;
    // Subscribes on the first Play that finds a state. Without the flag each Play would add
    // another handler, and one finished turn would be reported to the hero several times.
    if (!subscribed.IsTrue())
    {
        subscribed = Bool::From(true);
        state->add_Complete(mr::DelegateFromFunction<SkeletonKit::CompleteDelegate>(this, &RigComplete));
    }
    switch (pose)
    {
    // A walk already on the track is left running, since setting it again would restart it from
    // its first frame on each call.
    case kHeroPoseWalk:
        if (Current() != "walk")
            state->SetAnimation(0, mr::StringFromUtf8("walk"), Bool::From(true));
        break;
    // Not looped, and restarted even when a turn is already playing.
    case kHeroPoseTurn:
        state->SetAnimation(0, mr::StringFromUtf8("turn"), Bool::From(false));
        break;
    // These three poses end in the same idle loop, which starts afresh each time.
    case kHeroPoseIdle:
    case kHeroPoseActionEnd:
    case kHeroPoseHandoverEnd:
        state->SetAnimation(0, mr::StringFromUtf8("idle"), Bool::From(true));
        break;
    // Other poses leave the track as it is and can be seen only in the log.
    default:
        break;
    }
}

// The handler is subscribed to the whole state, so walk and idle can reach it too. The name check
// lets only the turn through to the hero.
void SkeletonFormDouble::OnComplete(SkeletonKit::AnimationState* state, int32_t track, int32_t)
{
    SkeletonKit::TrackEntry* entry = state->GetCurrent(track);
    if (entry == nullptr || mr::StringToUtf8(entry->get_AnimationName()) != "turn")
        return;
    // Logged before the hero is looked up, so the line appears even if nobody can be told.
    Log("rig turn complete");
    const GameWorldServices* world = GetGameWorldServices();
    // MakeHero puts the rig directly under the hero's object, so the parent is where the hero is
    // looked for. A missing parent, table or table entry ends the report quietly.
    QuarnEngine::Transform* parent = get_transform()->GetParent();
    ManagedObject* hero = parent != nullptr && world != nullptr && world->findHero != nullptr ? world->findHero(parent->get_gameObject()) : nullptr;
    if (hero != nullptr && world->heroTurnComplete != nullptr)
        world->heroTurnComplete(hero);
}

// A missing component, a missing state and an empty track all give the empty string, which Play
// takes as "not walking" and so starts the walk.
std::string SkeletonFormDouble::Current()
{
    SkeletonKit::AnimationState* state = animation != nullptr ? animation->get_AnimationState() : nullptr;
    SkeletonKit::TrackEntry* entry = state != nullptr ? state->GetCurrent(0) : nullptr;
    return entry != nullptr ? mr::StringToUtf8(entry->get_AnimationName()) : std::string();
}

void CarrierDouble::FinishCarry()
{
    // The callback stays stored, so a second call invokes it again. Before any take it is null and
    // nothing happens.
    if (onDone != nullptr)
        onDone->Invoke();
}

// --- HeroDoubles ---

HeroDoubles::HeroDoubles(gameplaytest::GameplayWorld& world, piecetest::PieceDoubles* pieces) : m_World(world), m_Pieces(pieces)
{
    (void)s_HeroDoubleClassesAdded;
    // These values are static and outlive a test, so they are reset before anything can write to
    // them.
    PartLog().clear();
    Carried() = nullptr;
    SceneReady() = true;
    // Must be read before the Set calls below, or the destructor would put the doubles back in
    // place of the earlier tables.
    s_HeroWorldBefore = GetGameWorldServices();
    s_HeroFeedbackBefore = GetLevelFeedbackHooks();
    s_HeroFormsBefore = GetHeroFormServices();
    s_HeroPartsBefore = GetHeroPieceServices();
    // The real world table and not a double: SkeletonFormDouble::OnComplete finds the hero and
    // reports the turn through it.
    SetGameWorldServices(&GameWorldServiceTable());
    SetLevelFeedbackHooks(&kDoubleFeedback);
    SetHeroFormServices(&kDoubleForms);
    SetHeroPieceServices(&kDoublePieceParts);
    LevelStateManager* state = LevelStateManager::Instance();
    // An empty carry list and a cleared leaving flag keep one test's level change from reaching
    // the next.
    state->heroCarry = IdList::New(0, 0);
    state->leaving = Bool::From(false);
    LevelController* controller = LevelController::Instance();
    // The fields are cleared after BeginLevel, so they are null whatever it leaves in them.
    controller->BeginLevel();
    controller->SetHero(nullptr);
    controller->pressedTarget = nullptr;
    controller->selectedHeroPiece = nullptr;
}

HeroDoubles::~HeroDoubles()
{
    LevelController* controller = LevelController::Instance();
    // The controller outlives the test, so it must not keep pointers to the hero, target or piece
    // made here.
    controller->SetHero(nullptr);
    controller->pressedTarget = nullptr;
    controller->selectedHeroPiece = nullptr;
    // The input switch is a static of TouchTarget; a test that turned it off would otherwise block
    // touches in later tests.
    TouchTarget::SetInputEnabled(Bool::From(true));
    Carried() = nullptr;
    SetGameWorldServices(s_HeroWorldBefore);
    SetLevelFeedbackHooks(s_HeroFeedbackBefore);
    SetHeroFormServices(s_HeroFormsBefore);
    SetHeroPieceServices(s_HeroPartsBefore);
    // Assets are remembered by instance id, not by pointer, so one that is already gone is looked
    // up as null and skipped.
    for (int32_t id : m_Assets)
        if (Object* asset = Object::IDToPointer(id))
            DeleteObject(asset);
    m_Assets.clear();
}

// Static because the service tables hold plain functions, which have no HeroDoubles instance to
// ask. Returning a reference lets a test assign to it.
QuarnEngine::Component*& HeroDoubles::Carried()
{
    static QuarnEngine::Component* carried = nullptr;
    return carried;
}

bool& HeroDoubles::SceneReady()
{
    static bool ready = true;
    return ready;
}

// Parts that the options leave out stay null in the result. The rig's text assets are recorded in
// m_Assets and live until this HeroDoubles is destroyed.
HeroParts HeroDoubles::MakeHero(const HeroOptions& options)
{
    HeroParts parts;
    QuarnEngine::GameObject* object =
        m_World.MakeBox("Hero", options.at, QuarnEngine::Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
    // Every part is in place before any of them wakes, as in a prefab.
    object->SetActive(Bool::From(false));
    // A negative x scale mirrors the object so that it faces left, together with the children
    // placed under it.
    if (!options.facingRight)
        object->get_transform()->set_localScale(QuarnEngine::Vector3(-1.0f, 1.0f, 1.0f));
    if (options.body)
        parts.body = object->AddComponent<QuarnEngine::Rigidbody2D>();
    if (options.spriteForm)
        parts.spriteForm = m_World.MakeObject("HeroSprite", options.at, object)->AddComponent<SpriteFormDouble>();
    if (options.rig)
    {
        QuarnEngine::GameObject* rig = m_World.MakeObject(kHeroRigChildName, options.at, object);
        SkeletonKit::SkeletonAnimation* animation = rig->AddComponent<SkeletonKit::SkeletonAnimation>();
        // The order matters: index 0 becomes skeletonJson and index 1 atlasText after the loop.
        const std::string texts[] = {RigSkeletonJson(options.turnSeconds), kRigAtlas};
        QuarnEngine::TextAsset* assets[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            TextAsset* asset = static_cast<TextAsset*>(
                ClassRegistry::CreateObject(TextAsset::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            asset->SetScriptText(texts[i].data(), texts[i].size());
            // Recorded at once, so the destructor can delete the asset.
            m_Assets.push_back(asset->GetInstanceID());
            assets[i] = static_cast<QuarnEngine::TextAsset*>(ManagedWrapperForObject(asset));
        }
        // Assigned while the hero is still inactive, so the kit's component has its data by the
        // time it wakes.
        animation->skeletonJson = assets[0];
        animation->atlasText = assets[1];
        parts.skeletonForm = rig->AddComponent<SkeletonFormDouble>();
        parts.skeletonForm->animation = animation;
        // The rig's own active flag is off, so it stays asleep when the hero is activated below.
        // parts.skeletonForm is set all the same.
        if (!options.rigActive)
            rig->SetActive(Bool::From(false));
    }
    if (options.pieceSlots > 0 && m_Pieces != nullptr)
    {
        // Placed one unit higher in y: a hero at (2, 3) gets its piece at (2, 4). When slots are
        // asked for but no PieceDoubles was given, no piece is made.
        parts.piece = m_Pieces->MakePiece("HeroPiece", QuarnEngine::Vector2(options.at.x, options.at.y + 1.0f), options.pieceSlots, object,
                                          options.linkedPiece);
        parts.piece->hasTopSlot = Bool::From(false);
    }
    if (options.carrier)
        parts.carrier = m_World.MakeObject("Carrier", options.at, object)->AddComponent<CarrierDouble>();
    if (options.mirror)
        parts.mirror = m_World.MakeObject("Mirror", options.at, object)->get_transform();
    parts.hero = object->AddComponent<Hero>();
    parts.motor = object->AddComponent<HeroMotor>();
    // Set between adding the components and activating the object, so Hero sees its references
    // when it wakes. They are null if the options left them out.
    parts.hero->handoverCarrier = parts.carrier;
    parts.hero->mirrorTransform = parts.mirror;
    // Wakes the hero and its active children together; nothing above may be moved below this line.
    object->SetActive(Bool::From(true));
    // A second MakeHero replaces the first hero in the controller, so the one made last is
    // current.
    LevelController::Instance()->SetHero(parts.hero);
    return parts;
}

// --- ZeroGravity ---

ZeroGravity::ZeroGravity()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (settings == nullptr)
        return;
    // Saved before the overwrite, as the destructor has no other source for the old gravity.
    m_X = settings->GetGravity().x;
    m_Y = settings->GetGravity().y;
    settings->SetGravity(Vector2f(0.0f, 0.0f));
    // Follows SetGravity here and in the destructor alike; keep the two calls together.
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
}

ZeroGravity::~ZeroGravity()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (settings == nullptr)
        return;
    settings->SetGravity(Vector2f(m_X, m_Y));
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
}

// --- HubArgumentRecorder ---

HubArgumentRecorder::HubArgumentRecorder(std::initializer_list<const char*> typeKeys)
{
    // The list is shared, so starting a second recorder also drops what the first has heard.
    Heard().clear();
    HubArgumentListener* listener = mr::New<HubArgumentListener>();
    listener->types = mr::New<List<ManagedString*>>();
    for (const char* key : typeKeys)
    {
        // Translates the key to the event's text. A key unknown to the table is used as the event
        // text itself, so tests can listen for types of their own.
        const char* text = worldnames::TextOf(worldnames::EventTypes(), key);
        listener->types->Add(mr::StringFromUtf8(text != nullptr ? text : key));
    }
    // The recorder is a native object that the collector does not scan, so the strong handle keeps
    // the listener alive and is also how the destructor finds it again.
    m_Handle = mr::GCHandleNewStrong(listener);
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(listener));
}

HubArgumentRecorder::~HubArgumentRecorder()
{
    // Removal comes before the free, because the listener can be reached only through the handle.
    EventHub::Instance()->RemoveListener(static_cast<EventListener*>(mr::GCHandleGetTarget(m_Handle)));
    mr::GCHandleFree(m_Handle);
}

std::vector<std::string>& HubArgumentRecorder::Heard()
{
    // Outlives the recorder, so the lines can still be read after it is gone, until the next one
    // starts.
    static std::vector<std::string> heard;
    return heard;
}
}  // namespace herotest
