// RequirementList: what the player must already have achieved for something
// on the same game object to unlock, as a list of entries (a level and item
// ids) compared with the stored level records. It acts on nothing itself: it
// announces itself to the other scripts of its object by the message
// RequirementsChanged (with itself as the argument) when it is enabled and
// after every saved level state while no scene change runs (GameFlow's
// ready flag), and they ask it whether its entries are satisfied.
//
// An entry is satisfied when its level has a stored record (the level state
// loads it from the save on first use) and the record holds, under every id
// of the entry, an entry whose item count is above 0; an entry without ids
// is satisfied once its level has a record. The records are read again on
// every question. An entry that scene data left broken (a null entry, a
// negative level id or no id array) is unsatisfied, with one logged error
// per list.
//
// EventHintSpot: a small marker whose sprite fades in over 0.5 s when any
// numbered channel is switched on (the hub's ChannelOn) and out when one is
// switched off (ChannelOff); it starts transparent. Its class operation
// OnTimedEnablerToggled shows the world hint bubble with the text of
// kHintSpotTextKey at a timed enabler whose flag is set, and hides the
// bubble when the flag is clear; the bubble is the interface's (its table,
// GameServices.h), the timed enabler is read through the reader below.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}

// The error of a bad index ("{0}" is the index) and of a broken entry.
extern const char* const kRequirementIndexError;  // "RequirementList: no entry at index {0}"
extern const char* const kRequirementEntryError;  // "RequirementList: an entry without a level id of 0 or more and an id array counts as unsatisfied on "
// The text-table key of the hint spot's bubble.
extern const char* const kHintSpotTextKey;        // "hint_spot"

inline constexpr float kHintSpotFadeSeconds = 0.5f;

struct RequirementEntry : ManagedObject
{
    int32_t levelId;
    ManagedArrayOf<int32_t>* itemIds;

    void Construct() {}
};

struct RequirementList : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<RequirementEntry*>* entries;
    Bool entryErrorReported;

    void OnEnable();
    void OnDisable();
    void Announce();
    int32_t Count();
    int32_t CountSatisfied();
    Bool IsSatisfied(int32_t index);
    Bool AllSatisfied();

    // The hub listener: LevelStateSaved.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct EventHintSpot : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spotSprite;

    void OnEnable();
    void OnDisable();
    static void OnTimedEnablerToggled(ManagedObject* sender);

    // The hub listener: ChannelOn, ChannelOff.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

// The timed enabler's flag, read by the hint spot: the class that builds the
// timed enabler installs the reader (false when the sender is no timed
// enabler). With none installed no sender counts as a timed enabler.
typedef bool (*TimedEnablerFlagReader)(ManagedObject* sender, bool* flag);
void SetTimedEnablerFlagReader(TimedEnablerFlagReader reader);
TimedEnablerFlagReader GetTimedEnablerFlagReader();

// The world hint bubble following a timed enabler's toggle (the sender): a
// flag switched off hides the bubble; one switched on shows the key's text
// at the enabler's position when `mayShow` allows it. Nothing for a sender
// the reader does not read, without the interface or without its hook.
void HintBubbleFollowToggle(ManagedObject* sender, bool mayShow, ManagedString* key);
void HintBubbleFollowToggle(ManagedObject* sender, bool mayShow, const char* key);

QUARN_DECLARE_MANAGED_TYPE(RequirementEntry);
QUARN_DECLARE_MANAGED_TYPE(RequirementList);
QUARN_DECLARE_MANAGED_TYPE(EventHintSpot);

void AddRequirementListClasses(mr::AssemblyBuilder& assembly);
// The world's table entries of the list (GameServices.h): the level
// builder's gate requirements.
void InstallRequirementListEntries(struct GameWorldServices& table);
