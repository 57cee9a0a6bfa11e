// How changes of a transform hierarchy reach the components that care.
//
// A change to a node becomes one "OnTransformChanged" per interested game
// object of the changed subtree, with a bit mask (TransformChangeMask) saying
// what changed: the node's own bits, and for every descendant its pending
// bits plus its parent's plus "position, through an ancestor". Entries are
// collected and every mask of the subtree cleared before the first message
// goes out, so a receiver that moves transforms starts a dispatch of its
// own. The entry points are members of Transform (Transform.h); this header
// only adds what tools and tests observe.
#pragma once

#include <cstdint>

enum : uint32_t
{
    // Subtrees up to this many nodes collect their entries on the stack;
    // larger ones use the temporary allocator.
    kTransformDispatchStackEntries = 124,
};

// How many dispatches so far needed the temporary allocator for their
// entries (the count only grows).
uint32_t GetTransformDispatchHeapScratchCount();
