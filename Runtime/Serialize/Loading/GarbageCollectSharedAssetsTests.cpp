/*
 * Runs UnloadUnusedAssets against small object graphs and checks which objects are still in the
 * instance-ID map afterwards. Stub asset and component classes supply the references, which the
 * collector finds through their Transfer functions. The fixture marks everything alive before the
 * test as roots, replaces the scripting bridge with one whose reachable list the test fills, and
 * records the size of each deletion batch. Each test saves instance IDs before collecting, because
 * a destroyed object can no longer be asked for its own.
 */
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/BatchDelete.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace gctest
{
using namespace gotest;

enum : int32_t
{
    kPaintClassID = 1160,
    kPainterClassID = 1161,
    kBundleClassID = 142,
    kTextureClassID = CLASS_Texture2D,
};

// An asset that references another (a material and its texture).
class Paint : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Paint, NamedObject, kPaintClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Paint(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Paint>(false); }
    PPtr<Object> texture;
};

template<class TransferFunction>
void Paint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The collector learns of this reference through the transfer: it is an ID functor that marks
    // each ID passed to it, so a PPtr left out here would not keep its target alive.
    transfer.Transfer(texture, "texture");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Paint)

// A leaf asset class: kept when referenced, never followed.
class Texture : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Texture, NamedObject, kTextureClassID)
public:
    Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Texture>(false); }
};

// Nothing references a Bundle in these tests and no hide flag is set on it, so its class ID is
// what separates it from an orphan.
class Bundle : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Bundle, NamedObject, kBundleClassID)
public:
    Bundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Bundle>(false); }
};

// A scene component that uses an asset (a renderer and its material).
class Painter : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Painter, Component, kPainterClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Painter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Painter>(false); }
    PPtr<Object> paint;
};

template<class TransferFunction>
void Painter::Transfer(TransferFunction& transfer)
{
    // Links the scene to the assets: a GameObject leads to its Painter, the Painter to a Paint,
    // and the Paint to its Texture.
    transfer.Transfer(paint, "paint");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Painter)

class HeapBridge : public ExecutionOrderBridge
{
public:
    // Hands every listed ID to the collector's callback and passes userData back untouched. An ID
    // left in the list matters only to a collection that includes managed references.
    void CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue, void*), void* userData) override
    {
        for (InstanceID id : reachable)
            report(id, userData);
    }
    bool NotifyScriptUnload(Object* script) override
    {
        // Stores the ID rather than the pointer, so the list can still be compared once the script
        // is destroyed.
        unloaded.push_back(script->GetInstanceID());
        return false;
    }
    std::vector<InstanceID> reachable;
    std::vector<InstanceID> unloaded;
};

// Adds one entry per batch, so the vector keeps both the number of batches and their order. It
// takes no lock.
void CountBatch(int32_t size, void* userData)
{
    static_cast<std::vector<int32_t>*>(userData)->push_back(size);
}

class Serialize_GarbageCollectSharedAssets : public GameObjectTest
{
protected:
    void RegisterMoreClasses() override
    {
        // The base class goes first: Paint, Texture and Bundle derive from NamedObject.
        NamedObject::RegisterClass();
        Paint::RegisterClass();
        Texture::RegisterClass();
        Bundle::RegisterClass();
        Painter::RegisterClass();
    }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Objects other tests left alive are not this test's business: they
        // are roots, the way a subscriber marks what it owns.
        InstanceIDMap* map = Object::GetInstanceIDMap();
        // Taken after the base SetUp and before the test makes its own objects, so those stay
        // collectable. Without this snapshot a single unreferenced leftover would turn the
        // expected count of 2 into 3.
        for (InstanceIDMap::iterator it = map->begin(); it != map->end(); ++it)
            m_Existing.push_back(it->key);
        GetEngineEventCallbackTable().garbageCollectionRoots.Register(nullptr, &MarkExisting, this);
        SetScriptingBridge(&m_Heap);
        SetBatchDeleteListener(&CountBatch, &m_Batches);
    }
    void TearDown() override
    {
        // The listener, the bridge and the roots callback all point into this fixture, so each is
        // detached before the fixture is destroyed.
        SetBatchDeleteListener(nullptr, nullptr);
        SetScriptingBridge(&m_Bridge);
        GetEngineEventCallbackTable().garbageCollectionRoots.Unregister(&MarkExisting);
        GameObjectTest::TearDown();
    }

    static void MarkExisting(const void* userData, GenericSlowGarbageCollector& collector)
    {
        // The callback is a plain function pointer, so the fixture arrives through userData.
        const auto* self = static_cast<const Serialize_GarbageCollectSharedAssets*>(userData);
        for (InstanceID id : self->m_Existing)
            GenericSlowGarbageCollector::MarkInstanceID(collector, id);
    }

    // Compares pointers without dereferencing the object, so it may be called with one that has
    // been destroyed.
    static bool Alive(Object* object, InstanceID id) { return Object::IDToPointer(id) == object; }

    std::vector<InstanceID> m_Existing;
    HeapBridge m_Heap;
    std::vector<int32_t> m_Batches;
};

TEST_F(Serialize_GarbageCollectSharedAssets, SharedAssetsSurviveAndOrphansGo)
{
    Texture* usedTexture = Make<Texture>("usedTexture");
    Paint* shared = Make<Paint>("shared");
    shared->texture = usedTexture;
    Texture* orphanTexture = Make<Texture>("orphanTexture");
    Paint* orphan = Make<Paint>("orphan");
    orphan->texture = orphanTexture;
    Paint* kept = Make<Paint>("kept");
    // Like the orphan, this Paint has no user; the flag value 32 alone makes it survive.
    kept->SetHideFlags(32);
    Bundle* bundle = Make<Bundle>("bundle");

    TestTransform* rootT = nullptr;
    TestTransform* childT = nullptr;
    GameObject* root = MakeWithTransform("root", &rootT);
    GameObject* child = MakeWithTransform("child", &childT);
    childT->SetParent(rootT);
    Painter* first = Make<Painter>("first");
    Painter* second = Make<Painter>("second");
    // Two components on different GameObjects share one Paint, so it has to survive while either
    // still refers to it.
    first->paint = shared;
    second->paint = shared;
    root->AddComponentInternal(first);
    child->AddComponentInternal(second);

    // Entries 2 and 3 are the orphans, the only ones expected to vanish in the first collection.
    const InstanceID ids[] = {usedTexture->GetInstanceID(), shared->GetInstanceID(), orphanTexture->GetInstanceID(),
                              orphan->GetInstanceID(),      kept->GetInstanceID(),   bundle->GetInstanceID(),
                              root->GetInstanceID(),        childT->GetInstanceID(), first->GetInstanceID()};

    testing::internal::CaptureStdout();
    UnloadUnusedAssets(false);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(Alive(usedTexture, ids[0]));
    EXPECT_TRUE(Alive(shared, ids[1]));
    EXPECT_EQ(Object::IDToPointer(ids[2]), nullptr);
    EXPECT_EQ(Object::IDToPointer(ids[3]), nullptr);
    EXPECT_TRUE(Alive(kept, ids[4]));
    EXPECT_TRUE(Alive(bundle, ids[5]));
    EXPECT_TRUE(Alive(root, ids[6]));
    EXPECT_TRUE(Alive(childT, ids[7]));
    EXPECT_TRUE(Alive(first, ids[8]));
    // The orphan Paint and its texture form one batch of two: a reference from a dead object does
    // not keep its target alive.
    EXPECT_EQ(m_Batches, (std::vector<int32_t>{2}));
    // The text stops before the number of loaded objects, which depends on what other tests left
    // behind.
    EXPECT_NE(output.find("Unloading 2 unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos)
        << output;
    EXPECT_NE(output.find("Total: "), std::string::npos);
    EXPECT_NE(output.find(" ms  DeleteObjects: "), std::string::npos);

    // Once the last user lets go, the shared asset and its texture go too.
    first->paint = PPtr<Object>();
    // Clearing only the first reference would leave the Paint reachable through the child's
    // component, and the texture through the Paint.
    second->paint = PPtr<Object>();
    testing::internal::CaptureStdout();
    UnloadUnusedAssets(false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Object::IDToPointer(ids[0]), nullptr);
    EXPECT_EQ(Object::IDToPointer(ids[1]), nullptr);
}

TEST_F(Serialize_GarbageCollectSharedAssets, ScriptObjectsLiveOnlyWhileTheManagedHeapReachesThem)
{
    TestScript* script = Make<TestScript>("script");
    const InstanceID id = script->GetInstanceID();
    m_Heap.reachable.push_back(id);

    testing::internal::CaptureStdout();
    UnloadUnusedAssets(true);
    EXPECT_TRUE(Alive(script, id));
    // The heap list still holds the ID, but passing false leaves managed references out of the
    // marking, so the script dies.
    UnloadUnusedAssets(false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // Exactly one entry: the collection that kept the script sent no unload notification, and the
    // one that destroyed it sent one.
    EXPECT_EQ(m_Heap.unloaded, (std::vector<InstanceID>{id}));
}

TEST_F(Serialize_GarbageCollectSharedAssets, DeadObjectsGoToTheDeleteThreadInBatches)
{
    std::vector<InstanceID> ids;
    // 600 unreferenced objects give two full batches of 256 and a remainder of 600 - 512 = 88.
    for (int i = 0; i < 600; ++i)
        ids.push_back(Make<Texture>("t")->GetInstanceID());
    StartBatchDeleteThread();
    testing::internal::CaptureStdout();
    UnloadUnusedAssets(false);
    const std::string output = testing::internal::GetCapturedStdout();
    // Stop the thread before reading the map and m_Batches, since deletion runs on that thread and
    // the vector has no lock.
    StopBatchDeleteThread();
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(m_Batches, (std::vector<int32_t>{256, 256, 88}));
    EXPECT_NE(output.find("Unloading 600 unused Assets"), std::string::npos) << output;
}
}  // namespace gctest
