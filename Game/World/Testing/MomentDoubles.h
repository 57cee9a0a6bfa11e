// Stand-ins around the scripted moments (save points, teleports, boarding,
// the hero mimic, the finale button, hints and markers) for their tests:
//
// - Recorded animators: MakeAnimator gives a managed QuarnEngine.Animator
//   that reads as a live engine object with no native animator behind it,
//   and the scripting API's Animator.Play internal call (its hash form, to
//   which the by-name forms lead) is replaced, while the doubles live, by a
//   recorder of what any animator is told to play: PlayedStates() holds "<animator> <state> <layer>
//   <normalized time>" (the state by name when a test named it through
//   KnowStates, the time "-inf" for the by-name form without a time).
// - The interface's table: a copy of the one installed before, with the
//   screen overlay, the tutorial hint (busy 1.0 s of game time after each
//   show and hide, its wait a 1.0 s wait then) and the world hint bubble
//   recorded in MomentLog() as "overlay show", "overlay hide", "hint show
//   <object>", "hint hide <object> reset|keep", "hint wait <object>",
//   "bubble show <key> <x> <y>", "bubble hide"; and the visuals' table with
//   the effect manager's visibility ("effects shown|hidden").
// - A timed enabler stand-in (a script component with a flag) read through
//   the hint spot's reader.
// - A save: the save manager's own new save (SaveManager::Load) in a fresh
//   temporary persistent-data folder and under a fixed device id (both fake
//   internal calls), at a level of a level table of its own.
//
// Everything installed is given back when the doubles go. Include after GameplayHarness.h;
// MomentDoublesDefinitions.h is included by exactly one file per program,
// which also adds the classes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"

struct SaveData;

namespace momenttest
{
std::vector<std::string>& PlayedStates();
std::vector<std::string>& MomentLog();
// The text PlayedStates() holds for the play (what the recorder writes).
std::string Played(const char* animator, const char* state, int32_t layer, float time);

struct TimedEnablerDouble : QuarnEngine::MonoBehaviour
{
    Bool flag;
};

class MomentDoubles
{
public:
    // The level of the save and its group.
    static constexpr int32_t kLevel = 9301;
    static constexpr int32_t kGroup = 93;

    explicit MomentDoubles(gameplaytest::GameplayWorld& world);
    ~MomentDoubles();
    MomentDoubles(const MomentDoubles&) = delete;
    MomentDoubles& operator=(const MomentDoubles&) = delete;

    // A recorded animator named for PlayedStates().
    QuarnEngine::Animator* MakeAnimator(const char* name);
    // State names the recorder reports by name.
    static void KnowStates(std::initializer_list<const char*> names);

    // The save manager's new save, loaded, at kLevel (group kGroup).
    SaveData* NewSave();
    // Adds the node to the reached nodes of the current group.
    static void RecordNode(int32_t nodeId);
    // The save file as it stands, decoded (null when it does not decode).
    static SaveData* SaveFileTree();

    // A hint's busy flag as the interface would keep it.
    static bool HintBusy(ManagedObject* hint);

private:
    std::string m_Folder;
    std::vector<std::unique_ptr<mr::ScopedInternalCall>> m_Calls;
};
}  // namespace momenttest

QUARN_DECLARE_MANAGED_TYPE(momenttest::TimedEnablerDouble);
