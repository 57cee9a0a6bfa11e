// The start-up and shut-down table. Engine modules do not construct their
// globals in static constructors; they register an (initialise, clean up)
// pair with an order number from a static initialiser. The player start-up
// runs the initialisers in ascending order once the memory manager exists;
// shut-down runs the clean-ups in reverse. The table never allocates and is
// usable from the first static initialiser on. It has no lock: register and
// run both passes on the main thread.
#pragma once

#include <cstdint>

typedef void (*RuntimeInitCleanupFunction)(void* context);

struct RuntimeInitCleanupEntry
{
    int order;
    void* context;
    RuntimeInitCleanupFunction init;
    RuntimeInitCleanupFunction cleanup;
    bool done;
};

class RuntimeInitCleanupTable
{
public:
    enum { kMaxEntries = 400 };

    constexpr RuntimeInitCleanupTable() : m_Entries{}, m_Count(0), m_InInitializationPass(false) {}

    // Appends an entry. A full table ends the process with status -1: the
    // table is filled by static initialisers, where nothing can report it.
    void Register(RuntimeInitCleanupFunction init, RuntimeInitCleanupFunction cleanup, int order,
                  void* context);

    // Sorts by order, then runs every initialiser not yet run. Entries
    // appended by an initialiser run in the same pass.
    void ExecuteInitializations();

    // Runs every clean-up from the last entry to the first, whether or not
    // its initialiser ran; entries stay in the table.
    void ExecuteCleanups();

    int GetCount() const { return m_Count; }
    const RuntimeInitCleanupEntry& GetEntry(int index) const { return m_Entries[index]; }

private:
    RuntimeInitCleanupEntry m_Entries[kMaxEntries];
    int m_Count;
    bool m_InInitializationPass;
};

// The process-wide table that the player start-up and shut-down run.
RuntimeInitCleanupTable& GetRuntimeInitCleanupTable();

void RegisterRuntimeInitCleanup(RuntimeInitCleanupFunction init, RuntimeInitCleanupFunction cleanup,
                                int order, void* context);

// Registration from a static initialiser expression; returns value unchanged
// so that it can initialise a static variable.
template<class T>
T RegisterRuntimeInitCleanupStatic(T value, RuntimeInitCleanupFunction init,
                                   RuntimeInitCleanupFunction cleanup, int order, void* context)
{
    RegisterRuntimeInitCleanup(init, cleanup, order, context);
    return value;
}

void ExecuteRuntimeInitializations();
void ExecuteRuntimeCleanups();
