// Stand-ins around the story pieces for their tests and benchmark:
//
// - TextBubbleDouble, a script component of the tests' assembly standing in
//   for the interface's text bubble: its owner id, the text it shows, its
//   offset and a busy flag the test sets; the interface's table (a copy of
//   the one installed before) finds it (the first live one whose owner id is
//   0 or the story id, in the order made), shows and hides it, reads busy
//   and keeps the class-wide alternation flag; the screen overlay is a
//   count that hiding keeps at 0 or more.
// - The story and text tables, loaded from rows made in code (the text the
//   same in every language).
// - A story character: a skeleton written here with every animation the rig
//   controller names (each 0.5 s; walks 1 s), its two side anchors, and the
//   story piece beside it with a tap area, a detection area and a prompt.
//
// Everything installed is given back when the doubles go. Include after
// GameplayHarness.h; StoryDoublesDefinitions.h is included by exactly one
// file per program, which also adds the class.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "UI/EventSystem/UIComponent.h"
#include "Game/World/Testing/GameplayHarness.h"

struct RigCharacterController;
struct RigStateByLevel;
struct StoryPiece;
struct StoryTeller;
namespace SkeletonKit
{
struct SkeletonAnimation;
}

namespace storytest
{
struct TextBubbleDouble : QuarnEngine::MonoBehaviour
{
    int32_t ownerId;
    Bool busy;
    ManagedString* text;
    Bool shown;
    float offsetX;
    int32_t shows;
    int32_t hides;
};

// A prompt marker: a UI component with the base's IsActiveAndEnabled.
struct PromptDouble : QuarnEngine::UI::UIComponent
{
};

// A story of the table: its id and the lines of its three sets (keys made
// from the id).
struct StoryLines
{
    int32_t id;
    std::vector<std::string> set0, set1, set2;
};

struct StoryCharacter
{
    StoryPiece* piece = nullptr;
    RigStateByLevel* character = nullptr;
    RigCharacterController* rig = nullptr;
    SkeletonKit::SkeletonAnimation* skeleton = nullptr;
    QuarnEngine::Component* tapArea = nullptr;
    QuarnEngine::Component* detectArea = nullptr;
    QuarnEngine::Component* prompt = nullptr;
    TextBubbleDouble* bubble = nullptr;
};

class StoryDoubles
{
public:
    StoryDoubles(gameplaytest::GameplayWorld& world, const std::vector<StoryLines>& stories);
    ~StoryDoubles();
    StoryDoubles(const StoryDoubles&) = delete;
    StoryDoubles& operator=(const StoryDoubles&) = delete;

    static int32_t& OverlayCount();
    static int32_t& AlternateFlag();

    TextBubbleDouble* MakeBubble(const char* name, int32_t ownerId);
    // The character at x with its piece, anchors at x - 1 and x + 1, the
    // piece's bubble owned by the story; all woken together.
    StoryCharacter MakeCharacter(const char* name, float x, int32_t storyId, int32_t initialSide = 1);
    StoryTeller* MakeTeller(const char* name, float x, int32_t storyId);
    // The animation on the kit's track 0 ("" when none), and the one queued after it.
    static std::string Current(RigCharacterController* rig);
    static std::string Queued(RigCharacterController* rig);

private:
    gameplaytest::GameplayWorld& m_World;
    std::vector<int32_t> m_Assets;
};

// The text of a bubble ("" when none).
std::string BubbleText(TextBubbleDouble* bubble);
// The types of the hub events recorded (the data left out).
std::vector<std::string> HubTypes();
}  // namespace storytest

QUARN_DECLARE_MANAGED_TYPE(storytest::TextBubbleDouble);
QUARN_DECLARE_MANAGED_TYPE(storytest::PromptDouble);
