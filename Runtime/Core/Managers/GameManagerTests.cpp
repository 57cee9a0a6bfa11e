/*
 * Tests the manager base classes together with the manager context: registration as abstract
 * classes, lookup by index, clearing of entries on destruction, and what gets serialized. The
 * fixture gives each test an empty engine context and a class registry that holds the player's
 * classes plus two concrete test managers. Tests create managers, store them under context indices
 * and check which entries remain.
 */
#include "Runtime/Core/Managers/GameManager.h"

#include <gtest/gtest.h>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// These IDs are registered alongside the player's classes, so they must not match an ID from that
// table.
enum : int32_t
{
    kTestGlobalManagerClassID = 1200,
    kTestLevelManagerClassID = 1201,
};

// GlobalGameManager is abstract and can't be created through the registry, so the tests use this
// concrete class, which adds nothing of its own.
class TestGlobalManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(TestGlobalManager, GlobalGameManager, kTestGlobalManagerClassID)
public:
    TestGlobalManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestGlobalManager>(false); }
};

class TestLevelManager : public LevelGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(TestLevelManager, LevelGameManager, kTestLevelManagerClassID)
public:
    TestLevelManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestLevelManager>(false); }
};

// The player's classes from the engine's description plus the two test
// managers; the engine's manager context is saved and restored around each
// test.
class Core_GameManager : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        // The context is copied and then replaced with an empty one, so entries made by a test
        // never touch the managers stored there before.
        m_SavedContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        size_t count = 0;
        const PlayerClassInfo* classes = GetPlayerClassTable(count);
        for (size_t i = 0; i < count; ++i)
            RegisterClassFromPlayerTable(classes[i].classID);
        // Base classes are registered before the classes derived from them, and the derived ranges
        // are built last so that the test managers are included.
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        LevelGameManager::RegisterClass();
        TestGlobalManager::RegisterClass();
        TestLevelManager::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
    }

    void TearDown() override
    {
        // The base tear-down goes first, while the test's context is still in place. A manager
        // destroyed during it clears its entry there and not in the restored context.
        ObjectCoreTest::TearDown();
        GetManagerContext() = m_SavedContext;
    }

private:
    ManagerContext m_SavedContext;
};
}  // namespace

TEST_F(Core_GameManager, BaseClassesAreAbstractManagers)
{
    struct Case
    {
        int32_t classID;
        const char* name;
        int32_t baseClassID;
    };
    const Case cases[] = {
        {CLASS_GameManager, "GameManager", CLASS_Object},
        {CLASS_GlobalGameManager, "GlobalGameManager", CLASS_GameManager},
        {CLASS_LevelGameManager, "LevelGameManager", CLASS_GameManager},
    };
    for (const Case& c : cases)
    {
        const ClassRecord* record = ClassRegistry::FindClass(c.classID);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_STREQ(record->name, c.name);
        EXPECT_TRUE(record->isAbstract) << c.name;
        EXPECT_EQ(ClassRegistry::GetBaseClassID(c.classID), c.baseClassID) << c.name;
        // An abstract class has a record that can be looked up, but asking the registry to create
        // an object of it returns null.
        EXPECT_EQ(ClassRegistry::CreateObject(c.classID, kInstanceIDNone, kMemBaseObject,
                                              ObjectCreationMode::CreateDefault),
                  nullptr)
            << c.name;
    }
}

TEST_F(Core_GameManager, InitializeLooksEveryIndexUpByName)
{
    // A local context is used, so looking up the class IDs leaves the engine's context alone.
    ManagerContext context;
    context.Initialize();
    // Entry i is the class ID for the name at index i; index 2, "TagManager", gives 78. The value
    // -1 marks names with no registered class, such as "NavMeshAreas" at index 15. A change to the
    // order of the names has to be matched here.
    const int32_t expected[ManagerContext::kManagerCount] = {129, 13, 78,  11,  94,  116, 30,  5,  98,
                                                              55,  141, 47, 147, 149, 155, -1,  19, -1,
                                                              -1,  300, 301, 303, 310, -1, 104, 157, -1};
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        EXPECT_EQ(context.GetManagerClassID(i), expected[i]) << "index " << i << " " << ManagerContext::GetManagerClassName(i);
    EXPECT_STREQ(ManagerContext::GetManagerClassName(ManagerContext::kRuntimeInitializeOnLoadManager),
                 "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(context.GetManagerClassID(-1), -1);
    EXPECT_EQ(context.GetManagerClassID(ManagerContext::kManagerCount), -1);
}

TEST_F(Core_GameManager, EntriesStartNullAndRefuseIndicesOutOfRange)
{
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        EXPECT_FALSE(context.HasManager(i)) << i;
    EXPECT_EQ(context.GetManager(ManagerContext::kNavMeshAreas), nullptr);

    TestGlobalManager* manager = Create<TestGlobalManager>();
    LogCapture log;
    // kManagerCount is the first index past the end. Both calls must log an error and store
    // nothing.
    context.SetManager(ManagerContext::kManagerCount, manager);
    context.SetManager(-1, manager);
    EXPECT_EQ(log.Count("out of range"), 2);
    EXPECT_EQ(context.GetManager(ManagerContext::kManagerCount), nullptr);
    EXPECT_EQ(context.GetManagerRaw(-1), nullptr);
}

TEST_F(Core_GameManager, DestroyingAManagerClearsEveryEntryItHoldsAndNoOther)
{
    ManagerContext& context = GetManagerContext();
    // tags and input have the same class, so the test shows that entries are released by object
    // identity and not by class.
    TestGlobalManager* tags = Create<TestGlobalManager>();
    TestGlobalManager* input = Create<TestGlobalManager>();
    TestLevelManager* render = Create<TestLevelManager>();
    context.SetManager(ManagerContext::kTagManager, tags);
    context.SetManager(ManagerContext::kInputManager, input);
    context.SetManager(ManagerContext::kRenderSettings, render);
    // One manager under two indices leaves both.
    context.SetManager(ManagerContext::kSceneSettings, render);

    // Only the entry that holds tags may become empty; the entries for input and render must
    // survive.
    DeleteObject(tags);
    EXPECT_FALSE(context.HasManager(ManagerContext::kTagManager));
    EXPECT_EQ(context.GetManager(ManagerContext::kInputManager), input);
    EXPECT_EQ(context.GetManager(ManagerContext::kRenderSettings), render);

    DeleteObject(render);
    EXPECT_FALSE(context.HasManager(ManagerContext::kRenderSettings));
    EXPECT_FALSE(context.HasManager(ManagerContext::kSceneSettings));
    EXPECT_EQ(context.GetManager(ManagerContext::kInputManager), input);
}

TEST_F(Core_GameManager, GetByIndexAnswersOnlyManagers)
{
    ManagerContext& context = GetManagerContext();
    TestGlobalManager* manager = Create<TestGlobalManager>();
    // This object can be stored in the context but isn't a GameManager, so GetByIndex has to
    // answer null for it, just as it does for an index with nothing stored.
    basetest::TestOther* other = Create<basetest::TestOther>();
    context.SetManager(ManagerContext::kTimeManager, manager);
    context.SetManager(ManagerContext::kAudioManager, other);
    EXPECT_EQ(GameManager::GetByIndex(ManagerContext::kTimeManager), manager);
    EXPECT_EQ(GameManager::GetByIndex(ManagerContext::kAudioManager), nullptr);
    EXPECT_EQ(GameManager::GetByIndex(ManagerContext::kPhysicsManager), nullptr);
    EXPECT_TRUE(manager->ReportsReady());
    // Only managers clear their own entries on destruction, so the entry for this object is
    // cleared by hand.
    context.SetManager(ManagerContext::kAudioManager, nullptr);
}

TEST_F(Core_GameManager, ManagersAreNamedByTheirClass)
{
    TestGlobalManager* global = Create<TestGlobalManager>();
    TestLevelManager* level = Create<TestLevelManager>();
    // GetName is implemented in the abstract base, yet it must give the name of the concrete
    // class.
    EXPECT_STREQ(global->GetName(), "TestGlobalManager");
    EXPECT_STREQ(level->GetName(), "TestLevelManager");
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(Core_GameManager, OnlyTheTypeTreeHasTheEmptyClassRoot)
{
    TestGlobalManager* manager = Create<TestGlobalManager>();

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree);
    // The build transfer yields a "Base" root with the concrete class as its type and no children,
    // since these managers have no fields.
    manager->Transfer_TypeTreeBuild(build);
    TypeTreeIterator root = tree.Root();
    ASSERT_FALSE(root.IsNull());
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TestGlobalManager");
    EXPECT_TRUE(root.Children().IsNull());

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write;
    write.GetCachedWriter().Init(&sink);
    manager->Transfer_BinaryWrite(write);
    // Writing is completed before the check, so anything the cached writer still held would also
    // show up in bytes.
    write.GetCachedWriter().CompleteWriting();
    EXPECT_TRUE(bytes.empty());
}
