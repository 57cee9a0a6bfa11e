/*
 * These tests cover the order of preload lists, the type filter on results and the roots that
 * requests give to the unused-asset collection. They use the shared bundle manager, because
 * requests enter themselves there. A fake scripting bridge lets an object's name decide its
 * managed class, so no script runtime is needed. The sorting test takes its IDs from small files
 * written on the spot; the request test uses live text objects instead.
 */
#include "Runtime/Files/AssetBundles/AssetBundleRequestOperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Files/AssetBundles/Testing/AssetBundleTestSupport.h"

namespace
{
// Wrappers are the objects themselves; an object named "nowrap" has none;
// objects whose name begins with "ui" are of the UI class, the rest of the
// text class; both derive from the object class.
struct RequestFakeBridge : ScriptingBridgeInterface
{
    ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr) override { return kScriptingGCHandleNone; }
    void ManagedGCHandleFree(ScriptingGCHandle) override {}
    void ClearManagedWrapperNativeObject(ScriptingObjectPtr) override {}

    ScriptingObjectPtr GetOrCreateManagedWrapper(Object* object) override
    {
        // The object's own address serves as its wrapper, so ManagedObjectGetClass can cast it
        // back and read the name.
        return std::string(object->GetName()) == "nowrap" ? nullptr : reinterpret_cast<ScriptingObjectPtr>(object);
    }
    ScriptingClassPtr ManagedObjectGetClass(ScriptingObjectPtr wrapper) override
    {
        const std::string name = reinterpret_cast<Object*>(wrapper)->GetName();
        return name.rfind("ui", 0) == 0 ? UiClass() : TextClass();
    }
    ScriptingClassPtr ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject) override
    {
        // Undoes TypeOf: in this bridge a type object and its class are the same pointer.
        return reinterpret_cast<ScriptingClassPtr>(typeObject);
    }
    bool ManagedClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        // The hierarchy is one level deep: a class derives from itself and from the object class,
        // and text and UI are unrelated.
        return klass == base || base == ObjectClass();
    }

    static ScriptingClassPtr Class(int index)
    {
        // Only the addresses matter. Three elements give three distinct class pointers, and their
        // contents are never read.
        static char classes[3];
        return reinterpret_cast<ScriptingClassPtr>(&classes[index]);
    }
    static ScriptingClassPtr ObjectClass() { return Class(0); }
    static ScriptingClassPtr TextClass() { return Class(1); }
    static ScriptingClassPtr UiClass() { return Class(2); }
    static ScriptingObjectPtr TypeOf(ScriptingClassPtr klass) { return reinterpret_cast<ScriptingObjectPtr>(klass); }
};
}  // namespace

class Files_AssetBundleRequest : public bundletest::Fixture
{
protected:
    void SetUp() override
    {
        bundletest::Fixture::SetUp();
        m_PreviousBridge = SetScriptingBridge(&m_Bridge);
    }
    void TearDown() override
    {
        // The previous bridge goes back first, since the fake one is a member and ends with the
        // fixture. The objects are then deleted before the base fixture is torn down.
        SetScriptingBridge(m_PreviousBridge);
        for (Object* object : m_Made)
            DeleteObject(object);
        bundletest::Fixture::TearDown();
    }

    // The name is more than a label here: "nowrap" leaves the object without a wrapper, and a "ui"
    // prefix puts it in the UI class. Registering the object gives it the instance ID that the
    // requests refer to.
    TextAsset* MakeText(const char* name)
    {
        TextAsset* text = QUARN_NEW(TextAsset, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(text);
        text->SetName(name);
        m_Made.push_back(text);
        return text;
    }

    // The bundle is not entered in the manager. A test that needs it found by name registers it,
    // and must unregister it before TearDown deletes it.
    AssetBundle* MakeRequestBundle(const char* name)
    {
        AssetBundle* bundle = QUARN_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(bundle);
        bundle->m_AssetBundleName.Assign(name, kMemString);
        m_Made.push_back(bundle);
        return bundle;
    }

    // No preload run is filled in, as the request test only needs the asset reference.
    static AssetInfo InfoOf(Object* object)
    {
        AssetInfo info;
        info.asset = PPtr<Object>(object);
        return info;
    }

    // A serialized file of raw objects (path ID, class ID), no type trees.
    std::string WriteRawFile(const char* name, const std::vector<bundletest::RawObject>& objects)
    {
        SerializedFileBuilder builder;
        builder.SetWriteTypeTrees(false);
        // Each object gets the same eight zero bytes. The sorting test looks at path and class IDs
        // and never loads the objects.
        const uint32_t bytes[2] = {0, 0};
        for (const bundletest::RawObject& object : objects)
            builder.AddRawObject(object.pathID, object.classID, bytes, sizeof(bytes));
        const std::string path = Path(name);
        EXPECT_TRUE(builder.WriteToFile(path));
        return path;
    }

    RequestFakeBridge m_Bridge;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
    std::vector<Object*> m_Made;
};

TEST_F(Files_AssetBundleRequest, PreloadListsSortScriptsFirstThenFileOrderAndScriptsOnlyKeepsScripts)
{
    const std::string a = WriteRawFile("a.assets", {{1, CLASS_TextAsset}, {2, CLASS_MonoScript}, {3, CLASS_TextAsset},
                                                    {7, CLASS_MonoScript}});
    const std::string b = WriteRawFile("b.assets", {{1, CLASS_MonoScript}, {5, CLASS_TextAsset}});
    PersistentManager& persistent = GetPersistentManager();
    // Asking for the ID of a path and path ID lets the test refer to an object in the file without
    // loading it.
    const InstanceID a1 = persistent.GetInstanceIDFromPath(a.c_str(), 1);
    const InstanceID a2 = persistent.GetInstanceIDFromPath(a.c_str(), 2);
    const InstanceID a3 = persistent.GetInstanceIDFromPath(a.c_str(), 3);
    const InstanceID a7 = persistent.GetInstanceIDFromPath(a.c_str(), 7);
    const InstanceID b1 = persistent.GetInstanceIDFromPath(b.c_str(), 1);
    const InstanceID b5 = persistent.GetInstanceIDFromPath(b.c_str(), 5);
    AssetBundleManager& manager = GetAssetBundleManager();

    // Without dependencies the list itself is sorted (or filtered).
    for (bool scriptsOnly : {false, true})
    {
        dynamic_array<InstanceID> list(kMemTempAlloc);
        // The input mixes files, scripts and path IDs, so no part of the expected order is there
        // by chance.
        for (InstanceID id : {b5, a3, b1, a1, a7, a2})
            list.push_back(id);
        manager.CollectPreloadData(nullptr, {}, scriptsOnly, list);
        // Scripts come first: 2 and 7 from a, then 1 from b. The file counts before the path ID,
        // as b1 follows a7 although 1 is less than 7. The text assets a1, a3 and b5 follow by the
        // same rule.
        const std::vector<InstanceID> expected =
            scriptsOnly ? std::vector<InstanceID>{a2, a7, b1} : std::vector<InstanceID>{a2, a7, b1, a1, a3, b5};
        EXPECT_EQ(std::vector<InstanceID>(list.begin(), list.end()), expected) << scriptsOnly;
    }

    // Through a dependency: a1's preload list (a3, b1, b5) joins it.
    AssetBundle* dependency = MakeRequestBundle("dependency");
    AssetInfo info;
    // The run covers entries 0 to 2 of the table filled below, so a1 needs a3, b1 and b5.
    info.preloadIndex = 0;
    info.preloadSize = 3;
    info.asset = PPtr<Object>::FromInstanceID(a1);
    for (InstanceID id : {a3, b1, b5})
        dependency->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
    dependency->m_Container.emplace("assets/one.asset", info);
    dependency->BuildLookupTables();
    manager.Register(dependency);
    std::vector<InternedString> dependencies(1);
    dependencies[0].Assign("dependency", kMemString);
    for (bool scriptsOnly : {false, true})
    {
        // The call changes the list in place, so each pass starts from a new one.
        dynamic_array<InstanceID> list(kMemTempAlloc);
        list.push_back(a1);
        // No bundle is given, so a1 can only be found through the dependency's name. With scripts
        // only, b1 still arrives although a1 is itself a text asset: the filter works on the
        // expanded list, not on the starting one.
        manager.CollectPreloadData(nullptr, dependencies, scriptsOnly, list);
        const std::vector<InstanceID> expected =
            scriptsOnly ? std::vector<InstanceID>{b1} : std::vector<InstanceID>{b1, a1, a3, b5};
        EXPECT_EQ(std::vector<InstanceID>(list.begin(), list.end()), expected) << scriptsOnly;
    }
    // The shared manager outlives this test and keeps a raw pointer, so the entry has to go before
    // TearDown deletes the bundle.
    manager.Unregister(dependency);
}

TEST_F(Files_AssetBundleRequest, AssetsFilterByManagedTypeAndFinishedRequestsAreCollectionRoots)
{
    AssetBundle* bundle = MakeRequestBundle("request");
    TextAsset* first = MakeText("first");
    TextAsset* button = MakeText("ui-button");
    TextAsset* hidden = MakeText("nowrap");
    TextAsset* last = MakeText("last");

    auto* request = new AssetBundleRequestOperation(*bundle, RequestFakeBridge::TypeOf(RequestFakeBridge::TextClass()));
    request->AddRequestedAsset("a", InfoOf(first));
    request->AddRequestedAsset("b", InfoOf(button));
    request->AddRequestedAsset("c", InfoOf(hidden));
    request->AddRequestedAsset("d", InfoOf(last));
    // An entry without an asset has to be passed over in the results, and its empty ID must not
    // turn up among the roots.
    request->AddRequestedAsset("e", AssetInfo());
    std::vector<Object*> all;
    request->GetAllAssets(all);
    // "b" is of the UI class, "c" has no wrapper and "e" has no object, which leaves "a" and "d".
    // The request is not done yet, so the query takes the synchronous path.
    EXPECT_EQ(all, (std::vector<Object*>{first, last}));
    EXPECT_EQ(request->GetAsset(), first);

    auto* anyType = new AssetBundleRequestOperation(*bundle, RequestFakeBridge::TypeOf(RequestFakeBridge::ObjectClass()));
    // "z" is added before "b", yet the result begins with the button: the order follows the names,
    // not the calls.
    anyType->AddRequestedAsset("z", InfoOf(last));
    anyType->AddRequestedAsset("b", InfoOf(button));
    anyType->GetAllAssets(all);
    EXPECT_EQ(all, (std::vector<Object*>{button, last}));
    auto* uiType = new AssetBundleRequestOperation(*bundle, RequestFakeBridge::TypeOf(RequestFakeBridge::UiClass()));
    uiType->AddRequestedAsset("a", InfoOf(first));
    // A live asset of the wrong class counts as no result, so the single-asset query gives null.
    EXPECT_EQ(uiType->GetAsset(), nullptr);

    // Roots: only finished requests count, each ID once, ascending.
    AssetBundleManager& manager = GetAssetBundleManager();
    dynamic_array<InstanceID> roots(kMemTempAlloc);
    manager.CollectRequestRoots(roots);
    EXPECT_TRUE(roots.empty());
    // This ID is in list A already, so it shows that duplicates across the two lists are merged.
    // The next one, 4242, has no object made for it and is reported all the same.
    request->GetListB().push_back(last->GetInstanceID());
    request->GetListB().push_back(4242);
    request->SetStatus(PreloadManagerOperation::kStatusDone);
    // An entry already in the output list must stay in front: the roots are appended behind it,
    // and only they are sorted.
    roots.push_back(-7);
    manager.CollectRequestRoots(roots);
    std::vector<InstanceID> expected = {first->GetInstanceID(), button->GetInstanceID(), hidden->GetInstanceID(),
                                        last->GetInstanceID(), 4242};
    // The test does not choose the instance IDs of its objects, so the expected list is sorted
    // instead of written in order.
    std::sort(expected.begin(), expected.end());
    expected.insert(expected.begin(), -7);
    EXPECT_EQ(std::vector<InstanceID>(roots.begin(), roots.end()), expected);

    // A request leaves the set when it is destroyed.
    request->Release();
    anyType->Release();
    uiType->Release();
    roots.clear();
    // Only the first request was marked done, so its roots are the ones that have to vanish here.
    manager.CollectRequestRoots(roots);
    EXPECT_TRUE(roots.empty());
}
