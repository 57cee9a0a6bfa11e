/*
 * Allocates and frees the record that ties a list of clips to one value layout, with its clip
 * table, parameter index table and mask slots as separate blocks from the caller's allocator.
 * Creation starts from a zeroed record, so each pointer is either null or an owned block, and a
 * creation that fails halfway can go through the ordinary destroy routine. The counts are stored
 * before the arrays are allocated because destruction walks the masks and clip entries by them.
 */
#include "Runtime/Animation/Controller/ClipBindingSet.h"

#include <cstring>

#include "Runtime/Animation/Controller/ValueArray.h"

namespace motari
{
namespace animation
{
ClipBindingSet* CreateBindingSet(uint32_t clipCount, uint32_t maskCount, uint32_t parameterCount,
                                 memory::Allocator& allocator)
{
    ClipBindingSet* set = static_cast<ClipBindingSet*>(allocator.Allocate(sizeof(ClipBindingSet), 16));
    if (set == nullptr)
        return nullptr;
    std::memset(set, 0, sizeof(ClipBindingSet));
    // Index 0 is a real float value, so the zero left by the memset could not stand for "none".
    set->gravityWeightIndex = -1;
    set->integerStride = -1;
    set->maskCount = maskCount;
    set->clipCount = clipCount;
    set->parameterCount = parameterCount;
    // A refused block only clears this flag; the later blocks are still tried and the cleanup
    // happens once, below.
    bool made = true;
    if (clipCount != 0)
    {
        set->clips = static_cast<ClipBindingEntry*>(allocator.Allocate(sizeof(ClipBindingEntry) * clipCount, 16));
        made = made && set->clips != nullptr;
        if (set->clips != nullptr)
            std::memset(set->clips, 0, sizeof(ClipBindingEntry) * clipCount);
    }
    if (parameterCount != 0)
    {
        set->parameterCurveIndexes = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * parameterCount, 4));
        made = made && set->parameterCurveIndexes != nullptr;
        if (set->parameterCurveIndexes != nullptr)
            for (uint32_t i = 0; i < parameterCount; ++i)
                set->parameterCurveIndexes[i] = -1;
    }
    if (maskCount != 0)
    {
        set->masks = static_cast<ValueArrayMask**>(allocator.Allocate(sizeof(ValueArrayMask*) * maskCount, 8));
        made = made && set->masks != nullptr;
        if (set->masks != nullptr)
            std::memset(set->masks, 0, sizeof(ValueArrayMask*) * maskCount);
    }
    if (!made)
    {
        DestroyBindingSet(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyBindingSet(ClipBindingSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    if (set->masks != nullptr)
    {
        for (uint32_t i = 0; i < set->maskCount; ++i)
            DestroyValueArrayMask(set->masks[i], allocator);
        allocator.Deallocate(set->masks);
    }
    if (set->clips != nullptr)
    {
        for (uint32_t i = 0; i < set->clipCount; ++i)
        {
            ClipCurveMaps& maps = set->clips[i].maps;
            // An entry that was never filled has seven null maps, so a set given up midway through
            // building can be destroyed too.
            for (int16_t* map : {maps.positions, maps.quaternions, maps.eulers, maps.rotationOrders, maps.scales,
                                 maps.floats, maps.integers})
            {
                if (map != nullptr)
                    allocator.Deallocate(map);
            }
        }
        allocator.Deallocate(set->clips);
    }
    if (set->parameterCurveIndexes != nullptr)
        allocator.Deallocate(set->parameterCurveIndexes);
    // Creation leaves this pointer null, so on its failure path there is no value array constant
    // yet.
    DestroyValueArrayConstant(set->values, allocator);
    allocator.Deallocate(set);
}
}  // namespace animation
}  // namespace motari
