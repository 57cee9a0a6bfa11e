// The sample script's use of the game's save and level state: the save
// loaded (or made) in the persistent data folder as the game's start loads
// it, the level state restored from it, and a save made at the script's own
// object standing in for a save node of the gameplay world; the file is then
// read back.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveFileIo.h"
#include "Game/Core/SaveManager.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
const int32_t kSampleSaveNodeId = 3;
const int32_t kSampleLevelStep = 2;

ManagedObject* s_SampleSaveNode = nullptr;

// The script's object is the sample's one save node: its marker is the
// object's own transform; it has no facing object.
bool SampleDescribeSaveNode(ManagedObject* node, GameSaveNodeFacts* facts)
{
    if (node == nullptr || node != s_SampleSaveNode)
        return false;
    const QuarnEngine::Vector3 position = static_cast<SampleScript*>(node)->get_transform()->get_position();
    *facts = GameSaveNodeFacts{kSampleSaveNodeId, true, position.x, position.y, false, 0.0f, 0.0f, 0.0f};
    return true;
}
}  // namespace

void SampleScript::ShowGameSave()
{
    // A host without the application's folders (a test of the script alone) skips the save.
    if (mr::LookupInternalCall("QuarnEngine.Application::get_persistentDataPath") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.SystemInfo::get_deviceUniqueIdentifier") == nullptr)
        return;
    if (LevelInfoTable::GetLevelInfo(kSaveFirstLevelId) == nullptr)
        LevelInfoTable::Load();
    const bool existed = ::access(SaveManager::FilePath().c_str(), F_OK) == 0;
    SaveManager* save = SaveManager::Instance();
    save->Load();
    LevelStateManager* state = LevelStateManager::Instance();
    state->RestoreFromSave();
    std::printf("SampleScript: the save was %s and resumes in level %d of group %d\n", existed ? "read from its file" : "new",
                static_cast<int>(state->GetCurrentLevelId()), static_cast<int>(state->GetCurrentMusicGroup()));

    // The menu run's level is built on its first visit: no record of it is
    // stored before the build.
    if (SampleMenuRun())
        return;
    PerLevelState::Instance()->SetForCurrentLevel(kSampleLevelStep);
    state->SnapshotLevel(Bool::From(false));
    const GameWorldServices* installed = GetGameWorldServices();
    GameWorldServices world = installed != nullptr ? *installed : GameWorldServices{};
    world.describeSaveNode = &SampleDescribeSaveNode;
    s_SampleSaveNode = this;
    SetGameWorldServices(&world);
    save->SaveAtNode(this);
    SetGameWorldServices(installed);
    s_SampleSaveNode = nullptr;

    std::string text, error;
    SaveData* reread = ReadSaveFile(SaveManager::FilePath(), text, error) == kSaveFileRead ? SaveManager::DecodeSaveText(text, error) : nullptr;
    if (reread == nullptr)
    {
        std::printf("SampleScript: the save file does not read back: %s\n", error.c_str());
        std::fflush(stdout);
        return;
    }
    const GroupRecord* group = static_cast<GroupRecord*>(SaveMapFind(reread->groups, state->GetCurrentMusicGroup()));
    std::printf("SampleScript: saved at node %d; the file reads back level %d, node %d reached %s, resume valid %s, level step %d\n",
                static_cast<int>(kSampleSaveNodeId), static_cast<int>(reread->levelId), static_cast<int>(kSampleSaveNodeId),
                group != nullptr && group->reachedNodes->Contains(kSampleSaveNodeId).IsTrue() ? "True" : "False",
                reread->resume->valid.IsTrue() ? "True" : "False", static_cast<int>(PerLevelState::Instance()->GetForCurrentLevel()));
    std::fflush(stdout);
}
