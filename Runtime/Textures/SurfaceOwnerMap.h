// SurfaceOwnerMap: an open-addressing hash map from a pointer key to a
// pointer value, the form the render textures' surface-owner map takes.
// Power-of-two bucket count, at least 32; the empty key is all ones and the
// deleted key all ones but the lowest bit (-2); bucket = (key x
// 0x106689d45497fdb5) masked to the bucket count; probing adds 1, 2, 3, ...
// to the index. The table grows to the smallest power of two that keeps the
// live entries below half of it, and on the first insertion after an erase
// shrinks by halving while the live entries stay below 0.2 of the bucket
// count (never below 32). Erased buckets also count against the half load,
// so every probe ends at an empty bucket. Allocated under the memory label
// GfxDevice. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class SurfaceOwnerMap
{
public:
    enum : size_t { kMinimumBuckets = 32 };
    static constexpr uintptr_t kEmptyKey = ~static_cast<uintptr_t>(0);
    static constexpr uintptr_t kDeletedKey = ~static_cast<uintptr_t>(1);
    static constexpr uint64_t kHashMultiplier = 0x106689d45497fdb5ull;

    SurfaceOwnerMap();
    ~SurfaceOwnerMap();
    SurfaceOwnerMap(const SurfaceOwnerMap&) = delete;
    SurfaceOwnerMap& operator=(const SurfaceOwnerMap&) = delete;

    // Inserts or overwrites. The two reserved keys are refused (false).
    bool Insert(const void* key, void* value);
    // False when the key is absent.
    bool Erase(const void* key);
    // Null when absent.
    void* Find(const void* key) const;
    void Clear();

    size_t GetSize() const { return m_Live; }
    size_t GetBucketCount() const { return m_BucketCount; }
    // The bucket a key's probe starts at.
    size_t GetHomeBucket(const void* key) const;

private:
    struct Bucket
    {
        uintptr_t key;
        void* value;
    };

    // The bucket holding the key, or null.
    Bucket* Lookup(uintptr_t key) const;
    void Rehash(size_t bucketCount);

    Bucket* m_Buckets;
    size_t m_BucketCount;
    size_t m_Live;
    size_t m_Used;  // live and erased buckets
    bool m_ErasedSinceInsert;
};
