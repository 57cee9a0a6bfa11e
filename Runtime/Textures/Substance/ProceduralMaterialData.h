// The processing state of a procedural material in one copyable record,
// ProceduralMaterialData, and its companions: the graph's inputs
// (SubstanceInput with SubstanceValue and SubstanceEnumItem), the image
// inputs, the output descriptions (SubstanceOutputInfo, which every
// ProceduralTexture keeps too), the linked data block with its engine handle
// (SubstanceLinkedData) and the package's shared data (SubstancePackageData).
//
// Copies of one record live on the main thread and on the processing thread
// at once: they share the linked data, the package data and the shared
// blocks, whose counts change only through atomic adds. Everything else in a
// copy belongs to the thread holding it.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Textures/TextureFormat.h"

class ImageBuffer;
class ProceduralMaterial;
class Texture2D;

namespace substance
{
struct EngineHandle;
}

// --- Flag words ---

enum ProceduralMaterialFlags : uint32_t
{
    kProceduralLegacyGenerate = 0x1,
    kProceduralAnimated = 0x4,
    kProceduralClonedTexturesShared = 0x8,
    kProceduralConstantSizeAndSeed = 0x20,
    kProceduralGenerationRequested = 0x40,
    kProceduralKeepLinkedDataInPackage = 0x80,
    kProceduralReloaded = 0x200,
    kProceduralBroken = 0x800,
    kProceduralForceComputation = 0x1000,
    // The textures keep a readable copy of raw outputs; the same bit.
    kProceduralReadable = 0x1000,
    kProceduralHoldsLinkUser = 0x8000,
    kProceduralWrittenToCache = 0x10000,
    kProceduralInputsChangedSinceLoad = 0x20000,
    kProceduralFrozen = 0x40000,
    kProceduralRegenerateAll = 0x80000,
};

enum ProceduralLoadingBehavior : int32_t
{
    kLoadingNone = 0,
    kLoadingGenerate = 1,
    kLoadingBakedKeep = 2,
    kLoadingBakeAndDiscard = 3,
    kLoadingCached = 4,
    kLoadingNoneCached = 5,
};

enum SubstanceInputFlags : uint32_t
{
    kInputNeverHint = 0x1,
    kInputChanged = 0x2,
    kInputAlwaysHint = 0x4,
    kInputDirty = 0x8,
    kInputClamp = 0x10,
};

// Property kinds of SubstanceInput::type the adapter acts on.
enum : int32_t
{
    kSubstancePropertyEnum = 7,
    kSubstancePropertyTexture = 8,
};

// Engine input types (SubstanceInput::internalType).
enum SubstanceEngineInputType : int32_t
{
    kSubstanceInputFloat1 = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger1 = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputInteger2 = 8,
    kSubstanceInputInteger3 = 9,
    kSubstanceInputInteger4 = 10,
};

// The number of value components of an engine input type (0 for images and
// the types the adapter does not support).
int SubstanceInputComponentCount(int32_t internalType);
// Integer types hand truncated floats to the engine.
bool IsSubstanceIntegerInputType(int32_t internalType);

// --- Records ---

struct SubstanceValue
{
    QUARN_DECLARE_SERIALIZE(SubstanceValue)
public:
    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;
};

struct SubstanceEnumItem
{
    QUARN_DECLARE_SERIALIZE(SubstanceEnumItem)
public:
    int32_t value = 0;
    std::string text;
};

struct SubstanceInput
{
    QUARN_DECLARE_SERIALIZE(SubstanceInput)
public:
    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedUID = 0;  // not stored; set at linking
    std::vector<std::string> componentLabels;
    float minimum = std::numeric_limits<float>::lowest();
    float maximum = std::numeric_limits<float>::max();
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kInputDirty;
    std::set<uint32_t> alteredTexturesUID;

    bool IsBuiltinSizeOrSeed() const { return name == "$outputsize" || name == "$randomseed"; }
};

// The description of one generated output. Texture UID means the high half
// of m_SubstanceTextureUID, linked UID the low half.
struct SubstanceOutputInfo
{
    int32_t textureID = 0;
    int32_t outputType = 0;        // Type
    uint32_t flags = 0;            // the texture's own flag word (upload state)
    int32_t alphaSource = 0;       // AlphaSource
    uint32_t sourceUID = 0;        // set at linking
    int32_t textureFormat = 0;
    int32_t format = 0;            // Format, the output format code 0-3
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;           // m_Mipmaps
    uint64_t substanceTextureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t dataState = 0;
    bool texturePresent = false;
    int32_t usageKind = 0;         // m_LightmapFormat of the texture

    uint32_t TextureUID() const { return static_cast<uint32_t>(substanceTextureUID >> 32); }
    uint32_t LinkedUID() const { return static_cast<uint32_t>(substanceTextureUID); }
    void SetLinkedUID(uint32_t uid) { substanceTextureUID = (substanceTextureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t AlphaSourceTextureUID() const { return static_cast<uint32_t>(alphaSourceUID >> 32); }
    uint32_t LinkedAlphaSourceUID() const { return static_cast<uint32_t>(alphaSourceUID); }
    void SetLinkedAlphaSourceUID(uint32_t uid) { alphaSourceUID = (alphaSourceUID & 0xFFFFFFFF00000000ull) | uid; }
    // Everything but the data state and the flag word, which stay.
    void AssignDescription(const SubstanceOutputInfo& source);
};

// One image input. Copies take the texture and the descriptor; the buffers
// belong to the record that filled them and are never shared.
struct SubstanceImageInput
{
    SubstanceImageInput() = default;
    SubstanceImageInput(const SubstanceImageInput& other);
    SubstanceImageInput& operator=(const SubstanceImageInput& other);
    ~SubstanceImageInput();
    void ReleaseBuffers();

    int32_t textureID = 0;
    uint8_t descriptor[32] = {};
    ImageBuffer* imageBuffer = nullptr;
    void* pixelBlock = nullptr;  // label Substance
};

// The package's shared data (the data of a SubstanceArchive): the assembly
// bytes, linked data stored per prototype name, and the per-batch state of
// the linking.
class SubstancePackageData : public ThreadSharedObject
{
public:
    SubstancePackageData(const uint8_t* assembly, size_t size);
    ~SubstancePackageData() override;

    const uint8_t* GetAssembly() const { return m_Assembly.data(); }
    uint64_t GetAssemblySize() const { return m_Assembly.size(); }

    bool HasLinkedData(const std::string& prototypeName) const;
    // The stored block (null when absent) and its size.
    const uint8_t* GetLinkedData(const std::string& prototypeName, uint32_t* outSize = nullptr) const;
    // Keeps a copy under the name; false with a warning when the name is
    // already stored (the first copy stays) or the copy cannot be made.
    bool SaveLinkedData(const std::string& prototypeName, const uint8_t* bytes, uint32_t length);

    // Per batch of the linking (processing thread only).
    bool pushedInBatch = false;
    std::set<std::string> namesPushedInBatch;

private:
    struct StoredBlock
    {
        uint8_t* bytes;
        uint32_t size;
    };
    std::vector<uint8_t> m_Assembly;
    std::map<std::string, StoredBlock> m_StoredLinkedData;
};

// Linked data: a block of linked bytes and the engine handle opened on it.
// Allocated under label Substance with alignment 32.
struct SubstanceLinkedData
{
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    substance::EngineHandle* engineHandle = nullptr;
    std::atomic<int32_t> references{1};
    std::atomic<int32_t> users{0};
    bool notOwned = false;
    int32_t budgetLevel = 0;
    int32_t defaultBudgetLevel = 4;

    static SubstanceLinkedData* Create();  // null when the block cannot be had
    void Retain() { references.fetch_add(1, std::memory_order_seq_cst); }
    // The last release detaches the record from the processing system,
    // releases its engine handle through it, frees the bytes unless not
    // owned, and frees the record.
    void Release();
    void AddUser() { users.fetch_add(1, std::memory_order_seq_cst); }
    void RemoveUser() { users.fetch_sub(1, std::memory_order_seq_cst); }
};

// A reference-counted block shared by the copies of a record.
class SubstanceSharedBlock : public ThreadSharedObject
{
};

class ProceduralMaterialData
{
public:
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    // The material's data assigned to the target; every output info whose
    // texture is among the material's textures gets texture present = that
    // reference resolves.
    static void Snapshot(ProceduralMaterialData& target, const ProceduralMaterial& material);
    // Each output info's texture, when it is a ProceduralTexture, takes the
    // description; texture present = the texture holds pixel data.
    void PushOutputsToTextures();
    void ReleaseImageBuffers();
    void SetPackageData(SubstancePackageData* package);
    void ReleaseLinks();
    void SetLinkedData(SubstanceLinkedData* linked);  // retains the new, releases the old
    substance::EngineHandle* GetEngineHandle() const
    {
        return linkedData != nullptr ? linkedData->engineHandle : nullptr;
    }
    bool IsBroken() const { return (m_Flags & kProceduralBroken) != 0; }

    int32_t materialID = 0;
    SubstanceLinkedData* linkedData = nullptr;
    SubstancePackageData* packageData = nullptr;
    std::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceImageInput> imageInputs;
    std::vector<SubstanceOutputInfo> outputInfos;
    std::map<uint32_t, SubstanceSharedBlock*> sharedBlocks;
    Hash128 m_Hash;
    int32_t m_LoadingBehavior = kLoadingGenerate;
};

// Output format code -> TextureFormat: 0 -> 33, 2 -> 32, any other -> 4.
TextureFormat ProceduralOutputTextureFormat(int32_t formatCode);
// Budget level -> bytes: 0 64 MiB, 1 128 MiB, 2 256 MiB, 3 0 (no limit),
// any other level 1.
uint64_t SubstanceMemoryBudgetForLevel(int32_t level);
