/*
 * Implements the record that carries a procedural material's processing state between threads.
 * Copying a record duplicates the inputs, image input descriptions and output infos, but only adds
 * a reference to the linked data, the package data and the shared blocks. Snapshot fills such a
 * copy from a material, and PushOutputsToTextures hands the output descriptions of a record to the
 * live textures. When the last reference to linked data goes, it leaves through the installed
 * service table, or straight through the engine if there is none.
 */
#include "Runtime/Textures/Substance/ProceduralMaterialData.h"

#include <cstring>

#include "Kits/Substance/Substance.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"


int SubstanceInputComponentCount(int32_t internalType)
{
    switch (internalType)
    {
        case kSubstanceInputFloat1: return 1;
        case kSubstanceInputFloat2: return 2;
        case kSubstanceInputFloat3: return 3;
        case kSubstanceInputFloat4: return 4;
        case kSubstanceInputInteger1: return 1;
        case kSubstanceInputInteger2: return 2;
        case kSubstanceInputInteger3: return 3;
        case kSubstanceInputInteger4: return 4;
        default: return 0;
    }
}

bool IsSubstanceIntegerInputType(int32_t internalType)
{
    // The integer codes are not contiguous: 4, 8, 9 and 10 are integers while 5 is the image type,
    // so a range test from 4 to 10 would wrongly accept images.
    return internalType == kSubstanceInputInteger1 || internalType == kSubstanceInputInteger2 ||
           internalType == kSubstanceInputInteger3 || internalType == kSubstanceInputInteger4;
}

void SubstanceOutputInfo::AssignDescription(const SubstanceOutputInfo& source)
{
    // The whole-struct assignment below overwrites these two fields as well, so they are saved
    // first and put back after it. A field added to the struct is copied unless it is saved here
    // too.
    const int32_t keptState = dataState;
    const uint32_t keptFlags = flags;
    *this = source;
    dataState = keptState;
    flags = keptFlags;
}

// --- Image inputs ---

SubstanceImageInput::SubstanceImageInput(const SubstanceImageInput& other) : textureID(other.textureID)
{
    // Both buffer pointers stay null through their default initialisers, so two records never free
    // the same buffer.
    std::memcpy(descriptor, other.descriptor, sizeof(descriptor));
}

SubstanceImageInput& SubstanceImageInput::operator=(const SubstanceImageInput& other)
{
    if (this != &other)
    {
        textureID = other.textureID;
        // The target's own buffers are left as they are; only the texture ID and descriptor
        // change.
        std::memcpy(descriptor, other.descriptor, sizeof(descriptor));
    }
    return *this;
}

SubstanceImageInput::~SubstanceImageInput()
{
    ReleaseBuffers();
    if (pixelBlock != nullptr)
        QUARN_FREE(kMemSubstance, pixelBlock);
    pixelBlock = nullptr;
}

// Drops the image buffer only; the pixel block stays until the destructor. Clearing the pointer
// makes a repeated call harmless.
void SubstanceImageInput::ReleaseBuffers()
{
    if (imageBuffer != nullptr)
        QUARN_DELETE(imageBuffer, kMemSubstance);
    imageBuffer = nullptr;
}

// --- Package data ---

SubstancePackageData::SubstancePackageData(const uint8_t* assembly, size_t size)
    : m_Assembly(assembly, assembly + size)
{
}

SubstancePackageData::~SubstancePackageData()
{
    for (auto& entry : m_StoredLinkedData)
        QUARN_FREE(kMemSubstance, entry.second.bytes);
}

bool SubstancePackageData::HasLinkedData(const std::string& prototypeName) const
{
    return m_StoredLinkedData.count(prototypeName) != 0;
}

// The returned pointer still belongs to the package. Entries are neither replaced nor removed
// before the destructor, so it stays valid as long as the package does.
const uint8_t* SubstancePackageData::GetLinkedData(const std::string& prototypeName, uint32_t* outSize) const
{
    auto found = m_StoredLinkedData.find(prototypeName);
    if (found == m_StoredLinkedData.end())
    {
        if (outSize != nullptr)
            *outSize = 0;
        return nullptr;
    }
    if (outSize != nullptr)
        *outSize = found->second.size;
    return found->second.bytes;
}

bool SubstancePackageData::SaveLinkedData(const std::string& prototypeName, const uint8_t* bytes, uint32_t length)
{
    if (HasLinkedData(prototypeName))
    {
        LogFormat(kLogModeWarning, 0, "Trying to save linked substance data to a package that already has it");
        return false;
    }
    // A zero length still allocates one byte, so an empty block is stored with a non-null pointer
    // and size 0, and GetLinkedData can tell it from an absent name, for which it returns null.
    uint8_t* block = static_cast<uint8_t*>(
        MallocLabeled(length > 0 ? length : 1, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (block == nullptr)
    {
        LogFormat(kLogModeWarning, 0, "Could not allocate memory for a Substance package linked data");
        return false;
    }
    if (length > 0)
        std::memcpy(block, bytes, length);
    m_StoredLinkedData[prototypeName] = StoredBlock{block, length};
    return true;
}

// --- Linked data ---

SubstanceLinkedData* SubstanceLinkedData::Create()
{
    // The new record starts with one reference, owned by the caller. Handing it to SetLinkedData
    // raises the count to 2, so the creator must still release its own.
    void* block = MallocLabeled(sizeof(SubstanceLinkedData), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                                __FILE__, __LINE__);
    return block != nullptr ? new (block) SubstanceLinkedData() : nullptr;
}

void SubstanceLinkedData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this call dropped the last
    // reference. With a count of 2 it returns 2 and the record lives on.
    if (references.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    const ProceduralMaterialServices* services = GetProceduralMaterialServices();
    // Detaching comes first, while the handle and bytes are still set in the record.
    if (services != nullptr && services->detachLinkedData != nullptr)
        services->detachLinkedData(this);
    if (engineHandle != nullptr)
    {
        if (services != nullptr && services->releaseEngineHandle != nullptr)
            services->releaseEngineHandle(engineHandle);
        else
            substance::HandleRelease(engineHandle);
    }
    engineHandle = nullptr;
    if (!notOwned && bytes != nullptr)
        QUARN_FREE(kMemSubstance, bytes);
    bytes = nullptr;
    // The record was built by placement new in a raw block, so it is destroyed explicitly and its
    // memory is then freed under the same label.
    this->~SubstanceLinkedData();
    QUARN_FREE(kMemSubstance, this);
}

// --- The record ---

ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
{
    *this = other;
}

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    // Retaining before releasing keeps self-assignment alive: a count of 1 goes to 2 and back to
    // 1, where the reverse order would destroy the data in between.
    if (other.linkedData != nullptr)
        other.linkedData->Retain();
    if (linkedData != nullptr)
        linkedData->Release();
    materialID = other.materialID;
    linkedData = other.linkedData;
    m_Flags = other.m_Flags;
    if (this != &other)
    {
        m_Inputs = other.m_Inputs;
        imageInputs = other.imageInputs;
        outputInfos = other.outputInfos;
    }
    m_PrototypeName = other.m_PrototypeName;
    m_LoadingBehavior = other.m_LoadingBehavior;
    m_Hash = other.m_Hash;
    SetPackageData(other.packageData);
    // New references are taken before the old ones are dropped, again so that blocks held by both
    // maps never reach zero.
    for (auto& entry : other.sharedBlocks)
    {
        if (entry.second != nullptr)
            entry.second->AddRef();
    }
    for (auto& entry : sharedBlocks)
    {
        if (entry.second != nullptr)
            entry.second->Release(kMemSubstance);
    }
    // The map copies plain pointers; the references added above now belong to this record.
    sharedBlocks = other.sharedBlocks;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    ReleaseLinks();
    for (auto& entry : sharedBlocks)
    {
        if (entry.second != nullptr)
            entry.second->Release(kMemSubstance);
    }
    sharedBlocks.clear();
}

// Accepts null, which just drops the current package, and the package already held, because the
// new reference is taken first.
void ProceduralMaterialData::SetPackageData(SubstancePackageData* package)
{
    if (package != nullptr)
        package->AddRef();
    if (packageData != nullptr)
        packageData->Release(kMemSubstance);
    packageData = package;
}

void ProceduralMaterialData::SetLinkedData(SubstanceLinkedData* linked)
{
    if (linked != nullptr)
        linked->Retain();
    if (linkedData != nullptr)
        linkedData->Release();
    linkedData = linked;
}

// Leaves both pointers null, so the destructor can run it again after an earlier call.
void ProceduralMaterialData::ReleaseLinks()
{
    if (linkedData != nullptr)
        linkedData->Release();
    linkedData = nullptr;
    SetPackageData(nullptr);
}

void ProceduralMaterialData::ReleaseImageBuffers()
{
    for (SubstanceImageInput& image : imageInputs)
        image.ReleaseBuffers();
}

void ProceduralMaterialData::Snapshot(ProceduralMaterialData& target, const ProceduralMaterial& material)
{
    target = material.GetData();
    const std::vector<PPtr<ProceduralTexture>>& textures = material.GetTextures();
    for (SubstanceOutputInfo& info : target.outputInfos)
    {
        for (const PPtr<ProceduralTexture>& texture : textures)
        {
            // ID 0 means no texture and must not match an empty reference in the list. An info
            // without a match keeps the value copied from the material.
            if (texture.GetInstanceID() == info.textureID && info.textureID != 0)
            {
                info.texturePresent = texture.Dereference() != nullptr;
                break;
            }
        }
    }
}

void ProceduralMaterialData::PushOutputsToTextures()
{
    for (SubstanceOutputInfo& info : outputInfos)
    {
        ProceduralTexture* texture = dynamic_cast<ProceduralTexture*>(Object::IDToPointer(info.textureID));
        // An ID that no longer resolves, or resolves to another kind of object, is skipped and its
        // info stays unchanged.
        if (texture == nullptr)
            continue;
        texture->AssignOutputInfo(info);
        info.texturePresent = texture->HasPixelData();
    }
}

TextureFormat ProceduralOutputTextureFormat(int32_t formatCode)
{
    switch (formatCode)
    {
        case 0: return static_cast<TextureFormat>(33);
        case 2: return static_cast<TextureFormat>(32);
        // Codes 1 and 3 land here along with any unknown code.
        default: return kTexFormatRGBA32;
    }
}

uint64_t SubstanceMemoryBudgetForLevel(int32_t level)
{
    switch (level)
    {
        case 0: return 0x4000000ull;
        case 1: return 0x8000000ull;
        case 2: return 0x10000000ull;
        case 3: return 0;
        // An unknown level must not yield 0, which stands for no limit. Level 4, the initial
        // defaultBudgetLevel of linked data, ends here and gives 1 byte.
        default: return 1;
    }
}
