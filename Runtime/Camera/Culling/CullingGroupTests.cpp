/*
 * Runs whole culling passes over small sets of spheres and checks the resulting state bytes, the
 * event hand-overs, the registry slots, the job split and queued destruction. The fixture creates
 * the global registry and installs a recorder as the scripting services, so hand-overs and handle
 * releases end up in vectors the tests read. Groups register themselves when made, and a pass for
 * one camera visits the whole registry. States carry over from pass to pass, so later expectations
 * depend on earlier passes, and recorded batches pile up until a test clears them.
 */
#include "Runtime/Camera/Culling/CullingGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Records every hand-over: the group's handle and its records.
class RecordingScripting : public CullingGroupScriptingServices
{
public:
    // One SendEvents call. A call with no records still makes a Batch, so a test can tell an empty
    // hand-over from none at all.
    struct Batch
    {
        uint32_t handle;
        std::vector<CullingGroupEventRecord> records;
    };
    void SendEvents(uint32_t handle, const CullingGroupEventRecord* records, int32_t count) override
    {
        batches.push_back(Batch{handle, std::vector<CullingGroupEventRecord>(records, records + count)});
    }
    void ReleaseHandle(uint32_t handle) override { released.push_back(handle); }

    std::vector<Batch> batches;
    std::vector<uint32_t> released;
};

// A box frustum |x|, |y|, |z| <= 10 around the origin.
CullingParameters BoxFrustum()
{
    CullingParameters parameters{};
    // The normals point inwards, so a sphere is out once its distance to some plane is below minus
    // its radius. With radius 1, x = 10.5 gives -10.5 + 10 = -0.5 and stays in; x = 50 gives -40
    // and is out.
    const Vector3f normals[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                 Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = Plane{normals[i], 10.0f};
    parameters.cullingPlaneCount = 6;
    return parameters;
}

class Culling_CullingGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeCullingGroups();
        m_Previous = SetCullingGroupScriptingServices(&m_Scripting);
    }
    void TearDown() override
    {
        // Cleanup destroys the groups still registered, which releases their handles, so the
        // recorder must still be installed here. In the other order the made-up handles would go
        // to the previous services.
        CleanupCullingGroups();
        SetCullingGroupScriptingServices(m_Previous);
    }
    // The caller may delete the group or leave it registered for TearDown. The by-value vector can
    // end with this call because SetSpheres copies.
    CullingGroup* Make(uint32_t handle, InstanceID camera, std::vector<BoundingSphere> spheres)
    {
        CullingGroup* group = QUARN_NEW(CullingGroup, kMemCulling)(handle);
        group->SetTargetCamera(camera);
        group->SetSpheres(spheres.data(), static_cast<int32_t>(spheres.size()));
        return group;
    }
    // Zero workers means the whole pass is computed in a single job.
    void Cull(InstanceID camera, unsigned workers = 0)
    {
        CullCullingGroups(*GetCullingGroupRegistry(), m_Frustum, camera, workers);
    }

    jobstest::GlobalQueueScope m_Jobs;
    RecordingScripting m_Scripting;
    CullingGroupScriptingServices* m_Previous = nullptr;
    CullingParameters m_Frustum = BoxFrustum();
};

TEST_F(Culling_CullingGroups, BecomingVisibleComesInTheFirstBatchAndBecomingInvisibleInTheSecond)
{
    const InstanceID camera = 42;
    CullingGroup* group = Make(7, camera, {{Vector3f(0, 0, 0), 1.0f}, {Vector3f(50, 0, 0), 1.0f},
                                           {Vector3f(10.5f, 0, 0), 1.0f}, {Vector3f(0, 5, 0), 1.0f}});
    Cull(camera);
    ASSERT_EQ(m_Scripting.batches.size(), 2u);
    EXPECT_EQ(m_Scripting.batches[0].handle, 7u);
    ASSERT_EQ(m_Scripting.batches[0].records.size(), 3u) << "0, 2 (touching) and 3 became visible";
    EXPECT_EQ(m_Scripting.batches[0].records[0].index, 0);
    EXPECT_EQ(m_Scripting.batches[0].records[1].index, 2);
    EXPECT_EQ(m_Scripting.batches[0].records[2].index, 3);
    EXPECT_EQ(m_Scripting.batches[0].records[0].previousState, 0);
    EXPECT_EQ(m_Scripting.batches[0].records[0].currentState, kCullingGroupVisibleBit);
    // Sphere 1 was outside from the start: its state stays 0, equal to its previous state, so it
    // appears in neither batch.
    EXPECT_TRUE(m_Scripting.batches[1].records.empty()) << "the second batch is handed over even when empty";

    // Move sphere 3 out by giving the group new... the frustum moves instead.
    m_Frustum.cullingPlanes[2].distance = -6.5f;  // y >= 6.5
    m_Scripting.batches.clear();
    Cull(camera);
    ASSERT_EQ(m_Scripting.batches.size(), 2u);
    EXPECT_TRUE(m_Scripting.batches[0].records.empty());
    // Sphere 3 now lies at 5 - 6.5 = -1.5 from the moved plane, below minus its radius, and
    // spheres 0 and 2 at -6.5. All three leave; sphere 1 was already out and has no change.
    ASSERT_EQ(m_Scripting.batches[1].records.size(), 3u);
    for (const CullingGroupEventRecord& record : m_Scripting.batches[1].records)
    {
        EXPECT_EQ(record.previousState, kCullingGroupVisibleBit);
        EXPECT_EQ(record.currentState, 0);
    }

    // Nothing changed: two empty batches.
    m_Scripting.batches.clear();
    Cull(camera);
    ASSERT_EQ(m_Scripting.batches.size(), 2u);
    EXPECT_TRUE(m_Scripting.batches[0].records.empty() && m_Scripting.batches[1].records.empty());
    EXPECT_EQ(group->GetStates()[0], 0);
}

TEST_F(Culling_CullingGroups, DistanceBands)
{
    const InstanceID camera = 1;
    // The x values all lie inside the box, so only the band rule can hide a sphere. For x = 3 the
    // value 9 exceeds 4 but not 25, giving band 1; for x = 6 the value 36 exceeds both, giving
    // band 2, which stays in the low bits even when the visible bit is dropped.
    struct Case
    {
        const char* name;
        float x;
        bool keepVisible;
        uint8_t state;
    };
    // Thresholds 2 and 5 (compared as 4 and 25 against |c - o|^2 - r^2,
    // with radius 0).
    const Case cases[] = {
        {"inside the first", 1.0f, true, kCullingGroupVisibleBit | 0},
        {"equal to a threshold stays lower", 2.0f, true, kCullingGroupVisibleBit | 0},
        {"second band", 3.0f, true, kCullingGroupVisibleBit | 1},
        {"past the last", 6.0f, true, kCullingGroupVisibleBit | 2},
        {"past the last, hidden", 6.0f, false, 2},
        {"second band, not hidden", 3.0f, false, kCullingGroupVisibleBit | 1},
    };
    const float thresholds[2] = {2.0f, 5.0f};
    for (const Case& c : cases)
    {
        CullingGroup* group = Make(1, camera, {{Vector3f(c.x, 0, 0), 0.0f}});
        group->SetBandDistances(thresholds, 2);
        group->SetKeepVisibleBeyondLastBand(c.keepVisible);
        Cull(camera);
        EXPECT_EQ(group->GetStates()[0], c.state) << c.name;
        QUARN_DELETE(group, kMemCulling);
    }

    // The reference point moves the origin; five spheres cover a partial
    // group of four lanes.
    CullingGroup* group = Make(1, camera, {{Vector3f(0, 0, 0), 0.0f}, {Vector3f(1, 0, 0), 0.0f},
                                           {Vector3f(2.5f, 0, 0), 0.0f}, {Vector3f(3, 0, 0), 0.5f},
                                           {Vector3f(9, 0, 0), 0.0f}});
    group->SetBandDistances(thresholds, 2);
    group->SetReferencePoint(Vector3f(1, 0, 0));
    Cull(camera);
    // Measured from x = 1 the values are 1, 0, 2.25, 4 - 0.25 = 3.75 and 64. From the origin,
    // spheres 2 and 3 would give 6.25 and 8.75 and land in band 1, so these zeros depend on the
    // reference point.
    const uint8_t expected[5] = {0, 0, 0, 0, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(group->GetStates()[i] & kCullingGroupBandMask, expected[i]) << i;
}

TEST_F(Culling_CullingGroups, AnotherCamerasGroupLosesItsVisibleBitsAndGetsNoEvents)
{
    CullingGroup* mine = Make(1, 10, {{Vector3f(0, 0, 0), 1.0f}});
    CullingGroup* other = Make(2, 20, {{Vector3f(0, 0, 0), 1.0f}, {Vector3f(1, 0, 0), 1.0f}});
    Cull(20);
    EXPECT_EQ(other->GetStates()[0], kCullingGroupVisibleBit);
    ASSERT_EQ(m_Scripting.batches.size(), 2u);
    EXPECT_EQ(m_Scripting.batches[0].handle, 2u);

    m_Scripting.batches.clear();
    Cull(10);
    EXPECT_EQ(other->GetStates()[0], 0) << "cleared by the other camera";
    EXPECT_EQ(other->GetStates()[1], 0);
    EXPECT_EQ(mine->GetStates()[0], kCullingGroupVisibleBit);
    ASSERT_EQ(m_Scripting.batches.size(), 2u) << "only the camera's own group hears from it";
    EXPECT_EQ(m_Scripting.batches[0].handle, 1u);
    EXPECT_EQ(m_Scripting.batches[1].handle, 1u);

    // The change is reported against the last report: the other group's
    // camera sees it invisible now, then visible again: nothing to report
    // when it has become visible again.
    m_Scripting.batches.clear();
    // The pass for camera 10 cleared the current states but left the previous ones at the visible
    // bit. This pass sets the bit again, so both states match and no record is made.
    Cull(20);
    ASSERT_EQ(m_Scripting.batches.size(), 2u);
    EXPECT_TRUE(m_Scripting.batches[0].records.empty());
    EXPECT_TRUE(m_Scripting.batches[1].records.empty());
}

TEST_F(Culling_CullingGroups, RemovalMovesTheLastGroupIntoTheHoleAndReleasesTheHandles)
{
    CullingGroup* a = Make(1, 1, {});
    CullingGroup* b = Make(2, 1, {});
    CullingGroup* c = QUARN_NEW(CullingGroup, kMemCulling)(3, 33);
    CullingGroupRegistry& registry = *GetCullingGroupRegistry();
    ASSERT_EQ(registry.size(), 3u);
    EXPECT_EQ(c->GetRegistryIndex(), 2);

    QUARN_DELETE(b, kMemCulling);  // the last but one
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry[1], c);
    EXPECT_EQ(c->GetRegistryIndex(), 1);
    EXPECT_EQ(registry[0], a);
    // Only one handle is released, as the second handle of this group is 0.
    EXPECT_EQ(m_Scripting.released, (std::vector<uint32_t>{2}));

    QUARN_DELETE(c, kMemCulling);
    EXPECT_EQ(m_Scripting.released, (std::vector<uint32_t>{2, 33, 3})) << "the second handle first";
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(a->GetRegistryIndex(), 0);
}

TEST_F(Culling_CullingGroups, JobsComputeWhatOneThreadComputes)
{
    struct Case
    {
        int64_t spheres;
        unsigned workers;
        int jobs;
    };
    // 256 spheres fit one job and one more needs a second. 100000 spheres would fill 391 jobs of
    // 256, so the 8 and 16 come from a cap, not from the sphere count.
    const Case cases[] = {{0, 3, 0}, {1, 3, 1}, {256, 3, 1}, {257, 3, 2}, {100000, 3, 8}, {100000, 0, 1},
                          {100000, 20, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(GetCullingGroupJobCount(c.spheres, c.workers), c.jobs) << c.spheres << " " << c.workers;

    // Three groups of uneven sizes: a range never spans two groups, and the
    // states equal those of one thread.
    std::vector<std::vector<BoundingSphere>> sets(3);
    uint32_t seed = 1;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and scale to the range -20 to 20, so spheres fall
        // both inside and outside the box. The fixed seed repeats the same spheres on every run.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 40.0f - 20.0f;
    };
    // The middle group is far smaller than one job, which tests the cut at group boundaries.
    const int sizes[3] = {700, 3, 1500};
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < sizes[g]; ++i)
            sets[g].push_back(BoundingSphere{Vector3f(next(), next(), next()), 0.5f});
    std::vector<std::vector<uint8_t>> states[2];
    for (unsigned workers : {0u, 3u})
    {
        // New groups in each round start from zeroed states, while the sphere sets are shared, so
        // the worker count is the only difference.
        std::vector<CullingGroup*> groups;
        const float thresholds[3] = {4.0f, 9.0f, 14.0f};
        for (int g = 0; g < 3; ++g)
        {
            groups.push_back(Make(1 + g, 5, sets[g]));
            // Group 1 has no bands, group 0 keeps spheres visible past the last band and group 2
            // hides them, so each variant is compared.
            groups.back()->SetBandDistances(thresholds, g == 1 ? 0 : 3);
            groups.back()->SetKeepVisibleBeyondLastBand(g != 2);
        }
        Cull(5, workers);
        for (CullingGroup* group : groups)
        {
            // The states are copied out before the delete below, which frees the group's arrays.
            states[workers == 0 ? 0 : 1].emplace_back(group->GetStates(),
                                                      group->GetStates() + group->GetSphereCount());
            QUARN_DELETE(group, kMemCulling);
        }
    }
    EXPECT_EQ(states[0], states[1]);
}

TEST_F(Culling_CullingGroups, QueuedDestructionsHappenOnTheNextCulling)
{
    CullingGroup* group = Make(9, 1, {{Vector3f(0, 0, 0), 1.0f}});
    PostCullingGroupDestruction(group);
    EXPECT_EQ(GetCullingGroupRegistry()->size(), 1u) << "not yet";
    // The culling empties the queue before it computes anything, so the group is gone before its
    // visible sphere could be reported. The pointer must not be used after this call.
    Cull(1);
    EXPECT_EQ(GetCullingGroupRegistry()->size(), 0u);
    EXPECT_TRUE(m_Scripting.batches.empty()) << "a destroyed group gets no events";
    EXPECT_EQ(m_Scripting.released, (std::vector<uint32_t>{9}));
}
}  // namespace
