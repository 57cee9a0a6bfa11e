// GC handles: 32-bit values that keep a managed object alive (strong) or
// observe it (weak) from native memory. The collector never moves objects,
// so a strong handle is also pinned. A handle carries its kind in the low
// three bits and a generation next to its slot, so a stale or doubly freed
// handle is recognised and ignored. 0 is never a handle.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace mr
{
enum GCHandleKind : uint32_t
{
    kGCHandleWeak = 1,
    kGCHandleStrong = 3,
    kGCHandlePinned = 4,
};

uint32_t GCHandleNewPinned(ManagedObject* object);
uint32_t GCHandleNewStrong(ManagedObject* object);
// A weak handle reads null once its object has been collected.
uint32_t GCHandleNewWeak(ManagedObject* object);
// A handle of an unknown kind, or one already freed, is ignored.
void GCHandleFree(uint32_t handle);
// Null for a free handle or an unknown kind.
ManagedObject* GCHandleGetTarget(uint32_t handle);
uint32_t GCHandleKindOf(uint32_t handle);
// Live handles of the kind (tests and statistics).
uint32_t GCHandleCount(uint32_t kind);
// For walks over the heap that tell a handle's reference apart from an
// object's: every block the handle tables keep their slots in, and the
// target of every live strong and pinned handle. Neither may be called from
// a visit that holds the collector's lock.
void GCHandleForEachTableBlock(void (*visit)(const void* block, void* userData), void* userData);
void GCHandleForEachStrongTarget(void (*visit)(ManagedObject* target, void* userData), void* userData);
}
