/*
 * Drives Tintwork::Program, SubProgram and the readers-writer lock against a test device that
 * counts GPU program builds and records calls, so a test can tell a cached answer from a new
 * search and see what was freed. Tests that make a program declare the scoped device first and
 * release the program before it ends, because variants are freed through the global device.
 * Failing a variant's mask after a request serves as a probe: only the cache can still return that
 * variant. The last test runs selection and failed-mask writes on several threads.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace shadertest;
using Tintwork::Program;
using Tintwork::SubProgram;

namespace
{
// Builds one variant per pair of keywords and code text, in list order, so a position in the list
// is the variant's index as long as none is rejected or removed. The caller owns the single
// reference and must call Release.
Program* MakeProgramWith(const std::vector<std::pair<const char*, const char*>>& variants, int32_t gpuProgramID = 1)
{
    Program* program = QUARN_NEW(Program, kMemShader)((int)variants.size(), Tintwork::kProgramVertex, gpuProgramID);
    for (const auto& variant : variants)
        program->AddSubProgram(MakeVariant(variant.first, variant.second));
    return program;
}

// Compares addresses, not masks, so it shows whether the same object moved to another slot.
int IndexOf(const Program& program, const SubProgram* subProgram)
{
    for (int i = 0; i < program.GetVariantCount(); ++i)
    {
        if (program.GetSubProgram(i) == subProgram)
            return i;
    }
    return -1;
}

// Lists the masks in slot order, which lets a test check the order left behind by removals as well
// as the set.
std::vector<std::string> VariantKeywords(const Program& program)
{
    std::vector<std::string> texts;
    for (int i = 0; i < program.GetVariantCount(); ++i)
        texts.push_back(program.GetSubProgram(i)->GetKeywords().ToString());
    return texts;
}
}  // namespace

// Works on FindBestSubProgram alone, so neither the cache nor GPU program creation affects the
// index.
TEST(Shaders_ShaderProgram, TheBestScoringVariantWinsAndTiesGoToTheEarlierOne)
{
    ScopedProgramTestDevice scope;
    struct Case
    {
        std::vector<const char*> variants;
        const char* requested;
        int expected;
    };
    // Each row gives the variants in slot order, the request and the winning index. In the row
    // with three requested keywords the scores are 1 and 3, so the larger match wins although it
    // comes later.
    const Case cases[] = {
        {{"", "SCORE_A", "SCORE_A SCORE_B"}, "SCORE_A", 1},  // 0, 1, 1 - 16
        {{"SCORE_A", "SCORE_B"}, "SCORE_A SCORE_B", 0},      // both 1
        {{"SCORE_A", "SCORE_B"}, "", 0},                     // both -16
        {{"SCORE_B", ""}, "SCORE_A", 1},                     // -16 against 0
        {{"SCORE_B"}, "SCORE_A", 0},                         // a mismatch is still taken when alone
        {{"SCORE_A", "SCORE_A SCORE_B SCORE_C"}, "SCORE_A SCORE_B SCORE_C", 1},
        {{}, "SCORE_A", -1},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<const char*, const char*>> variants;
        for (const char* keywords : c.variants)
            variants.push_back({keywords, "ok"});
        Program* program = MakeProgramWith(variants);
        EXPECT_EQ(program->FindBestSubProgram(Keywords(c.requested)), c.expected) << "request '" << c.requested << "'";
        program->Release();
    }
}

TEST(Shaders_ShaderProgram, RepeatedRequestsAreAnsweredFromTheCacheIncludingNone)
{
    ScopedProgramTestDevice scope;
    Program* program = MakeProgramWith({{"", "ok"}, {"CACHE_A", "ok"}});
    // Starts at a value that is no status, so the check below proves that the call wrote it.
    ShaderKeywordMask used;
    int32_t status = -1;

    SubProgram* first = program->GetMatchingSubProgram(Keywords("CACHE_A"), used, status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(status, Tintwork::kSubProgramFine);
    EXPECT_EQ(used.ToString(), "CACHE_A");
    EXPECT_EQ(scope.device.buildCount, 1) << "the GPU program is made on first use";
    EXPECT_EQ(program->GetCachedRequestCount(), 1);
    // The bucket count of a cache after its first entry; the growth test below relies on this
    // starting size.
    EXPECT_EQ(program->GetCacheBucketCount(), 32);

    // A failed mask would now exclude the variant from a search: the cache
    // still answers, so the second request never searched.
    program->AddFailedMask(Keywords("CACHE_A"));
    EXPECT_EQ(program->GetMatchingSubProgram(Keywords("CACHE_A"), used, status), first);
    EXPECT_EQ(scope.device.buildCount, 1);
    program->Release();

    // A program with a GPU program ID but no variant caches the null answer.
    Program* empty = MakeProgramWith({}, 7);
    // The first call stores the null answer and the second one gets it back; the entry count of 1
    // shows that "no variant" takes up a cache entry like any other answer.
    EXPECT_EQ(empty->GetMatchingSubProgram(Keywords("CACHE_A"), used, status), nullptr);
    EXPECT_EQ(empty->GetCachedRequestCount(), 1);
    EXPECT_EQ(empty->GetMatchingSubProgram(Keywords("CACHE_A"), used, status), nullptr);
    EXPECT_EQ(status, Tintwork::kSubProgramFine);
    empty->Release();

    // Without a GPU program ID and without variants nothing is cached.
    Program* none = MakeProgramWith({}, -1);
    EXPECT_EQ(none->GetMatchingSubProgram(Keywords("CACHE_A"), used, status), nullptr);
    EXPECT_EQ(none->GetCachedRequestCount(), 0);
    none->Release();
}

TEST(Shaders_ShaderProgram, TheCacheGrowsPastHalfFullAndKeepsEveryAnswer)
{
    ScopedProgramTestDevice scope;
    Program* program = MakeProgramWith({{"", "ok"}});
    ShaderKeywordMask used;
    int32_t status;
    SubProgram* expected = program->GetSubProgram(0);
    // 40 distinct requests, one of them the cache's empty-bucket key.
    std::vector<ShaderKeywordMask> requests;
    // Word 1 holds i, which keeps all 39 masks distinct whatever the product in word 0 is. For i =
    // 0 the mask is empty, so the plain request is among them.
    for (int i = 0; i < 39; ++i)
    {
        ShaderKeywordMask mask;
        mask.words[0] = (uint64_t)i * 0x9E3779B97F4A7C15ull;
        mask.words[1] = (uint64_t)i;
        requests.push_back(mask);
    }
    // A request equal to the key that marks free buckets must still be stored and found, so it
    // needs handling apart from the ordinary buckets.
    ShaderKeywordMask emptyKey;
    emptyKey.words[0] = ~uint64_t(0);
    requests.push_back(emptyKey);
    for (const ShaderKeywordMask& mask : requests)
        ASSERT_EQ(program->GetMatchingSubProgram(mask, used, status), expected);
    // All 40 are counted, including the request that equals the empty-bucket key.
    EXPECT_EQ(program->GetCachedRequestCount(), 40);
    // Starting from 32 buckets, entry 17 is the first above half and leads to 64; entry 33 is the
    // first above half of 64 and leads to 128.
    EXPECT_EQ(program->GetCacheBucketCount(), 128) << "doubled at 17 and at 33 entries";
    // The only variant has the empty mask, so failing that mask rules it out of every search. Each
    // right answer below must then have survived both rehashes.
    program->AddFailedMask(ShaderKeywordMask());  // searches would now find nothing
    for (const ShaderKeywordMask& mask : requests)
        EXPECT_EQ(program->GetMatchingSubProgram(mask, used, status), expected);
    program->Release();
}

TEST(Shaders_ShaderProgram, AnUnsupportedPickIsReportedUncachedAndNeverChosenAgain)
{
    ScopedProgramTestDevice scope;
    Program* program = MakeProgramWith({{"", "ok"}, {"FAIL_A", "unsupported"}});
    SubProgram* plain = program->GetSubProgram(0);
    SubProgram* failing = program->GetSubProgram(1);
    ShaderKeywordMask used;
    int32_t status;

    // For this request the plain variant scores 0 and FAIL_A scores 1, so the unsupported one is
    // chosen. It is still returned, and only the status tells the caller not to draw with it.
    EXPECT_EQ(program->GetMatchingSubProgram(Keywords("FAIL_A FAIL_B"), used, status), failing);
    EXPECT_EQ(status, Tintwork::kSubProgramUnsupported);
    EXPECT_EQ(used.ToString(), "FAIL_A");
    EXPECT_EQ(program->GetCachedRequestCount(), 0);
    dynamic_array<ShaderKeywordMask> failed;
    program->CopyFailedMasks(failed);
    // The requested mask is recorded first, then the variant's own. Both are needed here because
    // they differ; the second is the one that excludes the variant.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].ToString(), "FAIL_A FAIL_B");
    EXPECT_EQ(failed[1].ToString(), "FAIL_A");

    // Every request that would score the variant best now gets the next one.
    for (const char* request : {"FAIL_A FAIL_B", "FAIL_A"})
    {
        // The first request was not cached, so it is searched again. With FAIL_A excluded, the
        // plain variant is left with its score of 0.
        EXPECT_EQ(program->GetMatchingSubProgram(Keywords(request), used, status), plain) << request;
        EXPECT_EQ(status, Tintwork::kSubProgramFine);
    }
    // Failing a variant does not remove it: FAIL_A is still in the program and matches the list.
    EXPECT_TRUE(program->HasFailedVariant(failed));
    program->Release();
}

TEST(Shaders_ShaderProgram, TheNullDeviceAcceptsEveryVariant)
{
    ScopedProgramTestDevice scope(kGfxRendererNull);
    Program* program = MakeProgramWith({{"", "ok"}, {"NULLDEV_A", "unsupported"}});
    ShaderKeywordMask used;
    int32_t status;
    // The same code text that fails in the previous test is chosen here with status fine, because
    // the renderer is the null one.
    EXPECT_EQ(program->GetMatchingSubProgram(Keywords("NULLDEV_A"), used, status), program->GetSubProgram(1));
    EXPECT_EQ(status, Tintwork::kSubProgramFine);

    // A first variant already known to be unsupported is kept too.
    SubProgram* built = MakeVariant("NULLDEV_B", "unsupported");
    // True means that a GPU program exists, not that the device supports it.
    ASSERT_TRUE(built->EnsureGpuProgram());
    program->AddSubProgram(built);
    EXPECT_EQ(program->GetVariantCount(), 3);
    program->Release();
}

TEST(Shaders_ShaderProgram, ARejectedFirstVariantGoesToTheFailedListAndIsFreedThroughTheDevice)
{
    ScopedProgramTestDevice scope;
    Program* program = QUARN_NEW(Program, kMemShader)(2, Tintwork::kProgramFragment, 1);
    EXPECT_FALSE(program->IsUsable());
    SubProgram* first = MakeVariant("REJECT_A", "unsupported");
    // Built before it is offered, because AddSubProgram accepts a variant without a GPU program
    // and would have nothing to reject yet.
    ASSERT_TRUE(first->EnsureGpuProgram());
    EXPECT_EQ(scope.device.CountCalls(kGfxOp_LabelProgram), 0) << "only supported programs are labelled";

    program->AddSubProgram(first);
    EXPECT_EQ(program->GetVariantCount(), 0);
    EXPECT_FALSE(program->IsUsable());
    // AddSubProgram has taken ownership even though it rejected the variant, so `first` must not
    // be used after this point.
    EXPECT_EQ(scope.device.CountCalls(kGfxOp_FreeShaderSubProgram), 1);
    EXPECT_EQ(CountCallsAtAnyDepth(scope.device, kGfxOp_FreeGpuProgram), 1) << "the subprogram released its GPU program";
    dynamic_array<ShaderKeywordMask> failed;
    program->CopyFailedMasks(failed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].ToString(), "REJECT_A");

    // This one is offered unbuilt and is therefore kept, which makes the program usable despite
    // the earlier rejection.
    program->AddSubProgram(MakeVariant("REJECT_B"));
    EXPECT_TRUE(program->IsUsable());
    program->Release();
    // One call for the rejected variant and one for REJECT_B.
    EXPECT_EQ(scope.device.CountCalls(kGfxOp_FreeShaderSubProgram), 2) << "destruction frees every variant";
}

TEST(Shaders_ShaderProgram, RemovingVariantsMovesTheLastIntoTheGapAndFreesThroughTheDevice)
{
    ScopedProgramTestDevice scope;
    Program* program =
        MakeProgramWith({{"RM_A", "ok"}, {"RM_B", "ok"}, {"RM_C", "ok"}, {"RM_D", "ok"}, {"RM_E", "ok"}});
    ShaderKeywordMask used;
    int32_t status;
    SubProgram* d = program->GetSubProgram(3);
    // Fills one cache entry that points at RM_B. If removal left it in place, a later request
    // would get a freed variant.
    ASSERT_NE(program->GetMatchingSubProgram(Keywords("RM_B"), used, status), nullptr);
    ASSERT_EQ(program->GetCachedRequestCount(), 1);

    dynamic_array<ShaderKeywordMask> masks;
    masks.push_back(Keywords("RM_B"));
    masks.push_back(Keywords("RM_E"));
    // No variant has this mask, so it must change nothing.
    masks.push_back(Keywords("RM_Z"));
    // Drops the calls recorded so far, so that the count below covers only the removal.
    scope.device.ClearCalls();
    program->RemoveVariants(masks);

    // Removing RM_B from slot 1 brings RM_E there; RM_E is listed too, so its removal brings RM_D
    // into the same slot. A variant that has just moved into a gap must therefore be checked as
    // well.
    EXPECT_EQ(VariantKeywords(*program), (std::vector<std::string>{"RM_A", "RM_D", "RM_C"}));
    EXPECT_EQ(IndexOf(*program, d), 1);
    EXPECT_EQ(program->GetCachedRequestCount(), 0) << "the cache is cleared";
    EXPECT_EQ(scope.device.CountCalls(kGfxOp_FreeShaderSubProgram), 2);
    EXPECT_FALSE(program->HasFailedVariant(masks));
    EXPECT_EQ(program->GetMatchingSubProgram(Keywords("RM_B"), used, status), program->GetSubProgram(0))
        << "RM_A scores -16 like the others and comes first";
    program->Release();
}

TEST(Shaders_ShaderProgram, TheShadowFlagFollowsKeywordsFiveToSeven)
{
    ScopedProgramTestDevice scope;
    struct Case
    {
        const char* keywords;
        bool shadows;
    };
    const Case cases[] = {
        {"SHADOWS_DEPTH", true}, {"SHADOWS_SCREEN FOG_EXP", true}, {"SHADOWS_CUBE", true},
        {"SHADOWS_SOFT POINT", false}, {"", false},
    };
    for (const Case& c : cases)
    {
        // The plain variant comes first, so the flag has to be found by looking past it.
        Program* program = MakeProgramWith({{"", "ok"}, {c.keywords, "ok"}});
        program->UpdateShadowVariantsFlag();
        EXPECT_EQ(program->HasShadowVariants(), c.shadows) << c.keywords;
        program->Release();
    }
}

TEST(Shaders_ShaderProgram, AGpuProgramIsMadeOnceLabelledAndTakesTheDevicesLayout)
{
    ScopedProgramTestDevice scope;
    // This script takes the place of the device's build step, so it has to count the build itself.
    // It returns a supported program along with its own parameters and channel bindings.
    scope.device.scripts.BuildGpuProgram = [&](int type, std::string_view code, GpuProgramOutput& output) {
        ++scope.device.buildCount;
        EXPECT_EQ(type, 5);
        EXPECT_EQ(code, "void main(){}");
        AddTextureParameter(output.CreateParameters(), "_MainTex", 2, 3, 2, nullptr);
        output.CreateChannelBindings().Bind(kShaderChannelNormal, 4);
        return static_cast<GpuProgram*>(QUARN_NEW(TestGpuProgram, kMemGfxDevice)(true));
    };
    SubProgram* subProgram = MakeVariant("LABEL_A");
    ASSERT_TRUE(subProgram->EnsureGpuProgram());
    // The second call finds the program and returns true without building or labelling again.
    ASSERT_TRUE(subProgram->EnsureGpuProgram());
    EXPECT_EQ(scope.device.buildCount, 1);
    ASSERT_EQ(scope.device.CountCalls(kGfxOp_LabelProgram), 1);
    // The recorder writes string arguments with their quotes, hence the escaped ones in the
    // expected text.
    EXPECT_EQ(scope.device.GetCallsTo(kGfxOp_LabelProgram)[0]->arguments[1].text, "\"Test/Shader\"");
    EXPECT_TRUE(subProgram->GetCode().empty()) << "code and name are dropped once the program exists";
    EXPECT_STREQ(subProgram->GetName(), "");
    ASSERT_EQ(subProgram->GetParameters().textures.size(), 1u);
    EXPECT_EQ(subProgram->GetParameters().textures[0].location, 2);
    EXPECT_EQ(subProgram->GetChannelBindings().slotChannels[4], kShaderChannelNormal);
    // No Program owns this variant, so the test frees it itself, while the test device is still
    // installed.
    Tintwork::FreeSubProgramThroughDevice(subProgram);
    EXPECT_EQ(CountCallsAtAnyDepth(scope.device, kGfxOp_FreeGpuProgram), 1);
}

// The lock word is 0 when free, the number of readers while it is read, and negative while it is
// written, so one integer shows which side holds it.
TEST(Shaders_ReadWriteSpinLock, ReadersCountUpAndAWriterHoldsMinusFifteen)
{
    ReadWriteSpinLock lock;
    lock.LockRead();
    lock.LockRead();
    EXPECT_EQ(lock.GetWord(), 2);
    lock.UnlockRead();
    lock.UnlockRead();
    EXPECT_EQ(lock.GetWord(), 0);
    {
        ScopedWriteLock writer(lock);
        EXPECT_EQ(lock.GetWord(), -15);
    }
    EXPECT_EQ(lock.GetWord(), 0);
}

namespace
{
// One instance is shared by all threads. Everything in it is only read, apart from the atomic
// counter and the program, which has its own lock.
struct SelectionStress
{
    Program* program;
    const ShaderKeywordMask* requests;
    SubProgram* const* expected;
    int requestCount;
    ShaderKeywordMask unusedMask;
    std::atomic<int>* mismatches;
};
}  // namespace

// Threads select and fail variants of one program at once: every answer is
// one the rules allow and the lock ends free.
TEST(Shaders_ShaderProgramStress, ConcurrentSelectionAgreesWithTheRules)
{
    ScopedProgramTestDevice scope(kGfxRendererNull);
    Program* program = MakeProgramWith({{"", "ok"}, {"ST_A", "ok"}, {"ST_B", "ok"}, {"ST_A ST_B", "ok"}});
    // Build the GPU programs first: the recording device is not thread-safe.
    for (int i = 0; i < program->GetVariantCount(); ++i)
        ASSERT_TRUE(program->GetSubProgram(i)->EnsureGpuProgram());
    const ShaderKeywordMask requests[] = {Keywords(""), Keywords("ST_A"), Keywords("ST_B"), Keywords("ST_A ST_B"),
                                          Keywords("ST_A ST_C")};
    // For ST_A ST_C the plain variant scores 0, ST_A scores 1, ST_B scores -16 and ST_A ST_B
    // scores 1 - 16 = -15, so index 1 is expected.
    SubProgram* const expected[] = {program->GetSubProgram(0), program->GetSubProgram(1), program->GetSubProgram(2),
                                    program->GetSubProgram(3), program->GetSubProgram(1)};
    // Turned off before the threads start, since they would otherwise write the call record at the
    // same time.
    scope.device.SetRecording(false);

    std::atomic<int> mismatches{0};
    // No variant has this mask, so failing it never changes an expected answer, yet it still takes
    // the write lock. It points at locals of this test, which must outlive the threads.
    SelectionStress stress{program, requests, expected, 5, Keywords("ST_UNUSED"), &mismatches};
    const int kThreads = 4;
    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        thread.Run([](void* data) -> void* {
            SelectionStress& s = *static_cast<SelectionStress*>(data);
            ShaderKeywordMask used;
            int32_t status;
            for (int round = 0; round < 2000; ++round)
            {
                // Over 2000 rounds each thread makes each of the five requests 400 times; the
                // first ones race to fill the cache and the rest mostly read it.
                const int i = round % s.requestCount;
                if (s.program->GetMatchingSubProgram(s.requests[i], used, status) != s.expected[i] || status != 0)
                    s.mismatches->fetch_add(1);
                // True for rounds 0, 97 and so on up to 1940, 21 writes per thread. The mask is
                // listed once, so the later calls find it already there.
                if (round % 97 == 0)
                    s.program->AddFailedMask(s.unusedMask);
            }
            return nullptr;
        }, &stress);
    }
    // Wait for every thread before reading the results or releasing the program.
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(program->GetLock().GetWord(), 0);
    // Four threads may miss on the same request at once, but it must still end up as a single
    // entry.
    EXPECT_EQ(program->GetCachedRequestCount(), 5);
    program->Release();
}
