/*
 * Chains jobs into one run of groups and hands the whole run to the queue in a single KickBatch
 * call. Add creates each group behind the previous one and keeps just the two ends and the count.
 * Kick passes these on and resets them, so the same batch can be filled again.
 */
#include "Runtime/Core/Jobs/JobBatch.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"

JobBatch::JobBatch(int flags, int batchLimit, JobQueue* queue)
    : m_Queue(queue != nullptr ? queue : GetJobQueue())
    , m_First(nullptr)
    , m_Last(nullptr)
    , m_Count(0)
    , m_Limit(batchLimit)
{
    if (m_Queue != nullptr && !(flags & kJobFlagNoDefaultDependency))
        m_DefaultDependency = m_Queue->GetDefaultDependency();
    // A limit of -1 or above 0 is kept as given, while 0, -3 and below are reported and become
    // unlimited.
    if (batchLimit == kWorkerCountLimit)
    {
        unsigned workers = m_Queue != nullptr ? m_Queue->GetWorkerCount() : 0;
        m_Limit = workers > 0 ? static_cast<int>(workers) : 1;
    }
    else if (batchLimit == 0 || batchLimit < kWorkerCountLimit)
    {
        LogFormat(kLogModeError, 0, "JobBatch: invalid batch limit %d; the batch is unlimited", batchLimit);
        m_Limit = kUnlimited;
    }
}

JobBatch::~JobBatch()
{
    Kick();
}

void JobBatch::Add(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency)
{
    if (fence.IsScheduled())
    {
        if (m_Queue != nullptr)
            m_Queue->WaitForJobGroup(fence, true);
        fence.Clear();
    }
    if (function == nullptr)
    {
        LogFormat(kLogModeError, 0, "JobBatch: cannot add a job without a function");
        return;
    }

    const JobFence& resolved = dependency.IsScheduled() ? dependency : m_DefaultDependency;
    JobGroup* group = m_Queue != nullptr ? m_Queue->CreateBatchGroup(function, userData, resolved, m_Last, fence)
                                         : nullptr;
    if (group == nullptr)
    {
        LogFormat(kLogModeError, 0, "JobBatch: no job queue or no memory for a job; running it on the calling thread");
        // The function runs right here, so its dependency has to be finished first.
        if (m_Queue != nullptr)
            m_Queue->WaitForJobGroup(resolved, true);
        function(userData);
        return;
    }
    if (m_First == nullptr)
        m_First = group;
    m_Last = group;
    ++m_Count;
    // kUnlimited is -1, so without the first test every Add would kick.
    if (m_Limit > 0 && m_Count >= m_Limit)
        Kick();
}

void JobBatch::Kick()
{
    if (m_Count == 0)
        return;
    // A count above zero proves m_Queue is not null, since only groups made by the queue are
    // counted.
    m_Queue->KickBatch(m_First, m_Last, m_Count);
    m_First = nullptr;
    m_Last = nullptr;
    m_Count = 0;
}
