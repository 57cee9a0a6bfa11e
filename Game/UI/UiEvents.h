// The event types the game's interface posts and handles on the game's
// event hub, one constant each under its role's name; the text is what the
// hub carries. Where the game world (Game/World/WorldNames.h) or the
// behaviours post or handle the same event, the text is theirs: the notice
// (PopupMessage) is the world's "ShowNotice", the HUD's action switch
// (SetActionAEnabled) its "HudActionEnabled", the debug keys' key and mouse
// events "KeyDown", "KeyUp", "MouseButtonDown" and "MouseButtonUp", the
// cursor's "CursorHide" and "CursorShow", the HUD's hide and show the
// visuals' "HudHide" and "HudShow", the HUD's action events the hero's
// "HeroActionStart" … "HandoverAbort", the collected count's change the
// level state's "LevelCountChanged", the sensor panel's events the circle
// sensors' "CarrierStarted" and "CarrierReleased". The world's names StoryEnded,
// LevelCompleted, ScrollerMoveStarted, TokensGathered and TargetSelected
// stand for a story's end, the level solved for the first time, the
// scroller's move, the pieces gathered and a level object tapped.
//
// ConvertToInt is the hub data's integer rule of the interface's handlers:
// null reads as 0, a boolean as 0 or 1, an integer of any width as itself,
// a float or double rounded half to even, a string parsed as a decimal
// integer; anything else raises InvalidCastException (FormatException or
// OverflowException for a string that does not parse or does not fit).
#pragma once

#include <cstdint>
#include <span>

#include "Game/World/WorldNames.h"

struct ManagedObject;

namespace uievent
{
// The HUD's controls (the HUD handles them).
inline constexpr char HideHud[] = "HudHide";
inline constexpr char ShowHud[] = "HudShow";
inline constexpr char SetHudInteractive[] = "SetHudInteractive";
inline constexpr char PointAtActionA[] = "PointAtActionA";
inline constexpr char PointAtActionB[] = "PointAtActionB";
inline constexpr char PointAtFeatureToggle[] = "PointAtFeatureToggle";
inline constexpr char PointAtExtraTarget[] = "PointAtExtraTarget";
inline constexpr char HidePointer[] = "HidePointer";
inline constexpr char SetActionAEnabled[] = "HudActionEnabled";
inline constexpr char SetActionBEnabled[] = "SetActionBEnabled";
inline constexpr char SetActionAVisible[] = "SetActionAVisible";
inline constexpr char CollectedCountChanged[] = "LevelCountChanged";
inline constexpr char SecondaryPointerDown[] = "MouseButtonDown";
inline constexpr char SecondaryPointerUp[] = "MouseButtonUp";
inline constexpr char KeyDown[] = "KeyDown";
inline constexpr char KeyUp[] = "KeyUp";

// Posted by the HUD: the hero's action events.
inline constexpr char ActionAPressed[] = "HeroActionStart";
inline constexpr char ActionAReleased[] = "HeroActionEnd";
inline constexpr char ActionAReleasedAway[] = "HeroActionAbort";
inline constexpr char ActionBPressed[] = "HandoverStart";
inline constexpr char ActionBReleased[] = "HandoverEnd";
inline constexpr char ActionBReleasedAway[] = "HandoverAbort";
inline constexpr char HighlightEnded[] = "HighlightEnded";
inline constexpr char LevelRestarting[] = "LevelRestarting";

// Overlay, popup and cursor.
inline constexpr char HidePopup[] = "HidePopup";
inline constexpr char PopupMessage[] = "ShowNotice";
inline constexpr char PopupMessageHeld[] = "PopupMessageHeld";
inline constexpr char PopupHidden[] = "PopupHidden";
inline constexpr char HideCursor[] = "CursorHide";
inline constexpr char ShowCursor[] = "CursorShow";

// World map and menus.
inline constexpr char MapMoving[] = "MapMoving";
inline constexpr char MapSettled[] = "MapSettled";
inline constexpr char MapClosed[] = "MapClosed";
inline constexpr char LevelButtonPressed[] = "LevelButtonPressed";
inline constexpr char LevelCardPressed[] = "LevelCardPressed";

// Panels and prompts.
inline constexpr char ShowInfoPanel[] = "ShowInfoPanel";
inline constexpr char InfoPanelClosed[] = "InfoPanelClosed";
inline constexpr char IntroPanelClosed[] = "IntroPanelClosed";
inline constexpr char PassageEntered[] = "PassageEntered";
inline constexpr char BeginStory[] = "BeginStory";
inline constexpr char MarkerPulseOn[] = "MarkerPulseOn";
inline constexpr char MarkerPulseOff[] = "MarkerPulseOff";

// The level scroller.
inline constexpr char LevelCompleted[] = "LevelCompleted";
inline constexpr char ScrollerSnapToEnd[] = "ScrollerSnapToEnd";
inline constexpr char ScrollerAddRider[] = "ScrollerAddRider";
inline constexpr char ScrollerRemoveRider[] = "ScrollerRemoveRider";
inline constexpr char ScrollerDip[] = "ScrollerDip";
inline constexpr char ScrollerMoveStarted[] = "ScrollerMoveStarted";
inline constexpr char ScrollerRaised[] = "ScrollerRaised";
inline constexpr char ScrollerDipEnded[] = "ScrollerDipEnded";
inline constexpr char ScrollerSnapped[] = "ScrollerStepped";

// Level objects and level scripts.
inline constexpr char PairClosed[] = "PairClosed";
inline constexpr char StoryEnded[] = "StoryEnded";
inline constexpr char TargetSelected[] = "TargetSelected";
inline constexpr char LevelObjectUsed[] = "LevelObjectUsed";
inline constexpr char LevelObjectCleared[] = "LevelObjectCleared";
inline constexpr char LevelReady[] = "LevelReady";
inline constexpr char TokensGathered[] = "TokensGathered";
inline constexpr char DragStarted[] = "DragStarted";
inline constexpr char DragEnded[] = "DragEnded";
inline constexpr char TouchPressed[] = "TouchPressed";
inline constexpr char TouchReleased[] = "TouchReleased";
inline constexpr char HeroAnimationSignal[] = "HeroAnimationSignal";
inline constexpr char SensorStateChanged[] = "CarrierStarted";
inline constexpr char SensorReleased[] = "CarrierReleased";

// Every event above, key (its constant's name) to text, in the order above.
std::span<const worldnames::NameEntry> EventTypes();

int32_t ConvertToInt(ManagedObject* data);
}  // namespace uievent
