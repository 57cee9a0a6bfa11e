/*
 * Creates four settings managers through the class registry, gives them their values and has a
 * GlobalManagersBuilder write them to a folder. The instance ID of each created object is recorded
 * at once, before any check of its type, and the final loop destroys what those IDs still name.
 * That loop is reached on success and on failure alike, so no manager outlives the call.
 */
#include "Tools/DataBuilder/SampleGlobalManagers.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Tools/DataBuilder/GlobalManagersBuilder.h"

namespace
{
// The object is recorded before the cast, so one of the wrong class is still destroyed by the
// caller's clean-up although null is returned.
template<class T>
T* CreateManager(std::vector<InstanceID>& created)
{
    Object* object =
        ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (object == nullptr)
    {
        LogFormat(kLogModeError, 0, "WriteSampleGlobalManagers: class %s cannot be created",
                  T::GetClassStringStatic());
        return nullptr;
    }
    created.push_back(object->GetInstanceID());
    // Another class registered under the ID would not be the manager meant.
    T* manager = dynamic_cast<T*>(object);
    if (manager == nullptr)
        LogFormat(kLogModeError, 0, "WriteSampleGlobalManagers: class ID %d is not %s", static_cast<int>(T::kClassID),
                  T::GetClassStringStatic());
    return manager;
}

// A global game manager of a class whose code the data builder does not link.
Object* CreateManagerByClassID(int32_t classID, std::vector<InstanceID>& created)
{
    // The ancestry test stands in for the cast in CreateManager, as there is no C++ type here to
    // cast to.
    Object* object = ClassRegistry::IsDerivedFrom(classID, CLASS_GlobalGameManager)
                         ? ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject,
                                                       ObjectCreationMode::CreateDefault)
                         : nullptr;
    if (object == nullptr)
    {
        LogFormat(kLogModeError, 0, "WriteSampleGlobalManagers: class %s cannot be created",
                  ClassRegistry::ClassIDToName(classID));
        return nullptr;
    }
    created.push_back(object->GetInstanceID());
    return object;
}
}  // namespace

// The position is the build index: GetSampleSceneNodes returns the world nodes for 0 and the menu
// nodes for 1.
std::vector<std::string> GetSampleScenePaths()
{
    return {"Assets/Scenes/World.scene", "Assets/Scenes/Menu.scene"};
}

bool WriteSampleGlobalManagers(const std::string& folder, const std::vector<std::string>& scenePaths)
{
    std::vector<InstanceID> created;
    bool ok = false;
    {
        // The inner block ends the builder's life before the managers handed to it by reference
        // are deleted.
        GlobalManagersBuilder builder;
        builder.GetManagersFile().SetWriteTypeTrees(false);
        builder.GetAssetsFile().SetWriteTypeTrees(false);

        PlayerSettings* player = CreateManager<PlayerSettings>(created);
        Object* graphics = CreateManagerByClassID(CLASS_GraphicsSettings, created);
        BuildSettings* build = CreateManager<BuildSettings>(created);
        QualitySettings* quality = CreateManager<QualitySettings>(created);
        // All four creations are tried before this test, so each class that fails logs its own
        // error.
        if (player != nullptr && graphics != nullptr && build != nullptr && quality != nullptr)
        {
            player->Reset();
            graphics->Reset();
            quality->Reset();
            build->scenes = scenePaths;
            ok = builder.SetManager(ManagerContext::kPlayerSettings, *player) &&
                 builder.SetManager(ManagerContext::kGraphicsSettings, *graphics) &&
                 builder.SetManager(ManagerContext::kBuildSettings, *build) &&
                 builder.SetManager(ManagerContext::kQualitySettings, *quality) && builder.Write(folder);
        }
    }
    for (InstanceID id : created)
    {
        if (Object* object = Object::IDToPointer(id))
            DeleteObject(object);
    }
    return ok;
}
