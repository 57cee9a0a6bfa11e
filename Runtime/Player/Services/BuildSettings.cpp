#include "Runtime/Player/Services/BuildSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"

template<class Entry>
struct SerializeTraits<BuildSettingsSortedMap<Entry>> : SerializeTraitsContainer<BuildSettingsSortedMap<Entry>>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

namespace
{
const char* const kHashByteNames[16] = {
    "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
    "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
};

// The build writes six flags the player has no use for. The stored names are
// ours; data read by name without them just leaves these at false.
const char* const kUnusedFlagNames[BuildSettings::kUnusedFlagCount] = {
    "unusedFlag0", "unusedFlag1", "unusedFlag2", "unusedFlag3", "unusedFlag4", "unusedFlag5",
};

uint64_t LoadLittleEndian64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Script keys order as two unsigned little-endian 64-bit words, low first.
bool ScriptKeyLess(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = LoadLittleEndian64(a.bytes), b0 = LoadLittleEndian64(b.bytes);
    if (a0 != b0)
        return a0 < b0;
    return LoadLittleEndian64(a.bytes + 8) < LoadLittleEndian64(b.bytes + 8);
}

bool NameMatches(const std::string& name, const std::string& candidate)
{
    return StrICmp(name.c_str(), candidate.c_str()) == 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Serialized entries

template<class TransferFunction>
void SerializedHash128::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(bytes[i], kHashByteNames[i]);
}

const char* BuildSettingsClassHash::GetTypeString()
{
    return CommonString::gLiteral_pair;
}

template<class TransferFunction>
void BuildSettingsClassHash::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, CommonString::gLiteral_first);
    transfer.Transfer(second, CommonString::gLiteral_second);
}

const char* BuildSettingsScriptHash::GetTypeString()
{
    return CommonString::gLiteral_pair;
}

template<class TransferFunction>
void BuildSettingsScriptHash::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, CommonString::gLiteral_first);
    transfer.Transfer(second, CommonString::gLiteral_second);
}

// ---------------------------------------------------------------------------
// BuildSettings

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      unusedFlags{},
      isEmbedded(false),
      hasShadows(true),
      hasSoftShadows(true),
      hasLocalLightShadows(true),
      enableDynamicBatching(true),
      isDebugBuild(true),
      usesOnMouseEvents(true),
      hasClusterRendering(false),
      m_Version("1.6.0"),
      m_GraphicsAPIs(label)
{
}

BuildSettings::~BuildSettings() = default;

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(unusedFlags[0], kUnusedFlagNames[0]);
    transfer.Transfer(unusedFlags[1], kUnusedFlagNames[1]);
    transfer.Transfer(unusedFlags[2], kUnusedFlagNames[2]);
    transfer.Transfer(unusedFlags[3], kUnusedFlagNames[3]);
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(unusedFlags[4], kUnusedFlagNames[4]);
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(unusedFlags[5], kUnusedFlagNames[5]);
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

// The six entry points; the reference pass only runs the base transfer, as
// nothing here refers to objects.
void BuildSettings::Transfer_BinaryWrite(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void BuildSettings::Transfer_BinaryRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

void BuildSettings::Transfer_SwappedBinaryRead(SwappedBinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

void BuildSettings::Transfer_ReferenceRemap(ReferenceRemapTransfer& transfer)
{
    Super::Transfer(transfer);
}

void BuildSettings::Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginTransfer(CommonString::gLiteral_Base, GetClassStringStatic(), this, kNoTransferFlags);
    Transfer(transfer);
    transfer.EndTransfer();
}

void BuildSettings::Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer)
{
    ConversionFunction* converter = nullptr;
    const int32_t found =
        transfer.BeginTransfer(CommonString::gLiteral_Base, GetClassStringStatic(), &converter, kTypeTreeAcceptAnyType);
    if (found > 0)
        Transfer(transfer);
    else if (found < 0 && converter != nullptr)
        converter(this, transfer);
    if (found != TypeTreeReadTransfer::kFieldAbsent)
        transfer.EndTransfer();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(BuildSettings)

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    levels.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "level%d", static_cast<int>(i));
        levels[i] = name;
    }
}

std::string BuildSettings::GetLevelName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= levels.size())
        return std::string();
    return levels[index];
}

int32_t BuildSettings::GetSceneIndexByName(const std::string& name) const
{
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const std::string& path = scenes[i];
        if (NameMatches(name, RemoveExtension(GetLastPathComponent(path))) ||
            NameMatches(name, SkipFirstPathComponent(RemoveExtension(path))))
            return static_cast<int32_t>(i);
    }
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(int32_t classID) const
{
    auto it = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), classID,
                               [](const BuildSettingsClassHash& entry, int32_t key) { return entry.first < key; });
    if (it != runtimeClassHashes.end() && it->first == classID)
        return it->second;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    auto it = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), key,
                               [](const BuildSettingsScriptHash& entry, const Hash128& k) {
                                   return ScriptKeyLess(entry.first, k);
                               });
    if (it != scriptHashes.end() && it->first == key)
        return it->second;
    return Hash128();
}

void BuildSettings::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<BuildSettings>(false);
}

BuildSettings* GetBuildSettingsPtr()
{
    // Tools and tests may keep another class of the same ID at the index.
    return dynamic_cast<BuildSettings*>(GetManagerContext().GetManager(ManagerContext::kBuildSettings));
}

BuildSettings* GetBuildSettings()
{
    return GetBuildSettingsPtr();
}
