// What the level directors share: their step in PerLevelState, the solved
// test, the hero's freeze and release, the fades, the hint sound, the hub
// posts and the reading of event data.
//
// A director is a plain script component that is also a hub listener. Its
// class keeps one table of the event types it handles (their texts, index =
// case number), made on first use: a type outside it, or an event without a
// type, is no case (-1). Event data of another kind than a case needs counts
// as absent; pairs and objects are compared by engine-object identity, a
// destroyed one equal to null.
//
// The step is one integer per level (PerLevelState, under the current
// level id), 0 when none was stored. The solved test holds when the level
// record of level L holds key K (the record exists, its entry K exists and
// its item count is above 0), or when the last gate entered was G.
//
// Freeze: LevelController::SetHeroControl (false, true); release: (true,
// true); release and stop: (true, true), then Hero::StopMotor. The
// controller's second argument is the hero's pointer input, which stays on.
// Fades run 0.5 s on the director (FadeUtil's coroutines). The hint sound
// (kDirectorHintSound) plays only while GameFlow::IsFirstScene holds.
//
// A level without a hero (a broken level file) makes a director log
// kDirectorNoHeroText (followed by its class name) once per instance and
// stay where it is. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedSprite.h"

struct Hero;
struct ShowHidePair;
struct WorldTouchController;
struct TimedShowHide;

extern const char* const kDirectorHintSound;          // "SfxHint"
extern const char* const kDirectorNoHeroText;         // "Level director: the level has no hero: "
extern const char* const kDirectorTapWithoutObject;   // "Level object tap without a level object"
// The drag guide made for the drag lessons (under the prefab cache's folder).
extern const char* const kDirectorDragGuidePrefab;    // "DragGuide"

inline constexpr float kDirectorFadeSeconds = 0.5f;

namespace directors
{
// --- Hub and delayed calls ---

// The director as the hub's listener.
inline EventListener* AsListener(QuarnEngine::MonoBehaviour* director) { return reinterpret_cast<EventListener*>(director); }
// The director's method of that name after the seconds (MonoBehaviour::Invoke).
void RunLater(QuarnEngine::MonoBehaviour* host, const char* method, float seconds);

// --- Event types and cases ---

// A new list of the texts, in that order.
System::Collections::Generic::List<ManagedString*>* EventTypes(std::initializer_list<const char*> texts);
// The case number of the event's type among the texts (their list made in
// `cases` on first use); -1 for a null event or type and a foreign type.
int32_t EventCase(GameEvent* event, System::Collections::Generic::List<ManagedString*>*& cases,
                  std::initializer_list<const char*> texts);

// The event's data as the class, or null (absent, destroyed or another kind).
template<class T>
T* DataAs(GameEvent* event);
ManagedObject* LiveData(GameEvent* event);
// The level object of the data: a WorldTouchController itself, or the one on
// a game object; null otherwise.
WorldTouchController* LevelObjectOf(GameEvent* event);
// The data as a game object: itself, or a component's object; null otherwise.
QuarnEngine::GameObject* GameObjectOf(GameEvent* event);
// Engine-object identity: a destroyed object equals null.
bool Same(QuarnEngine::Object* a, QuarnEngine::Object* b);
bool Alive(QuarnEngine::Object* object);

// --- Step and solved test ---

int32_t Step();
void SetStep(int32_t value);
bool RecordHolds(int32_t levelId, int32_t key);
bool CurrentRecordHolds(int32_t key);
bool ArrivedThrough(int32_t gateId);

// --- Hero ---

// The running level's hero, or null.
Hero* LevelHero();
// The hero, or null after logging kDirectorNoHeroText once (per `logged`).
Hero* HeroOrLog(QuarnEngine::MonoBehaviour* director, Bool& logged);
void Freeze();
void Release();
void ReleaseAndStop();
// Freeze, then Hero::StopMotor.
void FreezeAndStop();

// --- Looks ---

// Alpha at once (the group is required).
void SetAlpha(QuarnEngine::CanvasGroup* group, float alpha);
void FadeIn(QuarnEngine::MonoBehaviour* host, QuarnEngine::CanvasGroup* group);
void FadeOut(QuarnEngine::MonoBehaviour* host, QuarnEngine::CanvasGroup* group);
// A fade in after 0.5 s.
void DelayedFadeIn(QuarnEngine::MonoBehaviour* host, QuarnEngine::CanvasGroup* group);
void SpriteIn(QuarnEngine::MonoBehaviour* host, QuarnEngine::SpriteRenderer* sprite);
void SpriteOut(QuarnEngine::MonoBehaviour* host, QuarnEngine::SpriteRenderer* sprite);
void SpriteShown(QuarnEngine::SpriteRenderer* sprite, bool shown);
float Alpha(QuarnEngine::CanvasGroup* group);
float Alpha(QuarnEngine::SpriteRenderer* sprite);
void ShowPair(ShowHidePair* pair, bool shown);
// Show the pair, then the hint sound while the scene is the first one.
void ShowHint(ShowHidePair* pair);
void PlayHintSound();
void SetActive(QuarnEngine::Component* component, bool active);
void SetActive(QuarnEngine::GameObject* object, bool active);

// --- Hub ---

void Post(const char* type);
void PostInt(const char* type, int32_t value);
void PostData(const char* type, ManagedObject* data);
void PostFrom(const char* type, ManagedObject* data, const char* sender);
ManagedObject* BoxInt(int32_t value);
ManagedObject* BoxFloat(float value);

// --- Made at run time ---

// A new instance of the cached prefab at the path; null (after the cache's
// warning) when it cannot be loaded.
QuarnEngine::GameObject* MakeFromPrefab(const char* path);
// A new drag guide from kDirectorDragGuidePrefab, or null.
TimedShowHide* MakeDragGuide();
// The game object of level object `id`, or null.
QuarnEngine::GameObject* LevelObjectGameObject(int32_t id);
}  // namespace directors

template<class T>
T* directors::DataAs(GameEvent* event)
{
    return static_cast<T*>(mr::As<T>(LiveData(event)));
}
