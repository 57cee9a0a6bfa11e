/*
 * Exercises the shared cache's lifetime, the single resolve against a recording device, and
 * clearing. The cache is process-wide, so each test gives back every reference it acquires; one
 * left over would carry entries and a wrong count into the next test.
 */
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
VertexChannelLayout LayoutWithPositionOf(uint8_t dimension)
{
    VertexChannelLayout layout = {};
    // The other channels stay zeroed, so layouts made with different arguments differ in the
    // dimension alone.
    layout.channels[kShaderChannelVertex] = {0, 0, 0, dimension};
    return layout;
}
}  // namespace

TEST(GfxThreaded_VertexDeclarations, OneCacheIsSharedFromTheFirstClientToTheLast)
{
    // Asserted rather than expected, because a cache left from elsewhere would make the count of 2
    // below wrong.
    ASSERT_EQ(nullptr, GetThreadedVertexDeclarationCache());
    ThreadedVertexDeclarationCache& first = AcquireThreadedVertexDeclarationCache();
    ThreadedVertexDeclarationCache& second = AcquireThreadedVertexDeclarationCache();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(2, first.GetReferenceCount());
    first.GetVertexDeclaration(LayoutWithPositionOf(3));

    ReleaseThreadedVertexDeclarationCache();
    // One reference remains, so first is still valid here. The next release destroys the cache,
    // after which only the shared pointer may be examined.
    EXPECT_EQ(&first, GetThreadedVertexDeclarationCache());
    EXPECT_EQ(1u, first.GetPendingCount()) << "the first client's going keeps the cache and its entries";
    ReleaseThreadedVertexDeclarationCache();
    EXPECT_EQ(nullptr, GetThreadedVertexDeclarationCache());
}

TEST(GfxThreaded_VertexDeclarations, EachIsResolvedOnceByTheRealDevice)
{
    RecordingGfxDevice real;
    ThreadedVertexDeclarationCache& cache = AcquireThreadedVertexDeclarationCache();
    VertexDeclaration* declaration = cache.GetVertexDeclaration(LayoutWithPositionOf(3));
    ASSERT_NE(nullptr, declaration);
    EXPECT_EQ(declaration, cache.GetVertexDeclaration(LayoutWithPositionOf(3)));
    EXPECT_NE(declaration, cache.GetVertexDeclaration(LayoutWithPositionOf(2))) << "one dimension byte differs";
    EXPECT_EQ(nullptr, static_cast<ThreadedVertexDeclaration*>(declaration)->GetReal());

    VertexDeclaration* resolved = ResolveVertexDeclaration(declaration, real);
    EXPECT_NE(nullptr, resolved);
    // A second command finds the real declaration set.
    EXPECT_EQ(resolved, ResolveVertexDeclaration(declaration, real));
    // Two resolves, one lookup. The layout of dimension 2 was never resolved, so it adds no call.
    EXPECT_EQ(1, real.CountCalls(kGfxOp_LookupVertexLayout));
    EXPECT_EQ(nullptr, ResolveVertexDeclaration(nullptr, real));
    ReleaseThreadedVertexDeclarationCache();
}

// Clearing destroys every declaration, those still waiting to be published
// too (the sanitizer build sees any that is left).
TEST(GfxThreaded_VertexDeclarations, ClearingDestroysPublishedAndPendingDeclarations)
{
    ThreadedVertexDeclarationCache& cache = AcquireThreadedVertexDeclarationCache();
    cache.GetVertexDeclaration(LayoutWithPositionOf(1));
    cache.PublishPending();
    // Both layouts are new, so they wait as pending beside the one already published, which gives
    // the counts 1 and 2.
    cache.GetVertexDeclaration(LayoutWithPositionOf(2));
    cache.GetVertexDeclaration(LayoutWithPositionOf(3));
    EXPECT_EQ(1u, cache.GetPublishedCount());
    EXPECT_EQ(2u, cache.GetPendingCount());
    cache.Clear();
    EXPECT_EQ(0u, cache.GetPublishedCount());
    EXPECT_EQ(0u, cache.GetPendingCount());
    // Clearing leaves the cache usable and its reference count untouched; this entry is left for
    // the destructor.
    cache.GetVertexDeclaration(LayoutWithPositionOf(4));
    ReleaseThreadedVertexDeclarationCache();  // the destructor clears the last one
}
