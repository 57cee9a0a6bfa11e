/*
 * Checks the comparators on pairs of items that differ in chosen fields, then checks whole sorts
 * against std::sort, on awkward input orders and through scheduled jobs. The tests start from a
 * list whose entries, nodes and items are all alike, so the fields a test changes are the ones
 * that decide. Since the comparators leave no ties between different items, sorted results can be
 * compared position by position. Tests that schedule a job wait on its fence before they read the
 * items or let the list go.
 */
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Two shader objects with registered instance IDs; lower has the smaller ID.
class SortShaderPair
{
public:
    SortShaderPair()
    {
        basetest::EnsureObjectCore();
        Shader* a = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(a);
        Shader* b = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(b);
        // Makes no assumption about which of the two objects received the smaller ID.
        lower = a->GetInstanceID() < b->GetInstanceID() ? a : b;
        higher = lower == a ? b : a;
    }
    ~SortShaderPair()
    {
        // The pair owns both shaders, so they must outlive the lists that point at them.
        DeleteObject(lower);
        DeleteObject(higher);
    }
    // A copy would delete the same two shaders a second time.
    SortShaderPair(const SortShaderPair&) = delete;
    SortShaderPair& operator=(const SortShaderPair&) = delete;

    Shader* lower;
    Shader* higher;
};

// A list where entry i uses node i and item i draws entry i, all alike.
struct SortFixtureList
{
    // With nothing changed, every rule ties and the entry index alone orders the items. A count of
    // 0 gives three empty vectors.
    explicit SortFixtureList(size_t count, Shader* shader = nullptr) : entries(count), nodes(count), items(count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            RenderObjectEntry& entry = entries[i];
            entry = RenderObjectEntry{};
            entry.shader = shader;
            entry.materialInstanceID = 100;
            entry.nodeIndex = static_cast<uint32_t>(i);
            entry.renderQueue = 2000;
            entry.subShaderIndex = kNoSubShaderChosen;
            // Falls in depth bucket 0xC1, as do the -24 and -26 used by the distance cases.
            entry.distanceKey = -25.0f;
            entry.meshSubsetKey = 0x00050000u;
            RenderNode& node = nodes[i];
            node.rendererData.layeringKey = kDefaultLayeringKey;
            node.rendererData.lightmapIndex = kNoLightmap;
            node.rendererData.dynamicLightmapIndex = kNoLightmap;
            node.staticBatchMeshID = 0;
            node.canvasSortIndex = 0;
            items[i] = RenderSortItem{nullptr, static_cast<int32_t>(i), MakeSortPassFlags(0, kSortLightModeForwardBase, kSortFirstPass)};
        }
    }
    // The pointers stay valid only while the list lives and its vectors are not resized.
    RenderSortSource Source() const { return RenderSortSource{entries.data(), nodes.data()}; }

    std::vector<RenderObjectEntry> entries;
    std::vector<RenderNode> nodes;
    std::vector<RenderSortItem> items;
};

// One rule: `set` gives the item that must come first (which = 0) and the
// one that must come second (which = 1) values that differ only there.
struct SortRuleCase
{
    const char* rule;
    // Called once per item on otherwise equal values. A case that changes two fields does so on
    // purpose, to show which of them wins.
    std::function<void(RenderObjectEntry&, RenderNode&, RenderSortItem&, int which)> set;
};

// Checks one rule in both directions. Take the material case with -8 and 4: after the swap entry 0
// holds 4 and entry 1 holds -8, so item 1 must come first although its entry index is larger.
void ExpectRuleOrder(const SortRuleCase& c, bool opaque, bool depthBucketSort, const SortShaderPair& shaders)
{
    SortFixtureList list(2, shaders.lower);
    for (int which = 0; which < 2; ++which)
        c.set(list.entries[which], list.nodes[which], list.items[which], which);
    // Entry index would decide a tie the same way; swap the entries so a
    // rule that does not decide shows up.
    std::swap(list.entries[0], list.entries[1]);
    std::swap(list.nodes[0], list.nodes[1]);
    // The swapped entries brought their old node indices along. Resetting them pairs each entry
    // with the node that moved with it.
    list.entries[0].nodeIndex = 0;
    list.entries[1].nodeIndex = 1;
    // Only the flags move between the items. Each keeps its entryIndex, so item 1 now stands for
    // the values that must come first.
    std::swap(list.items[0].passFlags, list.items[1].passFlags);
    const RenderSortItem& first = list.items[1];
    const RenderSortItem& second = list.items[0];
    const RenderSortSource source = list.Source();
    if (opaque)
    {
        EXPECT_TRUE(CompareOpaqueItems(first, second, source, depthBucketSort)) << c.rule;
        // The reverse call matters too: a comparator that answered true both ways would pass the
        // first check alone.
        EXPECT_FALSE(CompareOpaqueItems(second, first, source, depthBucketSort)) << c.rule;
    }
    else
    {
        EXPECT_TRUE(CompareTransparentItems(first, second, source, depthBucketSort)) << c.rule;
        EXPECT_FALSE(CompareTransparentItems(second, first, source, depthBucketSort)) << c.rule;
    }
}

void SetPassIndex(RenderSortItem& item, uint32_t index)
{
    // Replaces the low byte and keeps the light mode and flag bits. The index is not masked, so it
    // must not exceed 255.
    item.passFlags = (item.passFlags & ~kSortPassIndexMask) | index;
}
} // namespace

TEST(RenderLoops_RenderObjectSort, OpaqueRulesAndTheirDirections)
{
    SortShaderPair shaders;
    const SortRuleCase cases[] = {
        {"sorting key ascending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             // Order -1 must give a smaller key than order 0, so negative orders may not wrap to
             // large unsigned keys.
             n.rendererData.layeringKey = ComputeLayeringKey(0, w == 0 ? -1 : 0); }},
        {"queue ascending", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             e.renderQueue = w == 0 ? 1999 : 2000; }},
        {"first pass first whatever its index", [](RenderObjectEntry&, RenderNode&, RenderSortItem& i, int w) {
             // Index 3 with the first-pass bit beats index 0 without it, which shows that the flag
             // is tested before the pass index.
             i.passFlags = w == 0 ? MakeSortPassFlags(3, 4, kSortFirstPass | kSortMultiPass)
                                  : MakeSortPassFlags(0, 4, kSortMultiPass); }},
        {"lightmap word ascending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             n.rendererData.lightmapIndex = w == 0 ? 0 : 1; }},
        {"realtime lightmap in the high half", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             // The words are 0x00010009 and 0x00020000. Looking at the baked index alone would
             // reverse the order, since 9 is larger than 0.
             n.rendererData.dynamicLightmapIndex = w == 0 ? 1 : 2;
             n.rendererData.lightmapIndex = w == 0 ? 9 : 0; }},
        {"static batch mesh descending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             n.staticBatchMeshID = w == 0 ? 70 : 60; }},
        {"static batch mesh signed", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             // Read as unsigned, -5 is 0xFFFFFFFB and would lead a descending order; the signed
             // comparison puts 5 first.
             n.staticBatchMeshID = w == 0 ? 5u : static_cast<uint32_t>(-5); }},
        {"material ascending", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             e.materialInstanceID = w == 0 ? -8 : 4; }},
        {"pass index ascending", [](RenderObjectEntry&, RenderNode&, RenderSortItem& i, int w) {
             // Both items keep the first-pass bit from the fixture, so the index is the only
             // difference.
             SetPassIndex(i, w == 0 ? 1 : 2); }},
        {"mesh subset descending", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             // The mesh half is 5 on both sides; subset 1 goes ahead of subset 0.
             e.meshSubsetKey = w == 0 ? 0x00050001u : 0x00050000u; }},
        {"distance descending (nearer first)", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             e.distanceKey = w == 0 ? -24.0f : -26.0f; }},
        {"batch order descending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             n.canvasSortIndex = w == 0 ? 9 : 3; }},
    };
    // Buckets are off, so the distance case is decided by the exact distance rule.
    for (const SortRuleCase& c : cases)
        ExpectRuleOrder(c, true, false, shaders);

    // The shader rule compares instance IDs, and only decides before the
    // material.
    SortFixtureList list(2);
    // The material IDs point the other way: 1 on entry 0 would put it first if material were
    // compared before shader.
    list.entries[0].shader = shaders.higher;
    list.entries[0].materialInstanceID = 1;
    list.entries[1].shader = shaders.lower;
    list.entries[1].materialInstanceID = 2;
    EXPECT_TRUE(CompareOpaqueItems(list.items[1], list.items[0], list.Source(), true));
    EXPECT_FALSE(CompareOpaqueItems(list.items[0], list.items[1], list.Source(), true));

    // The material slot is not an opaque rule: the entry index decides.
    SortFixtureList slots(2);
    // If the slot counted, in ascending order, entry 1 with slot 0 would go ahead of entry 0 with
    // slot 5.
    slots.entries[0].materialSlot = 5;
    EXPECT_TRUE(CompareOpaqueItems(slots.items[0], slots.items[1], slots.Source(), true));
    EXPECT_FALSE(CompareOpaqueItems(slots.items[1], slots.items[0], slots.Source(), true));
    // An item must not come before itself; std::sort requires this of its comparator.
    EXPECT_FALSE(CompareOpaqueItems(slots.items[0], slots.items[0], slots.Source(), true));
}

TEST(RenderLoops_RenderObjectSort, TransparentRulesAndTheirDirections)
{
    SortShaderPair shaders;
    const SortRuleCase cases[] = {
        {"sorting key ascending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             // Varies the first argument, where the opaque case varies the second.
             n.rendererData.layeringKey = ComputeLayeringKey(w == 0 ? 0 : 1, 0); }},
        {"queue ascending", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             e.renderQueue = w == 0 ? 3000 : 3001; }},
        {"distance ascending (farther first)", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             // The mirror image of the opaque distance case: the farther -26 now goes first.
             e.distanceKey = w == 0 ? -26.0f : -24.0f; }},
        {"batch order ascending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             n.canvasSortIndex = w == 0 ? 3 : 9; }},
        {"material slot ascending", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             e.materialSlot = w == 0 ? 0 : 1; }},
        {"first pass first", [](RenderObjectEntry&, RenderNode&, RenderSortItem& i, int w) {
             // Index 2 with the first-pass bit beats index 0 without it, as in the opaque chain.
             i.passFlags = w == 0 ? MakeSortPassFlags(2, 4, kSortFirstPass) : MakeSortPassFlags(0, 4, 0); }},
        {"lightmap word ascending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             n.rendererData.lightmapIndex = w == 0 ? 2 : 3; }},
        {"static batch mesh descending", [](RenderObjectEntry&, RenderNode& n, RenderSortItem&, int w) {
             n.staticBatchMeshID = w == 0 ? 8 : 7; }},
        {"material ascending", [](RenderObjectEntry& e, RenderNode&, RenderSortItem&, int w) {
             e.materialInstanceID = w == 0 ? 10 : 11; }},
        {"pass index ascending", [](RenderObjectEntry&, RenderNode&, RenderSortItem& i, int w) {
             SetPassIndex(i, w == 0 ? 0 : 1); }},
    };
    for (const SortRuleCase& c : cases)
        ExpectRuleOrder(c, false, false, shaders);

    // The mesh subset is not a transparent rule: the entry index decides.
    SortFixtureList subsets(2);
    // The opaque chain sorts this key descending and would put entry 1 first.
    subsets.entries[0].meshSubsetKey = 1;
    subsets.entries[1].meshSubsetKey = 2;
    EXPECT_TRUE(CompareTransparentItems(subsets.items[0], subsets.items[1], subsets.Source(), false));
    EXPECT_FALSE(CompareTransparentItems(subsets.items[1], subsets.items[0], subsets.Source(), false));
}

TEST(RenderLoops_RenderObjectSort, DepthBucketIsTheTopByteOfTheDistanceKey)
{
    // Sign and upper exponent bits: -1 (0xBF800000), -2 (0xC0000000),
    // -1000 (0xC47A0000), 3 (0x40400000).
    EXPECT_EQ(0xBFu, GetDepthBucket(-1.0f));
    EXPECT_EQ(0xC0u, GetDepthBucket(-2.0f));
    EXPECT_EQ(0xC4u, GetDepthBucket(-1000.0f));
    // A positive key has a clear sign bit, so its bucket is below 0x80 and ahead of all negative
    // keys.
    EXPECT_EQ(0x40u, GetDepthBucket(3.0f));
    // -2 and -3.9 share an exponent and differ only in mantissa bits, which the shift drops.
    EXPECT_EQ(GetDepthBucket(-2.0f), GetDepthBucket(-3.9f));

    struct ModeCase
    {
        int mode;
        bool gles;
        bool on;
    };
    // Mode 0 follows the device flag, while modes 1 and 2 give the same answer for either flag
    // value.
    const ModeCase modes[] = {{0, false, true}, {0, true, false}, {1, false, true}, {1, true, true},
                              {2, false, false}, {2, true, false}};
    for (const ModeCase& m : modes)
        EXPECT_EQ(m.on, ShouldUseDepthBucketSort(m.mode, m.gles)) << "mode " << m.mode << " gles " << m.gles;

    // Same queue and shader, different materials in different buckets: with
    // buckets the nearer comes first although its material ID is larger.
    SortFixtureList list(2);
    list.entries[0].materialInstanceID = 50;
    // Bucket 0xBF for -1.5 against 0xC4 for -1000.
    list.entries[0].distanceKey = -1.5f;
    list.entries[1].materialInstanceID = 40;
    list.entries[1].distanceKey = -1000.0f;
    EXPECT_TRUE(CompareOpaqueItems(list.items[0], list.items[1], list.Source(), true));
    // Without buckets the material rule is reached first, and 40 goes ahead of 50.
    EXPECT_TRUE(CompareOpaqueItems(list.items[1], list.items[0], list.Source(), false));
    // The bucket is a transparent rule too, after the distance itself.
    list.entries[1].distanceKey = -1.5f;
    list.entries[0].distanceKey = -1.5f;
    // Distance and bucket are now equal on both sides, so the chain goes on to the material rule,
    // where 40 precedes 50.
    EXPECT_TRUE(CompareTransparentItems(list.items[1], list.items[0], list.Source(), true));
}

TEST(RenderLoops_RenderObjectSort, HigherSortingLayerAlwaysSortsLater)
{
    SortFixtureList list(2);
    // Layer 1 with order -100 must still give a larger key than layer 0 with order 100, so the
    // layer outweighs the order inside the key.
    list.nodes[0].rendererData.layeringKey = ComputeLayeringKey(1, -100);
    // The lower queue would put entry 0 first in both chains, and so would its nearer distance in
    // the opaque one. Only the layering key holds it back.
    list.entries[0].renderQueue = 1000;
    list.entries[0].distanceKey = -1.0f;
    list.nodes[1].rendererData.layeringKey = ComputeLayeringKey(0, 100);
    list.entries[1].renderQueue = 4000;
    list.entries[1].distanceKey = -99.0f;
    for (bool buckets : {false, true})
    {
        EXPECT_TRUE(CompareOpaqueItems(list.items[1], list.items[0], list.Source(), buckets));
        EXPECT_TRUE(CompareTransparentItems(list.items[1], list.items[0], list.Source(), buckets));
    }
}

TEST(RenderLoops_RenderObjectSort, ProjectSortGivesTheSameOrderAsStdSort)
{
    SortShaderPair shaders;
    const size_t sizes[] = {0, 1, 2, 31, 32, 65, 66, 67, 500, 4000};
    // The fixed seed keeps the field values the same from run to run.
    std::mt19937 random(1234);
    for (size_t count : sizes)
    {
        // Few distinct values per field, so later rules and the entry index
        // decide often; two passes per entry for some entries.
        SortFixtureList list(count);
        for (size_t i = 0; i < count; ++i)
        {
            list.entries[i].shader = random() % 2 ? shaders.lower : shaders.higher;
            list.entries[i].materialInstanceID = static_cast<int32_t>(random() % 4) - 1;
            list.entries[i].renderQueue = static_cast<int16_t>(2000 + random() % 3);
            // Eight distances from zero down to -21. They fall into just three buckets, 0x80, 0xC0
            // and 0xC1, so both bucket ties and bucket differences occur.
            list.entries[i].distanceKey = -static_cast<float>(random() % 8) * 3.0f;
            list.entries[i].materialSlot = static_cast<uint16_t>(random() % 2);
            list.entries[i].meshSubsetKey = random() % 3;
            list.nodes[i].rendererData.layeringKey = ComputeLayeringKey(0, static_cast<int16_t>(random() % 2));
            list.nodes[i].rendererData.lightmapIndex = random() % 2 ? kNoLightmap : 0;
            list.nodes[i].staticBatchMeshID = random() % 2;
            list.nodes[i].canvasSortIndex = static_cast<uint16_t>(random() % 3);
        }
        // Turns item i + 1 into a second pass of entry i, for pairs 0 and 1, 7 and 8, and so on.
        // The pass index and first-pass bit still tell the two apart, so no full tie arises.
        // Writing i + 1 < count avoids the wrap-around that count - 1 would have at 0.
        for (size_t i = 0; i + 1 < count; i += 7)
        {
            list.items[i + 1].entryIndex = list.items[i].entryIndex;
            list.items[i + 1].passFlags = MakeSortPassFlags(1, 5, kSortMultiPass);
            list.items[i].passFlags |= kSortMultiPass;
        }
        // Mixes the items so that the input no longer follows the entry index.
        std::shuffle(list.items.begin(), list.items.end(), random);

        for (int variant = 0; variant < 4; ++variant)
        {
            // Bit 0 selects the chain and bit 1 the buckets, so the four variants cover each
            // combination.
            const bool opaque = variant & 1;
            const bool buckets = (variant & 2) != 0;
            const RenderSortSource source = list.Source();
            // Both sorts get a copy of the same shuffled items, and list.items stays unsorted for
            // the next variant.
            std::vector<RenderSortItem> expected = list.items;
            std::vector<RenderSortItem> actual = list.items;
            if (opaque)
            {
                // The reference uses the same comparator, so a mismatch points at the sort
                // algorithm and not at the rules.
                std::sort(expected.begin(), expected.end(), [&](const RenderSortItem& a, const RenderSortItem& b) {
                    return CompareOpaqueItems(a, b, source, buckets);
                });
                SortOpaqueRenderObjects(actual.data(), actual.size(), source, buckets);
            }
            else
            {
                std::sort(expected.begin(), expected.end(), [&](const RenderSortItem& a, const RenderSortItem& b) {
                    return CompareTransparentItems(a, b, source, buckets);
                });
                SortTransparentRenderObjects(actual.data(), actual.size(), source, buckets);
            }
            for (size_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(expected[i].entryIndex, actual[i].entryIndex) << "count " << count << " variant " << variant << " at " << i;
                // The entry index alone would not reveal two swapped passes of one entry; the
                // flags do.
                ASSERT_EQ(expected[i].passFlags, actual[i].passFlags) << "count " << count << " variant " << variant << " at " << i;
            }
        }
    }
}

TEST(RenderLoops_RenderObjectSort, AdversarialOrdersFallBackToHeapSortCorrectly)
{
    // Already sorted, reversed and all-equal-but-index inputs of a size that
    // runs the partition budget out.
    const size_t count = 3000;
    for (int shape = 0; shape < 3; ++shape)
    {
        SortFixtureList list(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Shape 0 puts entry 0 nearest and entry 2999 farthest, and shape 1 the other way
            // round. Shape 2 ignores the rank.
            const size_t rank = shape == 0 ? i : count - 1 - i;
            list.entries[i].distanceKey = shape == 2 ? -1.0f : -static_cast<float>(rank);
        }
        // Item 0 now draws entry 2999. For shape 0 that is the farthest, so the input is already
        // sorted; for shape 1 it is the nearest, so the input is reversed. In shape 2 only the
        // index decides, and it runs backwards.
        std::reverse(list.items.begin(), list.items.end());
        SortTransparentRenderObjects(list.items.data(), count, list.Source(), false);
        // Each neighbour must be strictly ahead of the next, so a duplicated item would fail here
        // as well.
        for (size_t i = 1; i < count; ++i)
            ASSERT_TRUE(CompareTransparentItems(list.items[i - 1], list.items[i], list.Source(), false))
                << "shape " << shape << " at " << i;
    }
}

TEST(RenderLoops_RenderObjectSort, SortJobSignalsItsFenceEvenWhenEmpty)
{
    // Declared first, so it is destroyed after the lists and fences below.
    jobstest::GlobalQueueScope queue;

    SortFixtureList empty(0);
    JobFence emptyFence = ScheduleRenderObjectSort(empty.items.data(), 0, empty.Source(), true, true);
    EXPECT_TRUE(emptyFence.IsScheduled());
    // The wait also keeps the job from outliving the list it was given.
    SyncFence(emptyFence);

    SortFixtureList list(200);
    // Since 101 is prime, the first 101 keys are all different and entry i + 101 repeats the key
    // of entry i. Those pairs fall back to the entry index.
    for (size_t i = 0; i < list.entries.size(); ++i)
        list.entries[i].distanceKey = -static_cast<float>((i * 37) % 101);
    // Copied before scheduling, because the job will write to list.items.
    std::vector<RenderSortItem> expected = list.items;
    SortOpaqueRenderObjects(expected.data(), expected.size(), list.Source(), false);
    JobFence opaqueFence = ScheduleRenderObjectSort(list.items.data(), list.items.size(), list.Source(), true, false);
    // The job may still be moving items until this returns.
    SyncFence(opaqueFence);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i].entryIndex, list.items[i].entryIndex) << i;

    // Both arrays start from the opaque order here. The starting arrangement does not affect the
    // result of a total order.
    SortTransparentRenderObjects(expected.data(), expected.size(), list.Source(), false);
    JobFence transparentFence =
        ScheduleRenderObjectSort(list.items.data(), list.items.size(), list.Source(), false, false);
    SyncFence(transparentFence);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i].entryIndex, list.items[i].entryIndex) << i;
    // Farther first.
    EXPECT_LE(list.entries[list.items[0].entryIndex].distanceKey, list.entries[list.items[199].entryIndex].distanceKey);
}
