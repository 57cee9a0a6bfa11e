#include "Runtime/Core/Process/RuntimeInitCleanup.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Constant-initialised, so registrations from any static initialiser find it
// ready whatever the order of initialisation between files.
constinit RuntimeInitCleanupTable s_RuntimeInitCleanupTable;
}

void RuntimeInitCleanupTable::Register(RuntimeInitCleanupFunction init,
                                       RuntimeInitCleanupFunction cleanup, int order, void* context)
{
    if (m_Count >= kMaxEntries)
        std::_Exit(-1);
    RuntimeInitCleanupEntry& entry = m_Entries[m_Count];
    entry.order = order;
    entry.context = context;
    entry.init = init;
    entry.cleanup = cleanup;
    entry.done = false;
    ++m_Count;
}

void RuntimeInitCleanupTable::ExecuteInitializations()
{
    // A pass started from inside an initialiser must not reorder the table
    // under the outer pass; it only runs what is still pending.
    const bool nested = m_InInitializationPass;
    if (!nested)
        std::stable_sort(m_Entries, m_Entries + m_Count,
                         [](const RuntimeInitCleanupEntry& a, const RuntimeInitCleanupEntry& b) {
                             return a.order < b.order;
                         });
    m_InInitializationPass = true;
    for (int i = 0; i < m_Count; ++i)
    {
        RuntimeInitCleanupEntry& entry = m_Entries[i];
        if (entry.init == nullptr || entry.done)
            continue;
        // Marked before the call so that a nested pass does not run it again.
        entry.done = true;
        entry.init(entry.context);
    }
    m_InInitializationPass = nested;
}

void RuntimeInitCleanupTable::ExecuteCleanups()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup(m_Entries[i].context);
    }
}

RuntimeInitCleanupTable& GetRuntimeInitCleanupTable()
{
    return s_RuntimeInitCleanupTable;
}

void RegisterRuntimeInitCleanup(RuntimeInitCleanupFunction init, RuntimeInitCleanupFunction cleanup,
                                int order, void* context)
{
    s_RuntimeInitCleanupTable.Register(init, cleanup, order, context);
}

void ExecuteRuntimeInitializations()
{
    s_RuntimeInitCleanupTable.ExecuteInitializations();
}

void ExecuteRuntimeCleanups()
{
    s_RuntimeInitCleanupTable.ExecuteCleanups();
}
