/*
 * Collects scene objects and shared assets in two SerializedFileBuilder members and writes them as
 * a pair of files. Adding an object hands out the next path ID and registers it; the object's data
 * is produced only when Write runs. The constructor makes the shared-assets file an external
 * reference of the scene, and AddSharedAsset uses the file ID it got back to map each asset. Write
 * refreshes the PreloadData from the collected lists before either file goes out.
 */
#include "Tools/DataBuilder/SceneBuilder.h"

#include <cstdio>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/PreloadData.h"

namespace
{
// AddSharedAsset starts one above this, so the ID stays free even when no PreloadData is written.
const int64_t kPreloadDataPathID = 1;

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    // A slash put before the bare name would turn a relative path into one at the file system
    // root.
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
}

SceneBuilder::SceneBuilder(int32_t buildIndex)
    : m_BuildIndex(buildIndex), m_SharedAssetsFileID(0), m_NextScenePathID(1),
      m_NextSharedPathID(kPreloadDataPathID + 1), m_WritePreloadData(true),
      m_Preload(nullptr)
{
    // The player keeps a scene and its shared assets side by side and names
    // the shared-assets file by its bare name.
    m_SharedAssetsFileID = m_Scene.AddExternalReference(GetSharedAssetsFileName());
}

SceneBuilder::~SceneBuilder()
{
    if (m_Preload != nullptr)
        DeleteObject(m_Preload);
}

std::string SceneBuilder::SceneFileName(int32_t buildIndex)
{
    char name[32];
    std::snprintf(name, sizeof(name), "level%d", buildIndex);
    return name;
}

std::string SceneBuilder::SharedAssetsFileName(int32_t buildIndex)
{
    char name[48];
    std::snprintf(name, sizeof(name), "sharedassets%d.assets", buildIndex);
    return name;
}

int64_t SceneBuilder::AddSceneObject(Object& object, int16_t scriptTypeIndex)
{
    const int64_t pathID = m_NextScenePathID++;
    m_Scene.AddObject(pathID, object, scriptTypeIndex);
    return pathID;
}

int64_t SceneBuilder::AddSceneGameObject(GameObject& gameObject)
{
    const int64_t pathID = AddSceneObject(gameObject);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // An entry without a component is written as it is, a null
        // reference; there is no object to add for it.
        if (gameObject.GetComponentContainer()[i].component != nullptr)
            AddSceneObject(gameObject.GetComponentAtIndex(i));
    }
    return pathID;
}

int64_t SceneBuilder::AddRawSceneObject(int32_t classID, const void* data, size_t size)
{
    const int64_t pathID = m_NextScenePathID++;
    m_Scene.AddRawObject(pathID, classID, data, size);
    return pathID;
}

int64_t SceneBuilder::AddSharedAsset(Object& asset, bool preload)
{
    const int64_t pathID = m_NextSharedPathID++;
    m_SharedAssets.AddObject(pathID, asset);
    // Without this mapping the scene file's writer would not know the asset's instance ID and
    // would store references to it as no object.
    m_Scene.MapReference(asset.GetInstanceID(), m_SharedAssetsFileID, pathID);
    if (preload)
        m_PreloadAssets.push_back(asset.GetInstanceID());
    return pathID;
}

// Raw bytes come without an instance ID, so nothing is mapped for scene references and the asset
// is not put in the preload list.
int64_t SceneBuilder::AddRawSharedAsset(int32_t classID, const void* data, size_t size)
{
    const int64_t pathID = m_NextSharedPathID++;
    m_SharedAssets.AddRawObject(pathID, classID, data, size);
    return pathID;
}

void SceneBuilder::AddDependency(const std::string& bundleName)
{
    m_Dependencies.push_back(bundleName);
}

bool SceneBuilder::Write(const std::string& folder)
{
    if (m_WritePreloadData)
    {
        // Made once and kept: the shared-assets builder holds on to it until
        // this builder goes away.
        if (m_Preload == nullptr)
        {
            m_Preload = static_cast<PreloadData*>(ClassRegistry::CreateObject(
                CLASS_PreloadData, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            if (m_Preload == nullptr)
            {
                LogFormat(kLogModeError, 0, "SceneBuilder: class PreloadData is not registered");
                return false;
            }
            m_SharedAssets.AddObject(kPreloadDataPathID, *m_Preload);
        }
        // Filled afresh so that a second Write does not list the assets and dependencies twice.
        m_Preload->m_Assets.clear();
        for (InstanceID id : m_PreloadAssets)
            m_Preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(id));
        m_Preload->m_Dependencies.clear();
        for (const std::string& name : m_Dependencies)
            m_Preload->m_Dependencies.push_back(InternedString(name.c_str(), kMemSerialization));
    }

    // The shared assets go first; when they fail, the scene file is skipped, while a scene failure
    // leaves the shared-assets file on disk.
    return m_SharedAssets.WriteToFile(JoinFolder(folder, GetSharedAssetsFileName())) &&
           m_Scene.WriteToFile(JoinFolder(folder, GetSceneFileName()));
}
