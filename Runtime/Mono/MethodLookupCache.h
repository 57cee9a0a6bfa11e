// The cache behind FindInstanceMethodCached: (class, hash of a method name)
// to the instance method of that name found in the class or its bases, null
// results included, so a repeated look-up of a name a class lacks costs one
// probe. Open addressing over a power-of-two number of buckets (at least 32,
// at most half full); collisions probe with growing steps (+1, +2, +3, ...).
// A hit also compares the method name, so two names with the same 32-bit
// hash keep entries of their own. Entries are never removed one by one: the
// table only grows, and is emptied as a whole (back to 32 buckets) each time
// the bridge sets its classes up again (the managed-classes setup list).
//
// The process's cache is made at start-up under the lazy-script-cache label
// and freed at shut-down. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

struct ManagedClass;
struct ManagedMethod;

class MethodLookupCache
{
public:
    enum { kMinimumBucketCount = 32 };

    explicit MethodLookupCache(MemoryLabel label = kMemLazyScriptCache);
    ~MethodLookupCache();
    MethodLookupCache(const MethodLookupCache&) = delete;
    MethodLookupCache& operator=(const MethodLookupCache&) = delete;

    // MurmurHash2A of the name's bytes, seed 0xd00dd00d.
    static uint32_t HashName(const char* name);
    // The bucket hash of a key: MurmurHash2A, seed 0x1a21cac4, of its 16
    // bytes (class pointer, name hash, four zero bytes).
    static uint32_t HashKey(const ManagedClass* klass, uint32_t nameHash);

    // True when the key with that name is cached; the method (null allowed)
    // in *methodOut.
    bool Find(const ManagedClass* klass, const char* name, uint32_t nameHash, ManagedMethod** methodOut) const;
    // Adds an entry for a key not cached yet (null method allowed); grows the
    // table first when it would be more than half full.
    void Insert(const ManagedClass* klass, const char* name, uint32_t nameHash, ManagedMethod* method);
    // Back to an empty table of 32 buckets.
    void Clear();

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetBucketCount() const { return m_BucketCount; }

private:
    struct Bucket
    {
        const ManagedClass* klass; // null: empty
        uint32_t nameHash;
        ManagedMethod* method;
        // The method's own name, or a copy owned by the cache for a null method.
        const char* name;
        bool ownsName;
    };

    // The bucket holding the key with that name, or the empty bucket that
    // ends its probe; a null name only finds the empty bucket.
    uint32_t FindSlot(const Bucket* buckets, uint32_t bucketCount, const ManagedClass* klass, const char* name, uint32_t nameHash,
                      bool* found) const;
    void Resize(uint32_t bucketCount);
    void FreeNames();

    MemoryLabel m_Label;
    Bucket* m_Buckets;
    uint32_t m_BucketCount;
    uint32_t m_Count;
};

// The instance method of that name in the class or its bases, through the
// process's cache (uncached before start-up). Null class or name gives null.
ManagedMethod* FindInstanceMethodCached(ManagedClass* klass, const char* name);
// The process's cache; null before start-up and after shut-down.
MethodLookupCache* GetMethodLookupCache();
