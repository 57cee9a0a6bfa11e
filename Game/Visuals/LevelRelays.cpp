/*
 * Turns level cues into calls on engine components and on the game's service tables, and registers
 * the component classes with the managed runtime. A cue arrives through the event hub, a frame's
 * Update or a method called from the level; the method checks its target, then calls the matching
 * table entry if there is one. A missing sensor, piece, hero or anchor raises, while a missing
 * service entry just skips that call. Little is kept between calls: an armed flag, a following
 * flag and the hero, which Start looks up once, so Begin needs Start to have run.
 */
#include "Game/Visuals/LevelRelays.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/ReactionSupport.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace rx = reactions;
// A using-declaration, not an alias template: files batched into one
// translation unit may each declare it.
using System::Collections::Generic::List;

const char* const kSequenceEventA = "SequenceEventA";
const char* const kSequenceEventC = "SequenceEventC";
const char* const kRelayCueState = "Cue";
const char* const kRelayCarryState = "Carry";

namespace
{
// Gives callers a table in every case: without a world it is one whose entries are all null, so
// they test the entry they need and not the table itself.
const GameWorldServices& RelayWorld()
{
    static const GameWorldServices none{};
    const GameWorldServices* world = rx::World();
    return world != nullptr ? *world : none;
}

// Plain function for the delegate in StartPose, which binds the timer as its argument.
void PoseEnded(StoryPieceTimer* timer) { timer->EndPose(); }
}  // namespace

// --- AnimatorOnEvent ---

void AnimatorOnEvent::OnEnable() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }
// Must pass the same pointer as OnEnable. The cast stands in for a base class: the struct does not
// derive from EventListener, and the type definition below attaches the interface.
void AnimatorOnEvent::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

List<ManagedString*>* AnimatorOnEvent::GetEventTypes(ManagedObject*) { return EventTypeList({kSequenceEventA, kSequenceEventC}); }

void AnimatorOnEvent::HandleEvent(ManagedObject* self, GameEvent* event)
{
    AnimatorOnEvent* own = static_cast<AnimatorOnEvent*>(self);
    // The hub also delivers event A, so the type is tested here. The Alive test lets a relay
    // without an animator pass silently instead of raising.
    if (rx::EventIs(event, kSequenceEventC) && rx::Alive(own->animator))
        own->animator->Play(rx::Text(kRelayCueState));
}

// --- SensorForwarder ---

void SensorForwarder::Update()
{
    if (!pending.IsTrue())
        return;
    // Checked before the table is consulted, so an armed relay without a sensor raises even where
    // no world is present.
    QuarnEngine::Component* target = mr::CheckNull(sensor);
    if (RelayWorld().activateTimedSensor != nullptr)
        RelayWorld().activateTimedSensor(target);
    // Cleared last: an Arm made during the call above is absorbed into this firing, and the flag
    // also drops when the table has no entry to call.
    pending = Bool::From(false);
}

// --- StoryPieceTimer ---

void StoryPieceTimer::PausePiece()
{
    QuarnEngine::Component* piece = mr::CheckNull(storyPiece);
    if (RelayWorld().storyPieceSetParts != nullptr)
        RelayWorld().storyPieceSetParts(piece, false);
}

// Does not switch the parts off itself; that is PausePiece's work. Each call starts its own delay,
// so two calls lead to two EndPose calls.
void StoryPieceTimer::StartPose()
{
    QuarnEngine::Component* piece = mr::CheckNull(storyPiece);
    if (RelayWorld().storyPieceSetCharacterState != nullptr)
        RelayWorld().storyPieceSetCharacterState(piece, kStoryPoseState);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, mr::DelegateFromFunction<GameAction>(this, &PoseEnded), kStoryPoseSeconds));
}

// Reads storyPiece afresh, so a piece assigned during the delay is the one that gets its parts.
// The character's state is left as StartPose set it.
void StoryPieceTimer::EndPose()
{
    QuarnEngine::Component* piece = mr::CheckNull(storyPiece);
    if (RelayWorld().storyPieceSetParts != nullptr)
        RelayWorld().storyPieceSetParts(piece, true);
}

// --- HeroDistanceEvent ---

void HeroDistanceEvent::Start()
{
    // Looked up once and kept. Without the service, or if the result is not a Component, hero
    // stays null and the methods that need it raise.
    hero = RelayWorld().getHero != nullptr ? mr::As<QuarnEngine::Component>(RelayWorld().getHero()) : nullptr;
}

void HeroDistanceEvent::Begin()
{
    // The overlay comes before the hero check, so it is shown even when that check raises. Unlike
    // RelayWorld, this table may itself be null.
    const GameUiServices* ui = rx::Ui();
    if (ui != nullptr && ui->showScreenOverlay != nullptr)
        ui->showScreenOverlay();
    QuarnEngine::Component* carried = mr::CheckNull(hero);
    if (RelayWorld().heroSetControl != nullptr)
        RelayWorld().heroSetControl(carried, false);
    following = Bool::From(true);
    if (rx::Alive(animator))
        animator->Play(rx::Text(kRelayCarryState));
    // Alpha 0 hides the sprite but leaves its transform in use, which Update goes on copying from.
    mr::CheckNull(anchor)->set_color(QuarnEngine::Color(1.0f, 1.0f, 1.0f, 0.0f));
}

void HeroDistanceEvent::Update()
{
    if (!following.IsTrue())
        return;
    // Both ends are resolved before anything is written, so a missing hero or anchor raises
    // without a half-made move.
    QuarnEngine::Transform* from = mr::CheckNull(anchor)->get_transform();
    QuarnEngine::Transform* to = mr::CheckNull(hero)->get_transform();
    to->set_position(from->get_position());
    // Local scale is copied as it stands, so the sizes on screen agree only if the parents' scales
    // do. A negative x mirrors the hero too.
    to->set_localScale(from->get_localScale());
}

void HeroDistanceEvent::StartPose()
{
    QuarnEngine::Component* posed = mr::CheckNull(hero);
    if (RelayWorld().heroEnterActionPose != nullptr)
        RelayWorld().heroEnterActionPose(posed);
}

void HeroDistanceEvent::EndPose()
{
    QuarnEngine::Component* posed = mr::CheckNull(hero);
    if (RelayWorld().heroLeaveActionPose != nullptr)
        RelayWorld().heroLeaveActionPose(posed);
}

void HeroDistanceEvent::EnterGates()
{
    const GameWorldServices& world = RelayWorld();
    // All four entries are needed to walk the list, so a partly filled table enters no gate.
    if (world.gateCount == nullptr || world.gateAt == nullptr || world.gateTargetLevel == nullptr || world.enterGate == nullptr)
        return;
    const int32_t count = world.gateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedObject* gate = world.gateAt(i);
        int32_t level = 0;
        // A gate that reports no target is skipped, so the initial 0 cannot match a targetLevel of
        // 0. The loop goes on after a match: with targets 203, 204, 205, 204 and targetLevel 204,
        // the second and fourth gates are entered.
        if (world.gateTargetLevel(gate, &level) && level == targetLevel)
            world.enterGate(gate);
    }
}

// --- Registration ---

namespace
{
// Has static storage because the builder is handed its address.
const EventListenerVTable kCueAsListener = {&AnimatorOnEvent::HandleEvent, &AnimatorOnEvent::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(AnimatorOnEvent)
{
    using namespace gamecore;
    typedef AnimatorOnEvent A;
    builder.Name("", "AnimatorOnEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // This makes the pointer cast in OnEnable and OnDisable usable by the hub.
    builder.Implements<EventListener>(&kCueAsListener);
    builder.Field("animator", &A::animator, kFieldAttrPublic);
    builder.Method("OnEnable", &A::OnEnable, kGamePrivate).Method("OnDisable", &A::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SensorForwarder)
{
    using namespace gamecore;
    typedef SensorForwarder S;
    builder.Name("", "SensorForwarder").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("sensor", &S::sensor, kFieldAttrPublic).Field("pending", &S::pending);
    builder.Method("Arm", &S::Arm, kGamePublic).Method("Update", &S::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(StoryPieceTimer)
{
    using namespace gamecore;
    typedef StoryPieceTimer S;
    builder.Name("", "StoryPieceTimer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("storyPiece", &S::storyPiece, kFieldAttrPublic);
    builder.Method("PausePiece", &S::PausePiece, kGamePublic).Method("StartPose", &S::StartPose, kGamePublic);
    // Private, since the delayed action reaches it through PoseEnded and not by name.
    builder.Method("EndPose", &S::EndPose, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(HeroDistanceEvent)
{
    using namespace gamecore;
    typedef HeroDistanceEvent H;
    builder.Name("", "HeroDistanceEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("animator", &H::animator, kFieldAttrPublic).Field("targetLevel", &H::targetLevel, kFieldAttrPublic);
    builder.Field("anchor", &H::anchor, kFieldAttrPublic).Field("hero", &H::hero).Field("following", &H::following);
    builder.Method("Start", &H::Start, kGamePrivate).Method("Update", &H::Update, kGamePrivate);
    builder.Method("Begin", &H::Begin, kGamePublic).Method("StartPose", &H::StartPose, kGamePublic);
    builder.Method("EndPose", &H::EndPose, kGamePublic).Method("EnterGates", &H::EnterGates, kGamePublic);
}

// A new relay class needs a line here as well as its own type definition.
void AddLevelRelayClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<AnimatorOnEvent>();
    assembly.Add<SensorForwarder>();
    assembly.Add<StoryPieceTimer>();
    assembly.Add<HeroDistanceEvent>();
}
