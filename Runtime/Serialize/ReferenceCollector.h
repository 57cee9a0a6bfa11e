// Collection of every object reachable from one object through strong
// references (fields transferred with kStrongPPtrMask). Objects of files that
// are not in memory yet are loaded on the way.
#pragma once

#include <set>

#include "Runtime/Serialize/ReferenceRemapTransfer.h"

class Object;

// Adds each strongly referenced object to the set the first time it is seen
// and then walks that object's own references; answers every reference with
// its own ID (nothing is rewritten). Weak references (without 0x40) and
// references to objects that cannot be loaded are neither added nor
// followed; the set membership stops reference cycles.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& collected) : m_Collected(&collected) {}

    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags metaFlags) override;

private:
    std::set<InstanceID>* m_Collected;
};

// The object and everything strongly reachable from it, added to the set.
void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected);
