/*
 * Converts records between their managed layout and a C layout. The first use of a class makes a
 * plan, a list of steps with a managed and a native offset each, which is kept in a process-wide
 * cache; ToNative, FromNative and Cleanup replay that plan and recurse for nested records.
 * CheckedPlan turns a class that cannot be marshalled into an exception before a byte is written.
 * Strings written by MarshalToNative belong to the native form until MarshalCleanup frees them.
 */
#include "Kits/ManagedRuntime/ManagedMarshal.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace mr
{
namespace
{
enum StepKind : uint8_t
{
    kStepCopy,
    kStepBoolean,
    kStepString,
    kStepRecord,
};

struct MarshalStep
{
    StepKind kind;
    uint32_t managedOffset;
    uint32_t nativeOffset;
    uint32_t size;         // bytes copied (kStepCopy)
    ManagedClass* record;  // kStepRecord
};

struct MarshalPlan
{
    std::vector<MarshalStep> steps;
    size_t size = 0;
    size_t alignment = 1;
    // The MarshalDirectiveException message; empty when the class marshals.
    std::string refusal;
};

struct PlanCache
{
    // Recursive because building a plan asks PlanOf for the plans of nested records while the lock
    // is already held.
    std::recursive_mutex mutex;
    // Plans sit behind pointers, so one that was handed out stays valid when the map rehashes.
    std::unordered_map<const ManagedClass*, std::unique_ptr<MarshalPlan>> plans;
};

PlanCache& Cache()
{
    // Plans live as long as the classes they describe: the process.
    static PlanCache* const cache = new PlanCache;
    return *cache;
}

const MarshalPlan* PlanOf(ManagedClass* klass);

// Gives 0 for a kind with no plain native form, which AddField takes as a refusal.
uint32_t PrimitiveSize(int kind)
{
    switch (kind)
    {
    case kManagedTypeI1: case kManagedTypeU1: return 1;
    case kManagedTypeChar: case kManagedTypeI2: case kManagedTypeU2: return 2;
    case kManagedTypeI4: case kManagedTypeU4: case kManagedTypeR4: return 4;
    case kManagedTypeI8: case kManagedTypeU8: case kManagedTypeR8: return 8;
    case kManagedTypeI: case kManagedTypeU: case kManagedTypePtr: case kManagedTypeFnPtr: return sizeof(void*);
    default: return 0;
    }
}

// Alignment must be a power of two. AlignUp(5, 4) is 8 & ~3 = 8, and AlignUp(8, 4) is 11 & ~3 = 8,
// so an aligned value stays put.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Adds one field; false when it is of a reference type that does not marshal.
bool AddField(MarshalPlan& plan, const ManagedField* field, uint32_t managedOffset, std::string& refusal)
{
    const ManagedType* type = field->type;
    MarshalStep step{kStepCopy, managedOffset, 0, 0, nullptr};
    size_t nativeSize = 0;
    size_t nativeAlignment = 1;
    switch (type->kind)
    {
    case kManagedTypeBoolean:
        // The managed side is one byte and the native side four, so the two layouts can drift
        // apart from here on and each step needs both offsets.
        step.kind = kStepBoolean;
        nativeSize = nativeAlignment = 4;
        break;
    case kManagedTypeString:
        step.kind = kStepString;
        nativeSize = nativeAlignment = sizeof(char*);
        break;
    case kManagedTypeValueType:
        if (ClassIsEnum(type->klass))
        {
            step.size = static_cast<uint32_t>(type->klass->valueSize);
            nativeSize = nativeAlignment = step.size;
        }
        else
        {
            const MarshalPlan* nested = PlanOf(type->klass);
            if (!nested->refusal.empty())
            {
                // A refusal inside a nested record passes up unchanged, so the message names the
                // innermost field and record.
                refusal = nested->refusal;
                return false;
            }
            step.kind = kStepRecord;
            step.record = type->klass;
            nativeSize = nested->size;
            nativeAlignment = nested->alignment;
        }
        break;
    default:
        step.size = PrimitiveSize(type->kind);
        if (step.size == 0)
        {
            char text[512];
            std::snprintf(text, sizeof(text), "Cannot marshal field '%s' of type '%s': Reference type field marshaling is not supported.",
                          field->name, field->parent->name);
            refusal = text;
            return false;
        }
        nativeSize = nativeAlignment = step.size;
        break;
    }
    // Pads to the field's alignment, then appends the field. A boolean, a byte and a 64-bit
    // integer get offsets 0, 4 and 8 (5 rounded up), for a size of 16 and an alignment of 8.
    plan.size = AlignUp(plan.size, nativeAlignment);
    step.nativeOffset = static_cast<uint32_t>(plan.size);
    plan.size += nativeSize;
    if (nativeAlignment > plan.alignment)
        plan.alignment = nativeAlignment;
    plan.steps.push_back(step);
    return true;
}

std::unique_ptr<MarshalPlan> BuildPlan(ManagedClass* klass)
{
    auto plan = std::make_unique<MarshalPlan>();
    const bool valueType = ClassIsValueType(klass);
    // A value's bytes start where its boxed form's header ends.
    const uint32_t bias = valueType ? static_cast<uint32_t>(kManagedObjectHeaderSize) : 0u;
    // Inherited fields first; a value type has none of its own bases'.
    const int first = valueType ? static_cast<int>(klass->depth) : 0;
    // supertypes[depth] is the class itself, so a value type runs this loop once.
    for (int level = first; level <= static_cast<int>(klass->depth); ++level)
    {
        const ManagedClass* declaring = klass->supertypes[level];
        for (int i = 0; i < ClassGetFieldCount(declaring); ++i)
        {
            const ManagedField* field = ClassGetFieldAt(declaring, i);
            if ((field->attributes & (kFieldAttrStatic | kFieldAttrLiteral)) != 0)
                continue;
            std::string refusal;
            if (!AddField(*plan, field, field->offset - bias, refusal))
            {
                // The first field that refuses names the record's refusal;
                // the size still counts it as a pointer.
                if (plan->refusal.empty())
                    plan->refusal = refusal;
                // With 8-byte pointers, an int followed by an object reference comes to 16: 4
                // rounds up to 8, plus 8.
                plan->size = AlignUp(plan->size, sizeof(void*)) + sizeof(void*);
                if (plan->alignment < sizeof(void*))
                    plan->alignment = sizeof(void*);
            }
        }
    }
    // Tail padding, so that consecutive records in an array stay aligned: a 64-bit integer and a
    // byte take 9 bytes, rounded to 16.
    plan->size = AlignUp(plan->size, plan->alignment);
    return plan;
}

const MarshalPlan* PlanOf(ManagedClass* klass)
{
    PlanCache& cache = Cache();
    std::lock_guard<std::recursive_mutex> lock(cache.mutex);
    auto found = cache.plans.find(klass);
    if (found != cache.plans.end())
        return found->second.get();
    std::unique_ptr<MarshalPlan> plan = BuildPlan(klass);
    const MarshalPlan* result = plan.get();
    // Stored only after the build, during which nested records may have inserted their own plans
    // into the same map.
    cache.plans[klass] = std::move(plan);
    return result;
}

// The class is judged before the conversions look at the managed pointer, so a bad class raises
// its own error even when that pointer is null as well.
const MarshalPlan& CheckedPlan(ManagedClass* klass)
{
    if (klass == nullptr)
        RaiseArgumentNull("type");
    if (!ClassHasSequentialLayout(klass))
    {
        char name[512];
        ClassGetFullName(klass, name, sizeof(name));
        RaiseNamedFormat("System", "ArgumentException", "Type '%s' has no sequential layout and cannot be marshalled.", name);
    }
    const MarshalPlan* plan = PlanOf(klass);
    if (!plan->refusal.empty())
        RaiseNamed("System.Runtime.InteropServices", "MarshalDirectiveException", plan->refusal.c_str());
    return *plan;
}

void ToNative(const MarshalPlan& plan, const char* managed, char* native)
{
    for (const MarshalStep& step : plan.steps)
    {
        const char* from = managed + step.managedOffset;
        char* to = native + step.nativeOffset;
        switch (step.kind)
        {
        case kStepCopy:
            std::memcpy(to, from, step.size);
            break;
        case kStepBoolean:
        {
            const int32_t value = *reinterpret_cast<const uint8_t*>(from) != 0 ? 1 : 0;
            std::memcpy(to, &value, sizeof(value));
            break;
        }
        case kStepString:
        {
            // A new copy on every call; the pointer it overwrites is not freed, so a native form
            // that is reused needs MarshalCleanup first.
            char* text = StringToMallocUtf8(*reinterpret_cast<ManagedString* const*>(from));
            std::memcpy(to, &text, sizeof(text));
            break;
        }
        case kStepRecord:
            // The nested plan is in the cache already, because building the outer plan asked for
            // it.
            ToNative(*PlanOf(step.record), from, to);
            break;
        }
    }
}

void FromNative(const MarshalPlan& plan, const char* native, char* managed)
{
    for (const MarshalStep& step : plan.steps)
    {
        const char* from = native + step.nativeOffset;
        char* to = managed + step.managedOffset;
        switch (step.kind)
        {
        case kStepCopy:
            std::memcpy(to, from, step.size);
            break;
        case kStepBoolean:
        {
            int32_t value;
            std::memcpy(&value, from, sizeof(value));
            *reinterpret_cast<uint8_t*>(to) = value != 0 ? 1 : 0;
            break;
        }
        case kStepString:
        {
            const char* text;
            std::memcpy(&text, from, sizeof(text));
            // Makes a new managed string and leaves the native text alone; freeing that is still
            // up to Cleanup.
            ManagedString* string = StringFromUtf8(text);
            std::memcpy(to, &string, sizeof(string));
            break;
        }
        case kStepRecord:
            FromNative(*PlanOf(step.record), from, to);
            break;
        }
    }
}

void Cleanup(const MarshalPlan& plan, char* native)
{
    for (const MarshalStep& step : plan.steps)
    {
        char* at = native + step.nativeOffset;
        if (step.kind == kStepString)
        {
            char* text;
            std::memcpy(&text, at, sizeof(text));
            std::free(text);
            // Nulling the pointer makes a second clean-up harmless, as free does nothing on null.
            text = nullptr;
            std::memcpy(at, &text, sizeof(text));
        }
        else if (step.kind == kStepRecord)
            Cleanup(*PlanOf(step.record), at);
    }
}
}  // namespace

bool ClassHasSequentialLayout(const ManagedClass* klass)
{
    // An enum is refused as a record of its own, though AddField accepts one as a field.
    if (klass == nullptr || ClassIsArray(klass) || ClassIsInterface(klass) || ClassIsEnum(klass))
        return false;
    return ClassIsValueType(klass) || (klass->typeAttributes & kTypeAttrSequentialLayout) != 0;
}

size_t MarshalNativeSize(ManagedClass* klass)
{
    return ClassHasSequentialLayout(klass) ? PlanOf(klass)->size : 0;
}

size_t MarshalNativeAlignment(ManagedClass* klass)
{
    return ClassHasSequentialLayout(klass) ? PlanOf(klass)->alignment : 0;
}

void MarshalToNative(ManagedClass* klass, const void* managed, void* native)
{
    const MarshalPlan& plan = CheckedPlan(klass);
    CheckNull(managed);
    ToNative(plan, static_cast<const char*>(managed), static_cast<char*>(native));
}

void MarshalFromNative(ManagedClass* klass, const void* native, void* managed)
{
    const MarshalPlan& plan = CheckedPlan(klass);
    CheckNull(managed);
    FromNative(plan, static_cast<const char*>(native), static_cast<char*>(managed));
}

void MarshalCleanup(ManagedClass* klass, void* native)
{
    if (!ClassHasSequentialLayout(klass))
        return;
    const MarshalPlan* plan = PlanOf(klass);
    // A refused plan has no steps for the refused fields, and the conversions never wrote through
    // it, so there are no strings to free.
    if (plan->refusal.empty())
        Cleanup(*plan, static_cast<char*>(native));
}
}
