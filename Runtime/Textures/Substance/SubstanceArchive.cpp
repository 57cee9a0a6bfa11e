/*
 * Keeps the bytes of a procedural package and builds the shared SubstancePackageData from them on
 * demand. GetPackageData makes that object once and returns the same pointer until
 * SetPackageBytes, a reading Transfer or the destructor calls DropPackageData. Dropping gives up
 * the archive's own reference only, so a holder with a reference of its own keeps the old data.
 */
#include "Runtime/Textures/Substance/SubstanceArchive.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Substance/ProceduralMaterialData.h"

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PackageData(kMemSubstance), m_Shared(nullptr)
{
}

SubstanceArchive::~SubstanceArchive()
{
    DropPackageData();
}

void SubstanceArchive::RegisterClass()
{
    RegisterObjectClass<SubstanceArchive>(false);
}

void SubstanceArchive::DropPackageData()
{
    if (m_Shared != nullptr)
        m_Shared->Release(kMemSubstance);
    m_Shared = nullptr;
}

SubstancePackageData* SubstanceArchive::GetPackageData()
{
    if (m_Shared == nullptr && !m_PackageData.empty())
        m_Shared = QUARN_NEW(SubstancePackageData, kMemSubstance)(m_PackageData.data(), m_PackageData.size());
    return m_Shared;
}

void SubstanceArchive::SetPackageBytes(const uint8_t* bytes, size_t size)
{
    DropPackageData();
    m_PackageData.assign(bytes, bytes + size);
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
    // Reading has just replaced the bytes; when writing, the shared data still matches them and
    // stays.
    if constexpr (TransferFunction::IsReading())
        DropPackageData();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)
