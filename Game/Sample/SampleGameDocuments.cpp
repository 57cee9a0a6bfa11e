// The sample script's look at the game's documents in the data's resources:
// the level file read into the game's level records, and the data tables
// looked up as the game looks them up; and the second level, 102: its file,
// its arrival gate's prefab with the spawn point and its scene prefab with
// the background.
#include <cstdio>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/Localization.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Gates/MapGate.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
std::string SampleDocText(ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : std::string("none");
}

int32_t SampleDocCount(const ManagedArray* array)
{
    return array != nullptr ? array->length : 0;
}

// The level file read as the builder reads it; a refused file is named with
// the reader's message, and null comes back.
LevelData* SampleReadLevelFile(const char* name)
{
    std::string refusal;
    LevelData* level = LoadLevelFile(name, refusal);
    if (!refusal.empty())
    {
        std::printf("SampleScript: %s\n", refusal.c_str());
        std::fflush(stdout);
    }
    return level;
}

// Level 102's file, gate and background, as the level builder finds them.
void ShowSecondLevel()
{
    LevelData* level = SampleReadLevelFile("Level102");
    if (level == nullptr)
        return;
    if (level->hero == nullptr || SampleDocCount(level->mapGates) != 1)
    {
        std::printf("SampleScript: level file Level102 lacks its hero or its gate\n");
        std::fflush(stdout);
        return;
    }
    const MapGateData* gate = level->mapGates->Data()[0];
    if (mr::LookupInternalCall("QuarnEngine.Resources::Load") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::GetComponentFastPath") == nullptr)
        return;
    auto* gatePrefab = QuarnEngine::Resources::Load<QuarnEngine::GameObject>(
        mr::StringFromUtf8((std::string(kGameLevelPrefabPrefix) + SampleDocText(gate->prefab)).c_str()));
    MapGate* arrival = gatePrefab != nullptr ? gatePrefab->GetComponent<MapGate>() : nullptr;
    auto* scene = QuarnEngine::Resources::Load<QuarnEngine::GameObject>(
        mr::StringFromUtf8((std::string(kGameLevelPrefabPrefix) + "Level102").c_str()));
    // The sky behind the level, the first object of its backdrop.
    QuarnEngine::Transform* backdrop =
        scene != nullptr ? scene->get_transform()->FindChild(mr::StringFromUtf8("Backdrop")) : nullptr;
    QuarnEngine::Transform* background =
        backdrop != nullptr ? backdrop->FindChild(mr::StringFromUtf8("Background")) : nullptr;
    char spawn[32] = "none";
    if (arrival != nullptr && arrival->spawnPoint != nullptr)
        std::snprintf(spawn, sizeof(spawn), "%g", arrival->spawnPoint->get_localPosition().x);
    std::printf("SampleScript: level file Level102 has a hero at (%s, %s) and gate %d to gate %d of level %d at (%s, %s); its "
                "gate's spawn point sits at x %s from it, and its scene has a background: %s\n",
                SampleDocText(level->hero->x).c_str(), SampleDocText(level->hero->y).c_str(), static_cast<int>(gate->mapGateID),
                static_cast<int>(gate->targetLevelGateID), static_cast<int>(gate->targetLevelID), SampleDocText(gate->x).c_str(),
                SampleDocText(gate->y).c_str(), spawn, background != nullptr ? "True" : "False");
    std::fflush(stdout);
}
}  // namespace

void SampleScript::ShowGameDocuments()
{
    LevelData* level = SampleReadLevelFile("Level1");
    if (level == nullptr || level->hero == nullptr)
        return;
    ShowSecondLevel();
    const MapGateData* gate = SampleDocCount(level->mapGates) > 0 ? level->mapGates->Data()[0] : nullptr;
    std::printf("SampleScript: level file Level1 has a hero at (%s, %s), %d towers, %d story teller and a gate to level %d needing %d "
                "tower\n",
                SampleDocText(level->hero->x).c_str(), SampleDocText(level->hero->y).c_str(), SampleDocCount(level->towers),
                SampleDocCount(level->storyTellers), gate != nullptr ? gate->targetLevelID : -1,
                gate != nullptr && gate->requirements != nullptr && gate->requirements->length > 0 &&
                        gate->requirements->Data()[0]->ids != nullptr
                    ? gate->requirements->Data()[0]->ids->length
                    : 0);

    Localization::Load();
    LevelInfoTable::Load();
    GroupedTable::Load();
    StoryTable::Load();
    const LevelInfoEntry* info = LevelInfoTable::GetLevelInfo(1);
    auto* arguments = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 2));
    arguments->Data()[0] = mr::StringFromUtf8("1");
    arguments->Data()[1] = mr::StringFromUtf8("2");
    std::printf("SampleScript: tables say level 1 is in group %d of %d collectables, story 1 has %d lines, %d sets, title %s, %s\n",
                info != nullptr ? info->groupId : -1, LevelInfoTable::TotalCount(), StoryTable::CountLines(1, 0), GroupedTable::Count(),
                SampleDocText(Localization::GetText(mr::StringFromUtf8("title"))).c_str(),
                SampleDocText(JsonTextTable::Instance()->Format(mr::StringFromUtf8("Level.Count"), arguments)).c_str());
    std::fflush(stdout);
}
