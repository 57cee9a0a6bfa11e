// Small helpers the scene reactions, sprite hints, relays and the paged text
// panel share: the scene-settled test, the actor flag's and the hub's
// texts, posting and matching hub events, sound effects by name and the
// world's and interface's tables. Private to Game/Visuals. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct GameEvent;
struct GameWorldServices;
struct GameUiServices;

namespace reactions
{
// The messages the world's actor flags, requirement lists and hint zones
// send to the components of their object.
extern const char* const kActorFlagMessage;        // "ActorFlagChanged"
extern const char* const kRequirementsMessage;     // "RequirementsChanged"
extern const char* const kHintZoneMessage;         // "OnTimedEnablerToggled"

// True while no scene change runs (GameFlow::IsFirstScene).
bool SceneSettled();
ManagedString* Text(const char* text);
bool Alive(QuarnEngine::Object* object);
// The event's type is exactly the text.
bool EventIs(GameEvent* event, const char* type);
// Posts an event without data, or with data.
void Post(const char* type, ManagedObject* data = nullptr);
// A sound effect through the sound player; nothing when there is none.
void PlaySfx(const char* name);
void PlaySfx(ManagedString* name);

// The tables; null when not installed.
const GameWorldServices* World();
const GameUiServices* Ui();
// An actor flag's state: false when the sender is no actor flag (or the
// world's table cannot read it).
bool ReadActorFlag(ManagedObject* sender, bool* isSet);
// A hint zone's active flag: false when the sender is no hint zone.
bool ReadHintZone(ManagedObject* sender, bool* active);
// The world hint bubble: shown with a text (a key when localize is set) at
// a point, or hidden.
void ShowHintBubble(ManagedString* text, bool localize, float x, float y);
void HideHintBubble();
}  // namespace reactions
