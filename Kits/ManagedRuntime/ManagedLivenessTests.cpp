/*
 * Checks the liveness walk against small object graphs built from the fixture's test classes. Each
 * test builds a graph, runs Begin, a root call or more and End with Collect as the callback, and
 * then compares what Reports gathered. Results are read after End, since a batch that is not full
 * is delivered only there.
 */
#include "Kits/ManagedRuntime/ManagedLiveness.h"

#include <set>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"

namespace
{
class ManagedRuntime_Liveness : public ManagedRuntimeFixture {};

struct Reports
{
    std::vector<int> batchSizes;
    // A multiset, so that an object reported twice shows up as a count of 2 instead of being
    // hidden.
    std::multiset<const ManagedObject*> objects;
};

void Collect(ManagedObject** objects, int count, void* userData)
{
    Reports* reports = static_cast<Reports*>(userData);
    reports->batchSizes.push_back(count);
    for (int i = 0; i < count; ++i)
        reports->objects.insert(objects[i]);
}

// Plain globals, because the world callbacks take no user data; the test that uses them sets them
// to 0 first.
int s_WorldStops = 0;
int s_WorldStarts = 0;

TestEngineObject* NewEngineObject(ManagedObject* reference = nullptr)
{
    TestEngineObject* object = mr::New<TestEngineObject>();
    object->reference = reference;
    return object;
}
}

TEST_F(ManagedRuntime_Liveness, TheWalkReportsExactlyTheReachableObjectsOfTheFilterClass)
{
    // root -> node -> engine A -> engine B (cycle back to root)
    //      -> EngineDerived D -> children[] {engine C, null, D itself}
    //      -> holder { pair { first: engine E, second: string } }
    // plus engine objects nobody reaches and one held only in an unregistered field.
    TestEngineDerived* root = mr::New<TestEngineDerived>();
    TestEngineObject* b = NewEngineObject(root);
    TestEngineObject* a = NewEngineObject(b);
    TestNode* node = mr::New<TestNode>();
    node->payload = a;
    root->reference = node;
    auto* children = static_cast<mr::Array<TestEngineObject*>*>(mr::ArrayNew(mr::ClassOf<TestEngineObject>(), 3));
    TestEngineObject* c = NewEngineObject();
    children->Set(0, c);
    // Slot 1 stays null and slot 2 points back at the root, so the walk meets both an empty
    // element and a cycle.
    children->Set(2, root);
    root->children = children;
    TestEngineObject* e = NewEngineObject();
    TestPairHolder* holder = mr::New<TestPairHolder>();
    holder->pair.first = e;
    // Reached like any other reference, then dropped by the filter, so it is missing from the
    // expected set.
    holder->pair.second = mr::StringFromUtf8("not an engine object");
    node->next = reinterpret_cast<TestNode*>(mr::New<TestNode>());
    node->next->payload = holder;
    TestEngineObject* hidden = NewEngineObject();
    root->cachedPtr = hidden; // a native pointer field: not a reference
    TestEngineObject* unreachable = NewEngineObject(a);

    Reports reports;
    s_WorldStops = s_WorldStarts = 0;
    // 1000 is more than the graph holds, so a single batch goes out, at End.
    ManagedLivenessWalk* walk = mr::LivenessBegin(mr::ClassOf<TestEngineObject>(), 1000, &Collect, &reports,
                                                  [] { ++s_WorldStops; }, [] { ++s_WorldStarts; });
    EXPECT_EQ(1, s_WorldStops);
    mr::LivenessFromRoot(root, walk);
    mr::LivenessFromRoot(a, walk); // already reached: not reported again
    mr::LivenessFromRoot(nullptr, walk);
    EXPECT_EQ(0, s_WorldStarts);
    mr::LivenessEnd(walk);
    EXPECT_EQ(1, s_WorldStarts);

    // The root belongs here because its class derives from the filter class; the nodes, the holder
    // and the array are passed through without being reported.
    const std::multiset<const ManagedObject*> expected = {root, a, b, c, e};
    EXPECT_EQ(expected, reports.objects);
    EXPECT_EQ(0u, reports.objects.count(hidden));
    EXPECT_EQ(0u, reports.objects.count(unreachable));
}

TEST_F(ManagedRuntime_Liveness, ReportsComeInBatchesOfAtMostTheMaximumCount)
{
    auto* list = static_cast<mr::Array<TestEngineObject*>*>(mr::ArrayNew(mr::ClassOf<TestEngineObject>(), 10));
    for (int i = 0; i < 10; ++i)
        list->Set(i, NewEngineObject());

    Reports reports;
    ManagedLivenessWalk* walk = mr::LivenessBegin(mr::ClassOf<TestEngineObject>(), 4, &Collect, &reports, nullptr, nullptr);
    mr::LivenessFromRoot(list, walk);
    mr::LivenessEnd(walk);
    // Ten matches at 4 per batch: two full batches leave during the walk and End delivers the last
    // 2. The array itself does not match the filter.
    EXPECT_EQ((std::vector<int>{4, 4, 2}), reports.batchSizes);
    EXPECT_EQ(10u, reports.objects.size());

    // Without a filter every reached object counts, the array included.
    Reports all;
    walk = mr::LivenessBegin(nullptr, 100, &Collect, &all, nullptr, nullptr);
    mr::LivenessFromRoot(list, walk);
    mr::LivenessEnd(walk);
    EXPECT_EQ(11u, all.objects.size());
}

TEST_F(ManagedRuntime_Liveness, StaticFieldsAndStaticRootsAreRoots)
{
    TestStatics& statics = mr::ClassStatics<TestStatics>(mr::ClassOf<TestStaticsOwner>());
    TestEngineObject* fromStatic = NewEngineObject();
    TestNode* node = mr::New<TestNode>();
    TestEngineObject* behindNode = NewEngineObject();
    node->payload = behindNode;
    statics.instance = fromStatic;
    statics.node = node;
    // Static because the registered address must stay valid after the test returns.
    static ManagedObject* s_Root = nullptr;
    mr::RegisterStaticRoot(&s_Root);
    TestEngineObject* fromRoot = NewEngineObject();
    s_Root = fromRoot;

    Reports reports;
    ManagedLivenessWalk* walk = mr::LivenessBegin(mr::ClassOf<TestEngineObject>(), 16, &Collect, &reports, nullptr, nullptr);
    mr::LivenessFromStatics(walk);
    mr::LivenessEnd(walk);
    // Looks for single objects and not for an exact set, since other statics may add objects of
    // their own.
    EXPECT_EQ(1u, reports.objects.count(fromStatic));
    EXPECT_EQ(1u, reports.objects.count(behindNode));
    EXPECT_EQ(1u, reports.objects.count(fromRoot));

    // Clears the roots so these objects are not carried into later walks over the statics.
    statics.instance = nullptr;
    statics.node = nullptr;
    s_Root = nullptr;
}
