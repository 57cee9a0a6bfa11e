/*
 * Carries a level scene from bootstrap to running level in three steps driven by Awake, Start and
 * Update. The steps share no field for the chosen level: EnterLevel stores it in LevelStateManager
 * and BuildLevel reads it back from there, so EnterLevel has to run first. Effects and progress go
 * through service tables whose absence, or whose empty entries, just skip that work. The last two
 * functions describe the component to the managed runtime and add it to an assembly.
 */
#include "Game/Level/LevelSceneEntry.h"

#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Level/LevelBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kLevelEntryBootText = "LevelSceneEntry: the game booted; level ";
const char* const kLevelEntryBuiltText = "LevelSceneEntry: level ";

namespace
{
bool EntryAlive(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object).IsTrue(); }

void EntryLog(const std::string& text) { QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(text.c_str())); }
}  // namespace

int32_t LevelSceneEntry::ChooseLevel(int32_t levelOverride, int32_t savedLevel)
{
    return levelOverride > 0 ? levelOverride : savedLevel;
}

void LevelSceneEntry::EnterLevel()
{
    // Has to come before the level is chosen: the bootstrap restores the level state from the save
    // and would overwrite an override set earlier.
    GameFlow::Bootstrap();
    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals != nullptr && visuals->effectManager != nullptr)
        visuals->effectManager();
    SaveManager* save = SaveManager::Instance();
    SaveData* data = save->GetData();
    LevelStateManager* state = LevelStateManager::Instance();
    state->EnterScene();
    // Without save data the saved level counts as 0, so an override of 102 still plays 102, but no
    // override leaves level 0.
    state->SetCurrentLevel(ChooseLevel(levelOverride, data != nullptr ? data->levelId : 0));
    // Follows SetCurrentLevel because the group recorded is that of the level just set.
    save->EnsureCurrentGroup();
    EntryLog(std::string(kLevelEntryBootText) + std::to_string(state->GetCurrentLevelId()) + " is next");
}

void LevelSceneEntry::BuildLevel()
{
    const int32_t levelId = LevelStateManager::Instance()->GetCurrentLevelId();
    LevelBuilder* builder = LevelBuilder::New();
    builder->Build(levelId);
    // Counts direct children only; a build that leaves no live group is logged as 0 objects.
    const int32_t placed = EntryAlive(builder->objectsGroup) ? builder->objectsGroup->get_childCount() : 0;
    EntryLog(std::string(kLevelEntryBuiltText) + std::to_string(levelId) + " built with " + std::to_string(placed) + " objects");

    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals != nullptr && visuals->setEffectsVisible != nullptr)
        visuals->setEffectsVisible(true);
    if (visuals != nullptr && visuals->playAllEffects != nullptr)
        visuals->playAllEffects();

    GameAudio* audio = GameAudio::Instance();
    // Leaves the whole method, so a step that must also run without audio belongs above this line.
    if (!EntryAlive(audio))
        return;
    audio->PreloadLoopClip(mr::StringFromUtf8(kGameLevelLoopClip));
    audio->PlayLevelLoop(levelId);
    const LevelInfoEntry* info = LevelInfoTable::GetLevelInfo(levelId);
    const GroupInfoEntry* group = info != nullptr ? LevelInfoTable::GetLevelExtra(info->groupId) : nullptr;
    // A level or group missing from the tables costs only the ambience; the level loop is already
    // playing.
    if (group == nullptr)
        return;
    audio->PlayAmbient(group->ambientClip, Bool::From(false), Bool::From(true));
    if (EntryAlive(audio->ambient))
        audio->ambient->StartCycle();
}

void LevelSceneEntry::CommitLevelState()
{
    const GameWorldServices* world = GetGameWorldServices();
    if (world != nullptr && world->commitProgress != nullptr)
        world->commitProgress();
}

QUARN_DEFINE_MANAGED_TYPE(LevelSceneEntry)
{
    using namespace gamecore;
    typedef LevelSceneEntry E;
    builder.Name("", "LevelSceneEntry").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("levelOverride", &E::levelOverride, kFieldAttrPublic);
    builder.Method("Awake", &E::Awake).Method("Start", &E::Start).Method("Update", &E::Update);
    builder.Method("EnterLevel", &E::EnterLevel, kGamePublic).Method("BuildLevel", &E::BuildLevel, kGamePublic);
    builder.Method("CommitLevelState", &E::CommitLevelState, kGamePublic);
}

void AddLevelSceneEntryClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelSceneEntry>();
}
