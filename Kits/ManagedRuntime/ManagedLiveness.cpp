/*
 * Walks the managed object graph and hands matching objects to a callback in batches. Begin
 * switches the collector off and returns the walk; the FromRoot and FromStatics calls add starting
 * points and drain them; End flushes the last batch, switches the collector back on and deletes
 * the walk. Reach marks an object and queues it, Drain pops it, reports it and lets Trace reach
 * what it references. The visited set lasts from Begin to End, so overlapping roots do not report
 * an object twice.
 */
#include "Kits/ManagedRuntime/ManagedLiveness.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <unordered_set>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Runtime/Core/Threads/Mutex.h"

struct ManagedLivenessWalk
{
    ManagedClass* filter;
    int maxCount;
    mr::LivenessReportFunction report;
    void* userData;
    mr::LivenessWorldFunction onWorldStart;
    // Holds objects from the moment they are queued, not when they are popped, so a cycle or a
    // shared object cannot enter pending twice.
    std::unordered_set<const ManagedObject*> visited;
    std::vector<ManagedObject*> pending;
    std::vector<ManagedObject*> batch;
};

namespace mr
{
namespace
{
void Reach(ManagedLivenessWalk& walk, ManagedObject* object)
{
    if (object != nullptr && walk.visited.insert(object).second)
        walk.pending.push_back(object);
}

void Flush(ManagedLivenessWalk& walk)
{
    if (walk.batch.empty())
        return;
    if (walk.report != nullptr)
        walk.report(walk.batch.data(), static_cast<int>(walk.batch.size()), walk.userData);
    walk.batch.clear();
}

void Report(ManagedLivenessWalk& walk, ManagedObject* object)
{
    // The filter limits what is reported, not what is followed: Drain still traces this object, so
    // a match behind it is found.
    if (walk.filter != nullptr && !ClassDerivesFrom(object->klass, walk.filter))
        return;
    walk.batch.push_back(object);
    if (static_cast<int>(walk.batch.size()) >= walk.maxCount)
        Flush(walk);
}

ManagedObject* ReadReference(const void* base, uint32_t offset)
{
    return *reinterpret_cast<ManagedObject* const*>(static_cast<const char*>(base) + offset);
}

// Follows what the class records say an object references.
void Trace(ManagedLivenessWalk& walk, ManagedObject* object)
{
    const ManagedClass* klass = object->klass;
    if (ClassIsArray(klass))
    {
        const ManagedArray* array = static_cast<const ManagedArray*>(object);
        const ManagedClass* element = klass->elementClass;
        const char* data = static_cast<const char*>(array->Data());
        // An array of references holds 8-byte pointers back to back: element 3 is at byte 24.
        if (!ClassIsValueType(element))
        {
            for (int32_t i = 0; i < array->length; ++i)
                Reach(walk, ReadReference(data, static_cast<uint32_t>(i) * 8));
        }
        else if (element->referenceCount != 0)
        {
            for (int32_t i = 0; i < array->length; ++i)
            {
                const char* value = data + static_cast<size_t>(i) * klass->arrayElementSize;
                // Reference offsets count from the start of a boxed object, but array elements
                // have no header, so its size comes off: with a 16-byte header, offset 24 is byte
                // 8 of the element.
                for (uint32_t r = 0; r < element->referenceCount; ++r)
                    Reach(walk, ReadReference(value, element->referenceOffsets[r] - kManagedObjectHeaderSize));
            }
        }
        return;
    }
    for (uint32_t r = 0; r < klass->referenceCount; ++r)
        Reach(walk, ReadReference(object, klass->referenceOffsets[r]));
}

void Drain(ManagedLivenessWalk& walk)
{
    // A list in place of recursion, so a long chain of objects cannot exhaust the native stack.
    while (!walk.pending.empty())
    {
        ManagedObject* object = walk.pending.back();
        walk.pending.pop_back();
        Report(walk, object);
        Trace(walk, object);
    }
}

void ReachStaticRoot(ManagedObject** slot, void* userData)
{
    Reach(*static_cast<ManagedLivenessWalk*>(userData), *slot);
}
}

ManagedLivenessWalk* LivenessBegin(ManagedClass* filter, int maxCount, LivenessReportFunction report, void* userData,
                                   LivenessWorldFunction onWorldStop, LivenessWorldFunction onWorldStart)
{
    ManagedLivenessWalk* walk = new ManagedLivenessWalk();
    walk->filter = filter;
    walk->maxCount = maxCount < 1 ? 1 : maxCount;
    walk->report = report;
    walk->userData = userData;
    walk->onWorldStart = onWorldStart;
    // Caps the reservation only; with a larger maxCount the batch can still grow past 4096.
    walk->batch.reserve(static_cast<size_t>(walk->maxCount < 4096 ? walk->maxCount : 4096));
    if (onWorldStop != nullptr)
        onWorldStop();
    // Reported objects must stay where they are until the walk ends.
    {
        CollectorCall call;
        GC_disable();
    }
    return walk;
}

void LivenessFromRoot(ManagedObject* root, ManagedLivenessWalk* walk)
{
    if (walk == nullptr)
        return;
    Reach(*walk, root);
    Drain(*walk);
}

void LivenessFromStatics(ManagedLivenessWalk* walk)
{
    if (walk == nullptr)
        return;
    // Collects the classes under the registry lock and walks them after it is released, so the
    // report callback does not run while this function holds the lock.
    std::vector<ManagedClass*> classes;
    {
        MutexLock lock(RegistryMutex());
        for (int i = 0;; ++i)
        {
            ManagedImage* image = ImageAt(i);
            if (image == nullptr)
                break;
            const int count = ImageGetClassCount(image);
            for (int c = 0; c < count; ++c)
            {
                ManagedClass* klass = ImageGetClass(image, c);
                if (klass->staticData != nullptr && klass->staticReferenceCount != 0)
                    classes.push_back(klass);
            }
        }
    }
    for (ManagedClass* klass : classes)
    {
        for (uint32_t r = 0; r < klass->staticReferenceCount; ++r)
            Reach(*walk, ReadReference(klass->staticData, klass->staticReferenceOffsets[r]));
        Drain(*walk);
    }
    ForEachStaticRoot(&ReachStaticRoot, walk);
    Drain(*walk);
}

void LivenessEnd(ManagedLivenessWalk* walk)
{
    if (walk == nullptr)
        return;
    // Must come before the collector is switched on, while the objects in the batch are still kept
    // alive by that.
    Flush(*walk);
    {
        CollectorCall call;
        GC_enable();
    }
    if (walk->onWorldStart != nullptr)
        walk->onWorldStart();
    delete walk;
}
}
