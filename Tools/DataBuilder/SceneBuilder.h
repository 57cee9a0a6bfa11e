// SceneBuilder: writes one scene as the player loads it, a scene file
// ("level<n>") holding the scene's own objects and its shared-assets file
// ("sharedassets<n>.assets") whose object with path ID 1 is the PreloadData
// that lists the assets a scene load reads first.
//
// Scene objects may reference shared assets: the scene file names the
// shared-assets file as its first external reference, and every shared
// asset's instance ID is mapped to (that file ID, its path ID).
//
// Objects are written by their transfer routines when Write runs, so they
// must stay alive until then (SerializedFileBuilder's rule). The PreloadData
// is made by the first Write (class PreloadData must be registered) and
// destroyed with the builder.
// Same threading rule as SerializedFileBuilder: no other thread may load
// objects while Write runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

class GameObject;
class PreloadData;

class SceneBuilder
{
public:
    explicit SceneBuilder(int32_t buildIndex = 0);
    ~SceneBuilder();

    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // "level<n>" and "sharedassets<n>.assets".
    static std::string SceneFileName(int32_t buildIndex);
    static std::string SharedAssetsFileName(int32_t buildIndex);
    std::string GetSceneFileName() const { return SceneFileName(m_BuildIndex); }
    std::string GetSharedAssetsFileName() const { return SharedAssetsFileName(m_BuildIndex); }

    // The two files' builders, for format settings. Objects go in through
    // the Add functions below so that path IDs stay unique.
    SerializedFileBuilder& GetSceneFile() { return m_Scene; }
    SerializedFileBuilder& GetSharedAssetsFile() { return m_SharedAssets; }

    // A scene object at the next scene path ID (1, 2, ...); returns it. A
    // script component names its script type (SerializedFileBuilder's
    // AddScriptType on the scene file).
    int64_t AddSceneObject(Object& object, int16_t scriptTypeIndex = -1);
    // A game object at the next scene path ID, then each of its listed
    // components in list order at the IDs after it; returns the game
    // object's path ID.
    int64_t AddSceneGameObject(GameObject& gameObject);
    int64_t AddRawSceneObject(int32_t classID, const void* data, size_t size);
    // A shared asset at the next path ID of the shared-assets file (2, 3,
    // ...; 1 is the PreloadData); listed in the PreloadData when preload is
    // set. Returns the path ID.
    int64_t AddSharedAsset(Object& asset, bool preload = true);
    int64_t AddRawSharedAsset(int32_t classID, const void* data, size_t size);
    // An asset-bundle name for the PreloadData's dependency list.
    void AddDependency(const std::string& bundleName);
    // Without it the shared-assets file has no object at path ID 1.
    void SetWritePreloadData(bool write) { m_WritePreloadData = write; }

    size_t GetSceneObjectCount() const { return static_cast<size_t>(m_NextScenePathID - 1); }
    size_t GetSharedAssetCount() const { return static_cast<size_t>(m_NextSharedPathID - 2); }

    // Writes both files into the folder (which must exist). False, with the
    // builder's error, when a file cannot be written.
    bool Write(const std::string& folder);

private:
    int32_t m_BuildIndex;
    SerializedFileBuilder m_Scene;
    SerializedFileBuilder m_SharedAssets;
    int32_t m_SharedAssetsFileID;
    int64_t m_NextScenePathID;
    int64_t m_NextSharedPathID;
    std::vector<InstanceID> m_PreloadAssets;
    std::vector<std::string> m_Dependencies;
    bool m_WritePreloadData;
    PreloadData* m_Preload;
};
