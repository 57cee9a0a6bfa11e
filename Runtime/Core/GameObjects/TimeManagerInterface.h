// What the engine core reads of the time manager: the clocks and the frame
// count. The player's time manager installs itself when it is created; until
// one is installed nothing that needs the clocks can run (the delayed-call
// manager then refuses to schedule and its updates do nothing).
#pragma once

#include <cstdint>

class TimeManagerInterface
{
public:
    virtual ~TimeManagerInterface() {}

    // Current time of the fixed-step clock.
    virtual double GetFixedTime() const = 0;
    // Current time of the frame clock.
    virtual double GetFrameTime() const = 0;
    // The fixed clock's time while a fixed step runs, the frame clock's
    // otherwise.
    virtual double GetCurTime() const = 0;
    // Incremented once per frame.
    virtual int32_t GetFrameCount() const = 0;

    // A scene load has completed: restarts the time since level load.
    virtual void DidFinishLoadingLevel() {}
};

// Installs the time manager (null uninstalls); returns the previous one.
TimeManagerInterface* SetTimeManagerInterface(TimeManagerInterface* timeManager);
TimeManagerInterface* GetTimeManagerInterface();

// Tells the installed time manager that a level finished loading; nothing
// when none is installed.
void TimeManagerDidFinishLoadingLevel();
