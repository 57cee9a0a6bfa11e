// The one-thread job queue of a cloud service handler, as the archive and
// the dispatcher use it: jobs run one at a time, in the order in which they
// were scheduled. A job function takes one pointer argument.
#pragma once

class ICloudJobScheduler
{
public:
    typedef void (*JobFunction)(void* argument);

    virtual bool Start() = 0;
    // Jobs still queued run first.
    virtual bool Stop() = 0;
    // The scheduler must be started.
    virtual bool ScheduleJob(JobFunction function, void* argument) = 0;
    virtual ~ICloudJobScheduler() {}
};
