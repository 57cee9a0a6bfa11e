// Benchmarks that keep a world (a scene, a fixture, a harness) for the rest
// of the program, so that its setup is paid once and not per run, hand its
// tear-down to the benchmark program here. The program tears every such
// world down, the last one made first, once the benchmarks have run and
// before the runtime's clean-ups take the engine down, so that a world frees
// what it holds while everything it holds still works (and nothing of it is
// left at exit).
#pragma once

#include <functional>
#include <memory>

void TearDownAtBenchmarkProgramEnd(std::function<void()> tearDown);

// What such worlds run on (a started player, its graphics) is stopped after
// every world is torn down, the last one started first, whichever was made
// first.
void StopAtBenchmarkProgramEnd(std::function<void()> stop);

// For a world kept in a function-local static (a scene record, a unique_ptr):
// destroys it at the program's end as above, its members in the reverse order
// of their declaration as when it goes out of scope, and leaves an empty one
// in its place for the static's own destruction at exit.
// Gives true, to initialise a static flag beside the kept static, so that it
// is registered once.
template<class T>
bool DestroyAtBenchmarkProgramEnd(T& kept)
{
    TearDownAtBenchmarkProgramEnd([&kept] {
        std::destroy_at(&kept);
        std::construct_at(&kept);
    });
    return true;
}

// Called by the benchmark program's main; runs each tear-down, then each
// stop, once.
void TearDownBenchmarkWorlds();
