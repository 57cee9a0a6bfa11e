/*
 * Transfers the base class first, then the asset references and the dependency names. This order
 * is the stored binary layout, so changing it would make existing data unreadable. The class is
 * registered as concrete.
 */
#include "Runtime/Serialize/PreloadData.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

PreloadData::PreloadData(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(kMemDynamicArray)
{
}

PreloadData::~PreloadData() = default;

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void PreloadData::RegisterClass()
{
    RegisterObjectClass<PreloadData>(false);
}
