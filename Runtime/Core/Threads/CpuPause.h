// Processor hint for spin-wait loops: tells the core that the thread is
// busy-waiting so it can save power and give a sibling hyper-thread the
// pipeline. It never blocks and never yields to the scheduler.
#pragma once

inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#else
    __asm__ __volatile__("" ::: "memory");
#endif
}
