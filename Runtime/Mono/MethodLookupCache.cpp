/*
 * Remembers which instance method a class has under a name, so that the class hierarchy is
 * searched only on a miss. FindInstanceMethodCached hashes the name once, tries Find, and passes
 * what the search gave, null included, to Insert. Find, Insert and Resize all go through FindSlot,
 * so they follow the same probe order. The process's table is made and freed by a start-up and
 * shut-down pair, and a callback empties it in between.
 */
#include "Runtime/Mono/MethodLookupCache.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

MethodLookupCache::MethodLookupCache(MemoryLabel label) : m_Label(label), m_Buckets(nullptr), m_BucketCount(0), m_Count(0)
{
    Resize(kMinimumBucketCount);
}

MethodLookupCache::~MethodLookupCache()
{
    FreeNames();
    QUARN_FREE(m_Label, m_Buckets);
}

uint32_t MethodLookupCache::HashName(const char* name)
{
    return MurmurHash2A(name, strlen(name), 0xd00dd00du);
}

uint32_t MethodLookupCache::HashKey(const ManagedClass* klass, uint32_t nameHash)
{
    // Zero-filled first so that the bytes after the name hash are fixed; stray values there would
    // give one key several hashes.
    unsigned char key[16] = {};
    memcpy(key, &klass, sizeof(klass));
    memcpy(key + 8, &nameHash, sizeof(nameHash));
    return MurmurHash2A(key, sizeof(key), 0x1a21cac4u);
}

uint32_t MethodLookupCache::FindSlot(const Bucket* buckets, uint32_t bucketCount, const ManagedClass* klass, const char* name,
                                     uint32_t nameHash, bool* found) const
{
    // The mask works because the bucket count is a power of two. With 32 buckets it is 31, and a
    // probe that starts at 30 goes on to 31, 1 and 4.
    const uint32_t mask = bucketCount - 1;
    uint32_t index = HashKey(klass, nameHash) & mask;
    // The loop has no limit of its own. It ends because at least half the buckets are empty and
    // these growing steps reach every bucket of a power-of-two table.
    for (uint32_t step = 1;; ++step)
    {
        const Bucket& bucket = buckets[index];
        // Entries are never removed singly, so an empty bucket proves that the key is not further
        // along.
        if (bucket.klass == nullptr)
        {
            *found = false;
            return index;
        }
        if (name != nullptr && bucket.klass == klass && bucket.nameHash == nameHash && strcmp(bucket.name, name) == 0)
        {
            *found = true;
            return index;
        }
        index = (index + step) & mask;
    }
}

bool MethodLookupCache::Find(const ManagedClass* klass, const char* name, uint32_t nameHash, ManagedMethod** methodOut) const
{
    bool found = false;
    const uint32_t index = FindSlot(m_Buckets, m_BucketCount, klass, name, nameHash, &found);
    // On a miss *methodOut is left as it was.
    if (found)
        *methodOut = m_Buckets[index].method;
    return found;
}

void MethodLookupCache::Insert(const ManagedClass* klass, const char* name, uint32_t nameHash, ManagedMethod* method)
{
    if (klass == nullptr || name == nullptr)
        return;
    // Growing comes before the look-up, so the index found below belongs to the table that is
    // kept. With 32 buckets the 16th entry still fits (32 is not above 32); the 17th gives 34 and
    // doubles the table.
    if (static_cast<uint64_t>(m_Count + 1) * 2 > m_BucketCount)
    {
        uint32_t bucketCount = kMinimumBucketCount;
        while (static_cast<uint64_t>(m_Count + 1) * 2 > bucketCount)
            bucketCount *= 2;
        Resize(bucketCount);
    }
    bool found = false;
    const uint32_t index = FindSlot(m_Buckets, m_BucketCount, klass, name, nameHash, &found);
    if (found)
        return;
    Bucket& bucket = m_Buckets[index];
    bucket.klass = klass;
    bucket.nameHash = nameHash;
    bucket.method = method;
    // Borrows the method's own name when the text is the same. A null method, or one whose name
    // differs, needs a copy, since the caller's string may not last.
    if (method != nullptr && strcmp(ManagedMethodGetName(method), name) == 0)
    {
        bucket.name = ManagedMethodGetName(method);
        bucket.ownsName = false;
    }
    else
    {
        const size_t length = strlen(name);
        char* copy = static_cast<char*>(QUARN_MALLOC(m_Label, length + 1));
        memcpy(copy, name, length + 1);
        bucket.name = copy;
        bucket.ownsName = true;
    }
    ++m_Count;
}

void MethodLookupCache::Resize(uint32_t bucketCount)
{
    // Zeroed memory makes every bucket start out empty, as a null class marks an empty one.
    Bucket* buckets = static_cast<Bucket*>(QUARN_CALLOC(m_Label, bucketCount, sizeof(Bucket)));
    for (uint32_t i = 0; i < m_BucketCount; ++i)
    {
        const Bucket& old = m_Buckets[i];
        if (old.klass == nullptr)
            continue;
        // Entries are unique: each goes to the first empty bucket of its probe.
        bool found = false;
        buckets[FindSlot(buckets, bucketCount, old.klass, nullptr, old.nameHash, &found)] = old;
    }
    // Only the array is freed: the name pointers and their ownership moved along with the copied
    // buckets.
    if (m_Buckets != nullptr)
        QUARN_FREE(m_Label, m_Buckets);
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
}

void MethodLookupCache::FreeNames()
{
    for (uint32_t i = 0; i < m_BucketCount; ++i)
    {
        if (m_Buckets[i].klass != nullptr && m_Buckets[i].ownsName)
            QUARN_FREE(m_Label, const_cast<char*>(m_Buckets[i].name));
    }
}

void MethodLookupCache::Clear()
{
    // Names go first, because the buckets hold the only pointers to them.
    FreeNames();
    QUARN_FREE(m_Label, m_Buckets);
    // With no buckets and a count of zero, Resize has nothing to carry over and does not free the
    // old array again.
    m_Buckets = nullptr;
    m_BucketCount = 0;
    m_Count = 0;
    Resize(kMinimumBucketCount);
}

namespace
{
MethodLookupCache* s_Cache = nullptr;

void ClearProcessCache()
{
    if (s_Cache != nullptr)
        s_Cache->Clear();
}

void CreateProcessCache(void*)
{
    s_Cache = QUARN_NEW(MethodLookupCache, kMemLazyScriptCache)(kMemLazyScriptCache);
    GetManagedClassesSetupCallbacks().Register(&ClearProcessCache);
}

void DestroyProcessCache(void*)
{
    if (s_Cache == nullptr)
        return;
    // Unregistered before the delete, so the setup list never calls into a freed cache.
    GetManagedClassesSetupCallbacks().Unregister(&ClearProcessCache);
    QUARN_DELETE(s_Cache, kMemLazyScriptCache);
    s_Cache = nullptr;
}

// The variable exists for its initialiser, which registers the pair during static initialisation.
[[maybe_unused]] const int s_CacheRegistered = RegisterRuntimeInitCleanupStatic(0, &CreateProcessCache, &DestroyProcessCache, 0, nullptr);
}

ManagedMethod* FindInstanceMethodCached(ManagedClass* klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    const uint32_t nameHash = MethodLookupCache::HashName(name);
    ManagedMethod* method = nullptr;
    if (s_Cache != nullptr && s_Cache->Find(klass, name, nameHash, &method))
        return method;
    // The filter leaves out static methods, so a name that only a static method has is stored as
    // null.
    method = FindManagedMethodFilteredInHierarchy(klass, name, kManagedMethodRejectStatic);
    if (s_Cache != nullptr)
        s_Cache->Insert(klass, name, nameHash, method);
    return method;
}

MethodLookupCache* GetMethodLookupCache()
{
    return s_Cache;
}
