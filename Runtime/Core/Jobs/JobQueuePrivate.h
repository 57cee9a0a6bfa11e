// Records shared by the job queue, batches and their tests. Not for use
// outside Runtime/Core/Jobs.
#pragma once

#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"

struct AtomicNode;

// One job. The first word is the intrusive link used by the ready stack, the
// record pool and the continuation chains.
struct JobRecord
{
    JobRecord* next;
    JobFunc function;
    void* userData;
    // Bit 31 set: a for-each iteration, called as (userData, index in bits 0-30).
    uint32_t index;
    JobGroup* group;
};

static_assert(sizeof(JobRecord) == 40, "job records are 40-byte pool entries");

enum
{
    kJobIndexForEachBit = 0x80000000u,
    kJobCountQueueReference = 0x80000000u,
    kJobCountMask = 0x7FFFFFFFu,
    // Marks a queue's sentinel group: depending on it means no dependency.
    kJobKindSentinel = -1,
};

// A group of jobs that complete together.
//
// The state word {chain, version} changes only through a 16-byte
// compare-and-swap. While the group waits to start, the chain holds its job
// records; once started the chain is emptied and then collects continuations
// (job chains of dependent groups and waiter records). The version is even at
// rest and odd while running: for a fence of version v the group is waiting
// when its version is v - 2, running at v - 1 and complete otherwise, which
// also makes stale fences of a recycled group read as complete.
struct alignas(16) JobGroup
{
    JobRecord* chain;
    uint64_t version;
    // Bits 0-30: jobs not finished yet (plus one for a combine function);
    // bit 31: the queue's reference while the group sits in a queue.
    uint32_t jobCount;
    int32_t kind;
    // For-each groups of at most kJobMaxClaimedIterations iterations: which
    // iterations a thread has claimed (bit i: iteration i; the bits from the
    // iteration count up are set from the start). A thread that executes
    // one of the group's records runs the iteration it claims here rather
    // than the record's own index, so that each thread can keep to the same
    // iterations from one for-each to the next (see ClaimIteration). Beside
    // the job count, which the same thread changes when the iteration ends,
    // on the same cache line (the group is 16-byte aligned).
    uint64_t claimed;
    JobRecord* last;
    JobFunc combine;
    void* combineUserData;
    // The 32-byte node that carries the group through the queues; it stays
    // with the group while the group is pooled.
    AtomicNode* poolNode;
    JobGroup* dependency;
    uint64_t dependencyVersion;
    // Link of the group pool while the group is free.
    AtomicNode* poolLink;
    // The iteration count of a for-each group whose iterations are claimed
    // (see `claimed`); 0 for every other group.
    uint32_t claimCount;
};

enum
{
    kJobMaxClaimedIterations = 64,
};

static_assert(sizeof(JobGroup) == 96, "job groups are 96-byte pool entries");
