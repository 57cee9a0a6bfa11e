/*
 * These tests check the bundle registry on private manager instances: name and scene lookup,
 * preload expansion across dependencies, and the compatibility checks. The fixture installs its
 * own class tables, and its helpers create bundles whose fields the tests fill by hand, so no
 * bundle file is loaded. A test registers the bundles itself, after filling them in. The only
 * archives written are one-node files, which give the scene bundles a mount name. Two plain tests
 * cover the mount name rules and the shared instance.
 */
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

namespace
{
// The index and size select a run of the bundle's preload table: (0, 2, 100) means that entries 0
// and 1 are what asset 100 needs. Scene entries use (0, 0, 0), as only their container key
// matters.
AssetInfo ManagerTestInfo(int32_t index, int32_t size, InstanceID asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>::FromInstanceID(asset);
    return info;
}

// The copy lets the expected lists be written as plain vectors and compared in order, not just by
// content.
std::vector<InstanceID> ManagerTestIDs(const dynamic_array<InstanceID>& list)
{
    return std::vector<InstanceID>(list.begin(), list.end());
}
}  // namespace

class Files_AssetBundleManager : public FilesTest::FileSystemFixture
{
protected:
    void SetUp() override
    {
        FilesTest::FileSystemFixture::SetUp();
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        // The fresh tables go in before any class is registered, so the registrations below land
        // in them and the previous tables stay as they were.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        RegisterClassFromPlayerTable(CLASS_EditorExtension);
        RegisterClassFromPlayerTable(CLASS_Shader);
        AssetBundle::RegisterClass();
        // The ranges are derived from the registered classes, so this has to follow the last
        // registration.
        ClassRegistry::BuildDerivedRanges();
    }

    // The bundles go first, while the tables they were created from are still installed. The
    // manager keeps raw pointers, so each bundle is unregistered before it is deleted; a bundle
    // that the test has already unregistered, or never registered, may pass through here too.
    void TearDown() override
    {
        for (AssetBundle* bundle : m_Bundles)
        {
            // The bundle gives its archive back as it goes.
            manager.Unregister(bundle);
            DeleteObject(bundle);
        }
        // The previous tables go back before the fixture's own are destroyed, so the installed
        // tables are never destroyed ones.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        FilesTest::FileSystemFixture::TearDown();
    }

    // The dependencies are only names, so they can name bundles that are made later, as "a" and
    // "b" do to form a cycle. The bundle is not registered here, but it is recorded for deletion
    // in TearDown.
    AssetBundle* MakeBundle(const char* name, std::vector<const char*> dependencies = {})
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(ClassRegistry::CreateObject(
            CLASS_AssetBundle, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        bundle->m_AssetBundleName.Assign(name, kMemString);
        for (const char* dependency : dependencies)
        {
            bundle->m_Dependencies.emplace_back();
            bundle->m_Dependencies.back().Assign(dependency, kMemString);
        }
        m_Bundles.push_back(bundle);
        return bundle;
    }

    // Writes an archive with a single node, opens it and hands the reader to the bundle. The
    // ASSERT macros return from the function on failure, which is why this helper returns nothing.
    void GiveArchive(AssetBundle* bundle, const char* firstNode)
    {
        // The bundle count keeps the file names apart as long as a bundle is made between two
        // calls: the scene test gets "archive-5" and then "archive-6".
        const std::string path = Path(std::string("archive-") + std::to_string(m_Bundles.size()));
        const archivebuild::Layout layout{"raw", false, false, kCompressionNone, 1024};
        ASSERT_TRUE(archivebuild::WriteArchive(path, layout, {{firstNode, "data"}}));
        ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(reader->Open(path.c_str(), 0), 0);
        bundle->SetArchive(reader, std::string(), false);
    }

    // An instance of the fixture's own, not the shared one, so each test starts with no bundles
    // and can check exact counts.
    AssetBundleManager manager;

private:
    std::vector<AssetBundle*> m_Bundles;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
};

TEST(Files_AssetBundleMountNames, MountNamesFollowTheFirstNodesPrefix)
{
    struct Case
    {
        const char* firstNode;
        const char* mountName;
    };
    // The prefix is case-sensitive, and only the "BuildPlayer" form drops an extension, so both of
    // its spellings share one mount. An unknown prefix gives an empty name, which leaves the mount
    // path at "archive:/" alone.
    const Case cases[] = {
        {"CAB-0123abcd", "CAB-0123abcd/"},
        {"CustomAssetBundle-9f", "CustomAssetBundle-9f/"},
        {"BuildPlayer-Level1.sharedAssets", "BuildPlayer-Level1/"},
        {"BuildPlayer-Level1", "BuildPlayer-Level1/"},
        {"cab-lowercase", ""},
        {"sharedassets0.assets", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetArchiveMountName(c.firstNode), c.mountName) << c.firstNode;
        EXPECT_EQ(GetArchiveMountPath(c.firstNode), std::string("archive:/") + c.mountName) << c.firstNode;
    }
}

TEST(Files_AssetBundleManagerInstance, InstalledBehindTheSceneLoadingInterface)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    EXPECT_EQ(GetAssetBundleManagerPtr(), &manager);
    EXPECT_EQ(GetAssetBundleManagerInterface(), &manager);
    EXPECT_EQ(GetAssetBundleManagerInterface()->GetScenePathFromBundles("NoSuchScene"), "");
}

TEST_F(Files_AssetBundleManager, NamesTakeTheNewestBundleAndScenesTheFirst)
{
    AssetBundle* alpha = MakeBundle("alpha");
    AssetBundle* beta = MakeBundle("beta");
    AssetBundle* newerAlpha = MakeBundle("alpha");
    AssetBundle* unnamed = MakeBundle("");
    // Three bundles are registered but two are counted, because a bundle without a name gets no
    // name entry.
    for (AssetBundle* bundle : {beta, alpha, unnamed})
        manager.Register(bundle);
    EXPECT_EQ(manager.GetBundleCount(), 2u);
    EXPECT_EQ(manager.FindBundleByName("alpha"), alpha);
    EXPECT_EQ(manager.FindBundleByName("beta"), beta);
    EXPECT_EQ(manager.FindBundleByName(""), nullptr);
    manager.Register(newerAlpha);
    EXPECT_EQ(manager.FindBundleByName("alpha"), newerAlpha);
    // Unregistering either bundle of a name removes the name.
    manager.Unregister(alpha);
    EXPECT_EQ(manager.FindBundleByName("alpha"), nullptr);
    // Unregistering null changes nothing: the one entry left is "beta".
    manager.Unregister(nullptr);
    EXPECT_EQ(manager.GetBundleCount(), 1u);

    // Scenes: the first bundle keeps a scene name, the second is warned about.
    AssetBundle* scenesA = MakeBundle("scenesA");
    scenesA->m_IsStreamedSceneAssetBundle = true;
    scenesA->m_Container.emplace("Assets/Scenes/Level1.unity", ManagerTestInfo(0, 0, 0));
    // The first node decides the mount, here "BuildPlayer-Level1/", and the scene path appends
    // "BuildPlayer-" and the scene name to it. The second bundle's node gives "CAB-ffff/" in the
    // same way.
    GiveArchive(scenesA, "BuildPlayer-Level1.sharedAssets");
    AssetBundle* scenesB = MakeBundle("scenesB");
    scenesB->m_IsStreamedSceneAssetBundle = true;
    scenesB->m_Container.emplace("Other/Level1.unity", ManagerTestInfo(0, 0, 0));
    scenesB->m_Container.emplace("Other/Level2.unity", ManagerTestInfo(0, 0, 0));
    GiveArchive(scenesB, "CAB-ffff");
    // This bundle has a ".unity" key but is not marked as a scene bundle, so "Level3" is never
    // entered.
    AssetBundle* notScenes = MakeBundle("plain");
    notScenes->m_Container.emplace("Level3.unity", ManagerTestInfo(0, 0, 0));
    EXPECT_TRUE(AssetBundleManager::GetSceneNames(*notScenes).empty());
    EXPECT_EQ(AssetBundleManager::GetSceneNames(*scenesB), (std::vector<std::string>{"Level1", "Level2"}));

    LogCapture log;
    manager.Register(scenesA);
    manager.Register(scenesB);
    manager.Register(notScenes);
    // The whole log is compared, so this also shows that "Level2" and the plain bundle were
    // accepted without a message.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Level 'Level1' is already registered with another AssetBundle"}));
    EXPECT_EQ(manager.GetScenePath("Level1"), "archive:/BuildPlayer-Level1/BuildPlayer-Level1");
    EXPECT_EQ(manager.GetScenePath("Level2"), "archive:/CAB-ffff/BuildPlayer-Level2");
    EXPECT_EQ(manager.GetScenePath("Level3"), "");

    // Unregistering the second bundle leaves the first one's scene.
    manager.Unregister(scenesB);
    EXPECT_EQ(manager.GetScenePath("Level1"), "archive:/BuildPlayer-Level1/BuildPlayer-Level1");
    EXPECT_EQ(manager.GetScenePath("Level2"), "");
    manager.Unregister(scenesA);
    EXPECT_EQ(manager.GetScenePath("Level1"), "");
}

TEST_F(Files_AssetBundleManager, PreloadExpansionFollowsDependenciesOnceAndSkipsLiveObjects)
{
    // a: asset 100 needs 101 and 200; b: asset 200 needs 201 and 100 (a
    // cycle); c is not a dependency of anything asked.
    AssetBundle* a = MakeBundle("a", {"b"});
    for (InstanceID id : {101, 200})
        a->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
    a->m_Container.emplace("x/hundred", ManagerTestInfo(0, 2, 100));
    // The lookup tables are built last, once the preload table and the container are filled.
    a->BuildLookupTables();
    AssetBundle* b = MakeBundle("b", {"a"});
    for (InstanceID id : {201, 100})
        b->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
    b->m_Container.emplace("x/two-hundred", ManagerTestInfo(0, 2, 200));
    b->BuildLookupTables();
    AssetBundle* c = MakeBundle("c");
    c->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(301));
    c->m_Container.emplace("x/three-hundred", ManagerTestInfo(0, 1, 300));
    c->BuildLookupTables();
    for (AssetBundle* bundle : {a, b, c})
        manager.Register(bundle);

    dynamic_array<InstanceID> list;
    list.push_back(100);
    // 100 brings 101 and 200 from a; 200 is found in b and brings 201 and 100. As 100 is already
    // in the list it is not added again, which ends the cycle.
    manager.CollectPreloadData(a, a->m_Dependencies, false, list);
    EXPECT_EQ(ManagerTestIDs(list), (std::vector<InstanceID>{100, 101, 200, 201}));

    // Through the dependency names alone (the scene loading's form).
    list.clear();
    list.push_back(200);
    // Only "b" is named here. It expands 200 to 201 and 100, and 100 is then found through b's own
    // dependency on "a", which adds 101. The result is not ascending: these IDs keep the order in
    // which they were found.
    manager.CompletePreloadList(list, {a->m_Dependencies[0]});
    EXPECT_EQ(ManagerTestIDs(list), (std::vector<InstanceID>{200, 201, 100, 101}));

    // Without dependencies the list is only sorted; an empty list stays empty.
    list.clear();
    list.push_back(300);
    // c does hold a preload entry for 300, namely 301, but with no dependencies given nothing is
    // expanded, so 301 must not appear.
    manager.CollectPreloadData(c, {}, false, list);
    EXPECT_EQ(ManagerTestIDs(list), (std::vector<InstanceID>{300}));
    list.clear();
    manager.CollectPreloadData(a, a->m_Dependencies, false, list);
    EXPECT_TRUE(list.empty());

    // A live asset stays but its preload list is not added.
    AssetBundle* live = MakeBundle("live");
    AssetBundle* d = MakeBundle("d");
    d->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(401));
    d->m_Container.emplace("x/live", ManagerTestInfo(0, 1, live->GetInstanceID()));
    d->BuildLookupTables();
    list.clear();
    list.push_back(live->GetInstanceID());
    // One dependency entry is needed even though no bundle is looked for: with an empty list
    // nothing would be expanded, and the absence of 401 would say nothing about live objects.
    manager.CollectPreloadData(d, {InternedString()}, false, list);
    EXPECT_EQ(ManagerTestIDs(list), (std::vector<InstanceID>{live->GetInstanceID()}));
}

TEST_F(Files_AssetBundleManager, CompatibilityChecksReportWhyABundleIsRefused)
{
    AssetBundle* bundle = MakeBundle("checked");
    // The old text shows that a check empties the message even when it accepts the bundle.
    std::string message = "stale";
    EXPECT_TRUE(AssetBundleManager::CheckRuntimeCompatibility(*bundle, "http://x/b", message));
    EXPECT_EQ(message, "");
    bundle->m_RuntimeCompatibility = 0;
    EXPECT_FALSE(AssetBundleManager::CheckRuntimeCompatibility(*bundle, "http://x/b", message));
    EXPECT_EQ(message, "The AssetBundle 'http://x/b' could not be loaded because it is not compatible with this newer "
                       "version of the Quarn runtime. Rebuild the AssetBundle to fix this error.");

    // Shader (48) must be at least version 1 when the bundle uses shaders.
    std::bitset<kClassIDSpace> used;
    used.set(28);
    // Class 28 is in use without a version entry from this test and still passes, so a used class
    // is not refused merely for lacking one.
    EXPECT_TRUE(AssetBundleManager::CheckClassVersions(*bundle, used, "b", message));
    used.set(48);
    EXPECT_FALSE(AssetBundleManager::CheckClassVersions(*bundle, used, "b", message));
    EXPECT_EQ(message, "The AssetBundle 'b' could not be loaded because it contains run-time classes of incompatible "
                       "version. Rebuild the AssetBundle to fix this error. Incompatible class: Shader");
    // Version 1 just meets the minimum, and the message left by the refusal above is cleared
    // again.
    bundle->m_ClassVersionMap.emplace_back(48, 1);
    EXPECT_TRUE(AssetBundleManager::CheckClassVersions(*bundle, used, "b", message));
    EXPECT_EQ(message, "");

    // A file that is not open has nothing to compare.
    EXPECT_TRUE(AssetBundleManager::CheckScriptCompatibility("archive:/CAB-none/CAB-none", "b", message));
}
