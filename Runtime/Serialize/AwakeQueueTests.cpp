/*
 * Drives AwakeQueue with probe objects that can claim any class ID and append a line to a shared
 * journal when they are checked or woken. The tests of waking compare that journal, in order, with
 * an expected list, while the others look at buckets, sizes or the instance-ID map. The fixture
 * swaps in a class registry of its own before each test, because bucket choice asks the registry
 * about base classes, and it puts the previous one back afterwards. Probes are made through the
 * fixture, which remembers them so that teardown can free whatever a test left alive.
 */
#include "Runtime/Serialize/AwakeQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"

using namespace basetest;

namespace
{
// Shared by every probe and test here, so the fixture empties it both before and after each test;
// a leftover entry would shift the order the next test compares.
std::vector<std::string> s_Journal;

// An object of any class ID that journals its consistency check and its
// wake-up.
class AwakeProbe : public Object
{
public:
    AwakeProbe(MemoryLabel label, int32_t classID, std::string name)
        : Object(label, ObjectCreationMode::CreateDefault), m_ClassID(classID), m_Name(std::move(name))
    {
    }

    // The queue's one-argument Add asks the object for its class, so this override alone decides
    // which bucket a probe lands in.
    int32_t GetClassID() const override { return m_ClassID; }
    void CheckConsistency() override { s_Journal.push_back("check " + m_Name); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The mode is written as its number, so an entry reads like "go(3)" and a comparison
        // covers the mode as well as the order.
        s_Journal.push_back(m_Name + "(" + std::to_string(mode) + ")");
        // Runs after the entry is written, so a probe's own wake-up is journalled ahead of
        // whatever its callback causes.
        if (onAwake)
            onAwake();
    }

    int32_t executionOrder = 0;
    // Optional action run inside the wake-up; a test uses it to destroy another queued object in
    // the middle of a pass.
    std::function<void()> onAwake;

private:
    int32_t m_ClassID;
    std::string m_Name;
};

// Supplies script execution orders from the probes themselves, so a test sets an order by writing
// a field.
class OrderBridge : public FakeScriptingBridge
{
public:
    int32_t GetScriptExecutionOrder(Object* object) override
    {
        // The cast gives null for a null object or one that is not a probe; those, and probes of
        // other classes, get order 0.
        AwakeProbe* probe = dynamic_cast<AwakeProbe*>(object);
        return probe != nullptr && probe->GetClassID() == CLASS_MonoBehaviour ? probe->executionOrder : 0;
    }
};

// The player's class tree, from the engine's description, in a registry of
// the test's own.
class Serialize_AwakeQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        // The returned tables are kept because teardown must reinstall them before it destroys the
        // test's own.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        size_t count = 0;
        const PlayerClassInfo* classes = GetPlayerClassTable(count);
        for (size_t i = 0; i < count; ++i)
            RegisterClassFromPlayerTable(classes[i].classID);
        // Comes after the loop, once every class of the player table is registered.
        ClassRegistry::BuildDerivedRanges();
        s_Journal.clear();
    }

    void TearDown() override
    {
        // Objects a test destroyed are gone from the map; objects never
        // registered are freed directly.
        for (const Made& made : m_Made)
        {
            // The lookup by ID comes first and only compares pointers, so a probe the test already
            // destroyed is never dereferenced. A probe made unregistered but entered later by
            // RegisterAll is found here too and takes the ordinary deletion path.
            if (Object::IDToPointer(made.id) == made.probe)
                DeleteObject(made.probe);
            else if (!made.registered)
                DestroyUnregisteredObject(made.probe);
        }
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        s_Journal.clear();
    }

    // Registered under the ID unless told otherwise.
    AwakeProbe* Make(int32_t classID, InstanceID id, const std::string& name, bool registered = true)
    {
        AwakeProbe* probe = QUARN_NEW(AwakeProbe, kMemBaseObject)(kMemBaseObject, classID, name);
        // The ID has to be set before registration, which enters the object under it.
        probe->SetInstanceID(id);
        if (registered)
            Object::RegisterWithIDLocked(probe);
        // The ID is stored beside the pointer so that teardown can look the probe up without
        // reading an object that may be gone.
        m_Made.push_back(Made{id, probe, registered});
        return probe;
    }

    static bool IsRegistered(InstanceID id)
    {
        InstanceIDMap* map = Object::GetInstanceIDMap();
        return map->Find(id) != map->end();
    }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    struct Made
    {
        InstanceID id;
        AwakeProbe* probe;
        bool registered;
    };
    std::vector<Made> m_Made;
};
}  // namespace

TEST_F(Serialize_AwakeQueue, ClassesFallIntoTheirBuckets)
{
    struct Case
    {
        int32_t classID;
        int bucket;
    };
    // Several rows depend on the order of the tests in GetBucketOfClass: a BoxCollider2D is a
    // component too, yet gives 10 because the 2D collider test comes before the component test.
    // Class 5000 matches no test and falls through to 7.
    const Case cases[] = {
        {CLASS_Transform, 2},
        {CLASS_RectTransform, 2},
        {CLASS_MonoBehaviour, 13},
        {CLASS_GameObject, 1},
        {156, 6},
        {CLASS_Animator, 12},
        {CLASS_Rigidbody2D, 9},
        {CLASS_Rigidbody, 9},
        {CLASS_Collider2D, 10},
        {CLASS_BoxCollider2D, 10},
        {CLASS_PolygonCollider2D, 10},
        {CLASS_Canvas, 8},
        {CLASS_MeshRenderer, 11},
        {CLASS_AudioSource, 11},
        {CLASS_BoxCollider, 11},  // a 3D collider is an ordinary component
        {CLASS_TagManager, 0},
        {CLASS_RenderSettings, 0},
        {CLASS_DelayedCallManager, 0},
        {CLASS_Material, 5},
        {CLASS_Shader, 4},
        {CLASS_Texture, 3},
        {CLASS_Texture2D, 7},  // subclasses of Texture are other assets
        {CLASS_Cubemap, 7},
        {CLASS_Mesh, 7},
        {CLASS_PreloadData, 7},
        {CLASS_Object, 7},
        {5000, 7},  // not registered at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeQueue::GetBucketOfClass(c.classID), c.bucket) << "class " << c.classID;
}

TEST_F(Serialize_AwakeQueue, ObjectsAddedInRunsAndAlternatelyFallIntoTheirOwnBuckets)
{
    // Runs of one class, classes alternating, and a class met again after
    // others: each object lands in its own class's bucket, in the order of
    // its class's additions.
    const int32_t classes[] = {CLASS_Transform, CLASS_Transform, CLASS_Texture2D, CLASS_Transform, CLASS_Shader,
                               CLASS_Shader,    CLASS_Texture2D, CLASS_Transform, CLASS_GameObject};
    AwakeQueue queue(kMemTempAlloc);
    // IDs rise by 2 per object, so the nine objects get 60 to 76 and each ID tells the position of
    // its addition: the transforms at positions 0, 1, 3 and 7 are 60, 62, 66 and 74.
    InstanceID id = 60;
    for (int32_t classID : classes)
    {
        queue.Add(*Make(classID, id, "probe"));
        id += 2;
    }
    EXPECT_EQ(queue.Size(), 9u);
    const auto idsOf = [&](int bucket) {
        std::vector<InstanceID> ids;
        for (const AwakeQueueItem& item : queue.GetBucket(bucket))
        {
            // Add remembers the last class and its bucket; this would catch an item filed under
            // the class of a neighbouring addition.
            EXPECT_EQ(item.classID, item.object->GetClassID());
            ids.push_back(item.instanceID);
        }
        return ids;
    };
    EXPECT_EQ(idsOf(2), (std::vector<InstanceID>{60, 62, 66, 74}));
    EXPECT_EQ(idsOf(7), (std::vector<InstanceID>{64, 72}));
    EXPECT_EQ(idsOf(4), (std::vector<InstanceID>{68, 70}));
    EXPECT_EQ(idsOf(1), (std::vector<InstanceID>{76}));
}

TEST_F(Serialize_AwakeQueue, AddTakesIDAndClassFromTheObject)
{
    AwakeQueue queue(kMemTempAlloc);
    AwakeProbe* texture = Make(CLASS_Texture2D, 40, "texture");
    AwakeProbe* transform = Make(CLASS_RectTransform, 42, "transform");
    queue.Add(*texture);
    queue.Add(*transform);
    EXPECT_EQ(queue.Size(), 2u);
    // An assertion that ends the test on failure, since the next lines index element 0.
    ASSERT_EQ(queue.GetBucket(7).size(), 1u);
    EXPECT_EQ(queue.GetBucket(7)[0].object, texture);
    EXPECT_EQ(queue.GetBucket(7)[0].instanceID, 40);
    EXPECT_EQ(queue.GetBucket(7)[0].classID, CLASS_Texture2D);
    ASSERT_EQ(queue.GetBucket(2).size(), 1u);
    EXPECT_TRUE(queue.Contains(42));
    EXPECT_FALSE(queue.Contains(44));

    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(Serialize_AwakeQueue, RegisterAllEntersUnregisteredObjects)
{
    AwakeQueue queue(kMemTempAlloc);
    AwakeProbe* a = Make(CLASS_GameObject, 60, "a", false);
    AwakeProbe* b = Make(CLASS_Transform, 62, "b", false);
    queue.Add(*a);
    queue.Add(*b);
    EXPECT_FALSE(IsRegistered(60));
    queue.RegisterAll();
    EXPECT_EQ(Object::IDToPointer(60), a);
    EXPECT_EQ(Object::IDToPointer(62), b);
    // Registration also has to leave the class cached on the object, not just enter it in the map.
    EXPECT_EQ(b->GetCachedClassID(), CLASS_Transform);
}

TEST_F(Serialize_AwakeQueue, LoadedObjectsAreCheckedThenWokenByKindAndAscendingID)
{
    AwakeQueue queue(kMemTempAlloc);
    // Added out of order, across buckets and within them.
    queue.Add(*Make(CLASS_MonoBehaviour, 30, "script"));
    queue.Add(*Make(CLASS_Texture2D, 26, "texture2D"));
    queue.Add(*Make(CLASS_Transform, 24, "transformB"));
    queue.Add(*Make(CLASS_GameObject, 20, "go"));
    queue.Add(*Make(CLASS_RectTransform, 22, "transformA"));
    queue.Add(*Make(CLASS_TagManager, 28, "manager"));
    queue.Add(*Make(CLASS_Texture, 32, "texture"));
    queue.AwakeAllLoaded();

    // Buckets run 0, 1, 2, 3, 7, 13, and the transforms sort by ID, 22 before 24, although 24 was
    // added first. All seven checks precede the first wake-up.
    const std::vector<std::string> expected = {
        "check manager",  "check go",      "check transformA", "check transformB",
        "check texture",  "check texture2D", "check script",
        "manager(3)",     "go(3)",         "transformA(3)",    "transformB(3)",
        "texture(3)",     "texture2D(3)",  "script(3)",
    };
    EXPECT_EQ(s_Journal, expected);
}

TEST_F(Serialize_AwakeQueue, ObjectDestroyedByAnEarlierWakeUpIsSkipped)
{
    AwakeQueue queue(kMemTempAlloc);
    AwakeProbe* go = Make(CLASS_GameObject, 20, "go");
    AwakeProbe* victim = Make(CLASS_MeshRenderer, 22, "victim");
    queue.Add(*Make(CLASS_MeshRenderer, 24, "survivor"));
    queue.Add(*victim);
    queue.Add(*go);
    // The game object is in bucket 1 and the renderers in bucket 11, so the victim is destroyed
    // before its turn. With ID 22 it would otherwise wake ahead of the survivor, 24.
    go->onAwake = [victim] { DeleteObject(victim); };
    queue.AwakeAllLoaded();

    // The first three entries are the consistency checks, which the victim still takes part in;
    // only the wake-ups after them are compared.
    const std::vector<std::string> awoken = {s_Journal.begin() + 3, s_Journal.end()};
    EXPECT_EQ(awoken, (std::vector<std::string>{"go(3)", "survivor(3)"}));
}

TEST_F(Serialize_AwakeQueue, AwakeAllKeepsItemOrderAndSortsScriptsByExecutionOrder)
{
    OrderBridge bridge;
    // Must be in place before AwakeAll, which asks for each script's execution order while
    // sorting.
    ScopedScriptingBridge scoped(&bridge);
    AwakeQueue queue(kMemTempAlloc);

    // Two scripts cloned in the order A, B share an order; C runs earlier.
    AwakeProbe* a = Make(CLASS_MonoBehaviour, -20, "A");
    AwakeProbe* b = Make(CLASS_MonoBehaviour, -22, "B");
    AwakeProbe* c = Make(CLASS_MonoBehaviour, -24, "C");
    c->executionOrder = -100;
    AwakeProbe* late = Make(CLASS_MonoBehaviour, -26, "late");
    late->executionOrder = 50;
    queue.Add(*late);
    queue.Add(*b);
    queue.Add(*a);
    queue.Add(*c);
    // Outside the script bucket the order of adding holds.
    queue.Add(*Make(CLASS_MeshRenderer, -30, "renderer2"));
    queue.Add(*Make(CLASS_MeshRenderer, -28, "renderer1"));
    queue.Add(*Make(CLASS_GameObject, -32, "go"));
    queue.AwakeAll(kAwakeFromLoadClone);

    // Scripts sort by order: C at -100, then A and B at 0, then late at 50. The tie goes to the
    // higher ID, so A (-20) precedes B (-22) although B was added first. The renderers keep their
    // order of adding, -30 before -28, which the scripts' tie rule would have reversed.
    const std::vector<std::string> expected = {"go(4)", "renderer2(4)", "renderer1(4)", "C(4)",
                                               "A(4)",  "B(4)",         "late(4)"};
    EXPECT_EQ(s_Journal, expected);
}
