// Bundle requests from a script's side: the bundle of a create request,
// waited for by running the loading queue's main-thread update (with a
// bundle load of the test's own whose integration names the bundle), its
// compatibility checks, and an asset request's first asset and all assets of
// the requested type (an empty array, never null, when none is).
#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleRequestOperation.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedResources.h"

namespace qe = QuarnEngine;
using apitest::MessageOf;
using apitest::RaisedBy;

namespace
{
// A bundle load that reads no archive: its integration names a bundle the
// test made.
class NamedBundleLoad : public AssetBundleLoadFromAsyncOperation
{
public:
    NamedBundleLoad(InstanceID bundle, int* integrations)
        : AssetBundleLoadFromAsyncOperation("memory://sample.bundle"), m_Bundle(bundle), m_Integrations(integrations)
    {
    }
    void IntegrateMainThread() override
    {
        ++*m_Integrations;
        m_BundleInstanceID.store(m_Bundle, std::memory_order_release);
    }

private:
    InstanceID m_Bundle;
    int* m_Integrations;
};

class ScriptingAPI_BundleRequests : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        AssetBundle::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_Bundle = Make<AssetBundle>();
        ASSERT_NE(nullptr, m_Bundle);
    }

    // A managed handle of the class holding one reference to the operation.
    template<class T>
    T* Handle(AsyncOperation* operation)
    {
        T* handle = mr::New<T>();
        ManagedObjectSetNative(handle, operation);
        m_Handles.push_back(handle);
        return handle;
    }

    void TearDown() override
    {
        for (ManagedObject* handle : m_Handles)
            handle->klass->finalizer(handle);
        if (PreloadManager* preload = GetPreloadManagerPtr())
            preload->Stop();
        apitest::ScriptingAPITest::TearDown();
    }

    TextAsset* Text(const char* name)
    {
        TextAsset* text = Make<TextAsset>();
        text->SetName(name);
        return text;
    }
    static AssetInfo InfoOf(Object* object)
    {
        AssetInfo info;
        info.asset = PPtr<Object>(object);
        return info;
    }

    AssetBundle* m_Bundle = nullptr;
    std::vector<ManagedObject*> m_Handles;
};
}  // namespace

TEST_F(ScriptingAPI_BundleRequests, TheBundleIsWaitedForWhenAskedRightAfterTheStart)
{
    int integrations = 0;
    NamedBundleLoad* load = new NamedBundleLoad(m_Bundle->GetInstanceID(), &integrations);
    GetPreloadManager().QueueOperation(load);
    qe::AssetBundleCreateRequest* request = Handle<qe::AssetBundleCreateRequest>(load);
    EXPECT_FALSE(request->get_isDone().IsTrue());

    qe::Object* bundle = request->get_assetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(m_Bundle->GetInstanceID(), bundle->GetInstanceIdentifier());
    EXPECT_EQ(1, integrations);
    EXPECT_TRUE(request->get_isDone().IsTrue());
    // Asked again: the same wrapper, nothing more to wait for.
    EXPECT_EQ(bundle, request->get_assetBundle());
    EXPECT_EQ(1, integrations);

    request->set_compatibilityChecks(1);
    EXPECT_EQ(1, request->get_compatibilityChecks());
    EXPECT_EQ(1, load->GetCompatibilityChecks());
    load->Release();  // the creator's
}

TEST_F(ScriptingAPI_BundleRequests, ALoadNothingRunsGivesNullInsteadOfWaitingForever)
{
    int integrations = 0;
    NamedBundleLoad* load = new NamedBundleLoad(m_Bundle->GetInstanceID(), &integrations);
    qe::AssetBundleCreateRequest* request = Handle<qe::AssetBundleCreateRequest>(load);
    EXPECT_EQ(nullptr, request->get_assetBundle());
    EXPECT_EQ(0, integrations);
    load->Release();
}

TEST_F(ScriptingAPI_BundleRequests, AssetRequestsGiveTheFirstMatchOrEveryMatchInNameOrder)
{
    TextAsset* beta = Text("beta");
    TextAsset* alpha = Text("alpha");
    GameObject* prefab = MakeGameObject("prefab");
    AssetBundleRequestOperation* texts = new AssetBundleRequestOperation(*m_Bundle, quarnapi::TypeOf<qe::TextAsset>());
    texts->AddRequestedAsset("beta", InfoOf(beta));
    texts->AddRequestedAsset("prefab", InfoOf(prefab));
    texts->AddRequestedAsset("alpha", InfoOf(alpha));
    qe::AssetBundleRequest* request = Handle<qe::AssetBundleRequest>(texts);

    qe::Object* first = request->get_asset();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(alpha->GetInstanceID(), first->GetInstanceIdentifier());
    ManagedArrayOf<qe::Object*>* all = request->get_allAssets();
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(mr::ClassOf<qe::Object>(), static_cast<ManagedArray*>(all)->klass->elementClass);
    ASSERT_EQ(2, all->length);
    EXPECT_EQ(alpha->GetInstanceID(), all->Get(0)->GetInstanceIdentifier());
    EXPECT_EQ(beta->GetInstanceID(), all->Get(1)->GetInstanceIdentifier());

    // None of the type: null and an empty array.
    AssetBundleRequestOperation* cameras = new AssetBundleRequestOperation(*m_Bundle, quarnapi::TypeOf<qe::Camera>());
    cameras->AddRequestedAsset("beta", InfoOf(beta));
    qe::AssetBundleRequest* none = Handle<qe::AssetBundleRequest>(cameras);
    EXPECT_EQ(nullptr, none->get_asset());
    ManagedArrayOf<qe::Object*>* empty = none->get_allAssets();
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->length);
}

TEST_F(ScriptingAPI_BundleRequests, ReleasedHandlesAreRefused)
{
    qe::AssetBundleRequest* request = static_cast<qe::AssetBundleRequest*>(apitest::KeepForProcess(mr::New<qe::AssetBundleRequest>()));
    for (auto call : {+[](ManagedObject* self) { AssetBundleRequestGetAsset(self); },
                      +[](ManagedObject* self) { AssetBundleRequestGetAllAssets(self); },
                      +[](ManagedObject* self) { AssetBundleCreateRequestGetAssetBundle(self); },
                      +[](ManagedObject* self) { AssetBundleCreateRequestSetCompatibilityChecks(self, 0); }})
    {
        ManagedObject* raised = RaisedBy([&] { call(request); });
        EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
        EXPECT_EQ("GetRef", MessageOf(raised));
    }
}
