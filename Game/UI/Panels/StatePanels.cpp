/*
 * Copies gameplay state into scene objects. The sensor panel listens on the event hub while
 * enabled: an event's type is looked up in a cached name list, and the position found picks the
 * handler that walks the sensor and target pairs. The registered panel works in Refresh, called
 * from Start: it finds the first unfinished level, then sets an item's state at once or through a
 * delayed action that carries a link object. The registration blocks at the end describe the
 * classes to the managed runtime and attach the listener interface.
 */
#include "Game/UI/Panels/StatePanels.h"

#include <algorithm>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

namespace
{
// Order matters: Refresh takes the first unfinished id in this order, and HighlightFirst uses
// index 0, here 101.
const int32_t kPanelLevelIds[kRegisteredPanelLevelCount] = {101, 102, 103, 104};

struct SensorPanelStatics
{
    // Filled on the first event that has a type, then shared by the panels.
    List<ManagedString*>* eventCases;
};

bool StatePanelAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

// Gives the type's position in GetEventTypes: 0 for SensorReleased, 1 for SensorStateChanged, -1
// for an unlisted type or none. HandleEvent's case labels are these positions.
int32_t SensorCase(GameEvent* event)
{
    List<ManagedString*>*& cases = mr::StaticsOf<SensorStatePanel, SensorPanelStatics>().eventCases;
    if (event == nullptr || event->type == nullptr)
        return -1;
    if (cases == nullptr)
        cases = SensorStatePanel::GetEventTypes(nullptr);
    return cases->IndexOf(event->type);
}

// Keeps both event loops inside both lists. With 3 sensors and 2 targets it gives 2, so the third
// sensor is ignored; a null list counts as 0, and the loops then touch neither.
int32_t PairCount(SensorStatePanel* panel)
{
    const int32_t links = panel->sensorLinks != nullptr ? panel->sensorLinks->get_Count() : 0;
    const int32_t targets = panel->targets != nullptr ? panel->targets->get_Count() : 0;
    return std::min(links, targets);
}

void LinkHighlight(RegisteredObjectLink* link) { link->Highlight(); }

void HighlightLevel(int32_t levelId)
{
    auto* item = mr::As<RegisteredItem>(LevelController::Instance()->FindRegisteredItem(levelId));
    if (StatePanelAlive(item))
        item->SetState(kRegisteredPanelState);
}
}  // namespace

const int32_t* RegisteredPanelLevelIds() { return kPanelLevelIds; }

// --- SensorStatePanel ---

void SensorStatePanel::Construct(ManagedObject* self)
{
    auto* panel = static_cast<SensorStatePanel*>(self);
    panel->sensorLinks = mr::New<List<ManagedObject*>>();
    panel->targets = mr::New<List<ManagedObject*>>();
}

// The cast is needed because the interface is attached in the type registration, not by C++
// inheritance. OnDisable has to undo this call, or a disabled panel would still receive events.
void SensorStatePanel::OnEnable() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }
void SensorStatePanel::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void SensorStatePanel::OnSensorReleased()
{
    const int32_t n = PairCount(this);
    for (int32_t i = 0; i < n; ++i)
    {
        auto* sensor = mr::As<SwitchObject>(sensorLinks->get_Item(i));
        auto* target = mr::As<qe::Behaviour>(targets->get_Item(i));
        // State 0 disables the target and any other state enables it, so this event switches both
        // ways.
        if (StatePanelAlive(sensor) && StatePanelAlive(target))
            target->set_enabled(Bool::From(sensor->GetState() != 0));
    }
}

void SensorStatePanel::OnSensorStateChanged()
{
    const int32_t n = PairCount(this);
    for (int32_t i = 0; i < n; ++i)
    {
        auto* sensor = mr::As<SwitchObject>(sensorLinks->get_Item(i));
        auto* target = mr::As<qe::Behaviour>(targets->get_Item(i));
        // An unmet condition leaves the flag alone instead of writing false: a target enabled
        // earlier stays enabled when its sensor drops to state 0, until SensorReleased is handled.
        if (StatePanelAlive(sensor) && StatePanelAlive(target) && sensor->GetState() == 1 && !sensor->HasOccupant().IsTrue())
            target->set_enabled(Bool::From(true));
    }
}

// The order is a contract with HandleEvent's cases, so a new name belongs at the end. The argument
// is unused, which is why SensorCase can pass null.
List<ManagedString*>* SensorStatePanel::GetEventTypes(ManagedObject*)
{
    List<ManagedString*>* types = mr::New<List<ManagedString*>>();
    types->Add(mr::StringFromUtf8(uievent::SensorReleased));
    types->Add(mr::StringFromUtf8(uievent::SensorStateChanged));
    return types;
}

void SensorStatePanel::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* panel = static_cast<SensorStatePanel*>(self);
    switch (SensorCase(event))
    {
    case 0:
        panel->OnSensorReleased();
        break;
    case 1:
        panel->OnSensorStateChanged();
        break;
    default:
        break;
    }
}

// --- RegisteredObjectLink ---

RegisteredObjectLink* RegisteredObjectLink::New(RegisteredObjectPanel* owner)
{
    RegisteredObjectLink* link = mr::New<RegisteredObjectLink>();
    link->panel = owner;
    link->index = -1;
    return link;
}

void RegisteredObjectLink::Highlight()
{
    // Checked when the call runs, not when the link is made: during the delay the panel may be
    // destroyed or its levelIds replaced by a shorter array.
    if (!StatePanelAlive(panel) || panel->levelIds == nullptr || index < 0 || index >= panel->levelIds->length)
        return;
    HighlightLevel(panel->levelIds->Data()[index]);
}

// --- RegisteredObjectPanel ---

void RegisteredObjectPanel::Construct(ManagedObject* self)
{
    auto* panel = static_cast<RegisteredObjectPanel*>(self);
    // Each panel gets its own copy, so changing one panel's public levelIds leaves the constant
    // table and other panels as they were.
    panel->levelIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), kRegisteredPanelLevelCount));
    for (int32_t i = 0; i < kRegisteredPanelLevelCount; ++i)
        panel->levelIds->Data()[i] = kPanelLevelIds[i];
}

void RegisteredObjectPanel::Start() { Refresh(); }

// Example: with 101 and 102 done and 102 as the previous level, the scan stops at index 2, 102 is
// found among the ids, and the delayed action sets the state of item 103.
void RegisteredObjectPanel::Refresh()
{
    RegisteredObjectLink* link = RegisteredObjectLink::New(this);
    const int32_t count = levelIds != nullptr ? levelIds->length : 0;
    LevelStateManager* state = LevelStateManager::Instance();
    for (int32_t i = 0; i < count; ++i)
    {
        const LevelRecord* record = state->GetLevelRecord(levelIds->Data()[i]);
        if (record == nullptr || !record->doneFlag.IsTrue())
        {
            link->index = i;
            break;
        }
    }
    if (link->index < 0)
        return;
    // A level outside levelIds, such as 201, gives -1. On this path the link's index has only
    // shown that something is unfinished; the item told is the first, even if its own level is
    // done.
    if (IndexOf(state->GetPreviousLevel()) < 0)
    {
        if (SaveManager::Instance()->IsStoryUnseen(kRegisteredPanelMark).IsTrue())
            return;
        HighlightFirst();
        return;
    }
    // The link fixes the index now, so progress made during the delay does not change which item
    // is told.
    StartCoroutine(CoroutineHelpers::DelayedAction(this, mr::DelegateFromFunction<GameAction>(link, &LinkHighlight), kRegisteredPanelDelay));
}

int32_t RegisteredObjectPanel::IndexOf(int32_t id)
{
    const int32_t count = levelIds != nullptr ? levelIds->length : 0;
    for (int32_t i = 0; i < count; ++i)
        if (levelIds->Data()[i] == id)
            return i;
    return -1;
}

void RegisteredObjectPanel::HighlightFirst()
{
    if (levelIds == nullptr || levelIds->length == 0)
        return;
    HighlightLevel(levelIds->Data()[0]);
}

// --- EmptyUiBehaviourB ---

void EmptyUiBehaviourB::Construct(ManagedObject* self) { static_cast<EmptyUiBehaviourB*>(self)->value = -1; }

// --- Registration ---

namespace
{
// Both functions are static with an explicit self so that they fit the listener table's slots.
const EventListenerVTable kSensorPanelListener = {&SensorStatePanel::HandleEvent, &SensorStatePanel::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(SensorStatePanel)
{
    using namespace gamecore;
    typedef SensorStatePanel P;
    builder.Name("", "SensorStatePanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("sensorLinks", &P::sensorLinks, kFieldAttrPublic).Field("targets", &P::targets, kFieldAttrPublic);
    builder.Statics<SensorPanelStatics>();
    builder.StaticField("eventCases", &SensorPanelStatics::eventCases);
    builder.Implements<EventListener>(&kSensorPanelListener);
    builder.Method("OnEnable", &P::OnEnable, kGamePrivate).Method("OnDisable", &P::OnDisable, kGamePrivate);
    builder.Method("OnSensorReleased", &P::OnSensorReleased, kGamePublic);
    builder.Method("OnSensorStateChanged", &P::OnSensorStateChanged, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RegisteredObjectLink)
{
    using namespace gamecore;
    // No constructor is registered here; RegisteredObjectLink::New sets both fields.
    typedef RegisteredObjectLink L;
    builder.Name("", "RegisteredObjectLink").Attributes(kGameClass);
    builder.Field("index", &L::index, kFieldAttrPublic).Field("panel", &L::panel, kFieldAttrPublic);
    builder.Method("Highlight", &L::Highlight, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RegisteredObjectPanel)
{
    using namespace gamecore;
    typedef RegisteredObjectPanel P;
    builder.Name("", "RegisteredObjectPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("levelIds", &P::levelIds, kFieldAttrPublic);
    builder.Method("Start", &P::Start, kGamePrivate).Method("Refresh", &P::Refresh, kGamePublic);
    builder.Method("IndexOf", &P::IndexOf, kGamePublic).Method("HighlightFirst", &P::HighlightFirst, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyUiBehaviourB)
{
    using namespace gamecore;
    builder.Name("", "EmptyUiBehaviourB").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&EmptyUiBehaviourB::Construct);
    builder.Field("value", &EmptyUiBehaviourB::value, kFieldAttrPublic);
}

void AddStatePanelClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SensorStatePanel>();
    assembly.Add<RegisteredObjectLink>();
    assembly.Add<RegisteredObjectPanel>();
    assembly.Add<EmptyUiBehaviourB>();
}
