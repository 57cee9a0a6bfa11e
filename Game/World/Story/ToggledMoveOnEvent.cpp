/*
 * Slides a game object between two local positions when hub events for its channel arrive. The hub
 * enters through the listener table at HandleEvent, which filters by event type and channel number
 * and passes the wanted side to MoveHome. MoveHome drops a repeated request, stops the object's
 * tweens and then starts a new one or jumps. Start has to run before a move, because it stores the
 * home position both targets are computed from.
 */
#include "Game/World/Story/ToggledMoveOnEvent.h"

#include <cmath>
#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector3;

namespace
{
// These values are indexes into the key list {"ChannelOn", "ChannelOff"} that HandleEvent passes
// to WorldEventCase, so both must keep the same order.
enum ToggledMoveCase : int32_t
{
    kToggledMoveOn = 0,
    kToggledMoveOff = 1,
};

const EventListenerVTable kToggledMoveAsListener = {&ToggledMoveOnEvent::HandleEvent, &ToggledMoveOnEvent::GetEventTypes};

ManagedString* MoveText(const char* text) { return mr::StringFromUtf8(text); }

// The argument's static type picks the boxed class, which is why callers cast to EasingKind or
// build a Bool instead of passing a plain number.
template<class T>
ManagedObject* MoveBox(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}
}  // namespace

void ToggledMoveOnEvent::Construct(ManagedObject* self)
{
    // With atHome true from the start, a first ChannelOff is dropped and a first ChannelOn moves.
    ToggledMoveOnEvent* move = static_cast<ToggledMoveOnEvent*>(self);
    move->channel = 1;
    move->duration = 2.0f;
    move->atHome = Bool::From(true);
}

void ToggledMoveOnEvent::Start()
{
    homeLocalPosition = get_transform()->get_localPosition();
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void ToggledMoveOnEvent::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void ToggledMoveOnEvent::MoveHome(Bool home)
{
    // atHome is the side last asked for, not the side reached. It flips when a move starts, so the
    // opposite event can turn a running move around.
    if (home.IsTrue() == atHome.IsTrue())
        return;
    QuarnEngine::GameObject* object = get_gameObject();
    // An earlier tween still running would pull the object toward the other side.
    TweenEngine::StopTweensOn(object);
    // The target is built from the stored home, not from the current position, so moves
    // interrupted halfway add up no drift.
    float x = homeLocalPosition.x, y = homeLocalPosition.y;
    if (!home.IsTrue())
    {
        x += offset.x;
        y += offset.y;
    }
    atHome = home;
    const float z = get_transform()->get_localPosition().z;
    // Speed is the full offset length over the duration: offset (2, -1) in 0.5 s gives about 2.236
    // / 0.5 = 4.47 units a second, also for a move that starts partway.
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    ManagedString* done = MoveText(WorldMessage("TweenDoneMessage"));
    // A zero offset would give a speed of 0 and a duration of 0 or less no
    // speed at all: the object jumps instead.
    if (!(length > 0.0f) || !(duration > 0.0f))
    {
        get_transform()->set_localPosition(Vector3(x, y, z));
        object->SendMessage(done, nullptr, QuarnEngine::SendMessageOptions::DontRequireReceiver);
        return;
    }
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    TweenEngine::StartMoveTween(
        object, WorldTweenArgs({MoveText(kTweenKeyPosition), MoveBox(Vector3(x, y, z)), MoveText(kTweenKeySpeed), MoveBox(length / duration),
                                MoveText(kTweenKeyUseLocal), MoveBox(Bool::From(true)), MoveText(kTweenKeyEasing),
                                MoveBox(static_cast<EasingKind>(kToggledMoveEasing)), MoveText(kTweenKeyUpdateCallback),
                                MoveText(WorldMessage("TweenStepMessage")), MoveText(kTweenKeyCompleteCallback), done,
                                MoveText(completeTarget.c_str()), object}));
}

List<ManagedString*>* ToggledMoveOnEvent::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"ChannelOn", "ChannelOff"});
}

void ToggledMoveOnEvent::HandleEvent(ManagedObject* self, GameEvent* event)
{
    ToggledMoveOnEvent* move = static_cast<ToggledMoveOnEvent*>(self);
    const int32_t which =
        WorldEventCase(event, mr::StaticsOf<ToggledMoveOnEvent, WorldEventStatics>().eventCases, {"ChannelOn", "ChannelOff"});
    // The type is tested first, so the data is read as a number only for the two channel events.
    if (which < 0 || WorldEventInt(event->GetData()) != move->channel)
        return;
    move->MoveHome(Bool::From(which == kToggledMoveOff));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ToggledMoveOnEvent)
{
    using namespace gamecore;
    typedef ToggledMoveOnEvent M;
    const uint32_t kScene = kFieldAttrPublic;
    builder.Name("", "ToggledMoveOnEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&M::Construct);
    builder.Field("channel", &M::channel, kScene).Field("duration", &M::duration, kScene);
    builder.Field("offset", &M::offset, kScene).Field("atHome", &M::atHome, kScene);
    builder.Field("homeLocalPosition", &M::homeLocalPosition);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    // HandleEvent and GetEventTypes are not registered as methods; the hub reaches them through
    // this table.
    builder.Implements<EventListener>(&kToggledMoveAsListener);
    builder.Method("Start", &M::Start, kGamePrivate).Method("OnDisable", &M::OnDisable, kGamePrivate);
    builder.Method("MoveHome", &M::MoveHome, kGamePublic);
}

void AddToggledMoveOnEventClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ToggledMoveOnEvent>();
}
