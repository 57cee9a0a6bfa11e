// A for-each over items rather than over jobs, for work that is spread
// evenly over its items (a light loop over a large array). The job system
// cuts the items into slices from the work and the threads that run it:
//
// Each thread that takes part (one job per worker, plus the thread that
// waits) starts on a block of items of its own and works through it from the
// front, a slice at a time. A thread that runs out takes the back half of
// another thread's block. Where the threads keep pace, every item stays with
// the same thread from one call to the next, and its caches keep its block;
// a thread that falls behind (a slower or busy processor, a job that started
// late) hands the rest of its block to the others instead of holding up the
// whole loop, which a fixed split into jobs cannot do.
#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

class JobQueue;

// Called with consecutive slices [begin, end) of the items, never empty.
typedef void (*JobItemRangeFunc)(void* userData, unsigned begin, unsigned end);

// Calls function(userData, begin, end) over slices that together pass every
// item of [0, itemCount) exactly once, in any order and on any thread, then
// combine(userData) once (when given) after all of them. A slice holds at
// least minimumItemsPerCall items unless fewer are left; that many items are
// worth one call of the function, and fewer items than twice that run as
// one call. Like the other scheduling calls it first waits on and clears
// `fence` when set, and stores the fence of the new work in it. Without
// items only the combine function is scheduled.
void ScheduleJobForItems(JobQueue& queue, JobFence& fence, JobItemRangeFunc function, void* userData,
                         unsigned itemCount, unsigned minimumItemsPerCall, JobFunc combine,
                         const JobFence& dependency = JobFence(), int flags = 0);
// The same on the engine's global queue.
void ScheduleJobForItems(JobFence& fence, JobItemRangeFunc function, void* userData, unsigned itemCount,
                         unsigned minimumItemsPerCall, JobFunc combine, const JobFence& dependency = JobFence(),
                         int flags = 0);
