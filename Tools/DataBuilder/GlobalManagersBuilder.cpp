/*
 * Collects managers and assets for two serialized files that refer to each other, then writes
 * both. SetManager places an object at the path ID its index dictates, while AddAsset and
 * AddShaderAsset draw from one running counter and record each asset's instance ID in the managers
 * file, so that a manager's reference to it resolves. The instance IDs to preload gather in a list
 * that Write copies into the PreloadData object. Write therefore comes after the managers and
 * assets have been added.
 */
#include "Tools/DataBuilder/GlobalManagersBuilder.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
// Path ID 1 of the assets file is kept for the PreloadData, so the asset counter starts at 2
// although the PreloadData itself is only added by Write.
const int64_t kPreloadDataPathID = 1;

// "out" and "out/" both give "out/name"; an empty folder gives the bare name, without a leading
// slash that would point at the file system's root.
std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
}  // namespace

GlobalManagersBuilder::GlobalManagersBuilder()
    : m_AssetsFileID(0),
      m_NextAssetPathID(kPreloadDataPathID + 1),
      m_IndexTaken(ManagerContext::kGlobalManagerCount, false),
      m_Preload(nullptr)
{
    // The player keeps both files side by side and names the assets file by
    // its bare name.
    m_AssetsFileID = m_Managers.AddExternalReference(GetAssetsFileName());
}

// The pointer is still null when Write never ran or could not create the object.
GlobalManagersBuilder::~GlobalManagersBuilder()
{
    if (m_Preload != nullptr)
        DeleteObject(m_Preload);
}

bool GlobalManagersBuilder::SetManager(int index, Object& manager)
{
    // The range test comes first because the index is used below to address m_IndexTaken.
    if (index < 0 || index >= ManagerContext::kGlobalManagerCount)
    {
        LogFormat(kLogModeError, 0, "GlobalManagersBuilder: %d is not a global manager index", index);
        return false;
    }
    if (m_IndexTaken[static_cast<size_t>(index)])
    {
        LogFormat(kLogModeError, 0, "GlobalManagersBuilder: the manager of index %d (%s) is already set", index,
                  ManagerContext::GetManagerClassName(index));
        return false;
    }
    m_IndexTaken[static_cast<size_t>(index)] = true;
    // Path IDs start at 1 while indices start at 0: index 0 becomes path ID 1.
    m_Managers.AddObject(static_cast<int64_t>(index) + 1, manager);
    return true;
}

int64_t GlobalManagersBuilder::AddAsset(Object& asset, bool preload, int16_t scriptTypeIndex)
{
    const int64_t pathID = m_NextAssetPathID++;
    m_Assets.AddObject(pathID, asset, scriptTypeIndex);
    m_Managers.MapReference(asset.GetInstanceID(), m_AssetsFileID, pathID);
    if (preload)
        m_PreloadAssets.push_back(asset.GetInstanceID());
    return pathID;
}

// The leading :: on the call below picks the free function; without it the name would find this
// member. No Object is added here, so the ID is mapped by hand in both files: file ID 0 means the
// assets file itself, m_AssetsFileID the same file seen from the managers file.
int64_t GlobalManagersBuilder::AddShaderAsset(const ShaderAssetDesc& desc, InstanceID id, bool preload)
{
    const int64_t pathID = m_NextAssetPathID++;
    ::AddShaderAsset(m_Assets, pathID, desc);
    m_Assets.MapReference(id, 0, pathID);
    m_Managers.MapReference(id, m_AssetsFileID, pathID);
    if (preload)
        m_PreloadAssets.push_back(id);
    return pathID;
}

bool GlobalManagersBuilder::Write(const std::string& folder)
{
    // Made once and kept: the assets builder holds on to it until this
    // builder goes away.
    if (m_Preload == nullptr)
    {
        m_Preload = static_cast<PreloadData*>(ClassRegistry::CreateObject(
            CLASS_PreloadData, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        if (m_Preload == nullptr)
        {
            LogFormat(kLogModeError, 0, "GlobalManagersBuilder: class PreloadData is not registered");
            return false;
        }
        m_Assets.AddObject(kPreloadDataPathID, *m_Preload);
    }
    // The list is rebuilt on each call, so a second Write does not list assets twice and picks up
    // those added in between.
    m_Preload->m_Assets.clear();
    for (InstanceID id : m_PreloadAssets)
        m_Preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(id));

    // The assets file goes first; if it fails, the managers file is not attempted.
    return m_Assets.WriteToFile(JoinFolder(folder, GetAssetsFileName())) &&
           m_Managers.WriteToFile(JoinFolder(folder, GetManagersFileName()));
}
