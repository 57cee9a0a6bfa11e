/*
 * Turns loosely typed event data into an int32 and gives level scripts short calls for waits,
 * achievements and the hero. It also holds the two installable tables through which the gameplay
 * world and the volume slider are reached. The conversion picks a path by the object's exact
 * class, and text and floating point values go through their own range-checked helpers. World
 * calls quietly do nothing or answer null while their table or entry is missing.
 */
#include "Game/Visuals/SequenceHelpers.h"

#include "Game/Visuals/EndingScripts.h"
#include "Game/Visuals/LevelSequences.h"
#include "Game/Visuals/LevelStateVisuals.h"

#include <cmath>
#include <string>

#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"

namespace
{
// Both tables are kept as bare pointers, so an installed one must stay valid until it is replaced
// or cleared with null.
const SequenceWorldServices* s_SequenceWorld = nullptr;
const VolumeSliderAccess* s_SliderAccess = nullptr;

bool SeqRoundedToInt(double number, int32_t* value)
{
    // NaN has to go first: it would pass both range comparisons below, and casting it to an
    // integer is undefined.
    if (std::isnan(number))
        return false;
    // nearbyint rounds halves to even under the default rounding mode.
    const double rounded = std::nearbyint(number);
    // The range is tested after rounding, so 2147483647.4 is accepted as 2147483647, while
    // 2147483647.5 rounds up to 2147483648 and is refused.
    if (rounded > 2147483647.0 || rounded < -2147483648.0)
        return false;
    *value = static_cast<int32_t>(rounded);
    return true;
}

// Any other Unicode space is not trimmed and makes the parse fail at the digit test.
bool SeqIsSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0; }

bool SeqParseDecimal(const ManagedString* text, int32_t* value)
{
    const char16_t* units = text->Chars();
    int32_t begin = 0;
    int32_t end = text->length;
    while (begin < end && SeqIsSpace(units[begin]))
        ++begin;
    while (end > begin && SeqIsSpace(units[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (units[begin] == u'+' || units[begin] == u'-'))
        negative = units[begin++] == u'-';
    // Empty text, blanks alone and a lone sign all end here. A blank after the sign, as in "- 5",
    // fails at the digit test instead.
    if (begin == end)
        return false;
    int64_t magnitude = 0;
    for (int32_t i = begin; i < end; ++i)
    {
        if (units[i] < u'0' || units[i] > u'9')
            return false;
        magnitude = magnitude * 10 + (units[i] - u'0');
        // The bound is one above the int32 maximum so that -2147483648 can pass. Testing after
        // each digit also keeps long text from overflowing the 64-bit total.
        if (magnitude > 2147483648LL)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    // Refuses 2147483648 without a minus sign, the one value the loop's bound lets through in
    // excess.
    if (signedValue > 2147483647LL)
        return false;
    *value = static_cast<int32_t>(signedValue);
    return true;
}
}  // namespace

void SetSequenceWorldServices(const SequenceWorldServices* services) { s_SequenceWorld = services; }
const SequenceWorldServices* GetSequenceWorldServices() { return s_SequenceWorld; }
void SetVolumeSliderAccess(const VolumeSliderAccess* access) { s_SliderAccess = access; }
const VolumeSliderAccess* GetVolumeSliderAccess() { return s_SliderAccess; }

namespace sequences
{
bool EventDataInt(ManagedObject* data, int32_t* value)
{
    if (data == nullptr)
    {
        *value = 0;
        return true;
    }
    ManagedClass* klass = mr::ObjectGetClass(data);
    // Text is handled before the unboxing, because a string is no boxed value.
    if (klass == mr::ClassOf<ManagedString>())
        return SeqParseDecimal(static_cast<ManagedString*>(data), value);
    const void* raw = mr::ObjectUnbox(data);
    if (klass == mr::ClassOf<int32_t>())
        *value = *static_cast<const int32_t*>(raw);
    else if (klass == mr::ClassOf<int16_t>())
        *value = *static_cast<const int16_t*>(raw);
    else if (klass == mr::ClassOf<uint8_t>())
        *value = *static_cast<const uint8_t*>(raw);
    else if (klass == mr::ClassOf<Bool>())
        *value = static_cast<const Bool*>(raw)->IsTrue() ? 1 : 0;
    else if (klass == mr::ClassOf<int64_t>())
    {
        const int64_t wide = *static_cast<const int64_t*>(raw);
        if (wide > 2147483647LL || wide < -2147483648LL)
            return false;
        *value = static_cast<int32_t>(wide);
    }
    else if (klass == mr::ClassOf<float>())
        return SeqRoundedToInt(*static_cast<const float*>(raw), value);
    else if (klass == mr::ClassOf<double>())
        return SeqRoundedToInt(*static_cast<const double*>(raw), value);
    else
        return false;
    return true;
}

ManagedObject* Wait(float seconds) { return reinterpret_cast<ManagedObject*>(quarnapi::NewWaitForSeconds(seconds)); }

void ReportAchievement(const char* id)
{
    const GameWorldServices* world = GetGameWorldServices();
    if (world != nullptr && world->reportAchievementProgress != nullptr)
        world->reportAchievementProgress(mr::StringFromUtf8(id), 100.0);
}

// A null answer does not tell a level without a hero from a world table that is not installed.
ManagedObject* Hero()
{
    const GameWorldServices* world = GetGameWorldServices();
    return world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr;
}

}  // namespace sequences

void AddLevelScriptClasses(mr::AssemblyBuilder& assembly)
{
    AddLevelStateVisualClasses(assembly);
    AddLevelSequenceClasses(assembly);
    AddEndingScriptClasses(assembly);
}
