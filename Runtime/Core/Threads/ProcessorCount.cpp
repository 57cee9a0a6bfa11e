#include "Runtime/Core/Threads/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

int GetProcessorCount()
{
    // The affinity mask is what a container or taskset actually grants us;
    // the online count is the fallback when the mask cannot be read.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof(processors), &processors) == 0)
    {
        const int count = CPU_COUNT(&processors);
        if (count >= 1)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online >= 1 ? int(online) : 1;
}
