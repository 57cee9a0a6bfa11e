/*
 * Moves a prop between its home and an offset place when an event for its channel number arrives,
 * and takes along a holder found under it. Start notes the home and begins listening; HandleEvent
 * picks the matching events and calls MoveTo, which starts a tween or, without a usable distance
 * or duration, jumps. Both ways end in OnMoveDone, so a departure is announced before its arrival.
 * While a holder is carried, Update also polls it at intervals.
 */
#include "Game/World/Pieces/ChannelMover.h"
#include "Game/Tween/TweenSupport.h"

#include <cmath>
#include <initializer_list>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/Screen.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kSfxMoverMove = "MoverMove";

namespace
{
const float kPollSeconds = 0.1f;
const int32_t kMoveEasing = 1;

// The values are positions in the name list HandleEvent passes to WorldEventCase, so reordering
// that list means changing these too.
enum ChannelCase : int32_t
{
    kChannelCaseOn = 0,
    kChannelCaseOff = 1,
};

ManagedString* ChannelMoverText(const char* text) { return mr::StringFromUtf8(text); }

// The box takes its class from T, so the argument's type matters to the tween; that is why the
// easing number is cast to EasingKind before it is boxed.
template<class T>
ManagedObject* ChannelMoverBoxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

WorldTouchController* HolderUnder(Vector3 at)
{
    const int32_t layer = QuarnEngine::LayerMask::NameToLayer(ChannelMoverText(worldnames::TextOf(worldnames::Layers(), "PieceLayer")));
    // An unknown layer name gives a negative number, and a shift by that or by 32 and more is
    // undefined. Within the range, layer 8 for example gives the mask 256.
    if (layer < 0 || layer >= 32)
        return nullptr;
    QuarnEngine::Collider2D* hit = QuarnEngine::Physics2D::OverlapPoint(Vector2(at.x, at.y), static_cast<int32_t>(1u << layer));
    return tweensupport::IsAlive(hit) ? hit->get_gameObject()->GetComponent<WorldTouchController>() : nullptr;
}

void Flicker(ChannelMover* mover, bool dim)
{
    if (!tweensupport::IsAlive(mover->flicker))
        return;
    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals == nullptr)
        return;
    // Either entry of the table may be null, in which case the flicker is left as it is.
    if (void (*entry)(ManagedObject*) = dim ? visuals->spriteFlickerDimAll : visuals->spriteFlickerLightUp)
        entry(mover->flicker);
}
}  // namespace

void ChannelMover::Construct(ManagedObject* self)
{
    ChannelMover* mover = static_cast<ChannelMover*>(self);
    mover->channel = 1;
    mover->duration = 1.0f;
    mover->atHome = Bool::From(true);
}

void ChannelMover::Start()
{
    home = get_transform()->get_localPosition();
    // The class has no C++ EventListener base. The cast only passes the managed object on, and
    // calls reach it through the function table given to Implements below. OnDisable must pass the
    // same pointer to stop listening.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void ChannelMover::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void ChannelMover::Update()
{
    // Tested before this frame's time is added. With frames of 0.04 seconds the first updates see
    // 0, 0.04, 0.08 and 0.12, so the fourth one polls. The reset to zero drops the extra 0.02.
    if (pollTime > kPollSeconds)
    {
        pollTime = 0.0f;
        if (tweensupport::IsAlive(carriedHolder))
            carriedHolder->TryAutoContinue(Bool::From(false));
    }
    pollTime += QuarnEngine::Time::get_deltaTime();
}

List<ManagedString*>* ChannelMover::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"ChannelOn", "ChannelOff"});
}

void ChannelMover::HandleEvent(ManagedObject* self, GameEvent* event)
{
    ChannelMover* mover = static_cast<ChannelMover*>(self);
    const int32_t which = WorldEventCase(event, mr::StaticsOf<ChannelMover, WorldEventStatics>().eventCases, {"ChannelOn", "ChannelOff"});
    // The order of the tests matters: the data is read as a number only once the event is known to
    // be one of the two channel events.
    if (which < 0 || WorldEventInt(event->GetData()) != mover->channel)
        return;
    if (which == kChannelCaseOn)
    {
        mover->MoveTo(Bool::From(false));
        Flicker(mover, false);
    }
    else if (which == kChannelCaseOff)
    {
        mover->MoveTo(Bool::From(true));
        Flicker(mover, true);
    }
}

void ChannelMover::MoveTo(Bool toHome)
{
    // The search runs only while no live holder is known, so the first one found stays with the
    // prop on later moves. This comes before the early return, so even a call that moves nothing
    // can pick up a holder.
    if (!tweensupport::IsAlive(carriedHolder))
        carriedHolder = HolderUnder(get_transform()->get_position());
    if (tweensupport::IsAlive(carriedHolder))
        carriedHolder->get_transform()->SetParent(get_transform());
    if (toHome.IsTrue() == atHome.IsTrue())
        return;
    // A call may come in mid-move, and the old tween would otherwise pull against the new one.
    TweenEngine::StopTweensOn(get_gameObject());
    Vector2 target(home.x, home.y);
    movedOut = Bool::From(false);
    if (atHome.IsTrue())
    {
        target = Vector2(home.x + outOffset.x, home.y + outOffset.y);
        movedOut = Bool::From(true);
    }
    // Flipped at the departure, so atHome names the end the prop is heading for, not an arrival.
    // An opposite event in mid-move therefore turns it round at once.
    atHome = Bool::From(!atHome.IsTrue());
    const float z = get_transform()->get_localPosition().z;
    // The speed comes from the full distance: an offset of (0, 3) with a duration of 1.5 gives 2
    // units a second. A move reversed halfway keeps that speed and so takes less time.
    const float length = std::sqrt(outOffset.x * outOffset.x + outOffset.y * outOffset.y);
    // A zero offset or duration would give a zero or an endless speed: the
    // prop moves at once instead.
    const bool instant = !(length > 0.0f) || !(duration > 0.0f);
    if (instant)
        get_transform()->set_localPosition(Vector3(target.x, target.y, z));
    else
        TweenEngine::StartMoveTween(get_gameObject(),
                                    WorldTweenArgs({ChannelMoverText(kTweenKeyPosition), ChannelMoverBoxed(Vector3(target.x, target.y, z)),
                                              ChannelMoverText(kTweenKeyUseLocal), ChannelMoverBoxed(Bool::From(true)), ChannelMoverText(kTweenKeySpeed),
                                              ChannelMoverBoxed(length / duration), ChannelMoverText(kTweenKeyEasing), ChannelMoverBoxed(static_cast<EasingKind>(kMoveEasing)),
                                              ChannelMoverText(kTweenKeyUpdateCallback), ChannelMoverText(WorldMessage("MoverStepMessage")),
                                              ChannelMoverText(kTweenKeyCompleteCallback), ChannelMoverText(WorldMessage("MoverDoneMessage"))}));
    // Sent after the position is set or the tween started, and before the direct OnMoveDone call,
    // so listeners get MoverDeparted before MoverArrived even when the prop jumps.
    EventHub::Instance()->SendWithData(WorldEventType("MoverDeparted"), this);
    if (WorldSceneReady())
        WorldPlaySfx(ChannelMoverText(kSfxMoverMove));
    if (instant)
        OnMoveDone();
}

// Reached through the tween's completion callback by its registered name, or directly from MoveTo
// after a jump.
void ChannelMover::OnMoveDone()
{
    EventHub::Instance()->SendWithData(WorldEventType("MoverArrived"), this);
}

namespace
{
const EventListenerVTable kChannelMoverAsListener = {&ChannelMover::HandleEvent, &ChannelMover::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(ChannelMover)
{
    using namespace gamecore;
    typedef ChannelMover M;
    const uint32_t kScene = kFieldAttrPublic;
    builder.Name("", "ChannelMover").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&M::Construct);
    // The fields marked kScene are the public ones, meant to be set per prop; the others are state
    // that Start, Update and MoveTo keep.
    builder.Field("channel", &M::channel, kScene).Field("duration", &M::duration, kScene);
    builder.Field("outOffset", &M::outOffset, kScene).Field("flicker", &M::flicker, kScene);
    builder.Field("atHome", &M::atHome).Field("home", &M::home).Field("carriedHolder", &M::carriedHolder);
    builder.Field("movedOut", &M::movedOut).Field("pollTime", &M::pollTime);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kChannelMoverAsListener);
    builder.Method("Start", &M::Start, kGamePrivate).Method("OnDisable", &M::OnDisable, kGamePrivate);
    builder.Method("Update", &M::Update, kGamePrivate).Method("MoveTo", &M::MoveTo, kGamePublic);
    // The tween finds this method by name, so it must be registered under the same WorldMessage
    // key that MoveTo passes as its completion callback.
    builder.Method(WorldMessage("MoverDoneMessage"), &M::OnMoveDone, kGamePublic);
}

void AddChannelMoverClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ChannelMover>();
}
