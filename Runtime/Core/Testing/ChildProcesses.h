// Processes for tests about other processes: one that keeps running until
// it is ended, and the id of one that has ended.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace childtest
{
// A child that waits until it is ended (EndWaitingChild); -1 when none
// could be made.
inline pid_t StartWaitingChild()
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::pause();
        ::_exit(0);
    }
    return child;
}

inline void EndWaitingChild(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The id of a child that has ended and been reaped (until the system hands
// the id out again, no process has it); -1 when none could be made.
inline pid_t EndedChildId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return child;
}
}  // namespace childtest
