/*
 * Two components bridge the event hub to other receivers. Each puts itself on the hub in OnEnable
 * and takes itself off in OnDisable, and its type registration binds it to a listener table of two
 * static functions. GetEventTypes names the events it wants, and HandleEvent receives the
 * component as self, turns the event into a case number and acts on a match. SendMessageRelay then
 * messages its own game object, while EventResender posts a new event to the hub.
 */
#include "Game/World/Gates/EventRelays.h"

#include <iterator>

#include "Game/Core/GameCorePrivate.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedString.h"

using System::Collections::Generic::List;

namespace
{
// The received types, then what each is posted as (index = case number).
const char* const kResenderReceived[] = {"StoryEnded", "HudButtonUsed"};
// Paired by index with kResenderReceived, whose size alone sets the count, so an entry added there
// needs one here or HandleEvent reads past the end.
const char* const kResenderPosted[] = {"HudMarkerHome", "HudPanelHide"};

const EventListenerVTable kMessageRelayAsListener = {&SendMessageRelay::HandleEvent, &SendMessageRelay::GetEventTypes};
const EventListenerVTable kResenderAsListener = {&EventResender::HandleEvent, &EventResender::GetEventTypes};
}  // namespace

// --- SendMessageRelay ---

void SendMessageRelay::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void SendMessageRelay::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

List<ManagedString*>* SendMessageRelay::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"LevelObjectAnnounced"});
}

void SendMessageRelay::HandleEvent(ManagedObject* self, GameEvent* event)
{
    SendMessageRelay* relay = static_cast<SendMessageRelay*>(self);
    // The list holds one name, so case 0 is the only match and any other result leaves before the
    // data is read.
    if (WorldEventCase(event, mr::StaticsOf<SendMessageRelay, WorldEventStatics>().eventCases, {"LevelObjectAnnounced"}) != 0)
        return;
    // The cast gives null for missing data and for data of another type, so the one null test
    // below covers both.
    WorldTouchController* announced = mr::As<WorldTouchController>(event->GetData());
    if (announced == nullptr || announced->id != relay->relayId)
        return;
    relay->SendMessage(mr::StringFromUtf8(WorldMessage("RelayMessage")), relay);
}

// --- EventResender ---

void EventResender::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void EventResender::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

List<ManagedString*>* EventResender::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes(kResenderReceived, static_cast<int32_t>(std::size(kResenderReceived)));
}

void EventResender::HandleEvent(ManagedObject*, GameEvent* event)
{
    const int32_t which =
        WorldEventCase(event, mr::StaticsOf<EventResender, WorldEventStatics>().eventCases, kResenderReceived,
                       static_cast<int32_t>(std::size(kResenderReceived)));
    // HudButtonUsed is case 1 and posts kResenderPosted[1], HudPanelHide. Neither posted type is
    // in the received list, so the resender does not set itself off.
    if (which >= 0)
        EventHub::Instance()->Send(WorldEventType(kResenderPosted[which]));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SendMessageRelay)
{
    using namespace gamecore;
    typedef SendMessageRelay R;
    builder.Name("", "SendMessageRelay").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("relayId", &R::relayId, kFieldAttrPublic);
    // HandleEvent reads these statics through StaticsOf. Each class has its own eventCases because
    // the same number means different events: case 0 is LevelObjectAnnounced here and StoryEnded
    // in EventResender.
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kMessageRelayAsListener);
    builder.Method("OnEnable", &R::OnEnable, kGamePrivate).Method("OnDisable", &R::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(EventResender)
{
    using namespace gamecore;
    typedef EventResender R;
    builder.Name("", "EventResender").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kResenderAsListener);
    builder.Method("OnEnable", &R::OnEnable, kGamePrivate).Method("OnDisable", &R::OnDisable, kGamePrivate);
}

void AddEventRelayClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SendMessageRelay>();
    assembly.Add<EventResender>();
}
