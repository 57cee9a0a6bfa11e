// The stored form of a procedural material and of its input records.
#include "Runtime/Textures/Substance/ProceduralMaterial.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// An ordered set stored as "set": a count, then its elements ascending.
struct StoredUIDSet : std::vector<uint32_t>
{
};

// The type-tree reader matches stored fields by name, so ProceduralMaterial::Transfer uses this
// test to pick the branch that copes with layouts where a field is absent or has another name.
template<class TransferFunction>
constexpr bool IsTypeTreeRead()
{
    return std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
}
}  // namespace

template<>
struct SerializeTraits<StoredUIDSet> : SerializeTraitsContainer<StoredUIDSet>
{
    // Replaces the container's type name, so the type tree records "set" although the elements sit
    // in a vector.
    static const char* GetTypeString() { return CommonString::gLiteral_set; }
};

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    // Each scalar is a named field of its own with no count in front, so a value stores sixteen
    // bytes before its texture reference.
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    // The std::set passes through a vector. Its iteration is ascending, so {9, 2} is stored as the
    // count 2, then 2, then 9.
    StoredUIDSet uids;
    if constexpr (!TransferFunction::IsReading())
        uids.assign(alteredTexturesUID.begin(), alteredTexturesUID.end());
    transfer.Transfer(uids, "alteredTexturesUID");
    if constexpr (TransferFunction::IsReading())
    {
        // Values held before the read must not survive: a set holding 77 that reads 5 ends as {5}.
        alteredTexturesUID.clear();
        alteredTexturesUID.insert(uids.begin(), uids.end());
    }
    transfer.Transfer(enumValues, "enumValues");
    // Whatever was stored, a read input ends up dirty and without kInputAlwaysHint. Other bits,
    // such as kInputNeverHint, are kept.
    if constexpr (TransferFunction::IsReading())
        flags = (flags & ~(kInputAlwaysHint | kInputDirty)) | kInputDirty;
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(SubstanceValue)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(SubstanceEnumItem)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(SubstanceInput)

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // References only: the textures, the package and the inputs'
        // textures.
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Data.m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
    }
    else
    {
        if constexpr (IsTypeTreeRead<TransferFunction>())
        {
            // Set before the field is read, because a layout without m_GenerateMipmaps leaves the
            // member untouched. The object then ends with true even if it held false.
            m_GenerateMipmaps = true;
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                // Up to version 2 one stored size serves both sides: 10 gives width 10 and height
                // 10. If the field was not read, both keep their present values.
                int32_t maximumSize = m_Width;
                transfer.Transfer(maximumSize, "m_MaximumSize");
                if (transfer.DidReadLastField())
                {
                    m_Width = maximumSize;
                    m_Height = maximumSize;
                }
            }
            else
            {
                transfer.Transfer(m_Width, "m_Width");
                transfer.Transfer(m_Height, "m_Height");
            }
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        // The bool takes one byte, and padding brings the texture count that follows to a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Data.m_Flags, "m_Flags");
        if constexpr (TransferFunction::IsReading())
        {
            // The behaviour is derived from the legacy bit before m_LoadingBehavior is
            // transferred, so a stored behaviour replaces it and a layout without that field keeps
            // it. Stored flags of 0x20001 give kLoadingGenerate and leave just
            // kProceduralRegenerateAll set.
            const uint32_t stored = m_Data.m_Flags;
            m_Data.m_LoadingBehavior = (stored & kProceduralLegacyGenerate) != 0 ? kLoadingGenerate : kLoadingNone;
            m_Data.m_Flags = (stored & ~0xA0001u) | kProceduralRegenerateAll;
        }
        else if constexpr (TransferFunction::IsWriting() || TransferFunction::IsBuildingTypeTree())
        {
            // Changes the object itself, after m_Flags has been transferred, so the stored word
            // can still carry the bit. The mask applied on reading removes it there.
            m_Data.m_Flags &= ~kProceduralInputsChangedSinceLoad;
        }
        transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
        transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Data.m_Hash, "m_Hash");
    }
    if constexpr (TransferFunction::IsReading())
    {
        // Failure is tested once, after the last field, so a broken material may hold a mixture of
        // read and earlier values.
        if (transfer.HasFailed())
        {
            LogFormat(kLogModeError, GetInstanceID(),
                      "ProceduralMaterial %s: its stored data is damaged; the material is not generated", GetName());
            m_Data.m_Flags |= kProceduralBroken;
        }
    }
    // Runs after the transfer, so an empty name is stored empty and then filled in memory. The
    // reference remap reaches this step too.
    if (m_Data.m_PrototypeName.empty())
        m_Data.m_PrototypeName = GetName();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)
