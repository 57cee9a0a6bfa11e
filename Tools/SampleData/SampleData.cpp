// Writes the sample Data folder the player plays: "globalgamemanagers" and
// "globalgamemanagers.assets" (player, input, scripting, graphics, time,
// build, quality and runtime-initialize managers), "level0" with
// "sharedassets0.assets" (a small hierarchy of game objects, one with the
// sample game's SampleScript component, whose script asset is a shared
// asset), and, with "-pack", the same files packed into "data.quarn3d" in
// place of the loose files.
//
//   SampleData <bundle folder> [-pack]
//
// The files go into <bundle folder>/Data. Exit status 0 when written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/DataBuilder/DataArchivePacker.h"
#include "Tools/DataBuilder/GlobalManagersBuilder.h"
#include "Tools/DataBuilder/SceneBuilder.h"

namespace
{
Object* Make(int32_t classID)
{
    Object* object =
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (object == nullptr)
    {
        std::fprintf(stderr, "SampleData: class %s cannot be created\n", ClassRegistry::ClassIDToName(classID));
        return nullptr;
    }
    object->Reset();
    return object;
}

MonoManager* s_Scripting = nullptr;

bool WriteManagers(const std::string& folder)
{
    GlobalManagersBuilder builder;
    builder.GetManagersFile().SetWriteTypeTrees(false);
    builder.GetAssetsFile().SetWriteTypeTrees(false);
    struct Entry
    {
        int index;
        int32_t classID;
    };
    const Entry entries[] = {
        {ManagerContext::kPlayerSettings, CLASS_PlayerSettings},
        {ManagerContext::kInputManager, CLASS_InputManager},
        {ManagerContext::kGraphicsSettings, CLASS_GraphicsSettings},
        {ManagerContext::kTimeManager, CLASS_TimeManager},
        {ManagerContext::kBuildSettings, CLASS_BuildSettings},
        {ManagerContext::kQualitySettings, CLASS_QualitySettings},
        {ManagerContext::kRuntimeInitializeOnLoadManager, CLASS_RuntimeInitializeOnLoadManager},
    };
    for (const Entry& entry : entries)
    {
        Object* manager = Make(entry.classID);
        if (manager == nullptr || !builder.SetManager(entry.index, *manager))
            return false;
        if (entry.classID == CLASS_BuildSettings)
        {
            BuildSettings* build = static_cast<BuildSettings*>(manager);
            build->scenes = {"Assets/Scenes/Sample.scene"};
            build->m_GraphicsAPIs.clear();
            build->m_GraphicsAPIs.push_back(16);  // Metal, which this device does not offer
            build->m_GraphicsAPIs.push_back(11);  // OpenGL ES 3
            // The sample's scripts have no mouse handlers, so the player
            // sends no mouse events to them.
            build->usesOnMouseEvents = false;
        }
    }
    if (!builder.SetManager(ManagerContext::kMonoManager, *s_Scripting))
        return false;
    return builder.Write(folder);
}

struct Node
{
    const char* name;
    int parent;
    bool script;
};

bool WriteLevel0(const std::string& folder)
{
    const Node nodes[] = {
        {"World", -1, false},
        {"Ground", 0, false},
        {"Hero", 0, true},
        {"Sun", -1, false},
    };
    SceneBuilder scene(0);
    scene.GetSceneFile().SetWriteTypeTrees(false);
    scene.GetSharedAssetsFile().SetWriteTypeTrees(false);

    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (script == nullptr)
        return false;
    script->Init("", "SampleScript", "", kSampleGameAssemblyFileName, false);
    script->SetName("SampleScript");
    script->RebuildScriptCache();
    const int64_t scriptPathID = scene.AddSharedAsset(*script);
    const int16_t scriptType = scene.GetSceneFile().AddScriptType(1, scriptPathID);

    std::vector<Transform*> transforms;
    std::vector<GameObject*> objects;
    for (const Node& node : nodes)
    {
        GameObject* go = static_cast<GameObject*>(Make(CLASS_GameObject));
        Transform* transform = static_cast<Transform*>(Make(CLASS_Transform));
        if (go == nullptr || transform == nullptr)
            return false;
        go->SetName(node.name);
        go->AddComponentInternal(transform);
        if (node.parent >= 0)
            transform->SetParent(transforms[static_cast<size_t>(node.parent)], Transform::kLocalPositionStays);
        if (node.script)
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
            if (behaviour == nullptr)
                return false;
            go->AddComponentInternal(behaviour);
            // Bound while its game object is inactive: no script code runs
            // while the data is written.
            go->SetActive(false);
            behaviour->SetScript(script->GetInstanceID());
            behaviour->SetEnabled(true);
        }
        go->SetActive(true);
        transforms.push_back(transform);
        objects.push_back(go);
    }
    for (GameObject* go : objects)
    {
        scene.AddSceneObject(*go);
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Component& component = go->GetComponentAtIndex(i);
            scene.AddSceneObject(component, component.GetClassID() == CLASS_MonoBehaviour ? scriptType : -1);
        }
    }
    return scene.Write(folder);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: SampleData <bundle folder> [-pack]\n");
        return 2;
    }
    const std::string bundle = argv[1];
    const std::string data = PlayerJoinPath(bundle, kPlayerDataFolderName);
    std::error_code error;
    // The managed folder holds the metadata of compiled managed code; the
    // runtime starts on it.
    std::filesystem::create_directories(PlayerJoinPath(data, "Managed"), error);
    if (error)
    {
        std::fprintf(stderr, "SampleData: cannot make %s\n", data.c_str());
        return 1;
    }

    char* noArguments[] = {argv[0]};
    PlayerEarlyInitialize();
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    const std::string managed = PlayerJoinPath(data, "Managed");
    bool ok = ManagedRuntimeStart(managed.c_str(), managed.c_str(), 1, noArguments);
    ok = ok && InitializeEngine();
    CreatePersistentManager();
    if (ok)
    {
        // The scripting manager is woken so that the script component can
        // bind its class before it is written.
        s_Scripting = static_cast<MonoManager*>(Make(CLASS_MonoManager));
        ok = s_Scripting != nullptr;
        if (ok)
        {
            s_Scripting->GetAssemblyNames() = {quarnapi::kQuarnEngineAssemblyFileName, kSampleGameAssemblyFileName};
            GetManagerContext().SetManager(ManagerContext::kMonoManager, s_Scripting);
            s_Scripting->AwakeFromLoad(kAwakeFromLoadDefault);
            ok = WriteManagers(data) && WriteLevel0(data);
        }
    }
    const bool pack = argc > 2 && std::string(argv[2]) == "-pack";
    if (ok && pack)
    {
        const char* const written[] = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                       "sharedassets0.assets"};
        const std::string stage = PlayerJoinPath(bundle, "DataToPack");
        std::filesystem::remove_all(stage, error);
        std::filesystem::create_directories(stage, error);
        for (const char* name : written)
        {
            // Stop at the first file that cannot move: a later success would
            // clear the error and the archive would lack that file.
            std::filesystem::rename(PlayerJoinPath(data, name), PlayerJoinPath(stage, name), error);
            if (error)
                break;
        }
        ok = !error && PackDataFolder(stage, PlayerJoinPath(data, kPlayerDataArchiveName));
        std::filesystem::remove_all(stage, error);
    }
    PlayerCleanup(true);
    ManagedRuntimeShutdown();
    PlayerFinalCleanup();
    if (ok)
        std::printf("Sample data written to %s\n", data.c_str());
    else
        std::fprintf(stderr, "SampleData: writing the sample data failed\n");
    return ok ? 0 : 1;
}
