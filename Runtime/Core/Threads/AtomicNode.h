// The intrusive node shared by AtomicStack and AtomicQueue: a next pointer and
// three payload words (32 bytes). Records that only travel through an
// AtomicStack may be larger; they just have to start with the next pointer.
//
// The fields are read and written with relaxed atomic operations because the
// lock-free containers may read a node's next pointer or payload after another
// thread already took it out (the tagged compare-and-swap then rejects what
// was read). On x86-64 and ARM64 these compile to plain loads and stores.
#pragma once

#include <cstdint>

struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    // The link is published with release and read with acquire: a node that
    // moves between a queue and a stack can be followed by a thread holding a
    // pointer it read before the move, and must then see the node's contents.
    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }

    void* GetData(int index) const { return __atomic_load_n(&data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&data[index], value, __ATOMIC_RELAXED); }
};

static_assert(sizeof(AtomicNode) == 32, "AtomicNode is a 32-byte record");
