// GlobalManagersBuilder: writes the global managers file "globalgamemanagers"
// as the player reads it at start-up, where the manager of manager-context
// index i is the object with local identifier (path ID) i + 1, and beside it
// "globalgamemanagers.assets": its PreloadData at path ID 1, listing the
// assets the player loads with the managers, then those assets (2, 3, ...).
//
// Managers may refer to the assets: the managers file names the assets file
// as its first external reference, and every asset's instance ID is mapped
// to (that file ID, its path ID).
//
// Objects are written by their transfer routines when Write runs, so they
// must stay alive until then (SerializedFileBuilder's rule), and no other
// thread may load objects meanwhile. The PreloadData is made by the first
// Write (class PreloadData must be registered) and destroyed with the
// builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

class PreloadData;
struct ShaderAssetDesc;

class GlobalManagersBuilder
{
public:
    GlobalManagersBuilder();
    ~GlobalManagersBuilder();

    GlobalManagersBuilder(const GlobalManagersBuilder&) = delete;
    GlobalManagersBuilder& operator=(const GlobalManagersBuilder&) = delete;

    static const char* GetManagersFileName() { return "globalgamemanagers"; }
    static const char* GetAssetsFileName() { return "globalgamemanagers.assets"; }

    // The two files' builders, for format settings (a player build stores
    // no type trees: SetWriteTypeTrees(false) on both).
    SerializedFileBuilder& GetManagersFile() { return m_Managers; }
    SerializedFileBuilder& GetAssetsFile() { return m_Assets; }

    // The manager of a global manager-context index (0 to 22). False, with
    // an error, for another index or an index given twice.
    bool SetManager(int index, Object& manager);
    // An asset at the next path ID of the assets file; listed in the
    // PreloadData when preload is set; a script component with the assets
    // file's script type index (GetAssetsFile().AddScriptType). Returns the
    // path ID.
    int64_t AddAsset(Object& asset, bool preload = true, int16_t scriptTypeIndex = -1);
    // The path ID the next AddAsset gives.
    int64_t GetNextAssetPathID() const { return m_NextAssetPathID; }
    // A shader asset written from its description (the engine's Shader
    // never writes itself) at the next path ID. References to the instance
    // ID (of a loaded shader made from the same description, or one from
    // Object::AllocateNextLowestInstanceID) in either file are written as
    // references to it. Returns the path ID.
    int64_t AddShaderAsset(const ShaderAssetDesc& desc, InstanceID id, bool preload = true);

    // Writes both files into the folder (which must exist). False, with the
    // builder's error, when a file cannot be written.
    bool Write(const std::string& folder);

private:
    SerializedFileBuilder m_Managers;
    SerializedFileBuilder m_Assets;
    int32_t m_AssetsFileID;
    int64_t m_NextAssetPathID;
    std::vector<bool> m_IndexTaken;
    std::vector<InstanceID> m_PreloadAssets;
    PreloadData* m_Preload;
};
