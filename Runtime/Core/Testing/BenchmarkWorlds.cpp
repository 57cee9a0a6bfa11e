/*
 * Two lists of calls, tear-downs and stops, grow by registration and are each emptied from the
 * back by one shared loop.
 */
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

#include <utility>
#include <vector>

namespace
{
    std::vector<std::function<void()>>& TearDowns()
    {
        static std::vector<std::function<void()>> tearDowns;
        return tearDowns;
    }

    std::vector<std::function<void()>>& Stops()
    {
        static std::vector<std::function<void()>> stops;
        return stops;
    }

    // The last registered first; one at a time, as one may register another.
    void RunLastFirst(std::vector<std::function<void()>>& calls)
    {
        while (!calls.empty())
        {
            // Moved out and popped before it runs, since the call may push onto this same vector:
            // with A and B registered and B adding C, the order is B, C, A.
            std::function<void()> last = std::move(calls.back());
            calls.pop_back();
            last();
        }
        calls.shrink_to_fit();
    }
}

void TearDownAtBenchmarkProgramEnd(std::function<void()> tearDown)
{
    TearDowns().push_back(std::move(tearDown));
}

void StopAtBenchmarkProgramEnd(std::function<void()> stop)
{
    Stops().push_back(std::move(stop));
}

void TearDownBenchmarkWorlds()
{
    RunLastFirst(TearDowns());
    // Second, so a stop registered during a tear-down still runs.
    RunLastFirst(Stops());
}
