/*
 * Walks the strong references of an object depth first: a newly added object gets its own
 * transfer, which calls back into the functor for the references it meets.
 */
#include "Runtime/Serialize/ReferenceCollector.h"

#include "Runtime/Core/BaseClasses/PPtr.h"

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kStrongPPtrMask) == 0)
        return oldInstanceID;
    Object* object = DereferenceInstanceID(oldInstanceID);
    if (object == nullptr)
        return oldInstanceID;
    // Inserting before the walk ends a cycle: A, B, then A again stops here.
    if (!m_Collected->insert(oldInstanceID).second)
        return oldInstanceID;
    ReferenceRemapTransfer transfer(this, kNoTransferOptions, false);
    object->Transfer_ReferenceRemap(transfer);
    return oldInstanceID;
}

void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected)
{
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}
