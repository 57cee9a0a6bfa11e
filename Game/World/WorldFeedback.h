// The small feedback helpers the world's props share: whether the scene is
// ready (animated moves and sounds only then) and a sound effect played once,
// both through the level's feedback hooks (LevelController.h), as are a
// game object's own sounds; the texts of the world's message table by
// key; and a hub listener's event types, their case numbers and the
// statics slot that keeps them.
#pragma once

#include <cstdint>
#include <initializer_list>

struct ManagedObject;
struct ManagedString;
struct GameEvent;
namespace QuarnEngine
{
struct GameObject;
}
namespace System::Collections
{
struct Hashtable;
}
namespace System::Collections::Generic
{
template<class T>
struct List;
}

// True while the scene is ready (and when no hook tells otherwise).
bool WorldSceneReady();
// Plays the sound once through the hooks; nothing for a null or empty name.
void WorldPlaySfx(ManagedString* name);
// Plays the sound on the object's own audio source, or stops what that
// source plays, through the hooks; nothing without a hook, for a null
// object or (playing) a null or empty name.
void WorldPlaySfxOn(QuarnEngine::GameObject* target, ManagedString* name);
void WorldStopSoundsOn(QuarnEngine::GameObject* target);
// The text of a key of the world's message table (WorldNames.h); the key
// itself when the table lacks it.
const char* WorldMessage(const char* key);
// An event's data as an int32 by the conversion rules of the platform's
// Convert.ToInt32: null 0, integers as they are (wider ones truncated to 32
// bits), booleans 0 or 1, floats rounded to the nearest integer (halves to
// even) and clamped to the int32 range; anything else 0.
int32_t WorldEventInt(ManagedObject* data);
// A tween argument table from alternating keys and values
// (TweenEngine::MakeArgTable).
System::Collections::Hashtable* WorldTweenArgs(std::initializer_list<ManagedObject*> pairs);
// The statics of a hub listener class: its handled types' texts, index =
// case number, built on first use (the `cases` of WorldEventCase).
struct WorldEventStatics
{
    System::Collections::Generic::List<ManagedString*>* eventCases;
};
// A new list of the world event keys' texts, in that order: a hub
// listener's event types.
System::Collections::Generic::List<ManagedString*>* WorldEventTypes(std::initializer_list<const char*> keys);
System::Collections::Generic::List<ManagedString*>* WorldEventTypes(const char* const* keys, int32_t count);
// The case number of an event's type among the world event keys (their
// texts in that order, built into `cases`, a statics slot the collector
// scans, on first use); -1 for a null event or type and for a type outside
// the keys.
int32_t WorldEventCase(GameEvent* event, System::Collections::Generic::List<ManagedString*>*& cases,
                       std::initializer_list<const char*> keys);
int32_t WorldEventCase(GameEvent* event, System::Collections::Generic::List<ManagedString*>*& cases, const char* const* keys,
                       int32_t count);
