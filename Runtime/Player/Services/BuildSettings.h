// BuildSettings (class 141): what the build step recorded about this player.
// The ordered scene list (the index is the build index), plugin and VR device
// names, feature flags, the build's version text, the layout hashes of the
// engine's classes and of the game's scripts, and the graphics APIs in order
// of preference.
//
// Loaded once from the global managers file and kept at manager-context
// index 10; the player only reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Serialize/SerializeMacros.h"

// A Hash128 as serialized data: sixteen "UInt8" fields "bytes[0]".."bytes[15]".
struct SerializedHash128 : Hash128
{
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One entry of runtimeClassHashes: a class ID and its layout hash.
struct BuildSettingsClassHash
{
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t first = 0;
    SerializedHash128 second;
};

// One entry of scriptHashes: a script's identifying hash and its layout hash.
struct BuildSettingsScriptHash
{
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    SerializedHash128 first;
    SerializedHash128 second;
};

// A sorted map kept as a flat vector in ascending key order (serialized as a
// "map" of "pair"s).
template<class Entry>
struct BuildSettingsSortedMap : std::vector<Entry>
{
};

class BuildSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, CLASS_BuildSettings)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kUnusedFlagCount = 6,
    };

    BuildSettings(MemoryLabel label, ObjectCreationMode mode);
    ~BuildSettings() override;

    // Rebuilds levels: "level0", "level1", ... one per scene.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A copy of levels[index]; "" for an index out of range.
    std::string GetLevelName(int32_t index) const;
    // The build index of the first scene whose path reduced to its file name
    // without extension, or to the path without extension and without its
    // first component, equals the name (ASCII case-insensitive); -1 when none.
    int32_t GetSceneIndexByName(const std::string& name) const;
    // The recorded hash; all zero when the key is not listed.
    Hash128 GetRuntimeClassHash(int32_t classID) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    static void RegisterClass();

    std::vector<std::string> scenes;
    // Not serialized: built from scenes after every load.
    std::vector<std::string> levels;
    std::vector<std::string> preloadedPlugins;
    std::vector<std::string> enabledVRDevices;
    BuildSettingsSortedMap<BuildSettingsClassHash> runtimeClassHashes;
    BuildSettingsSortedMap<BuildSettingsScriptHash> scriptHashes;
    // Stored by the build and ignored by the player.
    bool unusedFlags[kUnusedFlagCount];
    bool isEmbedded;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool enableDynamicBatching;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;
    std::string m_AuthToken;
    std::string m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;
};

// The instance at manager-context index 10; null before the global managers
// are loaded.
BuildSettings* GetBuildSettingsPtr();
BuildSettings* GetBuildSettings();
