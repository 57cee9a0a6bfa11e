// Test support: fills the game's level and group tables (LevelInfoTable)
// from rows, as the game's text resources would: the rows written as the
// data builder writes them, served by a resource catalogue of their own
// while the tables load. Tests and benchmarks on the real engine only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Tools/DataBuilder/GameTableWriter.h"

namespace gameplaytest
{
inline void LoadLevelTables(const std::vector<LevelInfoRow>& levels, const std::vector<GroupInfoRow>& groups)
{
    const std::pair<const char*, std::string> tables[] = {{"texts/leveltable", WriteLevelInfoTable(levels)},
                                                          {"texts/grouptable", WriteGroupInfoTable(groups)}};
    ResourceManager* catalogue = static_cast<ResourceManager*>(
        ClassRegistry::CreateObject(CLASS_ResourceManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    std::vector<TextAsset*> assets;
    for (const auto& [path, text] : tables)
    {
        TextAsset* asset = static_cast<TextAsset*>(
            ClassRegistry::CreateObject(TextAsset::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        asset->SetScriptText(text.data(), text.size());
        catalogue->AddResource(path, PPtr<Object>(asset));
        assets.push_back(asset);
    }
    Object* before = GetManagerContext().GetManager(ManagerContext::kResourceManager);
    GetManagerContext().SetManager(ManagerContext::kResourceManager, catalogue);
    LevelInfoTable::Load();
    GetManagerContext().SetManager(ManagerContext::kResourceManager, before);
    DeleteObject(catalogue);
    for (TextAsset* asset : assets)
        DeleteObject(asset);
}
}  // namespace gameplaytest
