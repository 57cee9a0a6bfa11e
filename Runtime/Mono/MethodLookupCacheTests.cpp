/*
 * Tests the cache in two ways: the process's shared one through FindInstanceMethodCached with real
 * managed methods, and local ones filled by hand with made-up class keys. The fixture empties the
 * shared cache before each test, which is what lets the tests expect exact entry counts. Local
 * caches allow chosen hashes and many keys without needing that many classes.
 */
#include "Runtime/Mono/MethodLookupCache.h"

#include <cstring>

#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

using namespace monotest;

class Mono_MethodLookupCache : public MonoFixture
{
protected:
    void SetUp() override
    {
        MonoFixture::SetUp();
        ASSERT_NE(nullptr, GetMethodLookupCache());
        GetMethodLookupCache()->Clear();
    }
};

namespace
{
// Stand-in class keys: the cache only compares and hashes the pointers.
const ManagedClass* FakeClassKey(uintptr_t n)
{
    // Never null, even for 0, because null marks an empty bucket. Keys are 64 bytes apart: 0 gives
    // 0x1000, 1 gives 0x1040. They must not be dereferenced.
    return reinterpret_cast<const ManagedClass*>(0x1000 + n * 64);
}
}

TEST_F(Mono_MethodLookupCache, InstanceMethodsAreFoundOnceAndMissesAreRemembered)
{
    MethodLookupCache& cache = *GetMethodLookupCache();
    ManagedClass* derived = mr::ClassOf<DerivedRecorder>();

    ManagedMethod* inherited = FindInstanceMethodCached(derived, "OnlyInBase");
    ASSERT_NE(nullptr, inherited);
    // The method belongs to the base class, but its entry is kept under the derived class that was
    // asked.
    EXPECT_EQ(mr::ClassOf<Recorder>(), ManagedMethodGetClass(inherited));
    EXPECT_EQ(derived, ManagedMethodGetClass(FindInstanceMethodCached(derived, "Shared")));
    EXPECT_EQ(2u, cache.GetCount());
    // A repeated look-up gives the same method and leaves the count at 2.
    EXPECT_EQ(inherited, FindInstanceMethodCached(derived, "OnlyInBase"));
    EXPECT_EQ(2u, cache.GetCount());

    // Static methods are not instance methods; a missing name is cached as null.
    EXPECT_EQ(nullptr, FindInstanceMethodCached(derived, "StaticSum"));
    EXPECT_EQ(nullptr, FindInstanceMethodCached(derived, "NoSuchMethod"));
    EXPECT_EQ(4u, cache.GetCount());
    // Starts from a non-null marker, so a null afterwards shows that Find wrote the cached result.
    ManagedMethod* cached = reinterpret_cast<ManagedMethod*>(1);
    ASSERT_TRUE(cache.Find(derived, "NoSuchMethod", MethodLookupCache::HashName("NoSuchMethod"), &cached));
    EXPECT_EQ(nullptr, cached);
    EXPECT_EQ(nullptr, FindInstanceMethodCached(derived, "NoSuchMethod"));
    EXPECT_EQ(4u, cache.GetCount());
    // Entries are kept per class asked: the miss stored for the derived class says nothing about
    // its base.
    EXPECT_FALSE(cache.Find(mr::ClassOf<Recorder>(), "NoSuchMethod", MethodLookupCache::HashName("NoSuchMethod"), &cached));

    // Null arguments return before the cache is touched.
    EXPECT_EQ(nullptr, FindInstanceMethodCached(nullptr, "Shared"));
    EXPECT_EQ(nullptr, FindInstanceMethodCached(derived, nullptr));

    // Setting the classes up again empties the cache.
    CommonManagedClasses classes;
    // Runs the setup callbacks, among them the one that empties the process's cache.
    SetupCommonManagedClasses(classes);
    EXPECT_EQ(0u, cache.GetCount());
    EXPECT_EQ(32u, cache.GetBucketCount());
}

TEST_F(Mono_MethodLookupCache, NamesWithTheSameHashKeepEntriesOfTheirOwn)
{
    // Two method names of the recorder whose hashes collide.
    ASSERT_EQ(MethodLookupCache::HashName("Method15555"), MethodLookupCache::HashName("Method20515"));
    ManagedClass* recorderClass = mr::ClassOf<Recorder>();
    // Both names have the same class and hash, so their probes start at the same bucket and only
    // the name comparison tells them apart.
    ManagedMethod* first = FindInstanceMethodCached(recorderClass, "Method15555");
    ManagedMethod* second = FindInstanceMethodCached(recorderClass, "Method20515");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("Method15555", ManagedMethodGetName(first));
    EXPECT_STREQ("Method20515", ManagedMethodGetName(second));
    EXPECT_EQ(first, FindInstanceMethodCached(recorderClass, "Method15555"));
    EXPECT_EQ(second, FindInstanceMethodCached(recorderClass, "Method20515"));

    ManagedObject* recorder = ManagedObjectNew(recorderClass);
    ManagedObject* exception = nullptr;
    // The method returns the number in its name, so 20515 shows that the right one of the pair
    // ran.
    EXPECT_EQ(20515, ScriptingInvocation(recorder, FindInstanceMethodCached(recorderClass, "Method20515")).InvokeReturningInt(&exception));

    // A missing name with a taken hash is not answered by the other entry.
    MethodLookupCache cache;
    // The hash is passed in by hand, not computed from the names, which makes all three names
    // below collide.
    const uint32_t hash = 0x12345678u;
    cache.Insert(FakeClassKey(1), "Present", hash, first);
    cache.Insert(FakeClassKey(1), "Absent", hash, nullptr);
    ManagedMethod* found = nullptr;
    ASSERT_TRUE(cache.Find(FakeClassKey(1), "Present", hash, &found));
    EXPECT_EQ(first, found);
    ASSERT_TRUE(cache.Find(FakeClassKey(1), "Absent", hash, &found));
    EXPECT_EQ(nullptr, found);
    // The probe passes both stored entries and ends at an empty bucket.
    EXPECT_FALSE(cache.Find(FakeClassKey(1), "Other", hash, &found));
    EXPECT_EQ(2u, cache.GetCount());
}

TEST_F(Mono_MethodLookupCache, TheTableStaysAtMostHalfFull)
{
    MethodLookupCache cache;
    EXPECT_EQ(32u, cache.GetBucketCount());
    ManagedMethod* method = ManagedClassFindMethod(mr::ClassOf<Recorder>(), "Answer", 0);
    // Bucket counts expected at 16, 32, 64 and 128 entries. The 17th insert, the first of the
    // second round, is the one that doubles 32 to 64.
    const uint32_t expectedBuckets[] = {32, 64, 128, 256};
    uint32_t entries = 0;
    for (uint32_t buckets : expectedBuckets)
    {
        // Fill up to exactly half, then one more doubles the table.
        while (entries < buckets / 2)
        {
            // Every third entry is null, so the table mixes names copied by the cache with names
            // borrowed from the method, and growing must carry both over.
            cache.Insert(FakeClassKey(entries), "Answer", MethodLookupCache::HashName("Answer"), (entries % 3) != 0 ? method : nullptr);
            ++entries;
            EXPECT_LE(cache.GetCount() * 2, cache.GetBucketCount());
        }
        EXPECT_EQ(buckets, cache.GetBucketCount());
    }
    EXPECT_EQ(128u, cache.GetCount());
    for (uint32_t i = 0; i < entries; ++i)
    {
        // The marker 1 is neither null nor the method, so an output that was not written would
        // show up below.
        ManagedMethod* found = reinterpret_cast<ManagedMethod*>(1);
        ASSERT_TRUE(cache.Find(FakeClassKey(i), "Answer", MethodLookupCache::HashName("Answer"), &found)) << i;
        EXPECT_EQ((i % 3) != 0 ? method : nullptr, found);
    }
    // A key already cached is not added twice.
    cache.Insert(FakeClassKey(0), "Answer", MethodLookupCache::HashName("Answer"), method);
    // Key 0 was first stored with a null method; inserting it again with a real one adds no entry.
    EXPECT_EQ(128u, cache.GetCount());

    cache.Clear();
    EXPECT_EQ(0u, cache.GetCount());
    EXPECT_EQ(32u, cache.GetBucketCount());
    ManagedMethod* found = nullptr;
    // Key 0 was cached before the clear and must now be missing.
    EXPECT_FALSE(cache.Find(FakeClassKey(0), "Answer", MethodLookupCache::HashName("Answer"), &found));
}

TEST_F(Mono_MethodLookupCache, KeysHashAsSixteenBytes)
{
    const char* name = "Update";
    EXPECT_EQ(MurmurHash2A(name, strlen(name), 0xd00dd00du), MethodLookupCache::HashName(name));
    const ManagedClass* klass = mr::ClassOf<Recorder>();
    const uint32_t nameHash = MethodLookupCache::HashName(name);
    // Builds the key by hand: the class pointer in bytes 0 to 7, the name hash in 8 to 11 and
    // zeros in 12 to 15. The fixed copy of 8 bytes relies on 64-bit pointers.
    unsigned char key[16];
    memset(key, 0, sizeof(key));
    memcpy(key, &klass, 8);
    memcpy(key + 8, &nameHash, 4);
    EXPECT_EQ(MurmurHash2A(key, 16, 0x1a21cac4u), MethodLookupCache::HashKey(klass, nameHash));
}
