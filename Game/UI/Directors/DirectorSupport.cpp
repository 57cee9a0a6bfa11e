/*
 * Free functions that level directors call to read hub events, keep their step, hold or release
 * the hero, run fades and post back to the hub. An incoming event goes first through EventCase,
 * which turns its type into a case number, then through LiveData, on which LevelObjectOf and
 * GameObjectOf build. Nothing is remembered here between calls: singletons are fetched anew, and
 * the case list and the logged flag belong to the caller, who passes them by reference. Scene
 * references a director must have go through mr::CheckNull, while things that can be absent, such
 * as the hero or a prefab, come back as null for the caller to test.
 */
#include "Game/UI/Directors/DirectorSupport.h"

#include <string>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SaveData.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/TimedShowHide.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

const char* const kDirectorHintSound = "SfxHint";
const char* const kDirectorNoHeroText = "Level director: the level has no hero: ";
const char* const kDirectorTapWithoutObject = "Level object tap without a level object";
const char* const kDirectorDragGuidePrefab = "DragGuide";

namespace directors
{
// The method is given by its name as text, so a rename on the host's class is not caught when
// compiling; the text here must be changed with it.
void RunLater(qe::MonoBehaviour* host, const char* method, float seconds) { host->Invoke(mr::StringFromUtf8(method), seconds); }

// The order of the texts is the order of the case numbers: moving one in a caller's list renumbers
// the cases its switch relies on.
List<ManagedString*>* EventTypes(std::initializer_list<const char*> texts)
{
    List<ManagedString*>* list = mr::New<List<ManagedString*>>();
    for (const char* text : texts)
        list->Add(mr::StringFromUtf8(text));
    return list;
}

int32_t EventCase(GameEvent* event, List<ManagedString*>*& cases, std::initializer_list<const char*> texts)
{
    ManagedString* type = event != nullptr ? event->type : nullptr;
    if (type == nullptr)
        return -1;
    // The texts count only on the first call for a given `cases`; later calls reuse the list and
    // ignore them. One list variable must therefore go with one fixed set of texts.
    if (cases == nullptr)
        cases = EventTypes(texts);
    // With the texts {"A", "B"}, an event of type "B" gives 1 and one of type "C" gives -1.
    return cases->IndexOf(type);
}

bool Alive(qe::Object* object) { return tweensupport::IsAlive(object); }

// Both sides are reduced to null when dead, then compared by pointer. Two destroyed objects are
// thus the same, and so are absent data and an unset field; a caller for whom that is no match
// must test for null first.
bool Same(qe::Object* a, qe::Object* b)
{
    if (!Alive(a))
        a = nullptr;
    if (!Alive(b))
        b = nullptr;
    return a == b;
}

ManagedObject* LiveData(GameEvent* event)
{
    ManagedObject* data = event != nullptr ? event->data : nullptr;
    if (data == nullptr)
        return nullptr;
    // A managed object can outlive its engine object, so a non-null pointer is not enough. Only
    // engine objects take this test; boxed numbers and strings pass straight through.
    if (qe::Object* engineObject = mr::As<qe::Object>(data); engineObject != nullptr && !Alive(engineObject))
        return nullptr;
    return data;
}

WorldTouchController* LevelObjectOf(GameEvent* event)
{
    ManagedObject* data = LiveData(event);
    // No Alive test is needed on this path, as LiveData has already dropped a destroyed
    // controller.
    if (WorldTouchController* object = mr::As<WorldTouchController>(data))
        return object;
    if (qe::GameObject* holder = mr::As<qe::GameObject>(data))
    {
        WorldTouchController* object = holder->GetComponent<WorldTouchController>();
        // LiveData tested the game object only, so the component found on it is tested on its own.
        return Alive(object) ? object : nullptr;
    }
    return nullptr;
}

qe::GameObject* GameObjectOf(GameEvent* event)
{
    ManagedObject* data = LiveData(event);
    if (qe::GameObject* object = mr::As<qe::GameObject>(data))
        return object;
    // Any component will do here, so an event that carries a script or a collider still leads to
    // the object it sits on.
    if (qe::Component* component = mr::As<qe::Component>(data))
        return component->get_gameObject();
    return nullptr;
}

int32_t Step() { return PerLevelState::Instance()->GetForCurrentLevel(); }
void SetStep(int32_t value) { PerLevelState::Instance()->SetForCurrentLevel(value); }

bool RecordHolds(int32_t levelId, int32_t key)
{
    LevelRecord* record = LevelStateManager::Instance()->GetLevelRecord(levelId);
    if (record == nullptr)
        return false;
    const IdSet* entry = record->GetValue(key);
    // An entry without counts reads like one with no items: both are false, and one item is enough
    // for true.
    return entry != nullptr && entry->counts != nullptr && entry->counts->itemCount > 0;
}

bool CurrentRecordHolds(int32_t key) { return RecordHolds(LevelStateManager::Instance()->GetCurrentLevelId(), key); }
bool ArrivedThrough(int32_t gateId) { return LevelStateManager::Instance()->targetGate == gateId; }

Hero* LevelHero()
{
    // A controller object of another class than Hero is treated as no hero, the same as a
    // destroyed one.
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return Alive(hero) ? hero : nullptr;
}

// `logged` should live as long as the director, one per instance. It silences only the report: a
// hero that appears later is still returned, and the flag is never cleared here.
Hero* HeroOrLog(qe::MonoBehaviour* director, Bool& logged)
{
    if (Hero* hero = LevelHero())
        return hero;
    if (!logged.IsTrue())
    {
        logged = Bool::From(true);
        // The name comes from the object's run-time class, so the report names the actual director
        // and not the MonoBehaviour it is passed as.
        const std::string name = mr::ObjectGetClass(director)->name;
        qe::ScriptDebug::ReportError(mr::StringFromUtf8((std::string(kDirectorNoHeroText) + name).c_str()));
    }
    return nullptr;
}

void Freeze() { LevelController::Instance()->SetHeroControl(Bool::From(false), Bool::From(true)); }
void Release() { LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(true)); }

void ReleaseAndStop()
{
    // Control is given back even when there is no hero; only the motor stop depends on one.
    Release();
    if (Hero* hero = LevelHero())
        hero->StopMotor();
}

void FreezeAndStop()
{
    Freeze();
    if (Hero* hero = LevelHero())
        hero->StopMotor();
}

void SetAlpha(qe::CanvasGroup* group, float alpha) { mr::CheckNull(group)->set_alpha(alpha); }

namespace
{
void StartGroupFade(qe::MonoBehaviour* host, qe::CanvasGroup* group, bool show, float delay)
{
    // The check is made in the director's own call, before any coroutine exists, and not left to a
    // later step of the fade.
    mr::CheckNull(group);
    System::Collections::IEnumerator* fade =
        delay > 0.0f ? FadeUtil::FadeCanvasGroupDelayed(group, Bool::From(show), Bool::From(false), delay, kDirectorFadeSeconds, 1.0f)
                     : FadeUtil::FadeCanvasGroup(group, Bool::From(show), Bool::From(false), kDirectorFadeSeconds, 1.0f);
    host->StartCoroutine(fade);
}
}  // namespace

void FadeIn(qe::MonoBehaviour* host, qe::CanvasGroup* group) { StartGroupFade(host, group, true, 0.0f); }
void FadeOut(qe::MonoBehaviour* host, qe::CanvasGroup* group) { StartGroupFade(host, group, false, 0.0f); }
// The same constant serves as the delay and as the fade's length: 0.5 s of waiting and 0.5 s of
// fading, so the group is fully in about 1 s after the call.
void DelayedFadeIn(qe::MonoBehaviour* host, qe::CanvasGroup* group) { StartGroupFade(host, group, true, kDirectorFadeSeconds); }

void SpriteIn(qe::MonoBehaviour* host, qe::SpriteRenderer* sprite)
{
    host->StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(sprite), Bool::From(true), kDirectorFadeSeconds));
}

void SpriteOut(qe::MonoBehaviour* host, qe::SpriteRenderer* sprite)
{
    host->StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(sprite), Bool::From(false), kDirectorFadeSeconds));
}

// Takes no host, unlike SpriteIn and SpriteOut, because no coroutine is started.
void SpriteShown(qe::SpriteRenderer* sprite, bool shown) { FadeUtil::SetSpriteShown(mr::CheckNull(sprite), Bool::From(shown)); }
float Alpha(qe::CanvasGroup* group) { return mr::CheckNull(group)->get_alpha(); }
float Alpha(qe::SpriteRenderer* sprite) { return mr::CheckNull(sprite)->get_color().a; }

void ShowPair(ShowHidePair* pair, bool shown) { mr::CheckNull(pair)->SetShown(Bool::From(shown)); }

void PlayHintSound()
{
    if (!GameFlow::Settings()->IsFirstScene().IsTrue())
        return;
    // Without a living sound player the hint is silent, and the caller is not told.
    if (SoundPlayer* sounds = SoundPlayer::Instance(); Alive(sounds))
        sounds->Play(nullptr, mr::StringFromUtf8(kDirectorHintSound), 1);
}

void ShowHint(ShowHidePair* pair)
{
    ShowPair(pair, true);
    PlayHintSound();
}

// Switches the whole game object, so other components and children on it go on or off along with
// the one passed.
void SetActive(qe::Component* component, bool active) { mr::CheckNull(component)->get_gameObject()->SetActive(Bool::From(active)); }
void SetActive(qe::GameObject* object, bool active) { mr::CheckNull(object)->SetActive(Bool::From(active)); }

void Post(const char* type) { EventHub::Instance()->Send(mr::StringFromUtf8(type)); }
// The hub carries managed objects, so the number travels as a boxed Int32. LiveData hands such a
// box on, since it is no engine object.
void PostInt(const char* type, int32_t value) { EventHub::Instance()->SendWithData(mr::StringFromUtf8(type), BoxInt(value)); }
void PostData(const char* type, ManagedObject* data) { EventHub::Instance()->SendWithData(mr::StringFromUtf8(type), data); }

void PostFrom(const char* type, ManagedObject* data, const char* sender)
{
    EventHub::Instance()->SendFrom(mr::StringFromUtf8(type), data, mr::StringFromUtf8(sender));
}

ManagedObject* BoxInt(int32_t value) { return mr::ValueBox(mr::ClassOf<int32_t>(), &value); }
ManagedObject* BoxFloat(float value) { return mr::ValueBox(mr::ClassOf<float>(), &value); }

qe::GameObject* MakeFromPrefab(const char* path)
{
    qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(path), Bool::From(true));
    // Tested before Instantiate, so a failed load makes no object.
    if (!Alive(prefab))
        return nullptr;
    return mr::As<qe::GameObject>(qe::Object::Instantiate(prefab));
}

TimedShowHide* MakeDragGuide()
{
    qe::GameObject* made = MakeFromPrefab(kDirectorDragGuidePrefab);
    if (made == nullptr)
        return nullptr;
    TimedShowHide* guide = made->GetComponent<TimedShowHide>();
    // Null has two causes: the prefab did not load, or its root carries no living TimedShowHide.
    return Alive(guide) ? guide : nullptr;
}

qe::GameObject* LevelObjectGameObject(int32_t id)
{
    // An id that leads to an object of another kind gives null, just like an unknown or destroyed
    // one.
    auto* object = mr::As<WorldTouchController>(LevelController::Instance()->FindLevelObject(id));
    return Alive(object) ? object->get_gameObject() : nullptr;
}
}  // namespace directors
