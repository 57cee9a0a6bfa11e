/*
 * Stores, checks and serves the baked light probes of a scene. One templated Transfer per record
 * fixes the stored layout, and the LightProbes entry points run it for each transfer kind. The
 * read entry points then pass the result through ValidateAfterRead, which keeps it whole or
 * empties it, before the changed list is invoked. Probe sets are looked up through a separate
 * sorted index that RebuildProbeSetIndex must fill first. The real-time coefficients are a
 * borrowed pointer that takes no part in any transfer.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"

using LightingTransfer::kTakeTransferLabel;
using LightingTransfer::MapField;
using LightingTransfer::StaticVectorOfOne;
using LightingTransfer::TransferArray;

namespace
{
const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};

// Stored element sizes of the binary form.
enum : size_t
{
    // Four indices, four neighbours and twelve matrix floats of 4 bytes each: 16 + 16 + 48 = 80.
    // These constants must change together with the Transfer methods below.
    kTetrahedronBytes = 80,
    kVector3Bytes = 12,
    kProbeSetIndexBytes = 24,
    kMapPairBytes = 20,
    kCoefficientsBytes = 108,
    // Two values, each preceded by its 4-byte count: 2 * (4 + 4) = 16.
    kOcclusionBytes = 16,
};
}  // namespace

GlobalCallbackList<>& GetLightProbesChangedCallbacks()
{
    return GetEngineEventCallbackTable().subsystemEvents[kSubsystemEventLightProbesChanged];
}

// ---------------------------------------------------------------------------
// Stored records

template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    // Each element is stored as a field of its own with the index in its name, not as an array, so
    // no count precedes the four integers.
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

template<class TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

template<class TransferFunction>
void ProbeSetHashIndexPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

template<class TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    // The wrapper points at the member itself, so a read lands directly in the record and a member
    // that is not written keeps its default.
    StaticVectorOfOne<int32_t> index{&m_BakedLightIndex[0]};
    transfer.Transfer(index, "m_BakedLightIndex");
    StaticVectorOfOne<float> occlusion{&m_Occlusion[0]};
    transfer.Transfer(occlusion, "m_Occlusion");
}

template<class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    // The binary form carries no field names, so the order of these calls is the layout. Swapping
    // two of them makes existing data unreadable.
    TransferArray(transfer, m_Tetrahedra, "m_Tetrahedra", kTetrahedronBytes, kTakeTransferLabel);
    TransferArray(transfer, m_HullRays, "m_HullRays", kVector3Bytes, kTakeTransferLabel);
}

template<class TransferFunction>
void LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    TransferArray(transfer, m_ProbeSets, "m_ProbeSets", kProbeSetIndexBytes, kTakeTransferLabel);
    TransferArray(transfer, m_Positions, "m_Positions", kVector3Bytes, kTakeTransferLabel);
    // Stored as a map but held as a flat array of pairs, so nothing here offers lookup by key.
    MapField<ProbeSetHashIndexPair> map{&m_NonTetrahedralizedProbeSetIndexMap, kMapPairBytes, kTakeTransferLabel};
    transfer.Transfer(map, "m_NonTetrahedralizedProbeSetIndexMap");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(Tetrahedron)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ProbeSetIndex)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(LightProbeOcclusion)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(LightProbeData)

bool LightProbeData::Validate(size_t bakedCoefficientCount, size_t bakedOcclusionCount, const char*& reason) const
{
    // Signed 64-bit counts let the int32 indices be compared without a negative index turning into
    // a large unsigned value.
    const int64_t probeCount = static_cast<int64_t>(m_Positions.size());
    const int64_t cellCount = static_cast<int64_t>(m_Tetrahedralization.m_Tetrahedra.size());
    const int64_t rayCount = static_cast<int64_t>(m_Tetrahedralization.m_HullRays.size());
    // A count of 0 means nothing was baked and passes with any number of probes. With 3 positions,
    // 0 or 3 coefficients pass and 2 fail.
    if (bakedCoefficientCount != 0 && static_cast<int64_t>(bakedCoefficientCount) != probeCount)
    {
        reason = "the baked coefficients do not match the probe positions";
        return false;
    }
    if (bakedOcclusionCount != 0 && static_cast<int64_t>(bakedOcclusionCount) != probeCount)
    {
        reason = "the baked occlusion does not match the probe positions";
        return false;
    }
    for (const Tetrahedron& cell : m_Tetrahedralization.m_Tetrahedra)
    {
        const bool hull = cell.indices[3] < 0;
        // The fourth index of a hull cell is a marker, not a probe, so only the first three are
        // checked against the positions.
        const int corners = hull ? 3 : 4;
        for (int i = 0; i < corners; ++i)
        {
            if (cell.indices[i] < 0 || cell.indices[i] >= probeCount)
            {
                reason = "a cell names a probe that does not exist";
                return false;
            }
            // Rays are looked up by probe index, so the array must reach as far as the highest
            // hull probe. With one ray, probe 0 passes and probe 1 fails.
            if (hull && cell.indices[i] >= rayCount)
            {
                reason = "a hull probe has no hull ray";
                return false;
            }
        }
        // All four neighbours must name a cell, in hull cells too; -1 is not accepted as "no
        // neighbour".
        for (int i = 0; i < 4; ++i)
        {
            if (cell.neighbors[i] < 0 || cell.neighbors[i] >= cellCount)
            {
                reason = "a cell names a neighbour that does not exist";
                return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The asset

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// The owned arrays release their own storage. The real-time array is a plain pointer and stays
// with its owner.
LightProbes::~LightProbes() = default;

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    TransferArray(transfer, m_BakedCoefficients, "m_BakedCoefficients", kCoefficientsBytes, kTakeTransferLabel);
    TransferArray(transfer, m_BakedLightOcclusion, "m_BakedLightOcclusion", kOcclusionBytes, kTakeTransferLabel);
}

void LightProbes::Transfer_BinaryWrite(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
    InvokeChanged();
}

// The check runs before the list is invoked, so callbacks see either consistent data or an empty
// asset.
void LightProbes::Transfer_BinaryRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    ValidateAfterRead(transfer.HasFailed());
    InvokeChanged();
}

void LightProbes::Transfer_SwappedBinaryRead(SwappedBinaryReadTransfer& transfer)
{
    Transfer(transfer);
    ValidateAfterRead(transfer.HasFailed());
    InvokeChanged();
}

void LightProbes::Transfer_ReferenceRemap(ReferenceRemapTransfer& transfer)
{
    // The asset holds no references: only the named part is passed.
    NamedObject::Transfer(transfer);
    InvokeChanged();
}

void LightProbes::Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer)
{
    // Opens the root node that the fields become children of; EndTransfer has to close it.
    transfer.BeginTransfer(CommonString::gLiteral_Base, GetClassStringStatic(), this, kNoTransferFlags);
    Transfer(transfer);
    transfer.EndTransfer();
    InvokeChanged();
}

void LightProbes::Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer)
{
    ConversionFunction* converter = nullptr;
    const int32_t found = transfer.BeginTransfer(CommonString::gLiteral_Base, GetClassStringStatic(), &converter,
                                                 kTypeTreeAcceptAnyType);
    // A positive result reads the fields directly and a negative one goes through the converter,
    // if there is one. On 0 nothing is read and no EndTransfer is due.
    if (found > 0)
        Transfer(transfer);
    else if (found < 0 && converter != nullptr)
        converter(this, transfer);
    if (found != 0)
        transfer.EndTransfer();
    ValidateAfterRead(transfer.HasFailed());
    InvokeChanged();
}

template void LightProbes::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void LightProbes::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void LightProbes::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void LightProbes::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void LightProbes::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void LightProbes::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);

// Consistent data leaves through the early return; a failed read and a failed check both fall
// through to the clearing.
void LightProbes::ValidateAfterRead(bool readFailed)
{
    // A failed read has been reported by the reader; what it left is dropped.
    if (!readFailed)
    {
        const char* reason = "";
        if (m_Data.Validate(m_BakedCoefficients.size(), m_BakedLightOcclusion.size(), reason))
            return;
        LogFormat(kLogModeError, GetInstanceID(),
                  "Light probe data '%s' is inconsistent (%s); it is loaded without probes.", GetName(), reason);
    }
    // The arrays refer to each other by index, so they are emptied together. Clearing the
    // positions alone would leave cells that name missing probes.
    m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
    m_Data.m_Tetrahedralization.m_HullRays.clear();
    m_Data.m_ProbeSets.clear();
    m_Data.m_Positions.clear();
    m_Data.m_NonTetrahedralizedProbeSetIndexMap.clear();
    m_BakedCoefficients.clear();
    m_BakedLightOcclusion.clear();
}

// The callbacks get no argument, so they are not told which asset changed.
void LightProbes::InvokeChanged()
{
    GetLightProbesChangedCallbacks().Invoke();
}

// The entries are copies, so call this again after m_ProbeSets changes. The sort is not stable: of
// two sets with the same hash, either may come first.
void LightProbes::RebuildProbeSetIndex()
{
    m_ProbeSetIndex.clear();
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
        m_ProbeSetIndex.push_back(HashIndexEntry{set.m_Hash, set});
    std::sort(m_ProbeSetIndex.begin(), m_ProbeSetIndex.end(),
              [](const HashIndexEntry& a, const HashIndexEntry& b) { return Hash128Less(a.key, b.key); });
}

int32_t LightProbes::FindProbeSetOffset(const Hash128& hash) const
{
    // The search must use the same ordering as the sort. It stops at the first entry not less than
    // the key, which may be a larger hash, hence the equality test that follows.
    const HashIndexEntry* found =
        std::lower_bound(m_ProbeSetIndex.begin(), m_ProbeSetIndex.end(), hash,
                         [](const HashIndexEntry& entry, const Hash128& key) { return Hash128Less(entry.key, key); });
    if (found != m_ProbeSetIndex.end() && found->key == hash)
        return found->value.m_Offset;
    return -1;
}

void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    // Only the length at this moment is checked. A refused array leaves the earlier attachment in
    // place, with no wait and no callback.
    if (coefficients != nullptr && coefficients->size() != m_Data.m_Positions.size())
        return;
    // The wait comes before the pointer changes, so jobs fenced earlier finish while the old array
    // is still attached. Without a device there is nothing to wait for.
    if (HasGfxDevice())
        GetGfxDevice().WaitAsyncJobFences();
    m_RealtimeCoefficients = coefficients;
    InvokeChanged();
}

void LightProbes::RegisterClass()
{
    RegisterObjectClass<LightProbes>(false);
}
