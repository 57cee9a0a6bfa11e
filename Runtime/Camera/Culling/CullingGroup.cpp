/*
 * Tracks, for groups of bounding spheres, whether each sphere is visible to the group's target
 * camera and which distance band it lies in, and reports the changes to scripting. Each sphere has
 * one state byte that combines the visible bit with the band number. CullCullingGroups destroys
 * queued groups, splits the spheres of all registered groups into jobs, waits for them, then
 * compares current with previous states and sends the differences for groups aimed at that camera.
 * Groups join the registry when constructed and leave it when destroyed. Only the queue of pending
 * destructions is guarded by a mutex; the registry and the services pointer are plain globals.
 */
#include "Runtime/Camera/Culling/CullingGroup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Transform/Transform.h"

namespace
{
CullingGroupRegistry* s_CullingGroupRegistry = nullptr;
CullingGroupScriptingServices* s_CullingGroupScripting = nullptr;

// A function-local static is built on first use, and the language makes that thread-safe, so the
// first caller may be on any thread.
Mutex& PendingCullingGroupMutex()
{
    static Mutex mutex;
    return mutex;
}
std::vector<CullingGroup*>& PendingCullingGroups()
{
    static std::vector<CullingGroup*> pending;
    return pending;
}

enum : uint8_t
{
    kModeVisibility = 1,
    kModeBands = 2,
};

// One group as the jobs see it.
struct GroupJobRecord
{
    // These pointers are borrowed from the group, so its spheres and bands must not be replaced
    // until the jobs are done.
    const BoundingSphere* spheres;
    uint8_t* states;
    const Vector4f* thresholds;
    Vector3f origin;
    int32_t bandCount;
    uint8_t mode;
    bool hideBeyondLastBand;
};

// A run of spheres within one group; the start counts from that group's first sphere, not across
// groups.
struct SphereRange
{
    int32_t group;
    int32_t start;
    int32_t count;
};

// Shared by all jobs and only read by them. They write to the groups' state bytes, and since the
// ranges do not overlap they need no lock.
struct CullingGroupJobData
{
    Plane planes[kMaxCullingPlanes];
    int planeCount;
    GroupJobRecord* groups;
    SphereRange* ranges;
    // Job j runs ranges [firstRange[j], firstRange[j + 1]).
    int32_t firstRange[kMaxJobRanges + 1];
    int jobCount;
};

// The band is the number of thresholds a sphere's value exceeds. With distances 10 and 20 the
// thresholds are 100 and 400; a sphere of radius 1 at distance 15 has the value 224 and gets band
// 1. The whole state byte is overwritten, visible bit included, so this has to run before the
// visibility step.
void ComputeCullingGroupBands(const GroupJobRecord& group, int start, int count)
{
    // Four spheres at a time against the four-lane thresholds.
    for (int base = start; base < start + count; base += 4)
    {
        const int lanes = std::min(4, start + count - base);
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int l = 0; l < lanes; ++l)
        {
            const BoundingSphere& s = group.spheres[base + l];
            // Staying with squares avoids a root. When the origin is inside the sphere the value
            // is negative, exceeds no squared threshold and gives band 0.
            values[l] = SqrMagnitude(s.center - group.origin) - s.radius * s.radius;
        }
        uint8_t bands[4] = {0, 0, 0, 0};
        for (int t = 0; t < group.bandCount; ++t)
        {
            const Vector4f& threshold = group.thresholds[t];
            const float lane[4] = {threshold.x, threshold.y, threshold.z, threshold.w};
            // All four lanes are compared even in a short last block; the spare ones hold 0 and
            // are not written back.
            for (int l = 0; l < 4; ++l)
                bands[l] = static_cast<uint8_t>(bands[l] + (values[l] > lane[l] ? 1 : 0));
        }
        for (int l = 0; l < lanes; ++l)
            group.states[base + l] = static_cast<uint8_t>(bands[l] & kCullingGroupBandMask);
    }
}

// A sphere is hidden once it lies wholly behind one plane: with radius 2, a centre at -1.5 stays
// visible and one at -2.5 does not. With no planes everything is visible. Only the visible bit
// changes, so the band from the step before survives.
void ComputeCullingGroupVisibility(const CullingGroupJobData& data, const GroupJobRecord& group, int start, int count)
{
    for (int i = start; i < start + count; ++i)
    {
        const BoundingSphere& s = group.spheres[i];
        bool visible = true;
        for (int p = 0; p < data.planeCount; ++p)
        {
            if (data.planes[p].GetDistanceToPoint(s.center) < -s.radius)
            {
                visible = false;
                break;
            }
        }
        group.states[i] = visible ? static_cast<uint8_t>(group.states[i] | kCullingGroupVisibleBit)
                                  : static_cast<uint8_t>(group.states[i] & ~kCullingGroupVisibleBit);
    }
}

void CullingGroupJob(void* userData, unsigned index)
{
    const CullingGroupJobData& data = *static_cast<const CullingGroupJobData*>(userData);
    for (int r = data.firstRange[index]; r < data.firstRange[index + 1]; ++r)
    {
        const SphereRange& range = data.ranges[r];
        const GroupJobRecord& group = data.groups[range.group];
        if ((group.mode & kModeBands) != 0)
            ComputeCullingGroupBands(group, range.start, range.count);
        if ((group.mode & kModeVisibility) != 0)
            ComputeCullingGroupVisibility(data, group, range.start, range.count);
        else if ((group.mode & kModeBands) == 0)
        {
            // Neither step ran, so the bit left by an earlier cull is cleared by hand. With bands
            // alone, writing the band has already cleared it.
            for (int i = range.start; i < range.start + range.count; ++i)
                group.states[i] = static_cast<uint8_t>(group.states[i] & ~kCullingGroupVisibleBit);
        }
        if (group.hideBeyondLastBand)
        {
            for (int i = range.start; i < range.start + range.count; ++i)
            {
                // Band numbers run from 0 to bandCount, and bandCount itself means past the last
                // distance: with two distances, band 2 is hidden. This needs the band and the
                // visible bit to be final.
                if ((group.states[i] & kCullingGroupBandMask) >= group.bandCount)
                    group.states[i] = static_cast<uint8_t>(group.states[i] & ~kCullingGroupVisibleBit);
            }
        }
    }
}

// Passed to the scheduler as the clean-up callback. The two arrays go first because their pointers
// live in the block, and the destructor is called by hand because the block was made with
// placement new.
void FreeCullingGroupJobData(void* userData)
{
    CullingGroupJobData* data = static_cast<CullingGroupJobData*>(userData);
    QUARN_FREE(kMemTempJobAlloc, data->groups);
    QUARN_FREE(kMemTempJobAlloc, data->ranges);
    data->~CullingGroupJobData();
    QUARN_FREE(kMemTempJobAlloc, data);
}

// A live transform takes precedence over the fixed point; if its object can no longer be found,
// the point is used.
Vector3f CullingGroupDistanceOrigin(const Vector3f& point, InstanceID transformID)
{
    if (transformID != kInstanceIDNone)
    {
        if (Transform* transform = PPtr<Transform>::FromInstanceID(transformID).Dereference())
            return transform->GetPosition();
    }
    return point;
}

// Hands over the changes of one batch: visible ones first, then the rest.
void SendCullingGroupChanges(CullingGroup& group, bool visibleBatch, dynamic_array<CullingGroupEventRecord>& records)
{
    records.clear();
    const int32_t count = group.GetSphereCount();
    const uint8_t* states = group.GetStates();
    uint8_t* previous = const_cast<uint8_t*>(group.GetPreviousStates());
    for (int32_t i = 0; i < count; ++i)
    {
        // The previous byte is what was last reported, not the result of the last cull. Culling
        // for another camera may alter the current states meanwhile, but the target camera's next
        // cull still compares with the last report.
        if (states[i] == previous[i])
            continue;
        const bool visible = (states[i] & kCullingGroupVisibleBit) != 0;
        // A change left for the other batch keeps its old previous value, so the second call still
        // finds it.
        if (visible != visibleBatch)
            continue;
        CullingGroupEventRecord& record = records.emplace_back();
        record.index = i;
        record.previousState = previous[i];
        record.currentState = states[i];
        record.padding[0] = record.padding[1] = 0;
        // Marked as reported before the hand-over, and also when no services are installed, so
        // those changes are not sent later.
        previous[i] = states[i];
    }
    // Called even with zero records. The callback may destroy the group, so nothing may touch it
    // after this.
    if (s_CullingGroupScripting != nullptr)
        s_CullingGroupScripting->SendEvents(group.GetManagedHandle(), records.data(), static_cast<int32_t>(records.size()));
}
}  // namespace

// --- CullingGroup ---

CullingGroup::CullingGroup(uint32_t managedHandle, uint32_t secondHandle)
    : m_ManagedHandle(managedHandle),
      m_RegistryIndex(-1),
      m_TargetCamera(kInstanceIDNone),
      m_Spheres(nullptr),
      m_SphereCount(0),
      m_States(nullptr),
      m_PreviousStates(nullptr),
      m_ReferencePoint(0.0f, 0.0f, 0.0f),
      m_ReferenceTransform(kInstanceIDNone),
      m_BandThresholds(nullptr),
      m_BandCount(0),
      m_KeepVisibleBeyondLastBand(true),
      m_SecondHandle(secondHandle)
{
    // Without a registry the index stays -1: the group still holds its data, but registry culling
    // does not see it.
    if (s_CullingGroupRegistry != nullptr)
        s_CullingGroupRegistry->Add(*this);
}

CullingGroup::~CullingGroup()
{
    // An index of -1 means not registered, or let go by a registry that was destroyed first.
    if (m_RegistryIndex != -1 && s_CullingGroupRegistry != nullptr)
        s_CullingGroupRegistry->Remove(*this);
    if (s_CullingGroupScripting != nullptr)
    {
        if (m_SecondHandle != 0)
            s_CullingGroupScripting->ReleaseHandle(m_SecondHandle);
        if (m_ManagedHandle != 0)
            s_CullingGroupScripting->ReleaseHandle(m_ManagedHandle);
    }
    m_SecondHandle = m_ManagedHandle = 0;
    QUARN_FREE(kMemCulling, m_Spheres);
    QUARN_FREE(kMemCulling, m_BandThresholds);
    QUARN_FREE(kMemCulling, m_States);
    QUARN_FREE(kMemCulling, m_PreviousStates);
}

void CullingGroup::SetSpheres(const BoundingSphere* spheres, int32_t count)
{
    // The old arrays are freed before the copy, so the input must not point into this group's own
    // spheres.
    QUARN_FREE(kMemCulling, m_Spheres);
    QUARN_FREE(kMemCulling, m_States);
    QUARN_FREE(kMemCulling, m_PreviousStates);
    m_Spheres = nullptr;
    m_States = m_PreviousStates = nullptr;
    m_SphereCount = count > 0 ? count : 0;
    if (m_SphereCount == 0)
        return;
    m_Spheres = static_cast<BoundingSphere*>(QUARN_MALLOC(kMemCulling, sizeof(BoundingSphere) * m_SphereCount));
    std::memcpy(m_Spheres, spheres, sizeof(BoundingSphere) * m_SphereCount);
    m_States = static_cast<uint8_t*>(QUARN_MALLOC(kMemCulling, m_SphereCount));
    m_PreviousStates = static_cast<uint8_t*>(QUARN_MALLOC(kMemCulling, m_SphereCount));
    // Both arrays start as hidden in band 0, so the next report covers only spheres that turn out
    // visible or in a higher band.
    std::memset(m_States, 0, m_SphereCount);
    std::memset(m_PreviousStates, 0, m_SphereCount);
}

void CullingGroup::SetBandDistances(const float* distances, int32_t count)
{
    QUARN_FREE(kMemCulling, m_BandThresholds);
    m_BandThresholds = nullptr;
    // A sphere past the last distance gets a band number equal to the count, so the count itself
    // must fit in the mask bits. Distances beyond that are dropped.
    m_BandCount = std::min<int32_t>(count > 0 ? count : 0, kCullingGroupBandMask);
    if (m_BandCount == 0)
        return;
    m_BandThresholds = static_cast<Vector4f*>(QUARN_MALLOC(kMemCulling, sizeof(Vector4f) * m_BandCount));
    for (int32_t i = 0; i < m_BandCount; ++i)
    {
        // Squared to match the values computed in the jobs and repeated in all four lanes; the
        // sign of a distance has no effect.
        const float squared = distances[i] * distances[i];
        m_BandThresholds[i] = Vector4f(squared, squared, squared, squared);
    }
}

// --- Registry ---

CullingGroupRegistry::CullingGroupRegistry() : m_Groups(kMemDynamicArray) {}

// The registry does not own its groups. Resetting their indices keeps their later destructors from
// calling into it.
CullingGroupRegistry::~CullingGroupRegistry()
{
    for (CullingGroup* group : m_Groups)
        group->m_RegistryIndex = -1;
}

void CullingGroupRegistry::Add(CullingGroup& group)
{
    group.m_RegistryIndex = static_cast<int32_t>(m_Groups.size());
    m_Groups.push_back(&group);
}

// Fills the gap with the last group, which takes constant time but changes the order.
void CullingGroupRegistry::Remove(CullingGroup& group)
{
    const int32_t index = group.m_RegistryIndex;
    // Also turns away a group that is not in this registry, whatever its index says.
    if (index < 0 || static_cast<size_t>(index) >= m_Groups.size() || m_Groups[index] != &group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[index] = last;
    last->m_RegistryIndex = index;
    m_Groups.pop_back();
    // Has to follow the write to the last group's index: when the removed group is itself the
    // last, that write would otherwise restore its old index.
    group.m_RegistryIndex = -1;
}

CullingGroupRegistry* GetCullingGroupRegistry()
{
    return s_CullingGroupRegistry;
}

void InitializeCullingGroups()
{
    if (s_CullingGroupRegistry == nullptr)
        s_CullingGroupRegistry = QUARN_NEW(CullingGroupRegistry, kMemCulling)();
}

void CleanupCullingGroups()
{
    // Done while the registry still exists, so that the queued groups can take themselves out of
    // it.
    DestroyPendingCullingGroups();
    if (s_CullingGroupRegistry == nullptr)
        return;
    // Ends because each group's destructor removes it from the registry; taking the last one
    // avoids moving others.
    while (s_CullingGroupRegistry->size() != 0)
    {
        CullingGroup* group = (*s_CullingGroupRegistry)[s_CullingGroupRegistry->size() - 1];
        QUARN_DELETE(group, kMemCulling);
    }
    QUARN_DELETE(s_CullingGroupRegistry, kMemCulling);
    s_CullingGroupRegistry = nullptr;
}

// Returns the replaced services so that a caller can put them back. They are not owned here.
CullingGroupScriptingServices* SetCullingGroupScriptingServices(CullingGroupScriptingServices* services)
{
    CullingGroupScriptingServices* previous = s_CullingGroupScripting;
    s_CullingGroupScripting = services;
    return previous;
}

CullingGroupScriptingServices* GetCullingGroupScriptingServices()
{
    return s_CullingGroupScripting;
}

// Hands ownership to the queue, from any thread. The group stays registered until the queue is
// next emptied, and must be posted only once, as each entry is deleted.
void PostCullingGroupDestruction(CullingGroup* group)
{
    if (group == nullptr)
        return;
    MutexLock lock(PendingCullingGroupMutex());
    PendingCullingGroups().push_back(group);
}

void DestroyPendingCullingGroups()
{
    std::vector<CullingGroup*> pending;
    {
        MutexLock lock(PendingCullingGroupMutex());
        // Swapping under the lock and deleting outside it lets a destructor, which calls the
        // scripting services, post another group without a deadlock. Such a group waits for the
        // next call.
        pending.swap(PendingCullingGroups());
    }
    for (CullingGroup* group : pending)
        QUARN_DELETE(group, kMemCulling);
}

// --- Per-camera computation ---

int GetCullingGroupJobCount(int64_t totalSpheres, unsigned workerCount)
{
    if (totalSpheres <= 0)
        return 0;
    if (workerCount == 0)
        return 1;
    // Rounded up, so any positive total gives at least one job.
    const int64_t byCount = (totalSpheres + kMinSpheresPerCullingGroupJob - 1) / kMinSpheresPerCullingGroupJob;
    // Four workers allow at most ten jobs, which leaves spare pieces to even out uneven work.
    const int64_t byWorkers = 2 * static_cast<int64_t>(workerCount) + 2;
    return static_cast<int>(std::min<int64_t>(std::min<int64_t>(kMaxJobRanges, byWorkers), byCount));
}

void CullCullingGroups(CullingGroupRegistry& registry, const CullingParameters& parameters, InstanceID camera)
{
    CullCullingGroups(registry, parameters, camera, GetJobQueueThreadCount());
}

void CullCullingGroups(CullingGroupRegistry& registry, const CullingParameters& parameters, InstanceID camera,
                       unsigned workerCount)
{
    // Must come before the count is read, since it can shrink the registry.
    DestroyPendingCullingGroups();
    const size_t groupCount = registry.size();
    if (groupCount == 0)
        return;

    // Summed in 64 bits because many groups together could pass the 32-bit range.
    int64_t total = 0;
    for (size_t g = 0; g < groupCount; ++g)
        total += registry[g]->GetSphereCount();

    if (total > 0)
    {
        CullingGroupJobData* data = new (QUARN_MALLOC(kMemTempJobAlloc, sizeof(CullingGroupJobData)))
            CullingGroupJobData();
        // Clamped to the size of the fixed plane array in the job data.
        data->planeCount = std::min<int>(parameters.cullingPlaneCount, kMaxCullingPlanes);
        for (int p = 0; p < data->planeCount; ++p)
            data->planes[p] = parameters.cullingPlanes[p];
        data->groups =
            static_cast<GroupJobRecord*>(QUARN_MALLOC(kMemTempJobAlloc, sizeof(GroupJobRecord) * groupCount));
        data->jobCount = GetCullingGroupJobCount(total, workerCount);
        // Rounded up so that the jobs together cover all spheres: 10 spheres in 3 jobs give 4
        // each, filled as 4, 4 and 2.
        const int64_t perJob = (total + data->jobCount - 1) / data->jobCount;
        // Each group adds at most one range per job boundary it crosses.
        const size_t rangeCapacity = groupCount + static_cast<size_t>(data->jobCount);
        data->ranges = static_cast<SphereRange*>(QUARN_MALLOC(kMemTempJobAlloc, sizeof(SphereRange) * rangeCapacity));

        int job = 0;
        int64_t jobFill = 0;
        int rangeCount = 0;
        data->firstRange[0] = 0;
        for (size_t g = 0; g < groupCount; ++g)
        {
            CullingGroup& group = *registry[g];
            GroupJobRecord& record = data->groups[g];
            record.spheres = group.m_Spheres;
            record.states = group.m_States;
            record.thresholds = group.m_BandThresholds;
            record.bandCount = group.m_BandCount;
            record.mode = kModeVisibility;
            if (group.m_BandCount != 0)
            {
                record.mode |= kModeBands;
                record.origin = CullingGroupDistanceOrigin(group.m_ReferencePoint, group.m_ReferenceTransform);
            }
            else
            {
                record.origin = Vector3f(0.0f, 0.0f, 0.0f);
            }
            // A group aimed at another camera still gets its bands updated here, but is not tested
            // against this camera's planes.
            if (group.m_TargetCamera != camera)
                record.mode &= static_cast<uint8_t>(~kModeVisibility);
            record.hideBeyondLastBand = group.m_BandCount != 0 && !group.m_KeepVisibleBeyondLastBand;

            int32_t start = 0;
            // Cuts the group wherever a job fills up. Groups of 6 and 4 spheres with three jobs of
            // 4 give the ranges 0-3 and 4-5 of the first group, then 0-1 and 2-3 of the second,
            // with firstRange 0, 1, 3, 4.
            while (start < group.m_SphereCount)
            {
                // The next job opens only when there is a sphere to put in it, and not past the
                // last job.
                if (jobFill >= perJob && job + 1 < data->jobCount)
                {
                    ++job;
                    data->firstRange[job] = rangeCount;
                    jobFill = 0;
                }
                const int64_t room = perJob - jobFill;
                // If the last job is already full it takes the rest of the group, so the loop
                // moves forward on each pass.
                const int32_t take =
                    static_cast<int32_t>(std::min<int64_t>(room > 0 ? room : group.m_SphereCount - start,
                                                           group.m_SphereCount - start));
                data->ranges[rangeCount++] = SphereRange{static_cast<int32_t>(g), start, take};
                jobFill += take;
                start += take;
            }
        }
        // Closes the last job used and gives any unused ones an empty range, since each job reads
        // the entry after its own.
        for (int j = job + 1; j <= data->jobCount; ++j)
            data->firstRange[j] = rangeCount;

        JobFence fence;
        // The clean-up callback frees the job data, so it must not be read after this call.
        ScheduleJobForEach(fence, &CullingGroupJob, data, data->jobCount, &FreeCullingGroupJobData);
        // The states must be final before they are compared, and callbacks below may replace the
        // arrays that the jobs use.
        SyncFence(fence);
    }

    dynamic_array<CullingGroupEventRecord> records(kMemTempAlloc);
    // The size is read again on each pass because a scripting callback can add or destroy groups.
    for (size_t g = 0; g < registry.size(); ++g)
    {
        CullingGroup& group = *registry[g];
        if (group.GetTargetCamera() != camera)
            continue;
        SendCullingGroupChanges(group, true, records);
        // A callback may have destroyed the group (its slot then holds
        // another group or lies past the end).
        if (g >= registry.size() || registry[g] != &group)
            continue;
        SendCullingGroupChanges(group, false, records);
    }
}
