// Collection of unused assets: every loaded object that nothing in use
// references any more is destroyed. Marking starts from the roots (global
// managers, scene objects, objects kept by loaded asset bundles, objects
// that must never be unloaded, subscribers of the collection-roots callback
// list, and optionally everything the managed heap reaches) and follows
// references; the dead objects are unregistered on the main thread and
// destroyed on the "BatchDeleteObjects" thread (BatchDelete.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

class Object;
struct GarbageCollectorState;

class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorState& state);
    ~GenericSlowGarbageCollector() override;

    // Marks the referenced object; the ID is returned unchanged.
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;
    // What subscribers of the collection-roots list call for their roots.
    static void MarkInstanceID(GenericSlowGarbageCollector& collector, InstanceID id);

    // Follows the marked objects until nothing new is reached.
    void Traverse();

private:
    void Mark(InstanceID id);
    void Follow(uint32_t recordIndex);

    GarbageCollectorState& m_State;
    dynamic_array<uint32_t> m_LocalStack;
    ReferenceRemapTransfer m_Transfer;
    bool m_Traversing;
};

// The whole collection; main thread only.
void UnloadUnusedAssets(bool includeManagedReferences);

// Where the asset-bundle manager reports the objects its loaded bundles keep.
typedef void (*AssetBundleKeptObjectsFunction)(dynamic_array<InstanceID>& outIDs);
void SetAssetBundleKeptObjectsFunction(AssetBundleKeptObjectsFunction function);
AssetBundleKeptObjectsFunction GetAssetBundleKeptObjectsFunction();
