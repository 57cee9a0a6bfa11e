// AwakeQueue: objects that come into being together (read from files, cloned,
// or woken with their game object) are registered and woken in a fixed order
// of kinds: managers, game objects, transforms, textures, shaders, materials,
// class 156, other assets, canvases, rigid bodies, 2D colliders, other
// components, animators, script components.
//
// Items hold the object and its instance ID; waking finds each object again
// through its ID, so an object destroyed by an earlier wake-up of the same
// pass is skipped rather than called.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct AwakeQueueItem
{
    Object* object;
    InstanceID instanceID;
    int32_t classID;
};

class AwakeQueue
{
public:
    enum : int
    {
        kBucketCount = 14,
        kManagerBucket = 0,
        kScriptBucket = 13,
    };

    // The engine's own queues use kMemTempAlloc.
    explicit AwakeQueue(MemoryLabel label);
    ~AwakeQueue();

    AwakeQueue(const AwakeQueue&) = delete;
    AwakeQueue& operator=(const AwakeQueue&) = delete;

    // A capacity hint for every bucket but the managers'.
    void Reserve(size_t count);
    // Appends the object to the bucket of its class.
    void Add(Object& object);
    // The same for a caller that knows the object's instance ID and class
    // (what the object itself would answer): the object is not read.
    void Add(Object& object, InstanceID instanceID, int32_t classID);

    // Enters every queued object in the instance-ID map under one hold of the
    // global object mutex, bucket by bucket in item order.
    void RegisterAll();
    // For objects read from files: every bucket in ascending instance-ID
    // order; first each object's CheckConsistency (so links broken in the
    // file are repaired before anything is woken), then AwakeFromLoad with
    // kAwakeFromLoadFromFile.
    void AwakeAllLoaded();
    // AwakeFromLoad with the mode, bucket by bucket in item order, except the
    // script bucket, which wakes in script execution order.
    void AwakeAll(AwakeFromLoadMode mode);

    // Frees every bucket's storage.
    void Clear();

    size_t Size() const;
    bool IsEmpty() const { return Size() == 0; }
    bool Contains(InstanceID id) const;
    const dynamic_array<AwakeQueueItem>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

    // The bucket objects of the class go to.
    static int GetBucketOfClass(int32_t classID);

private:
    dynamic_array<AwakeQueueItem> m_Buckets[kBucketCount];
    // The class of the object added last and its bucket: a load's objects of
    // one class usually come one after another.
    int32_t m_LastClassID = -1;
    int m_LastBucket = 0;
};
