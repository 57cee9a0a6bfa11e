/*
 * Gives world code its sounds, message texts, event case numbers, integer event data and tween
 * tables. The hooks are fetched anew at each call and every entry is checked before use, so
 * without them sounds do nothing and the scene counts as ready. The event functions work on a slot
 * the caller owns: the first event with a type fills it from the keys, and later events only
 * search it.
 */
#include "Game/World/WorldFeedback.h"

#include <cmath>

#include "Game/Core/EventHub.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"

bool WorldSceneReady()
{
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    return hooks == nullptr || hooks->isSceneReady == nullptr || hooks->isSceneReady();
}

void WorldPlaySfx(ManagedString* name)
{
    if (name == nullptr || mr::StringToUtf8(name).empty())
        return;
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    if (hooks != nullptr && hooks->playSound != nullptr)
        hooks->playSound(name, true);
}

void WorldPlaySfxOn(QuarnEngine::GameObject* target, ManagedString* name)
{
    if (target == nullptr || name == nullptr || mr::StringToUtf8(name).empty())
        return;
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    if (hooks != nullptr && hooks->playSoundOn != nullptr)
        hooks->playSoundOn(target, name);
}

void WorldStopSoundsOn(QuarnEngine::GameObject* target)
{
    if (target == nullptr)
        return;
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    if (hooks != nullptr && hooks->stopSoundsOn != nullptr)
        hooks->stopSoundsOn(target);
}

// When the table lacks the key, the caller gets its own pointer back, which lives only as long as
// the caller's string.
const char* WorldMessage(const char* key)
{
    const char* text = worldnames::TextOf(worldnames::Messages(), key);
    return text != nullptr ? text : key;
}

System::Collections::Generic::List<ManagedString*>* WorldEventTypes(const char* const* keys, int32_t count)
{
    auto* texts = mr::New<System::Collections::Generic::List<ManagedString*>>();
    for (int32_t i = 0; i < count; ++i)
        texts->Add(WorldEventType(keys[i]));
    return texts;
}

System::Collections::Generic::List<ManagedString*>* WorldEventTypes(std::initializer_list<const char*> keys)
{
    return WorldEventTypes(keys.begin(), static_cast<int32_t>(keys.size()));
}

// With the keys "A" and "B", an event whose text is that of "B" gives 1.
int32_t WorldEventCase(GameEvent* event, System::Collections::Generic::List<ManagedString*>*& cases, const char* const* keys,
                       int32_t count)
{
    ManagedString* type = event != nullptr ? event->GetEventType() : nullptr;
    if (type == nullptr)
        return -1;
    // Keys passed once the slot is filled are ignored, so a slot must always be used with the same
    // keys in the same order.
    if (cases == nullptr)
        cases = WorldEventTypes(keys, count);
    return cases->IndexOf(type);
}

int32_t WorldEventCase(GameEvent* event, System::Collections::Generic::List<ManagedString*>*& cases,
                       std::initializer_list<const char*> keys)
{
    return WorldEventCase(event, cases, keys.begin(), static_cast<int32_t>(keys.size()));
}

int32_t WorldEventInt(ManagedObject* data)
{
    if (data == nullptr)
        return 0;
    ManagedClass* klass = mr::ObjectGetClass(data);
    // The address is read only after the class has matched one of the types below.
    const void* value = mr::ObjectUnbox(data);
    if (klass == mr::ClassOf<int32_t>())
        return *static_cast<const int32_t*>(value);
    // Keeps the low 32 bits: 4294967297 becomes 1.
    if (klass == mr::ClassOf<int64_t>())
        return static_cast<int32_t>(*static_cast<const int64_t*>(value));
    if (klass == mr::ClassOf<int16_t>())
        return *static_cast<const int16_t*>(value);
    if (klass == mr::ClassOf<uint8_t>())
        return *static_cast<const uint8_t*>(value);
    if (klass == mr::ClassOf<Bool>())
        return static_cast<const Bool*>(value)->IsTrue() ? 1 : 0;
    double number;
    if (klass == mr::ClassOf<float>())
        number = *static_cast<const float*>(value);
    else if (klass == mr::ClassOf<double>())
        number = *static_cast<const double*>(value);
    else
        return 0;
    // NaN would fail both range checks below and reach the cast, which is undefined for it.
    if (std::isnan(number))
        return 0;
    // nearbyint rounds halves to even under the default rounding mode.
    const double rounded = std::nearbyint(number);
    // The limits are tested as doubles before the cast, because casting a value outside the int32
    // range is undefined. In range, 2.5 gives 2 and 3.5 gives 4.
    if (rounded >= 2147483647.0)
        return 2147483647;
    if (rounded <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(rounded);
}

// The items keep their order in the array, so keys sit at even indexes and each value follows its
// key.
System::Collections::Hashtable* WorldTweenArgs(std::initializer_list<ManagedObject*> pairs)
{
    ManagedArrayOf<ManagedObject*>* array = static_cast<ManagedArrayOf<ManagedObject*>*>(
        mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(pairs.size())));
    int32_t index = 0;
    for (ManagedObject* item : pairs)
        array->Set(index++, item);
    return TweenEngine::MakeArgTable(array);
}
