/*
 * Answers whether the player meets a list of level and item requirements, and tells the scripts
 * beside the list when they should ask again; a second component fades a sprite on channel events
 * and drives the interface's hint bubble. Both components join the event hub in OnEnable and leave
 * it in OnDisable, and the hub calls static functions that get the component as their first
 * argument. Counts and single questions run through one check per entry, and no answer is stored.
 * The level builder replaces a list's entries through a function placed in the world's service
 * table.
 */
#include "Game/World/Gates/RequirementList.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/BaseLib/StringFormat.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;

const char* const kRequirementIndexError = "RequirementList: no entry at index {0}";
const char* const kRequirementEntryError =
    "RequirementList: an entry without a level id of 0 or more and an id array counts as unsatisfied on ";
const char* const kHintSpotTextKey = "hint_spot";

namespace
{
// The values are positions in the name list that EventHintSpot::HandleEvent gives to
// WorldEventCase, so a new order there needs the same order here.
enum HintSpotCase : int32_t
{
    kHintSpotChannelOn = 0,
    kHintSpotChannelOff = 1,
};

TimedEnablerFlagReader s_TimedEnablerFlagReader = nullptr;

// The hub knows a component only as an EventListener; these tables, attached by Implements in the
// registration, lead its calls to the static functions.
const EventListenerVTable kRequirementListAsListener = {&RequirementList::HandleEvent, &RequirementList::GetEventTypes};
const EventListenerVTable kHintSpotAsListener = {&EventHintSpot::HandleEvent, &EventHintSpot::GetEventTypes};

// Scene data may leave an entry broken; such an entry is reported once per
// list and never satisfied.
bool RequirementEntrySatisfied(RequirementList* list, RequirementEntry* entry)
{
    // The null test comes first because the other two read the entry. Level id 0 is valid, while
    // the -1 that WorldSetGateRequirements writes for a null record ends here.
    if (entry == nullptr || entry->levelId < 0 || entry->itemIds == nullptr)
    {
        if (!list->entryErrorReported.IsTrue())
        {
            // One flag serves the whole list: with three broken entries the first one logs and the
            // other two stay silent, until WorldSetGateRequirements clears the flag.
            list->entryErrorReported = Bool::From(true);
            const std::string where = mr::StringToUtf8(list->get_gameObject()->get_name());
            QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8((kRequirementEntryError + where).c_str()));
        }
        return false;
    }
    LevelRecord* record = LevelStateManager::Instance()->GetLevelRecord(entry->levelId);
    // The null test comes before AllSet, so a level without a record fails even when the entry
    // asks for no ids.
    return record != nullptr && record->AllSet(entry->itemIds).IsTrue();
}

RequirementEntry* RequirementEntryAt(RequirementList* list, int32_t index)
{
    // Callers must keep the index between 0 and Count() - 1, which also ensures that entries is
    // not null. The backing array can be longer than the list's size, so its own length is no
    // limit to go by.
    return list->entries->items->Data()[index];
}

// --- The world's table entry ---

void WorldSetGateRequirements(ManagedObject* gate, ManagedObject* requirements)
{
    // A gate of another type becomes null here, so it ends without a change, just like a component
    // that is no longer alive.
    QuarnEngine::Component* component = mr::As<QuarnEngine::Component>(gate);
    if (component == nullptr || !LevelObjectAlive(component))
        return;
    RequirementList* list = component->GetComponent<RequirementList>();
    if (list == nullptr)
        return;
    if (requirements == nullptr)
    {
        // Switching the list off takes it from the hub through OnDisable but keeps its entries, so
        // a direct question is still answered from them. A later call with records replaces the
        // entries and leaves the enabled state as it is.
        list->set_enabled(Bool::From(false));
        return;
    }
    // The cast is unchecked: the caller has to pass an array of RequirementData.
    auto* records = static_cast<ManagedArrayOf<RequirementData*>*>(requirements);
    List<RequirementEntry*>* entries = mr::New<List<RequirementEntry*>>();
    for (int32_t i = 0; i < records->length; ++i)
    {
        const RequirementData* record = records->Data()[i];
        RequirementEntry* entry = mr::New<RequirementEntry>();
        // A null record still gets an entry, so indices match the array. One good and one null
        // record give a Count() of 2, and AllSatisfied stays false.
        entry->levelId = record != nullptr ? record->levelID : -1;
        // The id array is shared with the record, not copied, so a later change to it shows in the
        // answers.
        entry->itemIds = record != nullptr ? record->ids : nullptr;
        entries->Add(entry);
    }
    list->entries = entries;
    // Cleared together with the entries, so that a broken new entry is reported even if the old
    // ones had used up the list's single error.
    list->entryErrorReported = Bool::From(false);
    // The receivers follow the new entries as they would follow an enable.
    if (list->get_isActiveAndEnabled().IsTrue())
        list->Announce();
}
}  // namespace

// --- RequirementList ---

void RequirementList::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    Announce();
}

void RequirementList::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

// Sent without comparing old and new answers, so receivers must ask again and cope with an
// unchanged result.
void RequirementList::Announce()
{
    SendMessage(mr::StringFromUtf8(WorldMessage("RequirementsChanged")), this);
}

int32_t RequirementList::Count()
{
    // A list whose entries were never set counts as empty, which keeps loops and index checks
    // bounded by Count() from touching the null pointer.
    return entries != nullptr ? entries->size : 0;
}

int32_t RequirementList::CountSatisfied()
{
    int32_t satisfied = 0;
    for (int32_t i = 0; i < Count(); ++i)
        satisfied += RequirementEntrySatisfied(this, RequirementEntryAt(this, i)) ? 1 : 0;
    return satisfied;
}

Bool RequirementList::IsSatisfied(int32_t index)
{
    // Tested before the array is read. With two entries, 0 and 1 pass, while -1 and 2 are reported
    // and answered with false.
    if (index < 0 || index >= Count())
    {
        ManagedObject* boxed = mr::ValueBox(mr::ClassOf<int32_t>(), &index);
        QuarnEngine::ScriptDebug::ReportError(baselib::StringFormat(mr::StringFromUtf8(kRequirementIndexError), boxed));
        return Bool::From(false);
    }
    return Bool::From(RequirementEntrySatisfied(this, RequirementEntryAt(this, index)));
}

Bool RequirementList::AllSatisfied()
{
    // Zero of zero is equal, so a list without entries is satisfied. A broken entry counts in
    // Count() but not in CountSatisfied(), so it holds the answer at false.
    return Bool::From(CountSatisfied() == Count());
}

List<ManagedString*>* RequirementList::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"LevelStateSaved"});
}

void RequirementList::HandleEvent(ManagedObject* self, GameEvent* event)
{
    // The result is the position of the event's type in the list, so 0 is LevelStateSaved and
    // anything else is ignored.
    if (WorldEventCase(event, mr::StaticsOf<RequirementList, WorldEventStatics>().eventCases, {"LevelStateSaved"}) != 0)
        return;
    // Not while a scene change runs.
    if (GameFlow::Settings()->IsFirstScene().IsTrue())
        static_cast<RequirementList*>(self)->Announce();
}

// --- EventHintSpot ---

void EventHintSpot::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // The channel's present state is not asked for, so after an enable the sprite stays hidden
    // until the next ChannelOn arrives.
    if (LevelObjectAlive(spotSprite))
        FadeUtil::SetSpriteShown(spotSprite, Bool::From(false));
}

void EventHintSpot::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

// Being static, it works from the sender alone and needs no hint spot instance or sprite.
void EventHintSpot::OnTimedEnablerToggled(ManagedObject* sender) { HintBubbleFollowToggle(sender, true, kHintSpotTextKey); }

List<ManagedString*>* EventHintSpot::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"ChannelOn", "ChannelOff"});
}

void EventHintSpot::HandleEvent(ManagedObject* self, GameEvent* event)
{
    EventHintSpot* spot = static_cast<EventHintSpot*>(self);
    // Position 0 (ChannelOn) fades the sprite in and 1 (ChannelOff) fades it out; a negative
    // result is some other event.
    const int32_t which = WorldEventCase(event, mr::StaticsOf<EventHintSpot, WorldEventStatics>().eventCases, {"ChannelOn", "ChannelOff"});
    if (which < 0 || !LevelObjectAlive(spot->spotSprite))
        return;
    // The channel's number is not looked at.
    spot->StartCoroutine(FadeUtil::FadeSprite(spot->spotSprite, Bool::From(which == kHintSpotChannelOn), kHintSpotFadeSeconds));
}

void SetTimedEnablerFlagReader(TimedEnablerFlagReader reader) { s_TimedEnablerFlagReader = reader; }
TimedEnablerFlagReader GetTimedEnablerFlagReader() { return s_TimedEnablerFlagReader; }

namespace
{
// The key's text is made only when the bubble shows: `key`, or else `keyText`.
void HintBubbleFollow(ManagedObject* sender, bool mayShow, ManagedString* key, const char* keyText)
{
    bool flag = false;
    // A false return from the reader differs from a clear flag: the first leaves the bubble as it
    // is, the second hides it.
    if (sender == nullptr || s_TimedEnablerFlagReader == nullptr || !s_TimedEnablerFlagReader(sender, &flag))
        return;
    const GameUiServices* ui = GetGameUiServices();
    if (ui == nullptr)
        return;
    // Hiding is settled before mayShow is looked at, so a caller that may not show the bubble can
    // still take it away.
    if (!flag)
    {
        if (ui->hideHintBubble != nullptr)
            ui->hideHintBubble();
        return;
    }
    QuarnEngine::Component* enabler = mr::As<QuarnEngine::Component>(sender);
    if (!mayShow || ui->showHintBubble == nullptr || enabler == nullptr || !LevelObjectAlive(enabler))
        return;
    const QuarnEngine::Vector3 at = enabler->get_transform()->get_position();
    ui->showHintBubble(keyText != nullptr ? mr::StringFromUtf8(keyText) : key, true, at.x, at.y);
}
}  // namespace

// Each overload fills one of the two key parameters and leaves the other null, by which
// HintBubbleFollow tells them apart.
void HintBubbleFollowToggle(ManagedObject* sender, bool mayShow, ManagedString* key) { HintBubbleFollow(sender, mayShow, key, nullptr); }
void HintBubbleFollowToggle(ManagedObject* sender, bool mayShow, const char* key) { HintBubbleFollow(sender, mayShow, nullptr, key); }

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(RequirementEntry)
{
    using namespace gamecore;
    builder.Name("", "RequirementEntry").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("levelId", &RequirementEntry::levelId, kFieldAttrPublic);
    builder.Field("itemIds", &RequirementEntry::itemIds, kFieldAttrPublic);
    builder.Method(".ctor", &RequirementEntry::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(RequirementList)
{
    using namespace gamecore;
    typedef RequirementList L;
    builder.Name("", "RequirementList").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("entries", &L::entries, kFieldAttrPublic);
    // Kept out of the serialized data, so a loaded list does not start with its one error already
    // spent.
    builder.Field("entryErrorReported", &L::entryErrorReported, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    // HandleEvent and GetEventTypes are not registered as methods below, since the hub reaches
    // them through this table.
    builder.Implements<EventListener>(&kRequirementListAsListener);
    builder.Method("OnEnable", &L::OnEnable, kGamePrivate).Method("OnDisable", &L::OnDisable, kGamePrivate);
    builder.Method("Announce", &L::Announce, kGamePublic).Method("Count", &L::Count, kGamePublic);
    builder.Method("CountSatisfied", &L::CountSatisfied, kGamePublic).Method("IsSatisfied", &L::IsSatisfied, kGamePublic);
    builder.Method("AllSatisfied", &L::AllSatisfied, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EventHintSpot)
{
    using namespace gamecore;
    typedef EventHintSpot H;
    builder.Name("", "EventHintSpot").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("spotSprite", &H::spotSprite, kFieldAttrPublic);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kHintSpotAsListener);
    builder.Method("OnEnable", &H::OnEnable, kGamePrivate).Method("OnDisable", &H::OnDisable, kGamePrivate);
    builder.Method("OnTimedEnablerToggled", &H::OnTimedEnablerToggled, kGamePublic);
}

void AddRequirementListClasses(mr::AssemblyBuilder& assembly)
{
    // The entries' list type, a field scenes fill.
    assembly.Add<List<RequirementEntry*>>();
    assembly.Add<RequirementEntry>();
    assembly.Add<RequirementList>();
    assembly.Add<EventHintSpot>();
}

void InstallRequirementListEntries(GameWorldServices& table)
{
    // The function sits in an unnamed namespace, so this pointer is how other code reaches it.
    table.setGateRequirements = &WorldSetGateRequirements;
}
