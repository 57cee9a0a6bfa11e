// Small value types shared by everything that schedules or waits for jobs.
// Kept apart from JobQueue.h so that headers which only pass fences around
// stay light.
#pragma once

#include <cstdint>

struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// What a caller keeps to wait for scheduled work. The version is the low
// 32 bits of the group's version when it was scheduled, plus 2; a group that
// has since completed and been recycled reads as complete for this fence.
struct JobFence
{
    JobGroup* group = nullptr;
    uint64_t version = 0;

    bool IsScheduled() const { return group != nullptr; }
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
};

// Scheduling flags: the kind lives in the bits other than
// kJobFlagNoDefaultDependency.
enum JobKind
{
    kJobKindQueued = 0,      // waits in the pending queue until a worker (or a waiter) releases it
    kJobKindImmediate = 1,   // goes straight onto the ready stack
    kJobKindMainThread = 4,  // runs only on the main thread
};

constexpr int kJobFlagNoDefaultDependency = 2;

struct JobDescription
{
    JobFunc function;
    void* userData;
};

// One slice of an item range, as produced by SplitIntoJobRanges.
struct JobRange
{
    int startIndex;
    int count;
    int rangeCount;  // how many ranges the split produced
};
