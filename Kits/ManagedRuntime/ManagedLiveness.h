// The reachability walk that the unloading of unused assets runs over the
// managed heap. It follows the reference fields the class records list (not
// the collector's conservative view), from the roots it is given and from
// every static field, and reports each reached object whose class is the
// filter class or derives from it, in batches of at most the given count.
// Each object is reached and reported once per walk.
//
// The collector stays off from Begin to End, so reported objects stay valid;
// the two world callbacks run around that (before it is switched off, after
// it is back on). Other threads must not change managed objects meanwhile.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct ManagedLivenessWalk;

namespace mr
{
typedef void (*LivenessReportFunction)(ManagedObject** objects, int count, void* userData);
typedef void (*LivenessWorldFunction)();

// A null filter reports every reached object; maxCount below 1 counts as 1.
ManagedLivenessWalk* LivenessBegin(ManagedClass* filter, int maxCount, LivenessReportFunction report, void* userData,
                                   LivenessWorldFunction onWorldStop, LivenessWorldFunction onWorldStart);
void LivenessFromRoot(ManagedObject* root, ManagedLivenessWalk* walk);
void LivenessFromStatics(ManagedLivenessWalk* walk);
// Reports what is left and frees the walk.
void LivenessEnd(ManagedLivenessWalk* walk);
}
