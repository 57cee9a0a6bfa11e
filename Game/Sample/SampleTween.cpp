// The sample script's use of the game's tween engine: a value tween from 0
// to 1 over half a second on the script's own object, which hands every
// value to the script and ends with the exact end value; then a path move,
// a punch and a colour tween on an object of their own; after the value
// tween's end the screen fade from black and a scale-from.
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGUILayer.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
int s_TweenUpdates = 0;
float s_TweenValue = -1.0f;

ManagedObject* SampleText(const char* text)
{
    return mr::StringFromUtf8(text);
}

template<class T>
ManagedObject* SampleBoxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// The value tweens the tween engine keeps in its registry.
int32_t SampleValueTweens()
{
    return TweenEngine::CountTweens(mr::StringFromUtf8(kTweenKindValue));
}
}  // namespace

void SampleScript::ShowTween()
{
    // Tweens step on the engine's frames: a test of the script alone skips it.
    if (mr::LookupInternalCall("QuarnEngine.Time::get_deltaTime") == nullptr)
        return;
    ManagedObject* entries[] = {SampleText("from"), SampleBoxed(0.0f), SampleText("to"), SampleBoxed(1.0f),
                                SampleText("duration"), SampleBoxed(0.5),
                                SampleText("updateCallback"), SampleText("OnSampleTweenValue"),
                                SampleText("completeCallback"), SampleText("OnSampleTweenDone")};
    const int32_t count = static_cast<int32_t>(sizeof(entries) / sizeof(entries[0]));
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
    for (int32_t i = 0; i < count; ++i)
        pairs->Set(i, entries[i]);
    TweenEngine::StartValueTween(get_gameObject(), TweenEngine::MakeArgTable(pairs));
    // The value tweens in the registry: the level's props run move tweens of their own meanwhile.
    std::printf("SampleScript: a value tween from 0 to 1 started, %d running\n", static_cast<int>(SampleValueTweens()));
    std::fflush(stdout);
}

void SampleScript::OnSampleTweenValue(ManagedObject* value)
{
    ++s_TweenUpdates;
    if (value != nullptr && value->klass == mr::ClassOf<float>())
        s_TweenValue = *static_cast<float*>(mr::ObjectUnbox(value));
}

void SampleScript::OnSampleTweenDone()
{
    // The value tweens still in the registry: moves of other objects (the
    // hero's gathered tokens in flight) may run on.
    std::printf("SampleScript: the value tween ended at %g after %s updates, %d running\n", static_cast<double>(s_TweenValue),
                s_TweenUpdates > 2 ? "several" : "too few", static_cast<int>(SampleValueTweens()));
    std::fflush(stdout);
    // Then the screen fade and a from-starter (below).
    StartSampleScreenFade();
}

// --- The other kinds: a path, a punch and a colour on one object ---

namespace
{
QuarnEngine::GameObject* s_Traveller = nullptr;

ManagedArrayOf<ManagedObject*>* SamplePairs(std::initializer_list<ManagedObject*> entries)
{
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(
        mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(entries.size())));
    int32_t i = 0;
    for (ManagedObject* entry : entries)
        pairs->Set(i++, entry);
    return pairs;
}

// Kind and sub-kind written as a starter writes them, then launched.
void SampleLaunch(QuarnEngine::GameObject* target, const char* kind, const char* subkind,
                  std::initializer_list<ManagedObject*> entries)
{
    System::Collections::Hashtable* table = TweenEngine::NormalizeArgs(TweenEngine::MakeArgTable(SamplePairs(entries)));
    table->set_Item(SampleText("kind"), SampleText(kind));
    table->set_Item(SampleText("subkind"), SampleText(subkind));
    TweenEngine::AttachTween(target, table);
}

std::string SampleVectorText(const QuarnEngine::Vector3& value)
{
    return mr::StringToUtf8(value.ToString());
}
}  // namespace

void SampleScript::ShowTweenKinds()
{
    if (mr::LookupInternalCall("QuarnEngine.Time::get_deltaTime") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr || s_Traveller != nullptr)
        return;
    s_Traveller = mr::New<QuarnEngine::GameObject>();
    s_Traveller->Construct(mr::StringFromUtf8("TweenTraveller"));
    mr::GCHandleNewStrong(s_Traveller);
    s_Traveller->AddComponent<QuarnEngine::SpriteRenderer>();
    auto* points = static_cast<ManagedArrayOf<QuarnEngine::Vector3>*>(mr::ArrayNew(mr::ClassOf<QuarnEngine::Vector3>(), 3));
    points->Data()[0] = QuarnEngine::Vector3(0.0f, 0.0f, 0.0f);
    points->Data()[1] = QuarnEngine::Vector3(2.0f, 0.0f, 0.0f);
    points->Data()[2] = QuarnEngine::Vector3(2.0f, 2.0f, 0.0f);
    SampleLaunch(s_Traveller, "move", "to",
                 {SampleText("waypoints"), points, SampleText("duration"), SampleBoxed(0.4f),
                  SampleText("completeCallback"), SampleText("OnSampleTweenKindsDone"),
                  SampleText("completeCallbackTarget"), get_gameObject()});
    SampleLaunch(s_Traveller, "punch", "scale",
                 {SampleText("amount"), SampleBoxed(QuarnEngine::Vector3(0.5f, 0.5f, 0.0f)), SampleText("duration"),
                  SampleBoxed(0.25f), SampleText("easing"), SampleBoxed(EasingKind::None)});
    SampleLaunch(s_Traveller, "color", "to",
                 {SampleText("color"), SampleBoxed(QuarnEngine::Color(0.0f, 0.5f, 1.0f, 1.0f)), SampleText("duration"),
                  SampleBoxed(0.25f)});
    std::printf("SampleScript: a path, a punch and a colour tween started on TweenTraveller, %d running there\n",
                static_cast<int>(TweenEngine::CountTweensOn(s_Traveller)));
    std::fflush(stdout);
}

void SampleScript::OnSampleTweenKindsDone()
{
    if (s_Traveller == nullptr)
        return;
    QuarnEngine::Transform* transform = s_Traveller->get_transform();
    QuarnEngine::SpriteRenderer* sprite = s_Traveller->GetComponent<QuarnEngine::SpriteRenderer>();
    const std::string tint = sprite != nullptr ? mr::StringToUtf8(sprite->get_color().ToString()) : "none";
    std::printf("SampleScript: the path tween ended at %s, the punch left the scale at %s, the sprite's tint is %s\n",
                SampleVectorText(transform->get_position()).c_str(), SampleVectorText(transform->get_localScale()).c_str(),
                tint.c_str());
    std::fflush(stdout);
}

// --- The screen fade and a from-starter, started once the value tween has
// ended (the traveller's tweens are done by then) ---

void SampleScript::StartSampleScreenFade()
{
    if (s_Traveller == nullptr || mr::LookupInternalCall("QuarnEngine.Screen::get_width") == nullptr)
        return;
    QuarnEngine::GameObject* fade = TweenEngine::AddScreenFade();
    if (fade == nullptr)
        return;
    const QuarnEngine::Vector3 place = fade->get_transform()->get_position();
    // From black (the fade's alpha 1 at once) back to the scene.
    TweenEngine::StartScreenFadeFrom(TweenEngine::MakeArgTable(
        SamplePairs({SampleText("amount"), SampleBoxed(1.0f), SampleText("duration"), SampleBoxed(0.3f),
                     SampleText("completeCallback"), SampleText("OnSampleScreenFadeDone"),
                     SampleText("completeCallbackTarget"), get_gameObject()})));
    // The traveller vanishes at once and grows back to its scale.
    TweenEngine::StartScaleFromTween(s_Traveller, QuarnEngine::Vector3(0.0f, 0.0f, 0.0f), 0.2f);
    std::printf("SampleScript: a screen fade from black started on %s at depth %.0f, the traveller's scale is %s\n",
                mr::StringToUtf8(fade->get_name()).c_str(), static_cast<double>(place.z),
                SampleVectorText(s_Traveller->get_transform()->get_localScale()).c_str());
    std::fflush(stdout);
}

void SampleScript::OnSampleScreenFadeDone()
{
    QuarnEngine::GameObject* fade = TweenEngine::ScreenFadeObject();
    QuarnEngine::GUITexture* element = fade != nullptr ? fade->GetComponent<QuarnEngine::GUITexture>() : nullptr;
    const std::string color = element != nullptr ? mr::StringToUtf8(element->get_color().ToString()) : "none";
    std::printf("SampleScript: the screen fade ended at %s, the traveller grew back to %s\n", color.c_str(),
                s_Traveller != nullptr ? SampleVectorText(s_Traveller->get_transform()->get_localScale()).c_str() : "none");
    std::fflush(stdout);
}
