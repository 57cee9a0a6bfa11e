#pragma once

// Records of the render loops' draw ranges. A loop makes one shared record
// (an Arg: the loop's sorted objects and settings) and one ArgScratch per
// range of objects (its own pass-context copy and whatever it holds for the
// run); GfxDevice::RunAsyncScratches waits for the fence of the jobs that
// prepare the shared record, then runs the ranges one after another on the
// calling thread. Both are counted (ThreadSharedObject, count 1 for the
// maker) and given back through GfxDevice::DropSharedObject, which frees
// them under the job-temporary label: make them with
// QUARN_NEW(Type, kMemTempJobAlloc).

#include "Runtime/Core/Threads/ThreadSharedObject.h"

class GfxDevice;

namespace GfxDeviceAsyncCommand
{
class Arg : public ThreadSharedObject
{
public:
    ~Arg() override {}
};

class ArgScratch : public Arg
{
public:
    // Called by the device once the range has run: drops what the record
    // holds for its run (a context reference, say).
    virtual void ReleaseReferences() {}

    // The device that runs the range; set just before the range runs.
    GfxDevice* device = nullptr;
};

// One range: its record and the shared record.
typedef void (*ScratchFunc)(ArgScratch* scratch, const Arg* shared);
}  // namespace GfxDeviceAsyncCommand
