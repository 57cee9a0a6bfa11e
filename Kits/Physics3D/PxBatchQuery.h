#pragma once

// Batched ray casts (the vehicle support's suspension rays): rays are
// queued by raycast and run together by execute against the scene that
// made the batch, each through the batch's pre-filter shader. Results go
// to the caller's result buffer in the order the rays were queued; touches
// to its touch buffer while it has room (a ray whose touches do not fit
// reports eOVERFLOW with those that did). The queue is emptied by execute.
// Like every query, execute runs between steps only.

#include "Kits/Physics3D/PxQuery.h"

namespace physx
{
struct PxBatchQueryStatus
{
    enum Enum
    {
        ePENDING = 0,
        eSUCCESS = 1,
        eOVERFLOW = 2
    };
};

template<typename HitType>
struct PxBatchQueryResult
{
    HitType block;
    HitType* touches = nullptr;
    PxU32 nbTouches = 0;
    void* userData = nullptr;
    PxU8 queryStatus = PxBatchQueryStatus::ePENDING;
    bool hasBlock = false;
};
typedef PxBatchQueryResult<PxRaycastHit> PxRaycastQueryResult;

struct PxBatchQueryMemory
{
    PxBatchQueryMemory(PxU32 raycastResults, PxU32 sweepResults, PxU32 overlapResults)
        : userRaycastResultBuffer(nullptr),
          userRaycastTouchBuffer(nullptr),
          raycastResultBufferSize(raycastResults),
          raycastTouchBufferSize(0),
          sweepResultBufferSize(sweepResults),
          overlapResultBufferSize(overlapResults)
    {
    }
    PxRaycastQueryResult* userRaycastResultBuffer;
    PxRaycastHit* userRaycastTouchBuffer;
    PxU32 raycastResultBufferSize;
    PxU32 raycastTouchBufferSize;
    // The kit batches rays only: these must stay 0.
    PxU32 sweepResultBufferSize;
    PxU32 overlapResultBufferSize;
};

// The pre-filter of a batch: the ray's filter data, the shape's query
// filter data and the batch's constant block.
typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                            const void* constantBlock, PxU32 constantBlockSize,
                                                            PxHitFlags& hitFlags);

class PxBatchQueryDesc
{
public:
    PxBatchQueryDesc(PxU32 maxRaycasts, PxU32 maxSweeps, PxU32 maxOverlaps)
        : filterShaderData(nullptr),
          filterShaderDataSize(0),
          preFilterShader(nullptr),
          queryMemory(maxRaycasts, maxSweeps, maxOverlaps)
    {
    }
    // A result buffer for the rays (a touch buffer only with its size), and
    // no sweep or overlap results.
    bool isValid() const;

    void* filterShaderData;
    PxU32 filterShaderDataSize;
    PxBatchQueryPreFilterShader preFilterShader;
    PxBatchQueryMemory queryMemory;
};

class PxBatchQuery
{
public:
    virtual void execute() = 0;
    virtual PxBatchQueryPreFilterShader getPreFilterShader() const = 0;
    virtual const void* getFilterShaderData() const = 0;
    virtual PxU32 getFilterShaderDataSize() const = 0;
    virtual void setUserMemory(const PxBatchQueryMemory& memory) = 0;
    virtual const PxBatchQueryMemory& getUserMemory() = 0;
    virtual void release() = 0;
    // Queues one ray (refused, reported, when the result buffer is full).
    virtual void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance = PX_MAX_F32,
                         PxU16 maxTouchHits = 0, PxHitFlags hitFlags = PxHitFlags(PxHitFlag::eDEFAULT),
                         const PxQueryFilterData& filterData = PxQueryFilterData(), void* userData = nullptr,
                         const PxQueryCache* cache = nullptr) = 0;

protected:
    virtual ~PxBatchQuery() {}
};
}  // namespace physx
