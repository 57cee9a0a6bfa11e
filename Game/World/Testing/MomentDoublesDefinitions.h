// The definitions of MomentDoubles.h; included by exactly one file per
// program, after GameplayHarnessDefinitions.h and GateDoublesDefinitions.h.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"

// Stands in for the animator's play call, the data path, the device identifier and the UI and
// visual services while a MomentDoubles lives, and records what the tested code does to them as
// lines of text. The fakes are plain functions without a context argument, so they share the one
// MomentState. The constructor saves the installed tables and level fields and the destructor puts
// them back. Because there is a single set of saved values, two doubles must not be alive at once:
// the second would save the first one's tables as the ones to restore.
QUARN_DEFINE_MANAGED_TYPE(momenttest::TimedEnablerDouble)
{
    builder.Name("GameWorldTests", "TimedEnablerDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("flag", &momenttest::TimedEnablerDouble::flag);
}

namespace momenttest
{
namespace
{
void AddMomentDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TimedEnablerDouble>();
}
// The comma expression runs the registration during static initialization and then yields true.
// The constructor names the constant only so that it counts as used.
const bool s_MomentDoubleClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddMomentDoubleClasses), true);

// What a recorded animator's native pointer points at: never read.
char s_AnimatorStandIn = 0;

// The maps hold raw object pointers that the collector does not see, so a key keeps nothing alive.
// For the animators the strong handles do that; the hints have no such handle here.
struct MomentState
{
    std::map<const ManagedObject*, std::string> animatorNames;
    std::vector<uint32_t> handles;
    std::map<int32_t, std::string> stateNames;
    // The game time in seconds at which a hint stops being busy; a hint without an entry is idle.
    std::map<const ManagedObject*, float> hintBusyUntil;
    std::string dataFolder;
    // The tables are kept here because the installed service pointers refer to them directly until
    // the destructor restores the earlier ones.
    GameUiServices ui{};
    const GameUiServices* uiBefore = nullptr;
    GameVisualServices visuals{};
    const GameVisualServices* visualsBefore = nullptr;
    TimedEnablerFlagReader readerBefore = nullptr;
    int32_t levelBefore = 0, groupBefore = 0;
    Bool firstVisitBefore{}, checkpointBefore{};
};

MomentState& State()
{
    static MomentState state;
    return state;
}

// Shared by RecordPlay and Played, so equal times give equal text. The %g format drops trailing
// zeros: 0.5 becomes "0.5" and 1.0 becomes "1".
std::string TimeText(float time)
{
    if (std::isinf(time))
        return time < 0.0f ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(time));
    return text;
}

// A hash that KnowStates has not been given is written as its number, such as "#123", so an
// unexpected state still leaves a line.
std::string StateText(int32_t hash)
{
    const auto found = State().stateNames.find(hash);
    return found != State().stateNames.end() ? found->second : "#" + std::to_string(hash);
}

// The liveness check comes before get_gameObject, so an object that is no component, or one that
// no longer converts to true, gives "(none)".
std::string ObjectName(ManagedObject* object)
{
    QuarnEngine::Component* component = mr::As<QuarnEngine::Component>(object);
    return component != nullptr && QuarnEngine::Object::op_Implicit(component).IsTrue()
               ? mr::StringToUtf8(component->get_gameObject()->get_name())
               : std::string("(none)");
}

// An animator named "Door" playing the known state "Open" on layer 0 at time 0 records "Door Open
// 0 0". The name given to MakeAnimator wins over the game object's name.
void RecordPlay(QuarnEngine::Animator* animator, int32_t hash, int32_t layer, float time)
{
    const auto found = State().animatorNames.find(animator);
    // A stand-in of an earlier test has no game object to name it by.
    const bool standIn = animator != nullptr && animator->m_CachedPtr == &s_AnimatorStandIn;
    const std::string name = found != State().animatorNames.end() ? found->second : standIn ? "(earlier stand-in)" : ObjectName(animator);
    PlayedStates().push_back(name + " " + StateText(hash) + " " + std::to_string(layer) + " " + TimeText(time));
}

ManagedString* FakeDataPath() { return mr::StringFromUtf8(State().dataFolder.c_str()); }
ManagedString* FakeDeviceId() { return mr::StringFromUtf8("moment-device"); }

// The fake internal calls, registered while the doubles live.
void InstallFakeCalls(std::vector<std::unique_ptr<mr::ScopedInternalCall>>& calls)
{
    // The casts to this type stop compiling if RecordPlay's parameters change. The same recorder
    // is registered under the short name and under the one with the full signature, so either
    // spelling reaches it.
    typedef void PlayCall(QuarnEngine::Animator*, int32_t, int32_t, float);
    calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Animator::Play", static_cast<PlayCall*>(&RecordPlay)));
    calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Animator::Play(System.Int32,System.Int32,System.Single)",
                                                             static_cast<PlayCall*>(&RecordPlay)));
    // FakeDataPath reads the folder at each call, which lets NewSave choose it after this
    // registration.
    calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Application::get_persistentDataPath", &FakeDataPath));
    calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.SystemInfo::get_deviceUniqueIdentifier", &FakeDeviceId));
}

void Note(const std::string& line) { MomentLog().push_back(line); }

void DoubleShowOverlay() { Note("overlay show"); }
void DoubleHideOverlay() { Note("overlay hide"); }

// Each show or hide restarts one second of game time: shown at 5.0 and hidden at 5.4, a hint is
// busy until 6.4, not 6.0.
void MarkHintBusy(ManagedObject* hint)
{
    State().hintBusyUntil[hint] = QuarnEngine::Time::get_time() + 1.0f;
}

void DoubleShowHint(ManagedObject* hint)
{
    Note("hint show " + ObjectName(hint));
    MarkHintBusy(hint);
}

void DoubleHideHint(ManagedObject* hint, bool resetLayer)
{
    Note("hint hide " + ObjectName(hint) + (resetLayer ? " reset" : " keep"));
    MarkHintBusy(hint);
}

// Gives a wait for the time that is left, or null when there is none. A hint shown at 10.0 and
// asked at 10.25 waits 0.75 seconds; asked at 11.0 it has 0 left and gives null.
ManagedObject* DoubleHintWaitIdle(ManagedObject* hint)
{
    Note("hint wait " + ObjectName(hint));
    const auto found = State().hintBusyUntil.find(hint);
    if (found == State().hintBusyUntil.end())
        return nullptr;
    const float left = found->second - QuarnEngine::Time::get_time();
    return left > 0.0f ? reinterpret_cast<ManagedObject*>(quarnapi::NewWaitForSeconds(left)) : nullptr;
}

// Logs the key rather than its text. Key "Tap" at 1.5, 2 gives "bubble show Tap 1.5 2", with "
// (plain)" after the key when it is not to be localized.
void DoubleShowBubble(ManagedString* key, bool localize, float x, float y)
{
    char at[64];
    std::snprintf(at, sizeof(at), " %g %g", static_cast<double>(x), static_cast<double>(y));
    Note("bubble show " + mr::StringToUtf8(key) + (localize ? "" : " (plain)") + at);
}

void DoubleHideBubble() { Note("bubble hide"); }

void DoubleEffectsVisible(bool visible) { Note(visible ? "effects shown" : "effects hidden"); }

// For a sender of another class the result is false and the flag is left untouched.
bool DoubleReadEnabler(ManagedObject* sender, bool* flag)
{
    TimedEnablerDouble* enabler = mr::As<TimedEnablerDouble>(sender);
    if (enabler == nullptr)
        return false;
    *flag = enabler->flag.IsTrue();
    return true;
}
}  // namespace

std::vector<std::string>& PlayedStates()
{
    static std::vector<std::string> played;
    return played;
}

std::vector<std::string>& MomentLog()
{
    static std::vector<std::string> log;
    return log;
}

// Builds the line RecordPlay would write, so the order of the parts and the single spaces must
// stay the same in both.
std::string Played(const char* animator, const char* state, int32_t layer, float time)
{
    return std::string(animator) + " " + state + " " + std::to_string(layer) + " " + TimeText(time);
}

MomentDoubles::MomentDoubles(gameplaytest::GameplayWorld&)
{
    (void)s_MomentDoubleClassesAdded;
    InstallFakeCalls(m_Calls);
    MomentState& state = State();
    PlayedStates().clear();
    MomentLog().clear();
    state.hintBusyUntil.clear();
    state.uiBefore = GetGameUiServices();
    // Starting from a copy of the installed table keeps the entries that are not replaced below;
    // without a table they stay null.
    state.ui = state.uiBefore != nullptr ? *state.uiBefore : GameUiServices{};
    state.ui.showScreenOverlay = &DoubleShowOverlay;
    state.ui.hideScreenOverlay = &DoubleHideOverlay;
    state.ui.showTutorialHint = &DoubleShowHint;
    state.ui.hideTutorialHint = &DoubleHideHint;
    state.ui.tutorialHintWaitIdle = &DoubleHintWaitIdle;
    state.ui.showHintBubble = &DoubleShowBubble;
    state.ui.hideHintBubble = &DoubleHideBubble;
    SetGameUiServices(&state.ui);
    state.visualsBefore = GetGameVisualServices();
    state.visuals = state.visualsBefore != nullptr ? *state.visualsBefore : GameVisualServices{};
    state.visuals.setEffectsVisible = &DoubleEffectsVisible;
    SetGameVisualServices(&state.visuals);
    state.readerBefore = GetTimedEnablerFlagReader();
    SetTimedEnablerFlagReader(&DoubleReadEnabler);
    LevelStateManager* level = LevelStateManager::Instance();
    state.levelBefore = level->currentLevel;
    state.groupBefore = level->currentGroup;
    state.firstVisitBefore = level->firstVisit;
    state.checkpointBefore = level->resumeAtCheckpoint;
    // Drops save data left in the shared manager, so that it cannot leak into this test.
    SaveManager::Instance()->data = nullptr;
}

// The fakes held in m_Calls are still registered while this body runs, since members are destroyed
// after it.
MomentDoubles::~MomentDoubles()
{
    MomentState& state = State();
    SetGameUiServices(state.uiBefore);
    SetGameVisualServices(state.visualsBefore);
    SetTimedEnablerFlagReader(state.readerBefore);
    // Handles and names go together: once its handle is freed, an animator may be collected, and a
    // new object at the same address would otherwise answer to the old name.
    for (uint32_t handle : state.handles)
        mr::GCHandleFree(handle);
    state.handles.clear();
    state.animatorNames.clear();
    state.stateNames.clear();
    LevelStateManager* level = LevelStateManager::Instance();
    level->currentLevel = state.levelBefore;
    level->currentGroup = state.groupBefore;
    level->firstVisit = state.firstVisitBefore;
    level->resumeAtCheckpoint = state.checkpointBefore;
    SaveManager::Instance()->data = nullptr;
    if (!m_Folder.empty())
    {
        // The overload with an error code does not throw when the removal fails, which inside a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    state.dataFolder.clear();
}

QuarnEngine::Animator* MomentDoubles::MakeAnimator(const char* name)
{
    QuarnEngine::Animator* animator = mr::New<QuarnEngine::Animator>();
    animator->m_CachedPtr = &s_AnimatorStandIn;
    State().handles.push_back(mr::GCHandleNewStrong(animator));
    State().animatorNames[animator] = name;
    return animator;
}

// A hash cannot be turned back into its name, so the names must be known before the states are
// played; lines already recorded keep the number.
void MomentDoubles::KnowStates(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        State().stateNames[QuarnEngine::Animator::StringToHash(mr::StringFromUtf8(name))] = name;
}

// Later calls reuse the folder but start again from an empty save. On failure the test is marked
// failed and null is returned.
SaveData* MomentDoubles::NewSave()
{
    if (m_Folder.empty())
    {
        // mkdtemp overwrites the six X characters in place, so the string must be writable and
        // afterwards holds the real path.
        std::string pattern = ::testing::TempDir() + "momenttest-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            ADD_FAILURE() << "no temporary folder";
            return nullptr;
        }
        // Set only once the folder exists, because the destructor deletes whatever m_Folder names.
        m_Folder = pattern;
        State().dataFolder = m_Folder;
    }
    // The save must go to the folder made here, never to a real home.
    if (SaveManager::FilePath().rfind(m_Folder, 0) != 0)
    {
        ADD_FAILURE() << "the save manager's path is not the test's folder: " << SaveManager::FilePath();
        return nullptr;
    }
    gatetest::GateDoubles::LoadLevelTable({{kLevel, kGroup}, {kLevel + 1, kGroup}});
    SaveManager* save = SaveManager::Instance();
    save->data = nullptr;
    // Removing a file that does not exist is no error, so the first call passes here too.
    std::filesystem::remove(SaveManager::FilePath());
    save->Load();
    LevelStateManager* level = LevelStateManager::Instance();
    level->SetCurrentLevel(kLevel);
    level->levelRecords->Clear();
    save->EnsureCurrentGroup();
    return save->GetData();
}

void MomentDoubles::RecordNode(int32_t nodeId)
{
    SaveManager* save = SaveManager::Instance();
    save->EnsureCurrentGroup();
    // Without a current group the node is dropped silently.
    if (GroupRecord* group = save->GetCurrentGroup())
        group->reachedNodes->Add(nodeId);
}

// Decodes what is on disk, not the manager's data in memory. A missing file reads as empty text,
// and the decoder's error message is discarded.
SaveData* MomentDoubles::SaveFileTree()
{
    std::ifstream in(SaveManager::FilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    return SaveManager::DecodeSaveText(text.str(), error);
}

// Strictly greater, in step with DoubleHintWaitIdle: at the exact end time the hint is idle in
// both.
bool MomentDoubles::HintBusy(ManagedObject* hint)
{
    const auto found = State().hintBusyUntil.find(hint);
    return found != State().hintBusyUntil.end() && found->second > QuarnEngine::Time::get_time();
}
}  // namespace momenttest
