/*
 * Supplies two things to users of the UI's events: a table pairing each listed event's name with
 * its constant, and a conversion of an event's boxed data to a 32-bit integer. ConvertToInt tries
 * one class after another, and the first exact match decides how the value is read. Wide integers,
 * floating-point numbers and text then pass through a range check, so a value that does not fit
 * raises an overflow and is never cut short. Nothing here keeps state between calls.
 */
#include "Game/UI/UiEvents.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"

namespace uievent
{
namespace
{
// EventTypes hands out exactly these entries, so a new event constant stays unknown to its callers
// until it gets a line here.
const worldnames::NameEntry kUiEventTypes[] = {
    {"HideHud", HideHud},
    {"ShowHud", ShowHud},
    {"SetHudInteractive", SetHudInteractive},
    {"PointAtActionA", PointAtActionA},
    {"PointAtActionB", PointAtActionB},
    {"PointAtFeatureToggle", PointAtFeatureToggle},
    {"PointAtExtraTarget", PointAtExtraTarget},
    {"HidePointer", HidePointer},
    {"SetActionAEnabled", SetActionAEnabled},
    {"SetActionBEnabled", SetActionBEnabled},
    {"SetActionAVisible", SetActionAVisible},
    {"CollectedCountChanged", CollectedCountChanged},
    {"SecondaryPointerDown", SecondaryPointerDown},
    {"SecondaryPointerUp", SecondaryPointerUp},
    {"KeyDown", KeyDown},
    {"KeyUp", KeyUp},
    {"ActionAPressed", ActionAPressed},
    {"ActionAReleased", ActionAReleased},
    {"ActionAReleasedAway", ActionAReleasedAway},
    {"ActionBPressed", ActionBPressed},
    {"ActionBReleased", ActionBReleased},
    {"ActionBReleasedAway", ActionBReleasedAway},
    {"HighlightEnded", HighlightEnded},
    {"LevelRestarting", LevelRestarting},
    {"HidePopup", HidePopup},
    {"PopupMessage", PopupMessage},
    {"PopupMessageHeld", PopupMessageHeld},
    {"PopupHidden", PopupHidden},
    {"HideCursor", HideCursor},
    {"ShowCursor", ShowCursor},
    {"MapMoving", MapMoving},
    {"MapSettled", MapSettled},
    {"MapClosed", MapClosed},
    {"LevelButtonPressed", LevelButtonPressed},
    {"LevelCardPressed", LevelCardPressed},
    {"ShowInfoPanel", ShowInfoPanel},
    {"InfoPanelClosed", InfoPanelClosed},
    {"IntroPanelClosed", IntroPanelClosed},
    {"PassageEntered", PassageEntered},
    {"BeginStory", BeginStory},
    {"MarkerPulseOn", MarkerPulseOn},
    {"MarkerPulseOff", MarkerPulseOff},
    {"LevelCompleted", LevelCompleted},
    {"ScrollerSnapToEnd", ScrollerSnapToEnd},
    {"ScrollerAddRider", ScrollerAddRider},
    {"ScrollerRemoveRider", ScrollerRemoveRider},
    {"ScrollerDip", ScrollerDip},
    {"ScrollerMoveStarted", ScrollerMoveStarted},
    {"ScrollerRaised", ScrollerRaised},
    {"ScrollerDipEnded", ScrollerDipEnded},
    {"ScrollerSnapped", ScrollerSnapped},
    {"PairClosed", PairClosed},
    {"StoryEnded", StoryEnded},
    {"TargetSelected", TargetSelected},
    {"LevelObjectUsed", LevelObjectUsed},
    {"LevelObjectCleared", LevelObjectCleared},
    {"LevelReady", LevelReady},
    {"TokensGathered", TokensGathered},
    {"DragStarted", DragStarted},
    {"DragEnded", DragEnded},
    {"TouchPressed", TouchPressed},
    {"TouchReleased", TouchReleased},
    {"HeroAnimationSignal", HeroAnimationSignal},
    {"SensorStateChanged", SensorStateChanged},
    {"SensorReleased", SensorReleased},
};

// Matches the exact class only and does no conversion. On a mismatch the value is left untouched,
// which is why callers read theirs only after true. The value is read 16 bytes from the object's
// start, so this offset must follow any change in the object layout.
template<class T>
bool Unboxed(ManagedObject* data, T* value)
{
    if (data->klass != mr::ClassOf<T>())
        return false;
    *value = *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(data) + 16);
    return true;
}

int32_t Rounded(double value)
{
    // The bounds are the values that still round into range: 2147483647.4 becomes 2147483647,
    // while 2147483647.5 would round up out of it. Written as a negation so that NaN, which fails
    // every comparison, also raises.
    if (!(value >= -2147483648.5 && value < 2147483647.5))
        mr::RaiseOverflow();
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A
    // plain cast would drop the fraction.
    return static_cast<int32_t>(std::nearbyint(value));
}

int32_t Narrowed(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        mr::RaiseOverflow();
    return static_cast<int32_t>(value);
}
}  // namespace

// The span views a constant array, so it stays valid for the whole run.
std::span<const worldnames::NameEntry> EventTypes() { return kUiEventTypes; }

// Null counts as 0. A class that none of the branches names ends in an invalid cast, so a new
// payload type needs its own branch.
int32_t ConvertToInt(ManagedObject* data)
{
    if (data == nullptr)
        return 0;
    {
        int32_t v;
        if (Unboxed(data, &v))
            return v;
    }
    {
        Bool v;
        if (Unboxed(data, &v))
            return v.IsTrue() ? 1 : 0;
    }
    {
        int64_t v;
        if (Unboxed(data, &v))
            return Narrowed(v);
    }
    {
        int16_t v;
        if (Unboxed(data, &v))
            return v;
    }
    {
        uint8_t v;
        if (Unboxed(data, &v))
            return v;
    }
    {
        float v;
        if (Unboxed(data, &v))
            return Rounded(v);
    }
    {
        double v;
        if (Unboxed(data, &v))
            return Rounded(v);
    }
    if (data->klass == mr::ClassOf<ManagedString>())
    {
        // The parse below works with pointers into this copy, so it has to outlive them.
        const std::string text = mr::StringToUtf8(static_cast<ManagedString*>(data));
        const char* begin = text.c_str();
        // Leading blanks must go before begin is compared with end. Otherwise, for text made only
        // of blanks, the trailing loop would move end past begin and the text would pass as 0.
        while (*begin == ' ' || *begin == '\t')
            ++begin;
        char* end = nullptr;
        // strtoll sets errno on a range error but does not clear it on success, so an old ERANGE
        // would look like a new one.
        errno = 0;
        const long long value = std::strtoll(begin, &end, 10);
        while (end != nullptr && (*end == ' ' || *end == '\t'))
            ++end;
        // Refuses text with no digits and text with anything but blanks after the number: " 12 "
        // gives 12, while "1 2" and "3.5" raise. Checked before the range, so malformed text gets
        // the format error even when its digits are too many.
        if (end == begin || end == nullptr || *end != '\0')
            mr::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
        if (errno == ERANGE)
            mr::RaiseOverflow();
        // ERANGE covers only numbers beyond 64 bits; 3000000000 parses without it and is caught
        // here.
        return Narrowed(value);
    }
    mr::RaiseInvalidCast();
}
}  // namespace uievent
