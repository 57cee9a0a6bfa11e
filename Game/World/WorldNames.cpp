#include "Game/World/WorldNames.h"

#include <cstring>

namespace worldnames
{
namespace
{
const NameEntry kLayers[] = {
    {"HeroLayer", "Hero"},
    {"PieceLayer", "Piece"},
    {"ConsumeLayer", "Consume"},
    {"BlockingLayerA", "BlockingA"},
    {"BlockingLayerB", "BlockingB"},
    {"CeilingLayer", "Ceiling"},
    {"TravelBlockLayer", "TravelBlock"},
    // The splash emitters' boxes (Game/Visuals).
    {"SplashLayer", "Splash"},
};

const NameEntry kTags[] = {
    {"HeroTag", "Hero"},
    {"HolderTag", "Holder"},
    {"PickupTag", "Pickup"},
};

const NameEntry kEventTypes[] = {
    {"CameraSwitchRequest", "CameraSwitchRequest"},
    {"CarrierReleased", "CarrierReleased"},
    {"CarrierStarted", "CarrierStarted"},
    {"ChannelOff", "ChannelOff"},
    {"ChannelOn", "ChannelOn"},
    {"DropTargetCleared", "DropTargetCleared"},
    // The character animator driver's cues (Game/Visuals).
    {"CharacterCueA", "CharacterCueA"},
    {"CharacterCueB", "CharacterCueB"},
    {"CharacterCueC", "CharacterCueC"},
    {"DropTargetShown", "DropTargetShown"},
    // The visuals' level scripts (Game/Visuals: LevelStateVisuals.h,
    // LevelSequences.h, EndingScripts.h).
    {"HudStoryEnded", "HudStoryEnded"},
    {"HudActionRelayed", "HudActionRelayed"},
    {"ResultMenu", "ResultMenu"},
    {"ResultExtra", "ResultExtra"},
    {"EffectsHidden", "EffectsHidden"},
    {"HudHide", "HudHide"},
    {"HudShow", "HudShow"},
    {"LevelLoopFadeOut", "LevelLoopFadeOut"},
    {"CharacterClosed", "CharacterClosed"},
    {"CharacterFinished", "CharacterFinished"},
    {"ExitReached", "ExitReached"},
    {"ExitSignal", "ExitSignal"},
    {"ExitToMainScene", "ExitToMainScene"},
    {"GateEntered", "GateEntered"},
    {"GatesOpened", "GatesOpened"},
    {"HandoverDone", "HandoverDone"},
    {"HeroControlChanged", "HeroControlChanged"},
    {"HolderConsumed", "HolderConsumed"},
    {"HudActionEnabled", "HudActionEnabled"},
    {"HudButtonUsed", "HudButtonUsed"},
    {"HudMarkerHome", "HudMarkerHome"},
    {"HudPanelHide", "HudPanelHide"},
    // The debug keys' key-down and key-up events (Game/Behaviours).
    {"KeyCommand", "KeyUp"},
    {"KeyPressed", "KeyDown"},
    {"LevelCompleted", "LevelCompleted"},
    {"LevelCompletionReady", "LevelCompletionReady"},
    {"LevelObjectAnnounced", "LevelObjectAnnounced"},
    {"LevelStateSaved", "LevelStateSaved"},
    {"MarkPoint", "MarkPoint"},
    {"MarkTransform", "MarkTransform"},
    {"MimicCue", "MimicCue"},
    {"MoveHeroTo", "MoveHeroTo"},
    {"MoverArrived", "MoverArrived"},
    {"MoverDeparted", "MoverDeparted"},
    {"MusicStart", "MusicStart"},
    {"NextChapter", "NextChapter"},
    {"ObjectSolved", "ObjectSolved"},
    {"ObjectUnsolved", "ObjectUnsolved"},
    {"PairClosed", "PairClosed"},
    {"PickupSequenceStarted", "PickupSequenceStarted"},
    {"PointOutTransform", "PointOutTransform"},
    {"ProgressCommitted", "ProgressCommitted"},
    // Two types the hero event reactor declares that nothing posts.
    {"ReactorIgnoredB", "ReactorIgnoredB"},
    {"ReactorIgnoredC", "ReactorIgnoredC"},
    {"SavePointReached", "SavePointReached"},
    // The level scroller's move start (the game's interface).
    {"ScrollerMoveStarted", "ScrollerMoveStarted"},
    {"SequenceFinished", "SequenceFinished"},
    {"ShowNotice", "ShowNotice"},
    {"StoryCue", "StoryCue"},
    {"StoryEnded", "StoryEnded"},
    {"StoryLineNext", "StoryLineNext"},
    {"StoryLineShown", "StoryLineShown"},
    {"StoryStarted", "StoryStarted"},
    {"TargetDeselected", "TargetDeselected"},
    {"TargetSelected", "TargetSelected"},
    {"TokensGathered", "TokensGathered"},
    {"HandoverAbort", "HandoverAbort"},
    {"HandoverEnd", "HandoverEnd"},
    {"HandoverStart", "HandoverStart"},
    {"HeroActionAbort", "HeroActionAbort"},
    {"HeroActionEnd", "HeroActionEnd"},
    {"HeroActionStart", "HeroActionStart"},
    {"HeroPieceChanged", "HeroPieceChanged"},
    {"PickupCollected", "PickupCollected"},
    {"SortingApplyEvent", "SortingApply"},
};

// Methods that sibling components, delayed calls and tween callbacks reach
// by name: each text is also the name of the method that receives it.
const NameEntry kMessages[] = {
    {"ActorFlagChanged", "ActorFlagChanged"},
    {"TrailStepMessage", "OnTrailStep"},
    {"WaypointReachedMessage", "OnWaypointReached"},
    {"TweenMoverUpdateMethod", "OnMoverStep"},
    {"RetargetMethod", "Retarget"},
    {"RequirementsChanged", "RequirementsChanged"},
    {"RelayMessage", "RelayMessage"},
    {"RelayCheckMethod", "CheckArrival"},
    {"HideMethod", "Hide"},
    {"TurnTimeoutMethod", "OnTurnTimeout"},
    // A map gate tells its variants that its open flag was set; a portal's
    // width tween calls its opening's setter.
    {"GateStateChanged", "GateStateChanged"},
    // A registered level item tells its object's components of its state.
    {"RegisteredItemChanged", "RegisteredItemChanged"},
    {"PortalWidthUpdate", "SetOpeningWidth"},
    // The carriers' tween callbacks: a travel's and a hop's end, the step
    // message no carrier or mechanism receives, the end of the hero
    // carrier's ride and of a level mechanism's move, and the hero
    // carrier's delayed call that points the HUD at it.
    {"CarrierMoveDone", "OnCarrierMoveDone"},
    {"CarrierHopDone", "OnCarrierHopDone"},
    {"TweenStepMessage", "OnCarrierTweenStep"},
    {"TweenDoneMessage", "OnCarrierRideDone"},
    {"HudMarkMethod", "PointOut"},
    // The hero's gathering piece: its circle's value tweens.
    {"GatherRadiusMethod", "SetGatherRadius"},
    {"ShrinkDoneMethod", "OnShrinkDone"},
    // The rising holder: its rise's end and its two timed calls.
    {"RiseArrivedMethod", "StopRise"},
    {"ExpireMethod", "Expire"},
    {"HintOnMethod", "HintOn"},
    // The channel mover's move tween.
    {"MoverStepMessage", "OnChannelMoveStep"},
    {"MoverDoneMessage", "OnChannelMoveDone"},
    // The reparenting prop's two delayed calls: the reparenting 3.0 s after
    // its flag, its end 0.5 s after that.
    {"ReparentFlagMethod", "Reparent"},
    {"ReparentDoneMethod", "Finish"},
};
}  // namespace

std::span<const NameEntry> Layers() { return kLayers; }
std::span<const NameEntry> Tags() { return kTags; }
std::span<const NameEntry> EventTypes() { return kEventTypes; }
std::span<const NameEntry> Messages() { return kMessages; }

const char* TextOf(std::span<const NameEntry> table, const char* key)
{
    if (key == nullptr)
        return nullptr;
    for (const NameEntry& entry : table)
        if (std::strcmp(entry.key, key) == 0)
            return entry.text;
    return nullptr;
}
}  // namespace worldnames
